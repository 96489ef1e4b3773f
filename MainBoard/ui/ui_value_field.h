// Value fields and the display lines' refresh: the widget that shows one display line on the
// measurement and trend screens (value text, prefix and unit, a note, the look of the sensor
// lifetime lines with a 10-segment bar and a level, and the status placeholders), the refresh of
// DisplayLineTable from the data dictionary, the binding of the PID controller's output to its
// line and the two keys that move the PID output by hand.
//
// A field writes the nine page variables of its row of ValueFieldTemplateTable; the screen's page
// shows them. A value text whose first unit is 0x00FF is the hidden mark: the field's look draws
// nothing for it.
//
// Threads: application task, inside the UI step (display lock held); no locking of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_menu_item.h"
#include "gui_widget.h"
#include "ui_display_line.h"

// ---- Display lines --------------------------------------------------------------------------

// The entry a line points at while it shows the PID output: unit 148 ("% PID"), range 3 (no
// prefix), 1 decimal.
extern const MeasurementEntry PidOutputEntry;

// Line n = 4 x channel + slot: the status byte of measurement item 0x4040000 | slot (above 3 reads
// as 3); when it is 0 the value of 0x4000000 | slot (NaN: status 3; +-infinity: status 1), and for
// the lifetime units 26-28 the sensor's lifetime percentage into the diagnostic value (by the
// channel's configured sensor type; no item for the type: nothing is read). Nothing for the line
// in *skip (the line showing the PID output), for a null skip pointer or a line not in use.
void UI_DisplayLine_Refresh(const std::uint8_t* skip, std::uint32_t n);

// Gives every line showing unit 148/149 its own measurement entry back; then, when the controller
// shows its output (display slot 1-4, a source line, an assigned output), points line
// (source & ~3) + display slot - 1 at PidOutputEntry, writes that line to *skip and, in mode 0
// or 1, sets the line's value to the signed output in percent with status 0. *skip is untouched
// when the output is not shown.
void UI_DisplayLine_BindPid(std::uint8_t* skip);

// The line the controller's output takes (the rule of UI_DisplayLine_BindPid), 255 when it
// shows none.
std::uint8_t UI_DisplayLine_PidLine();

// 0, 1 or 2 from the two low bits of the variant byte of the channel's sensor record: 1 gives 0,
// 2 gives 1, anything else 2.
std::uint8_t UI_Channel_OpticalO2Mode(std::uint8_t channel);

// ---- Home line selection ----------------------------------------------------------------------

// Which lines the measurement and trend screens show; the measurement screens fill it.
struct HomeLineSelection {
    std::uint8_t first_line;         // first display line of the channel shown
    std::uint8_t second_panel_line;  // first line of the second panel (two-channel layout)
    std::uint8_t trend_line;         // the line of the trend screens
    std::uint8_t display_mode;       // 0 one channel, 1 two channels
};
extern HomeLineSelection UiHomeLines;

// The line order the measurement screens page through (mode 1 addressing of the value fields).
extern DisplayLine* UiLineOrder[UI_DISPLAY_LINE_MAX];

// Set by a value field when a change of its variables needs the page loaded again; the
// measurement screens' tick reloads the page and clears it.
extern std::uint8_t UiPageReloadRequest;

// Steps 0-3 of the lifetime lines' waiting bar, by the field's line slot (room for 8).
extern std::uint8_t DiagWaitCounter[8];

// ---- Value fields -----------------------------------------------------------------------------

inline constexpr std::uint32_t WID_VALUE_FIELD_1 = 4121;
inline constexpr std::uint32_t WID_VALUE_FIELD_4 = 4124;
inline constexpr std::uint8_t UI_VALUE_FIELDS = 4;
inline constexpr std::uint8_t UI_VALUE_FIELD_POOL = 20;
inline constexpr std::size_t UI_VALUE_FIELD_TEXT_UNITS = 24;

inline constexpr std::uint8_t VALUE_FIELD_HIDDEN = 0xFF;
inline constexpr char16_t VALUE_FIELD_HIDDEN_MARK = 0x00FF;

// The state kind of a field.
enum ValueFieldKind : std::uint8_t {
    VALUE_KIND_NORMAL = 0,
    VALUE_KIND_LED_OFF = 1,        // optical O2 sensor reports its LED off
    VALUE_KIND_UNCOMPENSATED = 2,  // conductivity without temperature compensation
    VALUE_KIND_PROCESS_PRESSURE = 3,
    VALUE_KIND_RINSE = 4,       // known to the formatter only
    VALUE_KIND_C2_C1 = 5,       // known to the formatter only
    VALUE_KIND_POLARISING = 6,  // countdown of the sensor's polarisation
    VALUE_KIND_POLARISATION_UNKNOWN = 7,
    VALUE_KIND_INITIALISING = 8,  // countdown of the channel's initialisation
};

// The page variables of one field.
struct ValueFieldTemplate {
    std::uint8_t* look;  // 0 normal line, 1 lifetime line, 0xFF hidden
    std::uint8_t* level;
    std::uint8_t* bar;
    char16_t* value_text;
    std::uint8_t* prefix;
    char16_t* prefix_text;
    std::uint8_t* unit;
    char16_t* unit_text;
    char16_t* note;
};
extern const ValueFieldTemplate ValueFieldTemplateTable[UI_VALUE_FIELDS];

struct ValueFieldWidget;
using ValueFieldTickFn = std::uint32_t (*)(ValueFieldWidget* field, DisplayLine* base);
using ValueFieldBindFn = void (*)(ValueFieldWidget* field, DisplayLine* const* base,
                                  DisplayLine* const* limit, std::uint8_t mode);

struct ValueFieldWidget {
    WidgetHeader header;  // id 4121-4124
    std::uint32_t zero;
    std::uint8_t line_shown;  // low byte of the bound line's number
    std::uint8_t slot;        // 0-3: the field shows line base + slot
    const ValueFieldTemplate* vars;
    std::uint32_t tag_id;    // the channel tag the screen pairs with the field
    std::uint8_t item_flag;  // 1 while the field's total or marker item exists
    std::uint8_t kind;       // ValueFieldKind
    std::uint8_t change;     // 0 unchanged, 1 changed, 2 changed between kinds 0/4 and 5
    ValueFieldTickFn tick;   // none while the field is unbound
    ValueFieldBindFn bind;
};

// Takes a field from the pool of 20 (an exhausted pool stops the program, as every pool does),
// fills it, appends it as parent's last child and binds it (UI_ValueField_UpdateFromLine).
ValueFieldWidget* GUI_CreateValueField(WidgetHeader* parent, std::uint32_t id, std::uint8_t slot);

// Chooses the field's base line from UiHomeLines (second panel for fields 4123/4124 in the
// two-channel layout, the trend line's channel on the trend screens, else the first shown line)
// and binds the field in mode 0.
void UI_ValueField_UpdateFromLine(ValueFieldWidget* field);

// Addressing: mode 0: base[0] is the first of consecutive DisplayLineTable records and limit[0]
// the last allowed one; mode 1: base is an array of record pointers and limit its last allowed
// element. A line past the limit is absent and hides the field.
void UI_ValueField_Bind(ValueFieldWidget* field, DisplayLine* const* base,
                        DisplayLine* const* limit, std::uint8_t mode);
// Writes the field's variables for its line (hidden for an absent line or unit code 0). 1 shown,
// 0 hidden.
std::uint32_t UI_ValueField_Show(ValueFieldWidget* field, DisplayLine* const* base,
                                 DisplayLine* const* limit, std::uint8_t mode);
// The state kind and change class of the line's channel (writes countdown texts).
void UI_ValueField_ComposeState(ValueFieldWidget* field, DisplayLine* line);
// Formats the line into the field's variables.
void GUI_FormatValueField(DisplayLine* line, ValueFieldWidget* field);
// The periodic update: line = base + line shown. 0 when the field shows nothing, else 1.
std::uint32_t UI_ValueField_OnTick(ValueFieldWidget* field, DisplayLine* base);
// Removes the items the field added (on the measurement screen with menu keys and the trend
// screen), then binds again.
void UI_ValueField_Rebind(ValueFieldWidget* field, DisplayLine* const* base,
                          DisplayLine* const* limit, std::uint8_t mode);
// EVT_TICK (the records are DisplayLineTable; c is not used), EVT_ENABLE, EVT_DISABLE,
// EVT_DESTROY, EVT_TAG_REFRESH {a mode 0, b first line number, c last allowed line number}.
// Result 1.
std::uint32_t UI_ValueField_Handler(WidgetHeader* field, const AppEvent* event);
std::uint32_t UI_ValueField_Draw(WidgetHeader* field);
std::uint32_t UI_ValueField_Release(WidgetHeader* field);
// Lifetime level of a whole percentage: below 80 is 0, below 90 is 1, else 2.
std::uint8_t UI_ValueField_DiagLevel(std::uint32_t percentage);

// Item callbacks of the items a field adds.
std::uint32_t UI_ValueField_OnMarkerRefresh(MenuItemWidget* item);
std::uint32_t UI_ValueField_OnPidKeyRefresh(MenuItemWidget* item);
// Posts {EVT_OPEN_SCREEN, SCREEN_DLI_ACT, 0, 0 for DLI / 1 for ACT}.
std::uint32_t UI_ValueField_OpenLifetimeInfo(MenuItemWidget* item);
// Posts {EVT_OPEN_SCREEN, 0xA003, 0, line number}; no screen has that id, so the UI step ignores
// it.
std::uint32_t UI_ValueField_OpenTotalReset(MenuItemWidget* item);

// ---- PID manual output ------------------------------------------------------------------------

// Item handlers of the two PID keys: EVT_KEY on their own id shows the key's phase and adjusts
// (first key: direction 1, down; second: direction 0, up); other events go to GUI_ItemHandler.
std::uint32_t UI_Pid_ManualDownKey(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_Pid_ManualUpKey(WidgetHeader* item, const AppEvent* event);
// One key event of a held PID key (phase: UiKeyPhase). Nothing while a hold of the controller's
// channel is active. The press moves the output, the first repeat again, then every fifth repeat;
// 0.2 % steps, 2 % from the 47th event, 10 % from the 72nd; after 200 events nothing changes.
// Releases clear the counters.
void UI_Pid_ManualAdjust(std::uint8_t direction, std::uint32_t phase, ValueFieldWidget* field);
// Moves the manual output by step percent. m: 0 only the first output, 1 only the second, 2
// both (side: the run-time side byte, updated), 3 none. *value is the shown value: its magnitude
// p is moved and written back signed (-p for the second output or side 2).
void UI_Pid_ApplyManualStep(std::uint8_t controller, std::uint8_t m, std::uint8_t* side,
                            std::uint8_t direction, float step, float* value);
// The counters of a held key (tests): events counted, last step index applied, speed.
struct PidAdjustCounters {
    std::uint8_t count;
    std::uint8_t last_step;
    std::uint8_t speed;
};
PidAdjustCounters UI_Pid_GetAdjustCounters();
