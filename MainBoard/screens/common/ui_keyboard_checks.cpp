/*
 * Checks a typed clean interval or clean time before it is stored. UI_Keyboard_CheckCleanTime
 * reads the keyboard's boxes and parses them, then passes the number, the request's target and its
 * limits to UI_Keyboard_CleanTimeVerdict. That function applies the item's own storage bounds
 * first and the request's minimum and maximum after.
 */
#include "ui_keyboard_checks.h"

#include <iterator>

#include "ui_setup_rows.h"

namespace {

// The interval is stored with one decimal and the clean time whole: the first test refuses what
// would round to the limit or beyond it.
constexpr double kIntervalHigh = 999.9499999999999;
constexpr double kIntervalRounding = 0.05;
constexpr double kCleanTimeHigh = 9999.5;
constexpr double kCleanTimeRounding = 0.5;

}  // namespace

std::uint16_t UI_Keyboard_CleanTimeVerdict(std::uint32_t target_item, double value, double minimum,
                                           double maximum) {
    if (target_item == UI_CHECK_CLEAN_INTERVAL_ITEM) {
        // Example: 999.94 passes, while 999.95 is refused because at one decimal it would be
        // stored as 1000.0.
        if (value >= kIntervalHigh) {
            return KEYBOARD_NOTE_TOO_HIGH;
        }
        if (value + kIntervalRounding <= 0.0) {
            return KEYBOARD_NOTE_TOO_LOW;
        }
    } else if (target_item == UI_CHECK_CLEAN_TIME_ITEM) {
        if (value >= kCleanTimeHigh) {
            return KEYBOARD_NOTE_TOO_HIGH;
        }
        if (value + kCleanTimeRounding < 0.0) {
            return KEYBOARD_NOTE_TOO_LOW;
        }
    }
    // Every target reaches this test, including items other than the two time rows.
    if (value > maximum || value < minimum) {
        return KEYBOARD_NOTE_OUT_OF_RANGE;
    }
    return UI_KEYBOARD_ACCEPT;
}

std::uint16_t UI_Keyboard_CheckCleanTime(KeyboardEditorWidget* editor) {
    if (editor == nullptr || editor->request == nullptr) {
        return KEYBOARD_NOTE_OUT_OF_RANGE;
    }
    // The buffer is zero-filled and one slot longer than the boxes, so the entry always ends in
    // NUL.
    char16_t text[UI_KEYBOARD_BOXES + 1] = {};
    UI_Keyboard_ReadEntry(editor, text, static_cast<std::uint8_t>(std::size(text)));
    float value = 0.0F;
    if (!setup_rows::ParseNumber(text, &value)) {
        return KEYBOARD_NOTE_OUT_OF_RANGE;
    }
    const KeyboardRequest* r = editor->request;
    return UI_Keyboard_CleanTimeVerdict(r->item, static_cast<double>(value), r->minimum,
                                        r->maximum);
}
