/*
 * Keeps, for each sensor page, three parallel lists of editor cells (edit boxes, labels, spin
 * buttons) and turns the edit boxes' texts into a sensor type's raw-value record. SimBuildEditors
 * picks a label list by sensor type and adds one cell of each kind per label; each add places the
 * cell on a three-column grid and tells the registered listener. SimClearEditors reports each
 * cell's destruction and empties the lists. SimReadEditors first writes every resettable field's
 * initial value into the record, then matches each edit box's name to a field label and stores the
 * box's parsed text little-endian at that field's offset.
 */
#include "sim_editors.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sensor_type.h"
#include "sim_number.h"

namespace {

// Three cells per grid row, 140 apart horizontally: slot 5 is column 1, row 1, so it is shifted
// 140 right of slot 1 and one row step down.
constexpr int kColumns = 3;
constexpr int kColumnStep = 140;
// An edit box's window rect is widened by this much on every side of its cell.
constexpr int kEditGrowth = 2;
// A control id holds page * 256 plus the slot above its kind's base, so bits 8-11 of the offset
// are the page and the remaining bits are the slot.
constexpr std::uint32_t kPageShift = 8;
constexpr std::uint32_t kPageBits = 0xF00;

// Grid of one cell kind: the place of slot 1 and the distance between rows.
struct GridRow {
    std::uint8_t kind;
    // Cell rect of slot 1 as left, top, right, bottom.
    SimCellRect first;
    int row_step;
    // Added to page * 256 + slot to form a control id.
    std::uint32_t id_base;
};
// Label cells sit above the edit cells (top 25 against 45), and spin cells sit just right of them
// (left 265 against the edit box's right edge at 260).
constexpr GridRow kGrid[] = {
    {.kind = EDITOR_KIND_EDIT, .first = {190, 45, 260, 60}, .row_step = 45, .id_base = 0x9000},
    {.kind = EDITOR_KIND_LABEL, .first = {190, 25, 260, 38}, .row_step = 43, .id_base = 0x10000},
    {.kind = EDITOR_KIND_SPIN, .first = {265, 45, 290, 60}, .row_step = 45, .id_base = 0x11000},
};
// Pins the bases to the header's constants, so SimSpinEditor's subtraction undoes
// SimEditorControlId.
static_assert(kGrid[0].id_base == SIM_EDITOR_ID_EDIT && kGrid[1].id_base == SIM_EDITOR_ID_LABEL &&
              kGrid[2].id_base == SIM_EDITOR_ID_SPIN);

// ---- Builders ----

constexpr const char* kLabelsPh[] = {"Volts(mV)", "ORP(mV)", "Temp(oC)", "Rg(Mohm)",
                                     "Rr(Kohm)",  "Uglass",  "PH"};
constexpr const char* kLabelsAmperometric[] = {"Amps(nA)", "Temp(oC)"};
constexpr const char* kLabelsDigitalCond[] = {"Res(ohm)", "Temp(ohm)"};
constexpr const char* kLabelsCond[] = {"Res(ohm)", "Temp(oC)"};
constexpr const char* kLabelsOpticalO2[] = {"%air", "%O2", "O2(ppm)", "O2 gas", "%O2G", "Temp(oC)"};
constexpr const char* kLabelsPhPna[] = {"Volts(mV)",   "ORP(mV)",  "Temp(oC)",
                                        "pNaRg(Mohm)", "Rg(Mohm)", "Uglass"};
constexpr const char* kLabelsCo2[] = {"Volts(mV)", "Temp(oC)", "Rg(Mohm)", "Rr(Kohm)"};
constexpr const char* kLabelsCo2High[] = {"mbar", "g/L", "V/V", "Temp(oC)", "Ramp_Raw(mV)"};
constexpr const char* kLabelsTdl[] = {"Gas1(ppm)", "Gas1(%V)", "Gas2(ppm)", "Gas2(%V)",
                                      "NSL",       "%Trm",     "Temp(oC)",  "hPa"};
constexpr const char* kLabelsAnalog[] = {"Volts(mV)", "Temp(ohm)", "Rg(Mohm)",
                                         "Rr(Kohm)",  "Amps(nA)",  "Res(ohm)"};

struct BuilderRow {
    std::uint8_t type;
    std::span<const char* const> labels;
};
// A label's position in its list is its cell's slot. SimReadEditors reads a box only when its
// label equals a RawField label of the page's reader; a label without one, such as "Uglass", gets
// boxes whose text is never read.
constexpr BuilderRow kBuilders[] = {
    {0, kLabelsPh},  // without "PH" unless the model has it, see PhLabelCount
    {1, kLabelsAmperometric},
    {2, kLabelsAmperometric},
    {3, kLabelsAmperometric},
    {13, kLabelsAmperometric},
    {15, kLabelsAmperometric},
    {5, kLabelsDigitalCond},
    {6, kLabelsDigitalCond},
    {7, kLabelsCond},
    {8, kLabelsCond},
    {12, kLabelsOpticalO2},
    {14, kLabelsPhPna},
    {16, kLabelsCo2},
    {17, kLabelsCo2High},
    {21, kLabelsTdl},
    {SIM_SENSOR_TYPE_ANALOG, kLabelsAnalog},
};

// Type-0 models with a pH editor, and which of them mark the page's Qdx97ModelFlag.
struct PhModelRow {
    // Compared for exact equality with the model string that SimBuildEditors receives.
    const char* model;
    bool qdx97;
};
// A type-0 model missing from this table gets its label list without the last entry.
constexpr PhModelRow kPhModels[] = {
    {"Lumbra", false},
    {"zOZOR97", true},
    {"zOVOVIDI97", true},
};

// ---- Readers ----

enum class FieldWidth : std::uint8_t { kFloat, kByte, kUint32, kInt16, kBytes };

// One field of a SensorRawValues record. A field without a label has no editor; only its initial
// value is written. A field that is not resettable keeps what the last read stored.
struct RawField {
    // Byte position in the record; offset + length must fit the reader's size, which FieldsFit
    // checks.
    std::uint8_t offset;
    FieldWidth width;
    // Bytes written for this field; Fixed fills it in from the width, and Value and Kept use 4.
    std::uint8_t length;  // bytes of a kBytes run
    // Matched against an edit box's name; nullptr means no editor.
    const char* label;
    // Written at the start of every read when resettable; an edit box with text then overwrites
    // it.
    float initial;
    bool resettable;
};

// A resettable float with an editor: empty box text leaves the initial value.
constexpr RawField Value(std::uint8_t offset, const char* label, float initial = 0.0f) {
    return {offset, FieldWidth::kFloat, 4, label, initial, true};
}
// A float with an editor that is never reset: empty box text leaves whatever the record held
// before.
constexpr RawField Kept(std::uint8_t offset, const char* label) {
    return {offset, FieldWidth::kFloat, 4, label, 0.0f, false};
}
// A field without an editor, rewritten with initial on every read; its size follows its width.
constexpr RawField Fixed(std::uint8_t offset, FieldWidth width, float initial = 0.0f,
                         std::uint8_t length = 0) {
    const std::uint8_t size = width == FieldWidth::kBytes   ? length
                              : width == FieldWidth::kByte  ? 1
                              : width == FieldWidth::kInt16 ? 2
                                                            : 4;
    return {offset, width, size, nullptr, initial, true};
}

// Matching is by label, so offsets need not follow the label order: Temp is at 4 and ORP at 8.
// Both status runs together clear bytes 53-61 on every read.
constexpr RawField kFieldsPh[] = {
    Value(0, "Volts(mV)"),
    Value(4, "Temp(oC)"),
    Value(8, "ORP(mV)"),
    Value(12, "Rg(Mohm)"),
    Value(16, "Rr(Kohm)"),
    Value(40, "PH"),
    // Status bytes 1-5 and 6-9.
    Fixed(53, FieldWidth::kBytes, 0.0f, 5),
    Fixed(58, FieldWidth::kBytes, 0.0f, 4),
};
// Rg(Mohm) keeps its last value when its box is empty.
constexpr RawField kFieldsPhPna[] = {
    Value(0, "Volts(mV)"),    Value(4, "Temp(oC)"), Value(8, "ORP(mV)"),
    Value(12, "pNaRg(Mohm)"), Kept(16, "Rg(Mohm)"),
};
// Bytes 8-11 are zeroed and the float at 24 is set to 0.5 on every read; Rr(Kohm) is kept.
constexpr RawField kFieldsCo2[] = {
    Value(0, "Volts(mV)"), Value(4, "Temp(oC)"), Fixed(8, FieldWidth::kFloat),
    Value(12, "Rg(Mohm)"), Kept(16, "Rr(Kohm)"), Fixed(24, FieldWidth::kFloat, 0.5f),
};
// Temperature sits at 8; the reader never writes bytes 4-7 or those from 12 on.
constexpr RawField kFieldsAmperometric[] = {Value(0, "Amps(nA)"), Value(8, "Temp(oC)")};
constexpr RawField kFieldsDigitalCond[] = {Value(0, "Res(ohm)"), Value(4, "Temp(ohm)")};
constexpr RawField kFieldsCond[] = {Value(0, "Res(ohm)"), Value(4, "Temp(oC)")};
constexpr RawField kFieldsOpticalO2[] = {
    Value(0, "%air"),
    Value(4, "%O2"),
    Value(8, "O2(ppm)"),
    Value(12, "O2 gas"),
    Value(16, "%O2G"),
    Value(20, "Temp(oC)"),
    Fixed(24, FieldWidth::kFloat, 1013.0f),  // pressure
    Fixed(28, FieldWidth::kUint32),          // extended status
};
// The label order here differs from kLabelsCo2High; matching by name puts mbar at 8.
constexpr RawField kFieldsCo2High[] = {
    Value(0, "g/L"),
    Value(4, "V/V"),
    Value(8, "mbar"),
    Value(12, "Ramp_Raw(mV)"),
    Value(16, "Temp(oC)"),
    Fixed(20, FieldWidth::kUint32),  // extended status
    Fixed(24, FieldWidth::kByte),    // calibration status
    Fixed(26, FieldWidth::kInt16),   // DLI
    Fixed(28, FieldWidth::kInt16),   // ACT
};
// The map status is split: byte 32 and bytes 36-39 are written, and bytes 33-35 are left as they
// were.
constexpr RawField kFieldsTdl[] = {
    Value(0, "Gas1(ppm)"),
    Value(4, "Gas2(ppm)"),
    Value(8, "Gas1(%V)"),
    Value(12, "Gas2(%V)"),
    Value(16, "NSL"),
    Value(20, "%Trm"),
    Value(24, "hPa"),
    Value(28, "Temp(oC)"),
    Fixed(32, FieldWidth::kByte),    // map status, first byte
    Fixed(36, FieldWidth::kUint32),  // map status, last four bytes
    Fixed(40, FieldWidth::kByte),    // calibration status
    Fixed(41, FieldWidth::kByte),    // diagnostic status
    Fixed(44, FieldWidth::kFloat),   // diagnostic progress in %
};
// Six {value, status byte, 3 bytes padding} pairs.
constexpr RawField kFieldsAnalog[] = {
    Value(0, "Volts(mV)", 200.0f), Fixed(4, FieldWidth::kByte),   Value(8, "Temp(ohm)", 1098.0f),
    Fixed(12, FieldWidth::kByte),  Value(16, "Rg(Mohm)", 10.0f),  Fixed(20, FieldWidth::kByte),
    Value(24, "Rr(Kohm)", 20.0f),  Fixed(28, FieldWidth::kByte),  Value(32, "Amps(nA)", -100.0f),
    Fixed(36, FieldWidth::kByte),  Value(40, "Res(ohm)", 100.0f), Fixed(44, FieldWidth::kByte),
};

struct ReaderRow {
    std::uint8_t type;
    // The smallest record a read accepts, and the bound for every field.
    std::size_t size;
    std::span<const RawField> fields;
};
// Type 13 shares the amperometric fields, which end at byte 12, but has the 24-byte ozone record
// size.
constexpr ReaderRow kReaders[] = {
    {0, SIM_RAW_SIZE_PH, kFieldsPh},
    {14, SIM_RAW_SIZE_PH, kFieldsPhPna},
    {16, SIM_RAW_SIZE_PH, kFieldsCo2},
    {1, SIM_RAW_SIZE_AMPEROMETRIC, kFieldsAmperometric},
    {2, SIM_RAW_SIZE_AMPEROMETRIC, kFieldsAmperometric},
    {3, SIM_RAW_SIZE_AMPEROMETRIC, kFieldsAmperometric},
    {15, SIM_RAW_SIZE_AMPEROMETRIC, kFieldsAmperometric},
    {13, SIM_RAW_SIZE_OZONE, kFieldsAmperometric},
    {5, SIM_RAW_SIZE_CONDUCTIVITY, kFieldsDigitalCond},
    {6, SIM_RAW_SIZE_CONDUCTIVITY, kFieldsDigitalCond},
    {7, SIM_RAW_SIZE_CONDUCTIVITY, kFieldsCond},
    {8, SIM_RAW_SIZE_CONDUCTIVITY, kFieldsCond},
    {12, SIM_RAW_SIZE_OPTICAL_O2, kFieldsOpticalO2},
    {17, SIM_RAW_SIZE_CO2_HIGH, kFieldsCo2High},
    {21, SIM_RAW_SIZE_TDL, kFieldsTdl},
    {SIM_SENSOR_TYPE_ANALOG, SIM_RAW_SIZE_ANALOG, kFieldsAnalog},
};

// Every field lies inside its record.
constexpr bool FieldsFit() {
    // Runs at compile time through the static_assert below; for example the pH run at 58 of length
    // 4 ends at 62, within 96.
    for (const ReaderRow& reader : kReaders) {
        for (const RawField& field : reader.fields) {
            if (field.offset + field.length > reader.size) {
                return false;
            }
        }
    }
    return true;
}
static_assert(FieldsFit());
// These sizes equal the record arrays of SensorRawValueBlock in sim_connect.h, so a block's record
// always passes SimReadEditors' size check.
static_assert(SIM_RAW_SIZE_PH == 96 && SIM_RAW_SIZE_AMPEROMETRIC == 28 &&
              SIM_RAW_SIZE_OZONE == 24 && SIM_RAW_SIZE_CONDUCTIVITY == 16 &&
              SIM_RAW_SIZE_OPTICAL_O2 == 36 && SIM_RAW_SIZE_CO2_HIGH == 36 &&
              SIM_RAW_SIZE_TDL == 52 && SIM_RAW_SIZE_ANALOG == 48);

// ---- State (dialog thread) ----

struct EditorList {
    // Cells past count keep their old contents, but SimEditorCell never hands them out.
    std::array<DynCtrlSet, SIM_EDITOR_SLOTS> slots;  // slot k at index k - 1
    int count = 0;
};
struct EditorPage {
    EditorList edits;
    EditorList labels;
    EditorList spins;
    // Set by SimBuildEditors for marked pH models; SimClearEditors leaves it as it is.
    std::uint32_t qdx97_flag = 0;
};

std::array<EditorPage, SIM_PAGE_MAX> g_pages;
// Told of each created, destroyed or retexted cell; empty means nobody is told.
std::function<void(const SimEditorEvent&)> g_listener;

bool PageIsValid(int page);
const GridRow* GridOf(std::uint8_t kind);
EditorList* ListOf(int page, std::uint8_t kind);
void Tell(SimEditorChange change, int page, std::uint8_t kind, int slot);
const ReaderRow* ReaderOf(std::uint8_t type);
void StoreField(const RawField& field, float value, std::span<std::uint8_t> record);

}  // namespace

std::array<std::uint8_t, SIM_PAGE_MAX> SimPageSensorType = {
    SIM_SENSOR_TYPE_NONE, SIM_SENSOR_TYPE_NONE, SIM_SENSOR_TYPE_NONE,
    SIM_SENSOR_TYPE_NONE, SIM_SENSOR_TYPE_NONE, SIM_SENSOR_TYPE_NONE,
};

// A zero rect for an unknown kind or a slot outside 1..SIM_EDITOR_SLOTS. For example, edit slot 4
// is column 0, row 1, giving {190, 90, 260, 105}.
SimCellRect SimEditorCellRect(std::uint8_t kind, int slot) {
    const GridRow* grid = GridOf(kind);
    if (grid == nullptr || slot < 1 || slot > SIM_EDITOR_SLOTS) {
        return {};
    }
    // Slot k lies right of slot k - 1, or starts a row below slot k - 3.
    const int column = (slot - 1) % kColumns;
    const int row = (slot - 1) / kColumns;
    const int dx = column * kColumnStep;
    const int dy = row * grid->row_step;
    return {grid->first.left + dx, grid->first.top + dy, grid->first.right + dx,
            grid->first.bottom + dy};
}

// Returns left, top, width, height; an edit cell {190, 45, 260, 60} becomes {188, 43, 74, 19},
// while labels and spins keep their cell's size.
SimWindowRect SimEditorWindowRect(std::uint8_t kind, const SimCellRect& rect) {
    const int grow = kind == EDITOR_KIND_EDIT ? kEditGrowth : 0;
    return {rect.left - grow, rect.top - grow, rect.right - rect.left + 2 * grow,
            rect.bottom - rect.top + 2 * grow};
}

// Page and slot are not range-checked; label page 1, slot 2 gives 0x10000 + 256 + 2 = 0x10102, and
// an unknown kind gives 0.
std::uint32_t SimEditorControlId(std::uint8_t kind, int page, int slot) {
    const GridRow* grid = GridOf(kind);
    if (grid == nullptr) {
        return 0;
    }
    return static_cast<std::uint32_t>(page) * 256u + static_cast<std::uint32_t>(slot) +
           grid->id_base;
}

void SimSetEditorListener(std::function<void(const SimEditorEvent&)> listener) {
    g_listener = std::move(listener);
}

// Pages out of range read 0, and SimSetQdx97ModelFlag ignores them.
std::uint32_t SimGetQdx97ModelFlag(int page) {
    return PageIsValid(page) ? g_pages[static_cast<std::size_t>(page)].qdx97_flag : 0;
}

void SimSetQdx97ModelFlag(int page, std::uint32_t flag) {
    if (PageIsValid(page)) {
        g_pages[static_cast<std::size_t>(page)].qdx97_flag = flag;
    }
}

int SimEditorCount(int page, std::uint8_t kind) {
    const EditorList* list = ListOf(page, kind);
    return list == nullptr ? 0 : list->count;
}

// Only slots 1..count of a valid page and kind; anything else gives nullptr.
const DynCtrlSet* SimEditorCell(int page, std::uint8_t kind, int slot) {
    const EditorList* list = ListOf(page, kind);
    if (list == nullptr || slot < 1 || slot > list->count) {
        return nullptr;
    }
    return &list->slots[static_cast<std::size_t>(slot - 1)];
}

// Returns the new 1-based slot, or 0 for a bad page or kind or a full list. The listener hears of
// the cell only after its name, text and rect are set.
int SimAddEditorControl(std::uint8_t kind, std::string_view name, int page) {
    EditorList* list = ListOf(page, kind);
    if (list == nullptr || list->count >= SIM_EDITOR_SLOTS) {
        return 0;
    }
    const int slot = ++list->count;
    DynCtrlSet& cell = list->slots[static_cast<std::size_t>(slot - 1)];
    cell.kind = kind;
    cell.name = name;
    cell.text.clear();
    cell.rect = SimEditorCellRect(kind, slot);
    Tell(SimEditorChange::kCreated, page, kind, slot);
    return slot;
}

// Appends after any cells already present, so callers clear the page first; each kind gets the
// same labels, so edit, label and spin slot k share one label. Returns false for an invalid page
// or a type with no builder row.
bool SimBuildEditors(std::uint8_t sensor_type, std::string_view model, int page) {
    if (!PageIsValid(page)) {
        return false;
    }
    const auto builder =
        std::find_if(std::begin(kBuilders), std::end(kBuilders),
                     [&](const BuilderRow& row) { return row.type == sensor_type; });
    if (builder == std::end(kBuilders)) {
        return false;
    }
    std::span<const char* const> labels = builder->labels;
    if (sensor_type == SENSOR_TYPE_PH_ORP) {
        const auto ph = std::find_if(std::begin(kPhModels), std::end(kPhModels),
                                     [&](const PhModelRow& row) { return model == row.model; });
        if (ph == std::end(kPhModels)) {
            // Drops the last label, which for kLabelsPh is "PH".
            labels = labels.first(labels.size() - 1);
        } else if (ph->qdx97) {
            // The page being built, whichever digital page the timer pushed last.
            SimSetQdx97ModelFlag(page, 1);
        }
    }
    for (const std::uint8_t kind : {EDITOR_KIND_EDIT, EDITOR_KIND_LABEL, EDITOR_KIND_SPIN}) {
        for (const char* label : labels) {
            SimAddEditorControl(kind, label, page);
        }
    }
    return true;
}

// The listener hears of each destroyed slot before the count drops to 0; the pages' names and the
// Qdx97ModelFlag stay.
int SimClearEditors(int page) {
    if (!PageIsValid(page)) {
        return 0;
    }
    for (const std::uint8_t kind : {EDITOR_KIND_EDIT, EDITOR_KIND_LABEL, EDITOR_KIND_SPIN}) {
        EditorList* list = ListOf(page, kind);
        for (int slot = 1; slot <= list->count; ++slot) {
            Tell(SimEditorChange::kDestroyed, page, kind, slot);
        }
        list->count = 0;
    }
    return 1;
}

// An empty string for a slot that is not in use.
std::string SimGetEditorText(int page, int slot) {
    const DynCtrlSet* cell = SimEditorCell(page, EDITOR_KIND_EDIT, slot);
    return cell == nullptr ? std::string() : cell->text;
}

bool SimSetEditorText(int page, int slot, std::string_view text) {
    if (SimEditorCell(page, EDITOR_KIND_EDIT, slot) == nullptr) {
        return false;
    }
    ListOf(page, EDITOR_KIND_EDIT)->slots[static_cast<std::size_t>(slot - 1)].text = text;
    Tell(SimEditorChange::kText, page, EDITOR_KIND_EDIT, slot);
    return true;
}

// Decodes page and slot from a spin id; any id at or above the spin base is accepted if it names a
// live edit slot. Delta 0 only checks the id.
bool SimSpinEditor(std::uint32_t control_id, int delta) {
    if (control_id < SIM_EDITOR_ID_SPIN) {
        return false;
    }
    const std::uint32_t offset = control_id - SIM_EDITOR_ID_SPIN;
    // For example, offset 0x204 gives page 2 and slot 4.
    const int page = static_cast<int>((offset & kPageBits) >> kPageShift);
    const int slot = static_cast<int>(offset & ~kPageBits);
    if (!PageIsValid(page) || SimEditorCell(page, EDITOR_KIND_EDIT, slot) == nullptr) {
        return false;
    }
    if (delta == 0) {
        return true;
    }
    const float value = SimParseScaledValue(SimGetEditorText(page, slot));
    // The step comes from the current value through SimSpinStep.
    const float step = SimSpinStep(value);
    // The control keeps its default range of 100 to 0, so the down arrow gives a positive delta.
    const float stepped = delta > 0 ? value - step : value + step;
    return SimSetEditorText(page, slot, SimFormatScaledValue(stepped));
}

// 0 for a type that has no reader.
std::size_t SimRawRecordSize(std::uint8_t sensor_type) {
    const ReaderRow* reader = ReaderOf(sensor_type);
    return reader == nullptr ? 0 : reader->size;
}

// Returns 1 after filling record, or 0 for a bad page, an unknown type or a short record. Bytes
// that no field covers stay as they were.
int SimReadEditors(std::span<std::uint8_t> record, int digital_page, int page) {
    if (!PageIsValid(page)) {
        return 0;
    }
    // Digital_page 0 always reads the analog layout, whatever type the page holds.
    const std::uint8_t type = digital_page == 0 ? SIM_SENSOR_TYPE_ANALOG
                                                : SimPageSensorType[static_cast<std::size_t>(page)];
    const ReaderRow* reader = ReaderOf(type);
    if (reader == nullptr || record.size() < reader->size) {
        return 0;
    }
    for (const RawField& field : reader->fields) {
        if (field.resettable) {
            StoreField(field, field.initial, record);
        }
    }
    const EditorList& edits = g_pages[static_cast<std::size_t>(page)].edits;
    for (int slot = 1; slot <= edits.count; ++slot) {
        const DynCtrlSet& cell = edits.slots[static_cast<std::size_t>(slot - 1)];
        // Unnamed or empty boxes leave the field's initial or kept value.
        if (cell.name.empty() || cell.text.empty()) {
            continue;
        }
        const auto field = std::find_if(
            reader->fields.begin(), reader->fields.end(),
            [&](const RawField& row) { return row.label != nullptr && cell.name == row.label; });
        // When two boxes share a label, the later slot's text wins.
        if (field != reader->fields.end()) {
            StoreField(*field, SimParseScaledValue(cell.text), record);
        }
    }
    return 1;
}

void SimResetEditorsForTest() {
    // Clears every list, text and flag and drops the listener; every page type returns to none.
    g_pages = {};
    SimPageSensorType.fill(SIM_SENSOR_TYPE_NONE);
    g_listener = nullptr;
}

namespace {

bool PageIsValid(int page) {
    return page >= 0 && page < SIM_PAGE_MAX;
}

const GridRow* GridOf(std::uint8_t kind) {
    const auto row = std::find_if(std::begin(kGrid), std::end(kGrid),
                                  [kind](const GridRow& grid) { return grid.kind == kind; });
    return row == std::end(kGrid) ? nullptr : &*row;
}

EditorList* ListOf(int page, std::uint8_t kind) {
    if (!PageIsValid(page)) {
        return nullptr;
    }
    EditorPage& entry = g_pages[static_cast<std::size_t>(page)];
    switch (kind) {
        case EDITOR_KIND_EDIT:
            return &entry.edits;
        case EDITOR_KIND_LABEL:
            return &entry.labels;
        case EDITOR_KIND_SPIN:
            return &entry.spins;
        default:
            return nullptr;
    }
}

void Tell(SimEditorChange change, int page, std::uint8_t kind, int slot) {
    if (g_listener) {
        g_listener(SimEditorEvent{change, page, kind, slot});
    }
}

const ReaderRow* ReaderOf(std::uint8_t type) {
    const auto row = std::find_if(std::begin(kReaders), std::end(kReaders),
                                  [type](const ReaderRow& reader) { return reader.type == type; });
    return row == std::end(kReaders) ? nullptr : &*row;
}

// Least significant byte first: 0x01020304 with 2 bytes writes 04 03.
void PutLittleEndian(std::uint32_t value, std::size_t bytes, std::uint8_t* at) {
    for (std::size_t i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Written little-endian at the field's offset. Integer fields carry only their initial values,
// which are whole numbers.
void StoreField(const RawField& field, float value, std::span<std::uint8_t> record) {
    std::uint8_t* at = record.data() + field.offset;
    switch (field.width) {
        case FieldWidth::kFloat:
            PutLittleEndian(std::bit_cast<std::uint32_t>(value), 4, at);
            break;
        case FieldWidth::kByte:
            PutLittleEndian(static_cast<std::uint32_t>(value), 1, at);
            break;
        case FieldWidth::kUint32:
            PutLittleEndian(static_cast<std::uint32_t>(value), 4, at);
            break;
        case FieldWidth::kInt16:
            // Going through int32 keeps negative values' low bits, so -1 is stored as FF FF.
            PutLittleEndian(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), 2, at);
            break;
        case FieldWidth::kBytes:
            // Fills the run with the value's low byte; every run here uses 0.
            std::memset(at, static_cast<int>(value), field.length);
            break;
    }
}

}  // namespace
