// Texts that the code puts into items and elements fit where the page shows them, in each of the
// ten languages (the database compiler checks the texts a page names itself); the composed texts
// of the message boxes and prompts among them.
#include "cal_proc_sequence.h"
#include "cal_wizard_pages.h"
#include "fmt_number.h"
#include "screens_all_fixture.h"
#include "ui_keyboard.h"
#include "ui_option_list.h"
#include "ui_screen_sensor_ident.h"
#include "ui_screen_tdl_cal.h"
#include "ui_text_helpers.h"

namespace {

using namespace screens_all;

// Texts that the code puts into items and elements (a button's label, a title, a message) fit
// where the page shows them, in every language: the database compiler checks only the texts a
// page names itself. Every screen opens in each of the ten languages; every text that a variable
// text or variable field of its page shows is laid out in the item's font and character mode as
// the display lays it out:
// - one line: its ink lies inside the columns of the smallest area holding its anchor (x,
//   baseline): the width box of an item with a width, else a touch area or a box or frame the
//   page keeps as a display object (a button's), else the screen's window;
// - wrapped: no line is wider than the field (a word wider than the field is cut) and the lines
//   fit the field's height.
constexpr const char* kLanguageCodes[] = {"en", "zh", "fr", "de", "it",
                                          "es", "pt", "ru", "ja", "ko"};

struct TextArea {
    int left, top, right, bottom;
    const char* kind;
    // The columns a text inside may use: a box keeps one column clear at each side, a frame its
    // line and one column more, so that no text touches an edge.
    int margin = 0;
    bool boxed = false;
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    long Size() const { return static_cast<long>(right - left + 1) * (bottom - top + 1); }
};

// Who puts a text into the variable at `text`: the item or element id and its text-id slot.
struct TextOwner {
    std::uint32_t id = 0;
    const std::uint16_t* text_id = nullptr;
};
TextOwner OwnerOf(const void* text) {
    for (const auto table : {std::span<const ItemDescriptor>(ItemDescriptorTable),
                             std::span<const ItemDescriptor>(HomeItemTable),
                             std::span<const ItemDescriptor>(ConcCurveItemTable),
                             std::span<const ItemDescriptor>(KeyboardItemTable)}) {
        for (const ItemDescriptor& row : table) {
            if (row.text == text) {
                return {row.id, row.text_id};
            }
        }
    }
    for (const ElementTemplate& row : ElementTemplateTable) {
        if (row.text == text) {
            return {row.id, row.text_id};
        }
    }
    return {};
}

// For messages; the fonts hold characters of the basic plane only.
std::string Utf8(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        const char32_t c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The areas of the loaded page a one-line text may be framed by.
std::vector<TextArea> FramingAreas() {
    std::vector<TextArea> areas;
    const TouchArea* touch = GUI_TouchAreas();
    for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
        areas.push_back({touch[k].x0, touch[k].y0, touch[k].x1, touch[k].y1, "touch area"});
    }
    for (std::int16_t o = UiDisplayObjectList.head; o >= 0; o = UiDisplayObjects[o].next) {
        const DisplayObject& object = UiDisplayObjects[o];
        if (object.state == OBJECT_FREE) {
            break;
        }
        const ItemState& item = object.item;
        const bool boxed = item.type == ITEM_BOX || item.type == ITEM_FRAME ||
                           item.type == ITEM_ROUNDED_BOX || item.type == ITEM_ROUNDED_FRAME;
        if (boxed && item.box_drawn != 0) {
            const bool frame = item.type == ITEM_FRAME || item.type == ITEM_ROUNDED_FRAME;
            const int line = std::max<int>(item.line_width, 1);
            areas.push_back({item.drawn_box[0], item.drawn_box[1], item.drawn_box[2],
                             item.drawn_box[3], frame ? "frame" : "box", frame ? line + 1 : 1,
                             true});
        }
    }
    return areas;
}

// One text that does not fit: what it is, how big it is and the room it has.
struct Misfit {
    std::string what;  // "px" or "lines"
    int size;
    int room;
    const char* area;
    int left = 0;  // the ink's columns and the area's (one line)
    int right = 0;
    int area_left = 0;
    int area_right = 0;
};

// Columns a label keeps clear of the field beside it.
constexpr int kLabelGap = 2;

// Lays the object's text out as the display draws it (the loaded page's state is put back).
// Display lock held.
std::vector<Misfit> CheckTextObject(const DisplayObject& object, const TextArea& screen_window,
                                    const std::vector<TextArea>& framing) {
    std::vector<Misfit> misfits;
    const ItemState saved = UiItemState;
    const ClipRect clip = GUI_GetClipRect();
    UiItemState = object.item;
    UiItemState.font = GUI_GetFont(object.item.format[0].font);
    const auto* text = static_cast<const char16_t*>(object.item.var_value);
    std::uint16_t length = 0;
    while (length + 1 < UI_STRING_VARIABLE_UNITS && text[length] != 0) {
        ++length;
    }
    const TextFormat& format = UiItemState.format[0];
    if (object.item.type == ITEM_VARIABLE_TEXT) {
        const std::uint16_t count = GUI_MapGlyphs(text, length);
        const std::int32_t advance = GUI_LayoutGlyphs(format.char_mode, count);
        std::int32_t x = UiItemState.coord[COORD_X];
        if (format.alignment == 2) {
            x -= advance / 2;
        } else if (format.alignment == 3) {
            x += 1 - advance;
        }
        const GlyphExtent ink =
            GUI_GlyphExtent(0, static_cast<std::uint16_t>(count - 1), UiGlyphLine.offset);
        const int left = static_cast<int>(x + ink.first_column);
        const int right = static_cast<int>(x + ink.last_column);
        TextArea area = screen_window;
        if (format.width > 0) {
            const TextBox box = GUI_TextBackgroundBox();
            area = {box.left, box.top, box.right, box.bottom, "width box"};
        } else {
            const int ax = UiItemState.coord[COORD_X];
            const int ay = UiItemState.coord[COORD_Y];
            for (const TextArea& candidate : framing) {
                if (candidate.Holds(ax, ay) && candidate.Size() < area.Size()) {
                    area = candidate;
                }
            }
        }
        const int room_left = area.left + area.margin;
        const int room_right = area.right - area.margin;
        if (left < room_left || right > room_right) {
            misfits.push_back({"px", static_cast<int>(ink.width), room_right - room_left + 1,
                               area.kind, left, right, room_left, room_right});
        }
        // A label beside a field: its ink keeps kLabelGap columns clear of every box or frame
        // it is not inside (it must not run into the field, nor touch it).
        const int top = UiItemState.coord[COORD_Y] - UiItemState.font->ascent;
        const int bottom = top + UiItemState.font->line_height - 1;
        for (const TextArea& other : framing) {
            if (!other.boxed ||
                other.Holds(UiItemState.coord[COORD_X], UiItemState.coord[COORD_Y]) ||
                right + kLabelGap < other.left || left - kLabelGap > other.right ||
                bottom < other.top || top > other.bottom) {
                continue;
            }
            const int overlap =
                std::min(right + kLabelGap, other.right) - std::max(left, other.left) + 1;
            misfits.push_back(
                {"px", overlap, 0, "too close to a field", left, right, other.left, other.right});
        }
    } else {
        // The display's own wrapping, drawn again over itself where the page drew it.
        const Frame frame = CurrentFrame();
        char16_t prepared[UI_TEXT_MAX_UNITS + 1] = {};
        std::copy(text, text + length, prepared);
        length = UI_Text_PrepareField(prepared, std::size(prepared), length,
                                      static_cast<std::uint8_t>(UiLanguage));
        GUI_DrawTextField(prepared, length, object.item.colour[0], object.item.colour[2], true);
        const int width = UiItemState.coord[COORD_X2] - UiItemState.coord[COORD_X] + 1;
        const int height = UiItemState.coord[COORD_Y2] - UiItemState.coord[COORD_Y] + 1;
        int widest = 0;
        for (std::uint8_t l = 0; l < UiTextLineCount; ++l) {
            const TextLine& line = UiTextLines[l];
            if (line.last >= line.first) {
                widest =
                    std::max<int>(widest, GUI_GlyphExtent(static_cast<std::uint16_t>(line.first),
                                                          static_cast<std::uint16_t>(line.last),
                                                          UiGlyphLine.offset)
                                              .width);
            }
        }
        if (widest > width) {
            misfits.push_back({"px", widest, width, "field line"});
        }
        const int pitch = std::max<int>(UiItemState.line_pitch, 1);
        const int line_height = UiItemState.font->line_height;
        const int lines = UiTextLineCount;
        const int room = height >= line_height ? 1 + (height - line_height) / pitch : 0;
        if (lines > room) {
            misfits.push_back({"lines", lines, room, "field"});
        }
        std::memcpy(GUI_GetFrameBuffer(), frame.data(), GUI_FRAME_BYTES);
    }
    UiItemState = saved;
    GUI_SetClip(clip.left, clip.top, clip.right, clip.bottom);
    return misfits;
}

// Texts of a screen whose layout itself does not hold them (the English text does not fit either).
struct FitException {
    std::uint32_t screen;
    std::uint16_t variable;
    const char* why;
};
constexpr FitException kFitExceptions[] = {
    {SCREEN_PID_SETUP_PAGE, UI_VAR_ROW4_UNIT_SYMBOL,
     "its unit texts reach past the right edge of its window (a layout fault of its own)"},
    {SCREEN_PID_SETUP_PAGE, UI_VAR_ROW5_UNIT_SYMBOL, "the same for the second row"},
};

bool IsFitException(std::uint32_t screen, std::uint16_t variable) {
    for (const FitException& exception : kFitExceptions) {
        if (exception.screen == screen && exception.variable == variable) {
            return true;
        }
    }
    return false;
}

// The texts of the top screen's page that do not fit, one line each; `checked` counts the texts
// looked at.
std::vector<std::string> TextMisfitsOfTop(const char* language, int& checked) {
    std::vector<std::string> failures;
    std::lock_guard lock(GUI_DisplayLock());
    const ScreenWidget& screen = *UiTopScreen;
    TextArea window{0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1, "screen"};
    if (screen.full_screen == 0 && screen.window[1] != 0) {
        window = {static_cast<int>(screen.window[0] & 0xFFFF),
                  static_cast<int>(screen.window[0] >> 16),
                  static_cast<int>(screen.window[1] & 0xFFFF),
                  static_cast<int>(screen.window[1] >> 16), "popup window"};
    }
    const std::vector<TextArea> framing = FramingAreas();
    for (std::int16_t o = UiDisplayObjectList.head; o >= 0; o = UiDisplayObjects[o].next) {
        const DisplayObject& object = UiDisplayObjects[o];
        if (object.state == OBJECT_FREE) {
            break;
        }
        const ItemState& item = object.item;
        if ((item.type != ITEM_VARIABLE_TEXT && item.type != ITEM_VARIABLE_FIELD) ||
            item.var_bound == 0 || item.var_type != UI_VAR_STRING || item.var_value == nullptr ||
            *static_cast<const char16_t*>(item.var_value) == 0 ||
            IsFitException(screen.header.id, item.var_index)) {
            continue;
        }
        ++checked;
        for (const Misfit& misfit : CheckTextObject(object, window, framing)) {
            const TextOwner owner = OwnerOf(item.var_value);
            std::string text_id = "none";
            if (owner.text_id != nullptr && *owner.text_id != ITEM_TEXT_ID_UNSET) {
                text_id = std::to_string(*owner.text_id);
            }
            char line[200];
            const int used = std::snprintf(
                line, sizeof line,
                "screen 0x%X item %u (variable %u) text id %s [%s]: %d %s, the %s %d %s",
                screen.header.id, owner.id, item.var_index, text_id.c_str(), language, misfit.size,
                misfit.what.c_str(), misfit.area, misfit.room, misfit.what.c_str());
            if (misfit.what == "px" && misfit.area_right > misfit.area_left) {
                std::snprintf(line + used, sizeof line - used, " (ink x %d..%d, area x %d..%d)",
                              misfit.left, misfit.right, misfit.area_left, misfit.area_right);
            }
            failures.push_back(std::string(line) + ": " +
                               Utf8(static_cast<const char16_t*>(item.var_value)));
        }
    }
    return failures;
}

TEST_P(ScreensOpenAll, EveryTextTheCodeShowsFitsItsItemInEveryLanguage) {
    const ScreenGroup& group = GetParam();
    int checked = 0;
    std::set<std::string> reported;  // a screen met over many others is named once
    const auto report = [&reported](const std::string& failure, const std::string& where) {
        if (reported.insert(failure).second) {
            ADD_FAILURE() << failure << where;
        }
    };
    for (std::uint16_t language = 0; language < std::size(kLanguageCodes); ++language) {
        const char* code = kLanguageCodes[language];
        for (const ScreenBuilderRow& row : group.rows()) {
            if (row.id == SCREEN_STARTUP) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "screen 0x" << std::hex << row.id << " " << code);
            UiLanguage = language;
            Open(row.id);
            Quiet();
            if (Top() != row.id) {
                ADD_FAILURE() << "did not open: " << Chain();
                Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
                continue;
            }
            for (const std::string& failure : TextMisfitsOfTop(code, checked)) {
                report(failure, "");
            }
            // Left after a change: what a screen asks then (the save question) shows texts of
            // the code as well.
            UiTopScreen->touched = 1;
            Post({EVT_BACK, 1, 3, 0});
            Quiet();
            if (Top() != row.id && Top() != SCREEN_STARTUP && UiTopScreen != nullptr) {
                char over[32];
                std::snprintf(over, sizeof over, " (over screen 0x%X)", row.id);
                for (const std::string& failure : TextMisfitsOfTop(code, checked)) {
                    report(failure, over);
                }
            }
            Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
            ASSERT_EQ(Top(), SCREEN_STARTUP) << "left: " << Chain();
        }
    }
    UiLanguage = 0;
    EXPECT_GT(checked, 0);
}

// ---- Message boxes and prompts ----------------------------------------------------------------
//
// A message box or prompt shows a text the code chooses or composes when something happens (a
// calibration's outcome, a channel's label before a sensor prompt), so a screen opened bare shows
// few of them. Each message screen is opened and its message field (element 12502, and the
// prompt's second line 12503) given every text its paths show, in every language; the field is
// laid out as the display lays it out (CJK sentences broken at the message line length).

// The texts a message screen's paths choose: the calibration outcomes and prompts of the wizard's
// message table in the wizard's and the calibration procedure's message page; those and the row
// messages in the message box. The sensor prompts are composed by their own screen.
std::vector<std::uint16_t> WizardMessages() {
    std::vector<std::uint16_t> ids;
    for (const CalWizardMessageRow& row : CalWizardMessageTable) {
        ids.push_back(row.text_id);
    }
    return ids;
}
std::vector<std::uint16_t> MessageBoxMessages() {
    std::vector<std::uint16_t> ids = WizardMessages();
    for (const std::uint16_t id :
         {TEXT_ID_NO_SENSOR_CONNECTED, TEXT_ID_NO_PARAMETER_SETTINGS, TEXT_ID_SENSOR_HAS_NO_ALARM,
          TEXT_ID_SENSOR_HAS_NO_QDX_SETUP, TEXT_ID_ONLY_ANALOG_CHANNEL, TEXT_ID_NO_ACCESS,
          TEXT_ID_PLEASE_WAIT}) {
        ids.push_back(id);
    }
    return ids;
}

// The TDL calibration's message page: its prompt, failures, save outcomes and capture notice.
std::vector<std::uint16_t> TdlCalMessages() {
    std::vector<std::uint16_t> ids;
    for (const std::uint32_t id :
         {TDL_CAL_TEXT_PROMPT, TDL_CAL_TEXT_ABORTED, TDL_CAL_TEXT_REPEAT, TDL_CAL_TEXT_ADJUSTED,
          TDL_CAL_TEXT_ADJUSTED_BG, CAL_TEXT_NOT_PERFORMED_BACKGROUND, CAL_TEXT_SAVE_FAILED,
          CAL_TEXT_SAVE_FAILED_BACKGROUND, CAL_TEXT_SAVED, CAL_TEXT_SAVED_BACKGROUND,
          CAL_TEXT_BOARD_ERROR, CAL_TEXT_OUT_OF_LIMIT,
          static_cast<std::uint32_t>(TEXT_ID_CAL_PROC_CAPTURE)}) {
        ids.push_back(static_cast<std::uint16_t>(id));
    }
    return ids;
}

// The manual clean's warning: a cycle busy, or no clean relay.
std::vector<std::uint16_t> ManualCleanMessages() {
    return {TEXT_ID_MANUAL_CLEAN_IN_HOLD, TEXT_ID_MANUAL_CLEAN_NO_RELAY};
}

struct MessageScreen {
    std::uint32_t id;
    std::vector<std::uint16_t> (*texts)();  // none: the screen composes its own (prompt kinds)
};
const MessageScreen kMessageScreens[] = {
    {SCREEN_CAL_WIZARD, WizardMessages}, {SCREEN_MESSAGE_BOX, MessageBoxMessages},
    {SCREEN_TDL_CAL, TdlCalMessages},    {SCREEN_MANUAL_CLEAN, ManualCleanMessages},
    {SCREEN_SENSOR_IDENT, nullptr},
};

// The message fields of the loaded page: variable fields that show a message element's text.
std::vector<const DisplayObject*> MessageFields() {
    std::vector<const DisplayObject*> fields;
    const char16_t* texts[] = {UI_Element_FindTemplate(WID_MSG_TEXT)->text,
                               UI_Element_FindTemplate(WID_PROMPT_SECOND_LINE)->text};
    for (std::int16_t o = UiDisplayObjectList.head; o >= 0; o = UiDisplayObjects[o].next) {
        const DisplayObject& object = UiDisplayObjects[o];
        if (object.state == OBJECT_FREE) {
            break;
        }
        if (object.item.type == ITEM_VARIABLE_FIELD &&
            (object.item.var_value == texts[0] || object.item.var_value == texts[1])) {
            fields.push_back(&object);
        }
    }
    return fields;
}

// The misfits of one message field as it holds its text now. Display lock held.
std::vector<std::string> MessageMisfits(const DisplayObject& field, const char* code,
                                        const std::string& what) {
    const TextArea screen{0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1, "screen"};
    std::vector<std::string> failures;
    for (const Misfit& misfit : CheckTextObject(field, screen, {})) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "screen 0x%X %s [%s]: %d %s, the %s %d %s: ", UiTopScreen->header.id,
                      what.c_str(), code, misfit.size, misfit.what.c_str(), misfit.area,
                      misfit.room, misfit.what.c_str());
        failures.push_back(line + Utf8(static_cast<const char16_t*>(field.item.var_value)));
    }
    return failures;
}

class MessageBoxTexts : public ScreensOpenAll {};

TEST_F(MessageBoxTexts, EveryMessageTheCodeShowsFitsItsBoxInEveryLanguage) {
    int checked = 0;
    for (std::uint16_t language = 0; language < std::size(kLanguageCodes); ++language) {
        const char* code = kLanguageCodes[language];
        UiLanguage = language;
        for (const MessageScreen& screen : kMessageScreens) {
            const bool prompt = screen.texts == nullptr;
            const std::uint32_t openings = prompt ? UI_SENSOR_PROMPT_KINDS : 1;
            for (std::uint32_t kind = 0; kind < openings; ++kind) {
                SCOPED_TRACE(testing::Message()
                             << "screen 0x" << std::hex << screen.id << " " << code);
                if (prompt) {
                    UiPromptRecord = {0, kind};
                    OpenWith(SCREEN_SENSOR_IDENT, UI_Main_PromptHandle());
                } else {
                    Open(screen.id);
                }
                Quiet();
                ASSERT_EQ(Top(), screen.id) << "opened: " << Chain();
                {
                    std::lock_guard lock(GUI_DisplayLock());
                    const std::vector<const DisplayObject*> fields = MessageFields();
                    EXPECT_FALSE(fields.empty());
                    for (const DisplayObject* field : fields) {
                        auto* text =
                            static_cast<char16_t*>(const_cast<void*>(field->item.var_value));
                        if (prompt) {
                            ++checked;
                            for (const std::string& failure :
                                 MessageMisfits(*field, code, "prompt " + std::to_string(kind))) {
                                ADD_FAILURE() << failure;
                            }
                            continue;
                        }
                        if (text != UI_Element_FindTemplate(WID_MSG_TEXT)->text) {
                            continue;
                        }
                        const std::vector<char16_t> kept(text, text + ITEM_TEXT_UNITS);
                        for (const std::uint16_t id : screen.texts()) {
                            ++checked;
                            GUI_SetText(text, ITEM_TEXT_UNITS, id);
                            for (const std::string& failure :
                                 MessageMisfits(*field, code, "text " + std::to_string(id))) {
                                ADD_FAILURE() << failure;
                            }
                        }
                        std::copy(kept.begin(), kept.end(), text);
                    }
                }
                Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
                ASSERT_EQ(Top(), SCREEN_STARTUP) << "left: " << Chain();
            }
        }
    }
    UiLanguage = 0;
    EXPECT_GT(checked, 0);
}

// The keyboard's unit text (a number's prefix and unit name on one row beside the boxes) fits the
// room right of the boxes in every language, for every unit of the units list and no unit, with
// every prefix a screen opens it with (none, the automatic range's) and every prefix its keys
// then offer: the unit's own prefix row, and for no unit every row (pressure, slope, time units).
using KeyboardUnitTextFit = ScreensOpenAll;
constexpr std::uint8_t kPrefixRows = 9;  // the keyboard's prefix layouts (selectors 0-8)
TEST_F(KeyboardUnitTextFit, EveryPrefixAndUnitFitsBesideTheBoxesInEveryLanguage) {
    std::vector<std::uint8_t> units{UI_KEYBOARD_NO_UNIT};
    const OptionListRow* list = UI_OptionList_Find(UI_OPTION_LIST_UNITS);
    ASSERT_NE(list, nullptr);
    for (std::uint16_t k = 0; k < list->count; ++k) {
        units.push_back(static_cast<std::uint8_t>(list->entries[k].value));
    }
    KeyboardRequest request{};
    char16_t value[16] = u"12.5";
    request.kind = UI_KEYBOARD_NUMBER;
    request.title = TEXT_ID_NOTE;
    request.max_length = 9;
    request.value = value;
    request.maximum = 1e9;
    int checked = 0;
    std::set<std::string> reported;
    // Opens the keyboard, checks its texts, then presses every prefix key of its prefix layout.
    const auto check = [&](const char* code) {
        // The keyboard's screen gives its request handle back when it closes.
        OpenWith(SCREEN_KEYBOARD, UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&request)));
        Quiet();
        ASSERT_EQ(Top(), SCREEN_KEYBOARD) << Chain();
        const auto collect = [&] {
            for (const std::string& failure : TextMisfitsOfTop(code, checked)) {
                if (reported.insert(failure).second) {
                    ADD_FAILURE() << failure;
                }
            }
        };
        collect();
        auto* editor = reinterpret_cast<KeyboardEditorWidget*>(
            UI_Widget_FindById(&UiTopScreen->header, WID_KEYBOARD_EDITOR));
        ASSERT_NE(editor, nullptr);
        const auto send = [&](std::uint32_t event, std::uint32_t key) {
            std::lock_guard lock(GUI_DisplayLock());
            const AppEvent e{event, WID_KEYBOARD_EDITOR, key, 0};
            editor->header.handler(&editor->header, &e);
        };
        send(EVT_KEYBOARD_MODE, 4);
        if (editor->mode == KEYBOARD_MODE_PREFIX) {
            for (std::uint8_t key = 0; key < UI_KEYBOARD_KEYS; ++key) {
                const std::uint16_t label = *editor->keys[1 + key].text_id;
                if (label >= KEY_LABEL_PREFIX && label < KEY_LABEL_HIDDEN) {
                    send(EVT_KEYBOARD_CHAR, key);
                    Quiet();
                    collect();
                }
            }
        }
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
    };
    for (std::uint16_t language = 0; language < std::size(kLanguageCodes); ++language) {
        UiLanguage = language;
        for (const std::uint8_t unit : units) {
            std::set<std::uint8_t> prefixes{UNIT_PREFIX_NONE};
            for (const float magnitude : {3e-8F, 3e-5F, 0.3F, 3.0F, 3e3F, 3e6F}) {
                std::uint8_t prefix = UNIT_PREFIX_NONE;
                FMT_AutoRange(unit, &prefix, magnitude);
                prefixes.insert(prefix);
            }
            const std::uint8_t own_row = UNIT_PREFIX_CLASS(unit);
            for (const std::uint8_t prefix : prefixes) {
                SCOPED_TRACE(testing::Message() << kLanguageCodes[language] << " unit " << +unit
                                                << " prefix " << +prefix);
                request.unit = unit;
                request.prefix = prefix;
                if (unit != UI_KEYBOARD_NO_UNIT) {
                    request.selector = own_row;
                    check(kLanguageCodes[language]);
                    continue;
                }
                for (std::uint8_t row = 0; row < kPrefixRows; ++row) {
                    request.selector = row;
                    check(kLanguageCodes[language]);
                }
            }
        }
    }
    UiLanguage = 0;
    EXPECT_GT(checked, 0);
}

}  // namespace
