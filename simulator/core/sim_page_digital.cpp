/*
 * Drives a digital sensor page. A selection-change handler looks up an action in a state-by-event
 * table and runs it on the page. The action rebuilds the model list, records the selected model
 * and the new state, and then applies the model table through SimConnectDigitalModel, which builds
 * or clears the page's editors and connects or disconnects the channel's sensor. Separate helpers
 * read a slot's calibration record through the sensor-memory readers, with a SimSlotReads object
 * alive for the whole read, and write its fields into the page's editors. Another helper writes
 * fixed start values for some command sensor types. Every list or connection change ends in
 * Changed, which calls the page's listener when one is set.
 */
#include "sim_page_digital.h"

#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "app_channel.h"
#include "app_topology.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_identity.h"
#include "sensor_mem_read.h"
#include "sensor_type.h"
#include "sim_catalogue.h"
#include "sim_connect.h"
#include "sim_editors.h"
#include "sim_library.h"

namespace {

// Class byte of the slot identity that makes ShowCalRecord use ReadO3CalType18; any other class
// uses the plain ozone reader.
constexpr std::uint8_t kClassO3Wide = 18;
// The image holds an amperometric current in 1/1000 nA.
constexpr float kCurrentToNanoamps = 0.001f;

// True only for these two exact names. SimConnectDigitalModel turns the answer into the page's
// Qdx97 model flag (1 or 0), which ShowPh then reads to choose the B reader pair.
bool IsQdx97Model(std::string_view name) {
    return name == "zOZOR97" || name == "zOVOVIDI97";
}

// ---- The selection handler -----------------------------------------------------------------

enum class Action : std::uint8_t {
    // A cell with this action does nothing: for example, a normally drawn model chosen while
    // connected leaves both the list and the connection as they are.
    kNone,
    kPropose,        // the blank item: connect the channel's proposed model
    kDisconnect,     // "Disconnect" while connected
    kConnectChosen,  // a model chosen while nothing is connected
    kApplyOnly,      // "Disconnect" while nothing is connected: the model table only
    kRestore,        // a grey model while connected: the selection goes back
};

// The table's sizes come from the Count enumerators. A missing initialiser cell or row is
// value-initialised to kNone, while an extra one fails to compile.
constexpr std::size_t kStates = static_cast<std::size_t>(SimDigitalState::Count);
constexpr std::size_t kEvents = static_cast<std::size_t>(SimDigitalEvent::Count);
// Rows by state, columns by event: blank, "Disconnect", model, grey model.
constexpr std::array<std::array<Action, kEvents>, kStates> kTransitions = {{
    // kFresh
    {Action::kPropose, Action::kApplyOnly, Action::kConnectChosen, Action::kConnectChosen},
    // kConnected: a connected model changes only through "Disconnect"
    {Action::kPropose, Action::kDisconnect, Action::kNone, Action::kRestore},
    // kDisconnected
    {Action::kPropose, Action::kApplyOnly, Action::kConnectChosen, Action::kConnectChosen},
}};

// ---- Shown values ----------------------------------------------------------------------------

void Show(int page, int editor, float value) {
    // Casts the int page and editor to the unsigned indices the library hook takes; every caller
    // here passes editor numbers counted from 1.
    SimOnLibraryEditCtrl(static_cast<std::uint32_t>(page), static_cast<std::uint32_t>(editor), 0,
                         value, 0);
}

// Editors of a pH-family page and the record bytes (SimPhCalToRaw's layout) they show.
struct PhEditor {
    // Editor number on the page, counted from 1.
    int editor;
    // Byte offset of a 4-byte float inside the 96-byte record that SimPhCalToRaw fills; it must
    // stay at most 92 so the memcpy in RecordFloat stays inside the record.
    std::uint8_t offset;
};
// Editors 1 to 5 take the floats at bytes 0, 8, 4, 12 and 16, so editor 2 shows the field at byte
// 8 and editor 3 the one at byte 4.
constexpr PhEditor kPhEditors[] = {{1, 0}, {2, 8}, {3, 4}, {4, 12}, {5, 16}};  // "Uglass": none
// Editor 7 shows the float at byte 40. ShowPh adds it only when the slot's option bit 0 is set or
// the page's Qdx97 flag is 1.
constexpr PhEditor kPhValueEditor = {7, 40};
// Same mapping as kPhEditors. ShowCalRecord uses it for PNA sensors, which never get editor 7.
constexpr PhEditor kPnaEditors[] = {{1, 0}, {2, 8}, {3, 4}, {4, 12}, {5, 16}};
// CO2 pages have four editors and skip the float at byte 8: editor 2 shows byte 4, editor 3 byte
// 12 and editor 4 byte 16.
constexpr PhEditor kCo2Editors[] = {{1, 0}, {2, 4}, {3, 12}, {4, 16}};

// memcpy reads the float without an alignment or aliasing cast, taking the four bytes in the
// host's byte order.
float RecordFloat(const std::array<std::uint8_t, 96>& raw, std::uint8_t offset) {
    float value = 0.0f;
    std::memcpy(&value, raw.data() + offset, sizeof value);
    return value;
}

// Converts cal to its raw layout once and then shows each listed editor's float. Because the
// buffer starts zeroed, any byte SimPhCalToRaw does not write reads as part of a 0.0 float.
void ShowPhEditors(const SensorMemPhCal& cal, std::span<const PhEditor> editors, int page) {
    std::array<std::uint8_t, 96> raw{};
    SimPhCalToRaw(cal, raw);
    for (const PhEditor& row : editors)
        Show(page, row.editor, RecordFloat(raw, row.offset));
}

// When the page's Qdx97 flag is 1, reads the record with the B reader pair and ANDs their results
// bitwise; otherwise it uses the plain reader. The editors are filled even when a read fails, from
// whatever cal then holds, starting from a zeroed record.
std::uint32_t ShowPh(std::uint8_t slot, int page) {
    SensorMemPhCal cal{};
    const std::uint32_t qdx97 = SimGetQdx97ModelFlag(page);
    std::uint32_t result = 0;
    if (qdx97 == 1) {
        result = SENSOR_MEM_ReadPhCalB(slot, &cal);
        result &= SENSOR_MEM_ReadPhCalBTail(slot, &cal);
    } else {
        result = SENSOR_MEM_ReadPhCal(slot, &cal);
    }
    ShowPhEditors(cal, kPhEditors, page);
    // A one-element span over kPhValueEditor lets ShowPhEditors also show the single value editor.
    if (SENSOR_MEM_CheckOptionBit(slot, 0) == 1 || qdx97 == 1)
        ShowPhEditors(cal, std::span<const PhEditor>(&kPhValueEditor, 1), page);
    return result;
}

// Picks the reader and the editors by sensor type and returns the read result. A type with no case
// returns 1, so SimShowSensorValues treats it as a success with nothing shown.
std::uint32_t ShowCalRecord(std::uint8_t slot, std::uint8_t sensor_type, int page) {
    switch (sensor_type) {
        case SENSOR_TYPE_PH_PNA:
        case SENSOR_TYPE_CO2: {
            SensorMemPhCal cal{};
            const std::uint32_t result = SENSOR_MEM_ReadPhCal(slot, &cal);
            // The first arm is wrapped in a span so both arms of the conditional share one type;
            // the CO2 array then converts to it.
            const std::span<const PhEditor> editors = sensor_type == SENSOR_TYPE_PH_PNA
                                                          ? std::span<const PhEditor>(kPnaEditors)
                                                          : kCo2Editors;
            ShowPhEditors(cal, editors, page);
            return result;
        }
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE: {
            SensorMemO2Cal cal{};
            const std::uint32_t result = SENSOR_MEM_ReadO2Cal(slot, &cal);
            // The slope is scaled by 0.001: for example, a stored 12500 shows as 12.5 in editor 1.
            // The temperature goes to editor 2 unscaled.
            Show(page, 1, cal.slope * kCurrentToNanoamps);
            Show(page, 2, cal.temperature);
            return result;
        }
        case SENSOR_TYPE_O3: {
            // The layout follows the front end's own identity of the slot, read just before.
            SensorMemO3Cal cal{};
            // Both readers fill the same SensorMemO3Cal, so the two Show calls below serve either
            // layout.
            const std::uint32_t result = SimSlotIdentity(slot).class_byte == kClassO3Wide
                                             ? SENSOR_MEM_ReadO3CalType18(slot, &cal)
                                             : SENSOR_MEM_ReadO3Cal(slot, &cal);
            Show(page, 1, cal.slope * kCurrentToNanoamps);
            Show(page, 2, cal.temperature);
            return result;
        }
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E: {
            // Three fields are decoded through SensorMapCondCal[0..2], with the result starting at
            // 1 and ANDed with each decode. Only the first two fields reach editors 1 and 2; the
            // third counts only toward the result.
            float fields[3] = {};
            std::uint32_t result = 1;
            for (std::size_t k = 0; k < std::size(fields); ++k)
                result &= SENSOR_MEM_DecodeField(slot, SensorMapCondCal[k], &fields[k],
                                                 sizeof fields[k], nullptr);
            Show(page, 1, fields[0]);
            Show(page, 2, fields[1]);
            return result;
        }
        default:
            return 1;
    }
}

// ---- Start values of the command sensors -------------------------------------------------------

struct DefaultsRow {
    // Inclusive range of sensor types the row applies to. A type that falls in several rows gets
    // each row's values in table order.
    std::uint8_t first_type;
    std::uint8_t last_type;
    std::array<float, 8> values;  // editors 1.. in order
    // Number of leading entries of values that are written to the editors, at most 8.
    std::uint8_t count;
};
// Row by row: types 5 and 6 write two values to editors 1 and 2, and type 21 writes all eight
// values to editors 1 to 8.
constexpr DefaultsRow kDefaults[] = {
    {5, 6, {1000.0f, 1097.0f}, 2},
    // The optical sensor reports what it computed itself: water saturated with air at 25 degC
    // and 1013 hPa (100 % air, 20.95 % O2, 8.26 mg/l dissolved; 209500 ppm and 20.95 % in gas).
    {12, 12, {100.0f, 20.95f, 8.26f, 209500.0f, 20.95f, 25.0f}, 6},
    {17, 17, {1000.0f, 20.0f, 20.0f, 25.0f, 20.0f}, 5},
    {21, 21, {181359.5625f, 18.135956f, 0.0f, 0.0f, 0.0f, 2.4f, 23.0f, 1013.0f}, 8},
};

}  // namespace

// The actions of the selection handler, with access to the page.
struct SimDigitalActions {
    // FillSensorList starts from a fresh list, then EnableAllItems(0) runs and only the proposal
    // and "Disconnect" are set back to state 1. selected_model_ is set first because Connect reads
    // it. Setting the state to kConnected means a later pick of any other item counts as a grey
    // model and only restores the selection.
    static void Propose(CCDlg_SensorQDX& page) {
        page.list_.ResetContent();
        page.selected_model_ = SimDefaultDigitalModel(page.channel_);
        page.FillSensorList();
        page.list_.EnableAllItems(0);
        page.list_.SetState(page.selected_model_, 1);
        page.list_.SetState(SIM_DISCONNECT_ITEM, 1);
        // An empty proposal finds nothing: no model may look connected by it.
        page.SelectAndPlaceDisconnect(page.list_.FindStringPrefix(0, page.selected_model_));
        page.no_model_flag_ = 0;
        page.state_ = SimDigitalState::kConnected;
        page.Connect();
    }
    // FillSensorList leaves every model at state 1, and EnableAllItems(1) also runs, so the next
    // model picked counts as kModel and, from kDisconnected, connects. Item 0 ("Disconnect") stays
    // selected, and Connect passes "Disconnect" to SimConnectDigitalModel.
    static void Disconnect(CCDlg_SensorQDX& page) {
        page.selected_model_ = SIM_DISCONNECT_ITEM;
        page.FillSensorList();
        // The list stays usable: a disconnected channel always lets the user pick a model, also
        // when the firmware never accepted the sensor that was there.
        page.list_.EnableAllItems(1);
        page.list_.SetState(SIM_DISCONNECT_ITEM, 1);
        page.no_model_flag_ = 1;
        page.state_ = SimDigitalState::kDisconnected;
        page.Connect();
    }
    // The chosen text is already the current selection, so GetCurSel gives its index. For example,
    // a model at index 3 gets "Disconnect" inserted at 4, and deleting item 0 then leaves the
    // model at 2 with "Disconnect" at 3.
    static void ConnectChosen(CCDlg_SensorQDX& page, const std::string& text) {
        page.selected_model_ = text;
        page.list_.EnableAllItems(0);
        page.list_.SetState(text, 1);
        page.list_.SetState(SIM_DISCONNECT_ITEM, 1);
        page.SelectAndPlaceDisconnect(page.list_.GetCurSel());
        page.no_model_flag_ = 0;
        page.state_ = SimDigitalState::kConnected;
        page.Connect();
    }
    // Selects the first item whose text equals selected_model_, or -1 when no item matches. The
    // state and the connection stay unchanged; only the listener is told.
    static void Restore(CCDlg_SensorQDX& page) {
        int found = -1;
        for (int index = 0; index < page.list_.GetCount() && found < 0; ++index) {
            if (page.list_.GetText(index) == page.selected_model_)
                found = index;
        }
        page.list_.SetCurSel(found);
        page.Changed();
    }
};

CCDlg_SensorQDX::CCDlg_SensorQDX(std::uint8_t channel, int page_number)
    : channel_(channel), page_number_(page_number) {}

// A fresh page holds only the blank item, so its first OnSensorSeriesChange sees kBlank in kFresh
// and proposes the channel's model.
void CCDlg_SensorQDX::OnInitDialog() {
    list_.ResetContent();
    list_.AddString(SIM_PAGE_BLANK_ITEM);
    list_.SetCurSel(0);
    Changed();
}

// Item states are cleared together with the items because SetState keys them by item text.
// "Disconnect" is always item 0 and ends up selected, followed by the page's digital models from a
// freshly built catalogue, in the order SimListModelNames gives.
void CCDlg_SensorQDX::FillSensorList() {
    list_.ResetContent();
    list_.ClearStates();
    list_.AddString(SIM_DISCONNECT_ITEM);
    list_.SetState(SIM_DISCONNECT_ITEM, 1);
    const SensorModelCatalogue catalogue = SimBuildPageCatalogue();
    std::vector<std::string_view> names;
    SimListModelNames(catalogue, static_cast<std::uint32_t>(page_number_), MODEL_KIND_DIGITAL,
                      &names, nullptr);
    for (const std::string_view name : names) {
        list_.AddString(name);
        list_.SetState(name, 1);
    }
    list_.SetCurSel(0);
}

// Maps the current item's text to an event and looks up the action at state_ and that event. For
// example, kConnected with a grey model gives kRestore. Each action sets state_ itself, and
// kApplyOnly reapplies selected_model_ without changing the state.
void CCDlg_SensorQDX::OnSensorSeriesChange() {
    const std::string text = list_.GetText(list_.GetCurSel());
    const SimDigitalEvent event = EventOf(text);
    switch (kTransitions[static_cast<std::size_t>(state_)][static_cast<std::size_t>(event)]) {
        case Action::kNone:
            return;
        case Action::kPropose:
            SimDigitalActions::Propose(*this);
            return;
        case Action::kDisconnect:
            SimDigitalActions::Disconnect(*this);
            return;
        case Action::kConnectChosen:
            SimDigitalActions::ConnectChosen(*this, text);
            return;
        case Action::kApplyOnly:
            Connect();
            return;
        case Action::kRestore:
            SimDigitalActions::Restore(*this);
            return;
    }
}

// Indices outside the list are ignored, so no handler runs for them.
void CCDlg_SensorQDX::Choose(int index) {
    if (index < 0 || index >= list_.GetCount()) {
        return;
    }
    list_.SetCurSel(index);
    OnSensorSeriesChange();
}

// The blank item and "Disconnect" are matched before the state lookup, so they never count as
// models. Any other text with state 0 counts as grey.
SimDigitalEvent CCDlg_SensorQDX::EventOf(const std::string& text) {
    if (text == SIM_PAGE_BLANK_ITEM) {
        return SimDigitalEvent::kBlank;
    }
    if (text == SIM_DISCONNECT_ITEM) {
        return SimDigitalEvent::kDisconnect;
    }
    return list_.StateOf(text) == 0 ? SimDigitalEvent::kGreyModel : SimDigitalEvent::kModel;
}

// Selects item index (-1: none), puts "Disconnect" right after it and deletes item 0, the
// "Disconnect" at the top. With no item found the inserted one is item 0 and goes again.
void CCDlg_SensorQDX::SelectAndPlaceDisconnect(int index) {
    list_.SetCurSel(index);
    list_.InsertString(index + 1, SIM_DISCONNECT_ITEM);
    list_.DeleteString(0);
}

void CCDlg_SensorQDX::Connect() {
    // Every action sets selected_model_ before calling this, since SimConnectDigitalModel applies
    // that name.
    list_.SetItemData(0, -1);
    SimConnectDigitalModel(selected_model_, *this, channel_, page_number_);
    Changed();
}

// An unset listener is skipped.
void CCDlg_SensorQDX::Changed() {
    if (listener_) {
        listener_();
    }
}

// Page numbers outside 0 to SIM_PAGE_MAX-1 are ignored, since the number indexes SimPageSensorType
// and the page selection. A name that is not in the table returns before the selection, the notes
// or the flag change.
void SimConnectDigitalModel(std::string_view name, CCDlg_SensorQDX& page, std::uint8_t channel,
                            int page_number) {
    if (page_number < 0 || page_number >= SIM_PAGE_MAX) {
        return;
    }
    const auto number = static_cast<std::uint32_t>(page_number);
    const std::string previous = SimGetPageSelection(number);
    // An empty previous selection never counts as a repeat, so the first connection always runs in
    // full.
    if (!previous.empty() && previous == name) {
        SimSetQdx97ModelFlag(page_number, IsQdx97Model(previous) ? 1 : 0);
        return;
    }
    // Taken by reference, so the assignment in the model branch updates the page's stored type in
    // place.
    std::uint8_t& page_type = SimPageSensorType[number];
    if (name == SIM_DISCONNECT_ITEM) {
        if (!previous.empty())
            SimClearEditors(page_number);
        // The stored type is kept after this call, so a later "Disconnect" repeats the
        // disconnection for the same type.
        if (page_type != SIM_SENSOR_TYPE_NONE)
            SimConnectSensor(channel, page_type, 0, "", page_number);
    } else if (const auto entry = SimFindDigitalModel(name)) {
        SimBuildEditors(entry->sensor_type, name, page_number);
        if (entry->qdx97_mark)
            SimSetQdx97ModelFlag(page_number, 1);
        page_type = entry->sensor_type;
        SimConnectSensor(channel, entry->sensor_type, 1, SimGetModelImageName(number, name),
                         page_number);
    } else {
        return;
    }
    SimSetPageSelection(number, name);
    page.HideNotes();
    SimSetQdx97ModelFlag(page_number, IsQdx97Model(name) ? 1 : 0);
}

// The ozone identity is refreshed before the reads are bound because ShowCalRecord picks the ozone
// reader by that identity's class byte. pH-ORP sensors go through ShowPh; every other type goes
// through ShowCalRecord.
std::uint8_t SimShowSensorValues(std::uint8_t slot, std::uint8_t sensor_type, int page) {
    if (sensor_type == SENSOR_TYPE_O3)
        SimRefreshSlotIdentity(slot);
    // Stays alive until the function returns, so every sensor-memory read below is made while this
    // binding for slot exists.
    const SimSlotReads reads(slot, sensor_type);
    const std::uint32_t result = sensor_type == SENSOR_TYPE_PH_ORP
                                     ? ShowPh(slot, page)
                                     : ShowCalRecord(slot, sensor_type, page);
    // The narrowing keeps only the low 8 bits of the readers' combined result.
    return static_cast<std::uint8_t>(result);
}

// Writes the first count values of each matching row to editors 1 upward. It returns 1 even when
// no row matches: for example, type 7 writes nothing.
std::uint8_t SimSetPageDefaults(std::uint8_t sensor_type, int page) {
    for (const DefaultsRow& row : kDefaults) {
        if (sensor_type < row.first_type || sensor_type > row.last_type)
            continue;
        for (std::uint8_t k = 0; k < row.count; ++k)
            Show(page, k + 1, row.values[k]);
    }
    return 1;
}
