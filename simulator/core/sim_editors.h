// The sensor pages' raw-value editors: the editor table (six pages, each with lists of edit,
// label and spin cells), the grid the cells sit in, the builders that make a sensor type's
// editors, the spin buttons' stepping and the readers that turn the edit texts into the page's
// SensorRawValues record for the sensor-board library.
//
// The table holds each edit cell's text: the core is the truth and the window only shows it.
// Every change the core makes to a cell (created, destroyed, text written by the core) is told
// to one listener, the window, which creates, removes or refreshes the cell's control.
//
// Thread: the dialog thread only (selection handlers, the 500 ms timer, the library's edit
// callback, which the library makes from inside the dialog thread's calls).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Pages of the editor table (page numbers 0-5) and slots per list (numbered 1-12).
inline constexpr int SIM_PAGE_MAX = 6;
inline constexpr int SIM_EDITOR_SLOTS = 12;

// SimPageSensorType values besides the sensor type codes 0-21.
inline constexpr std::uint8_t SIM_SENSOR_TYPE_ANALOG = 253;  // an analog sensor input
inline constexpr std::uint8_t SIM_SENSOR_TYPE_NONE = 255;    // no sensor connected yet

// The kind of a cell. A cell is EDITOR_KIND_BUTTON only before its first use.
enum EditorKind : std::uint8_t {
    EDITOR_KIND_BUTTON = 1,
    EDITOR_KIND_EDIT = 2,
    EDITOR_KIND_LABEL = 3,
    EDITOR_KIND_SPIN = 4,
};

// Control id bases: a cell's id is page x 256 + slot + base (page in bits 8-11, slot in 0-7).
inline constexpr std::uint32_t SIM_EDITOR_ID_EDIT = 0x9000;
inline constexpr std::uint32_t SIM_EDITOR_ID_LABEL = 0x10000;
inline constexpr std::uint32_t SIM_EDITOR_ID_SPIN = 0x11000;

// A rectangle in pixels of the page; right and bottom lie just outside it.
struct SimCellRect {
    int left, top, right, bottom;
    friend bool operator==(const SimCellRect&, const SimCellRect&) = default;
};

// One cell of the editor grid.
struct DynCtrlSet {
    std::string name;  // the editor's label text; the reader matches the edit cell's name
    SimCellRect rect{};
    std::uint8_t kind = EDITOR_KIND_BUTTON;
    std::string text;  // edit cells: the value the edit box shows
};

// The grid place of slot k (1-12) of a list of kind: three cells a row, 140 pixels apart; edit
// and spin rows 45 pixels apart, label rows 43. Zero for another kind or slot.
SimCellRect SimEditorCellRect(std::uint8_t kind, int slot);
// Where the cell's window lies (x, y, width, height): an edit box grows by 2 pixels on every
// side of its grid place; labels and spins lie on it.
struct SimWindowRect {
    int x, y, width, height;
    friend bool operator==(const SimWindowRect&, const SimWindowRect&) = default;
};
SimWindowRect SimEditorWindowRect(std::uint8_t kind, const SimCellRect& rect);
// The control id of slot k of page's list of kind; 0 for another kind.
std::uint32_t SimEditorControlId(std::uint8_t kind, int page, int slot);

// ---- Change notification ----------------------------------------------------------------------

enum class SimEditorChange : std::uint8_t {
    kCreated,    // the cell is in use: create its control at its place
    kDestroyed,  // the cell is no longer in use: remove its control
    kText,       // the core wrote the edit cell's text
};
struct SimEditorEvent {
    SimEditorChange change;
    int page;
    std::uint8_t kind;
    int slot;
};
// The one listener (none: no one is told). The window sets it once it exists.
void SimSetEditorListener(std::function<void(const SimEditorEvent&)> listener);

// ---- The table ----------------------------------------------------------------------------------

// The sensor type each page simulates: 0-21, SIM_SENSOR_TYPE_ANALOG, or SIM_SENSOR_TYPE_NONE
// until the page first connects a sensor (it keeps the last type after a disconnection). The
// readers dispatch on it. Indexed by page number.
extern std::array<std::uint8_t, SIM_PAGE_MAX> SimPageSensorType;

// The page's Qdx97ModelFlag: 1 while the page simulates "zOZOR97" or "zOVOVIDI97". One per page
// number, so building one page never marks another. Get gives 0 for a page above 5; Set ignores
// one.
std::uint32_t SimGetQdx97ModelFlag(int page);
void SimSetQdx97ModelFlag(int page, std::uint32_t flag);

// Slots of page's list of kind in use; 0 for a page above 5 or another kind.
int SimEditorCount(int page, std::uint8_t kind);
// Slot (1..count) of page's list of kind; null outside.
const DynCtrlSet* SimEditorCell(int page, std::uint8_t kind, int slot);

// Takes the next slot of page's list of kind, names it (an edit cell starts empty), places it on
// the grid and tells the listener. Returns the slot, or 0 with nothing changed for a page above
// 5, another kind or a full list.
int SimAddEditorControl(std::uint8_t kind, std::string_view name, int page);

// Builds the editors of sensor_type on page, after those already there: the edit cells of all
// the builder's labels, then the label cells, then the spin cells. Type 0 with the model
// "Lumbra", "zOZOR97" or "zOVOVIDI97" gets a "PH" editor; the last two also set the page's
// Qdx97ModelFlag (never cleared here). The model is compared byte for byte. Returns false,
// creating nothing, for a type without a builder (4, 9, 10, 11, 18, 19, 20, any code not listed)
// or a page above 5.
bool SimBuildEditors(std::uint8_t sensor_type, std::string_view model, int page);

// Removes every cell in use on the page (edit, label, then spin cells, each from slot 1 up,
// telling the listener) and sets the three counts to 0. Returns 1; 0 for a page above 5.
int SimClearEditors(int page);

// The edit text of editor k (1..count) on page; empty outside.
std::string SimGetEditorText(int page, int slot);
// Writes editor k's edit text and tells the listener (kText). Page and slot come from outside
// (the library's edit callback, the window): false with nothing changed for a page above 5, slot
// 0 or a slot above the page's edit count.
bool SimSetEditorText(int page, int slot, std::string_view text);

// A spin button's position change for the spin with control id: delta > 0 (the down arrow)
// lowers the target edit text's value by the spin step, delta < 0 (the up arrow) raises it, 0
// leaves it. The step is chosen from the value before stepping (SimSpinStep). Page and slot
// come from the id: false with nothing changed for a page above 5 or a slot outside the edit
// cells in use.
bool SimSpinEditor(std::uint32_t control_id, int delta);

// ---- SensorRawValues records ------------------------------------------------------------------

// Record sizes by layout, as the connection code copies and compares them.
inline constexpr std::size_t SIM_RAW_SIZE_PH = 96;            // types 0, 14, 16
inline constexpr std::size_t SIM_RAW_SIZE_AMPEROMETRIC = 28;  // types 1, 2, 3, 15
inline constexpr std::size_t SIM_RAW_SIZE_OZONE = 24;         // type 13
inline constexpr std::size_t SIM_RAW_SIZE_CONDUCTIVITY = 16;  // types 5, 6, 7, 8
inline constexpr std::size_t SIM_RAW_SIZE_OPTICAL_O2 = 36;    // type 12
inline constexpr std::size_t SIM_RAW_SIZE_CO2_HIGH = 36;      // type 17
inline constexpr std::size_t SIM_RAW_SIZE_TDL = 52;           // type 21
inline constexpr std::size_t SIM_RAW_SIZE_ANALOG = 48;        // SIM_SENSOR_TYPE_ANALOG

// The record size of a sensor type; 0 for a type without a record.
std::size_t SimRawRecordSize(std::uint8_t sensor_type);

// Fills the page's record from its edit cells: first the resettable fields take their initial
// values, then each edit cell in slot order whose name matches a field of the reader and whose
// text is not empty stores SimParseScaledValue of its text (a later cell of the same name wins).
// Little-endian floats; bytes no field names are left as they are. digital_page 0: always the
// analog reader; 1: the reader of the page's SimPageSensorType. Returns 1 when a reader ran; 0
// with the record untouched for a type without a reader, a page above 5 or a record smaller than
// the reader's layout.
int SimReadEditors(std::span<std::uint8_t> record, int digital_page, int page);

// Tests: every page empty, SimPageSensorType 255, flags 0, no listener.
void SimResetEditorsForTest();
