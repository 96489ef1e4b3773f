// The analog sensor page without a toolkit: the kind name the firmware has configured for the
// channel, the page's "Sensor Series" box (always exactly one item, selected), its selection
// handler, which builds the analog editors and connects the channel's analog input once, and the
// 500 ms kind follow-up. The page offers no disconnect.
//
// Thread: the dialog thread (selection handler and the 500 ms timer). The kind name is read with
// APP_CONFDATA_GetParam, which any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sim_tabs.h"

// The kind name of channel's analog sensor type (PARAM_SENSOR_TYPE element channel x 2): 1 "O2
// Hi", 2 "O2 Low", 3 "O2 Trace", 7 "Cond2e", 8 "Cond4e", 13 "O3", 16 "CO2", anything else
// (0 and an unreadable element included) "pH/ORP".
std::string SimAnalogKindName(std::uint8_t channel);

// Acts on an analog page's selection text: nothing when the page's SimPageSelection is set and
// equals text; when it is empty, builds the analog editors on page, sets SimPageSensorType of
// page to 253 and connects channel's analog input with the image name of text
// (SimGetModelImageName of page, passed on even when empty) and page. Then the text becomes the
// page's SimPageSelection. Names longer than 29 characters are cut there (the library's buffer).
void SimSelectAnalogSensor(std::string_view text, std::uint8_t channel, int page);

class CCDlg_SensorAnalog {
  public:
    CCDlg_SensorAnalog(std::uint8_t channel, int page_number);

    // The box is emptied and gets the one blank item, selected.
    void OnInitDialog();
    // The selection of the box changed (the user picked its item, or the window's start):
    // the blank item becomes the channel's kind name, any other text stays; either is the one
    // item and is acted on (SimSelectAnalogSensor).
    void OnSensorSeriesChange();
    // The 500 ms follow-up: a kind name that differs from the selection text replaces it as the
    // one item, without a connection or an editor change.
    void SyncKind();

    std::uint8_t channel() const { return channel_; }
    int page_number() const { return page_number_; }
    // The box's one item (it is always selected), and the text the page last read from it.
    const std::string& item() const { return item_; }
    const std::string& selection_text() const { return selection_text_; }

    // Told after every change of the box (the window shows item()).
    void SetChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

  private:
    void ShowOnly(std::string text);

    std::uint8_t channel_;
    int page_number_;
    std::string item_;
    std::string selection_text_;
    std::function<void()> listener_;
};
