// The digital sensor page without a toolkit: its "Sensor Series" model list (a CColorPickerCB
// with its item states), the selection handler as a state machine, connecting and disconnecting
// the page's model, and the values the firmware would read from the simulated sensor shown in
// the page's editors.
//
// Thread: the dialog thread. The readers that show a sensor's values run with that thread's
// sensor-memory reads bound to the image slots (SimSlotReads); the firmware's tasks keep reading
// their own cache meanwhile. The interface selector and the connection state are atomic copies
// that any thread may read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sim_picker.h"
#include "sim_tabs.h"

// The list's item that disconnects the page's model.
inline constexpr std::string_view SIM_DISCONNECT_ITEM = "Disconnect";

// Where a digital page stands.
enum class SimDigitalState : std::uint8_t {
    kFresh,         // the one blank item; nothing connected
    kConnected,     // a model (or a proposal without a table entry) is shown as connected
    kDisconnected,  // "Disconnect" chosen: every item selectable
    Count,
};
// What the list's current text is to the page.
enum class SimDigitalEvent : std::uint8_t {
    kBlank,       // the blank item of the fresh list
    kDisconnect,  // "Disconnect"
    kModel,       // a model whose item is drawn normally
    kGreyModel,   // a model drawn grey
    Count,
};

class CCDlg_SensorQDX {
  public:
    CCDlg_SensorQDX(std::uint8_t channel, int page_number);

    // The list holds one blank item, selected.
    void OnInitDialog();
    // Empties the list and its state map, adds "Disconnect" and the digital models of the page's
    // block of a catalogue built with the firmware's sensor-position count now, each drawn
    // normally, and selects item 0.
    void FillSensorList();
    // The list's selection changed: acts on its current text (the state machine; see the .cpp's
    // table). The blank item proposes the channel's model (SimDefaultDigitalModel) and connects
    // it; a model chosen while disconnected connects it; "Disconnect" while connected disconnects
    // and makes every model selectable (the list is never disabled: a disconnected channel always
    // lets the user pick a model); a grey model while connected only puts the selection back.
    void OnSensorSeriesChange();
    // The user picked item index: it becomes the selection and is acted on.
    void Choose(int index);

    std::uint8_t channel() const { return channel_; }
    int page_number() const { return page_number_; }
    CColorPickerCB& list() { return list_; }
    const CColorPickerCB& list() const { return list_; }
    const std::string& selected_model() const { return selected_model_; }
    // 1 while no model is connected (also at creation), 0 while one is.
    std::uint32_t no_model_flag() const { return no_model_flag_; }
    SimDigitalState state() const { return state_; }
    // Edits 1003 and 1005 are hidden by the first connection or disconnection.
    bool notes_hidden() const { return notes_hidden_; }
    void HideNotes() { notes_hidden_ = true; }

    // Told after every change the page makes to its list or its notes.
    void SetChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

  private:
    friend struct SimDigitalActions;

    SimDigitalEvent EventOf(const std::string& text);
    void SelectAndPlaceDisconnect(int index);
    void Connect();
    void Changed();

    std::uint8_t channel_;
    int page_number_;
    CColorPickerCB list_;
    std::string selected_model_;
    std::uint32_t no_model_flag_ = 1;
    SimDigitalState state_ = SimDigitalState::kFresh;
    bool notes_hidden_ = false;
    std::function<void()> listener_;
};

// Applies the model table to page: the same name as the page's SimPageSelection only sets its
// Qdx97ModelFlag again; "Disconnect" clears the editors (when a model was selected before) and
// disconnects the page's last type (unless it is still 255); a name of DigitalModelTable builds
// its editors, sets SimPageSensorType and connects it with its image name; any other name
// changes nothing. Otherwise the name becomes SimPageSelection, the page's notes are hidden and
// its Qdx97ModelFlag is 1 for "zOZOR97" and "zOVOVIDI97", else 0.
void SimConnectDigitalModel(std::string_view name, CCDlg_SensorQDX& page, std::uint8_t channel,
                            int page_number);

// (SimShowSensorValues and SimSetPageDefaults, which the connection code calls, are declared in
// sim_connect.h and defined with this page.)
