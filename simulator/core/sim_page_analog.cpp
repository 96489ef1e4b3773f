/*
 * Keeps the analog sensor page as plain state. The dialog handlers hold the box's single item in
 * item_, turn the blank item into the configured kind name, and hand the text to
 * SimSelectAnalogSensor. That function builds editors and connects only while the page's stored
 * selection is empty. Every change of the item is reported through the listener.
 */
#include "sim_page_analog.h"

#include <algorithm>
#include <iterator>

#include "app_confdata.h"
#include "sim_catalogue.h"
#include "sim_connect.h"
#include "sim_editors.h"

namespace {

// The library takes the image name in a buffer of 30 bytes.
constexpr std::size_t kImageNameMax = 29;

struct KindRow {
    std::uint8_t type;
    std::string_view name;
};
// Looked up linearly by type. A type missing from this table falls back to kOtherKind.
constexpr KindRow kKinds[] = {
    {1, "O2 Hi"},  {2, "O2 Low"}, {3, "O2 Trace"}, {7, "Cond2e"},
    {8, "Cond4e"}, {13, "O3"},    {16, "CO2"},
};
constexpr std::string_view kOtherKind = "pH/ORP";

}  // namespace

std::string SimAnalogKindName(std::uint8_t channel) {
    std::uint8_t type = 0;
    if (APP_CONFDATA_GetParam(PARAM_SENSOR_TYPE, static_cast<std::uint32_t>(channel) * 2, &type,
                              sizeof type) == 0) {
        return std::string(kOtherKind);
    }
    const auto row = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [type](const KindRow& kind) { return kind.type == type; });
    return std::string(row == std::end(kKinds) ? kOtherKind : row->name);
}

void SimSelectAnalogSensor(std::string_view text, std::uint8_t channel, int page) {
    // A negative page uses the slot past the pages' own, so it can only record its text. The
    // connect branch below needs page >= 0.
    const std::uint32_t slot =
        page < 0 ? SIM_PAGE_SELECTION_COUNT : static_cast<std::uint32_t>(page);
    const std::string& previous = SimGetPageSelection(slot);
    if (!previous.empty() && previous == text) {
        return;
    }
    // Only the first selection of a page builds and connects. A later, different text just
    // replaces the stored selection, leaving editors and connection as they are.
    if (previous.empty() && page >= 0 && page < SIM_PAGE_MAX) {
        SimBuildEditors(SIM_SENSOR_TYPE_ANALOG, text, page);
        SimPageSensorType[static_cast<std::size_t>(page)] = SIM_SENSOR_TYPE_ANALOG;
        std::string image = SimGetModelImageName(slot, text);
        // Cut to 29 characters: "O2 Trace" passes unchanged, and a 40-character name keeps its
        // first 29.
        image.resize(std::min(image.size(), kImageNameMax));
        SimConnectSensor(channel, SIM_SENSOR_TYPE_ANALOG, 1, image, page);
    }
    SimSetPageSelection(slot, text);
}

CCDlg_SensorAnalog::CCDlg_SensorAnalog(std::uint8_t channel, int page_number)
    : channel_(channel), page_number_(page_number) {}

void CCDlg_SensorAnalog::OnInitDialog() {
    ShowOnly(std::string(SIM_PAGE_BLANK_ITEM));
}

void CCDlg_SensorAnalog::OnSensorSeriesChange() {
    selection_text_ = item_;
    // The blank item placed by OnInitDialog is never acted on as itself. It resolves to, for
    // example, "CO2" for type 16.
    if (selection_text_ == SIM_PAGE_BLANK_ITEM) {
        selection_text_ = SimAnalogKindName(channel_);
    }
    ShowOnly(selection_text_);
    SimSelectAnalogSensor(selection_text_, channel_, page_number_);
}

void CCDlg_SensorAnalog::SyncKind() {
    std::string kind = SimAnalogKindName(channel_);
    // Comparing first means the listener is told only when the configured kind actually changed,
    // not on every 500 ms pass.
    if (kind != selection_text_) {
        selection_text_ = kind;
        ShowOnly(std::move(kind));
    }
}

void CCDlg_SensorAnalog::ShowOnly(std::string text) {
    item_ = std::move(text);
    if (listener_) {
        listener_();
    }
}
