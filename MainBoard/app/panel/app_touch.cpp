/*
 * Turns touches into key codes and key codes into words for the UI, and keeps the touch
 * calibration data. A touch point goes through the GUI's area lookup, then the current screen's
 * row map, falling back to the general rows. The front end stores a key code, and the scanner, run
 * from the key-scan soft timer, steps a code held from tick to tick from pressed through held to
 * repeating. It posts one word at a time for APP_KEY_TakeWord; a release posts its own word and
 * clears the code. The calibration side stores windows and raw corners and hands the corners to
 * the GUI.
 */
#include "app_touch.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "app_main_services.h"
#include "app_screen.h"
#include "app_timer.h"

namespace {

constexpr std::uint32_t kAreaMask = 0xFFFF;  // area ids compare by their low 16 bits
constexpr std::uint32_t kScanPeriod = 2;     // 10 ms steps
// kHoldSteps and kRepeatSteps count scan ticks, one per APP_KEY_ScanTick, not 10 ms steps.
constexpr std::uint8_t kHoldSteps = 30;
constexpr std::uint8_t kRepeatSteps = 10;
constexpr std::uint8_t kUiWords = 6;

// One row of a key map: a touch area's key code (an item id of the UI), and words the UI reads.
struct TouchKeyRow {
    std::uint32_t key_code;
    std::uint32_t area;
    std::uint32_t ui[kUiWords];
};

// TouchKeyMaps. The rows bind the areas of the page database to the UI's item ids: each map holds
// the rows of the UI's item table of the same screens, in its order, with area = the item's normal
// page element (the UI's tests hold the two against each other).
constexpr TouchKeyRow kHomeRows[] = {
    {.key_code = 0x1001, .area = 10}, {.key_code = 0x1002, .area = 11},
    {.key_code = 0x1003, .area = 12}, {.key_code = 0x1004, .area = 13},
    {.key_code = 0x1005, .area = 14}, {.key_code = 0x1006, .area = 15},
    {.key_code = 0x1007, .area = 16}, {.key_code = 0x1008, .area = 17},
    {.key_code = 0x1009, .area = 18}, {.key_code = 0x100A, .area = 19},
    {.key_code = 0x100B, .area = 20}, {.key_code = 0x100C, .area = 21},
    {.key_code = 0x100D, .area = 22}, {.key_code = 0x100E, .area = 23},
    {.key_code = 0x100F, .area = 24}, {.key_code = 0x1010, .area = 25},
    {.key_code = 0x1011, .area = 40}, {.key_code = 0x1012, .area = 41},
    {.key_code = 0x1013, .area = 42}, {.key_code = 0x1014, .area = 32},
    {.key_code = 0x1015, .area = 31}, {.key_code = 0x1016, .area = 30},
    {.key_code = 0x1017, .area = 33}, {.key_code = 0x1018, .area = 90},
    {.key_code = 0x1019, .area = 60}, {.key_code = 0x101A, .area = 61},
    {.key_code = 0x101B, .area = 62}, {.key_code = 0x101C, .area = 63},
    {.key_code = 0x1029, .area = 64}, {.key_code = 0x102A, .area = 65},
    {.key_code = 0x102F, .area = 26}, {.key_code = 0x1030, .area = 27},
    {.key_code = 0x1031, .area = 7},  {.key_code = 0x1032, .area = 87},
    {.key_code = 0x1039, .area = 50}, {.key_code = 0x103A, .area = 51},
    {.key_code = 0x103B, .area = 52}, {.key_code = 0x103C, .area = 53},
    {.key_code = 0x103D, .area = 54}, {.key_code = 0x103E, .area = 55},
    {.key_code = 0x103F, .area = 56}, {.key_code = 0x1040, .area = 57},
    {.key_code = 0x1041, .area = 34}, {.key_code = 0x1042, .area = 35},
    {.key_code = 0x1043, .area = 36}, {.key_code = 0x1044, .area = 37},
};
constexpr TouchKeyRow kConcCurveRows[] = {
    {.key_code = 0x3065, .area = 50}, {.key_code = 0x3066, .area = 51},
    {.key_code = 0x3067, .area = 52}, {.key_code = 0x3068, .area = 53},
    {.key_code = 0x3069, .area = 54}, {.key_code = 0x306A, .area = 55},
    {.key_code = 0x306B, .area = 56}, {.key_code = 0x306C, .area = 57},
    {.key_code = 0x306D, .area = 58}, {.key_code = 0x306E, .area = 59},
    {.key_code = 0x306F, .area = 60}, {.key_code = 0x3070, .area = 61},
    {.key_code = 0x3071, .area = 62}, {.key_code = 0x3072, .area = 63},
    {.key_code = 0x3073, .area = 64}, {.key_code = 0x3074, .area = 65},
    {.key_code = 0x3075, .area = 66}, {.key_code = 0x3076, .area = 67},
    {.key_code = 0x3077, .area = 68}, {.key_code = 0x3078, .area = 69},
    {.key_code = 0x3079, .area = 70}, {.key_code = 0x307A, .area = 71},
    {.key_code = 0x307B, .area = 72}, {.key_code = 0x307C, .area = 73},
    {.key_code = 0x307D, .area = 74}, {.key_code = 0x307E, .area = 75},
    {.key_code = 0x307F, .area = 76}, {.key_code = 0x3080, .area = 77},
    {.key_code = 0x3081, .area = 78}, {.key_code = 0x3082, .area = 79},
    {.key_code = 0x3083, .area = 80}, {.key_code = 0x3084, .area = 81},
    {.key_code = 0x3085, .area = 82}, {.key_code = 0x3086, .area = 83},
    {.key_code = 0x3087, .area = 84}, {.key_code = 0x301C, .area = 30},
    {.key_code = 0x301F, .area = 33}, {.key_code = 0x3022, .area = 36},
};
constexpr TouchKeyRow kKeyboardRows[] = {
    {.key_code = 0x300C, .area = 4},  {.key_code = 0x300D, .area = 5},
    {.key_code = 0x300E, .area = 6},  {.key_code = 0x300F, .area = 7},
    {.key_code = 0x3010, .area = 8},  {.key_code = 0x3011, .area = 9},
    {.key_code = 0x3012, .area = 10}, {.key_code = 0x3013, .area = 11},
    {.key_code = 0x3014, .area = 12}, {.key_code = 0x3015, .area = 13},
    {.key_code = 0x3016, .area = 14}, {.key_code = 0x3017, .area = 15},
    {.key_code = 0x3018, .area = 16}, {.key_code = 0x3019, .area = 17},
    {.key_code = 0x301A, .area = 18}, {.key_code = 0x301B, .area = 19},
};
// The general items of every screen: area = the item's normal page element.
constexpr TouchKeyRow kGeneralRows[] = {
    {.key_code = 0x3041, .area = 0},  {.key_code = 0x3042, .area = 1},
    {.key_code = 0x3043, .area = 2},  {.key_code = 0x3044, .area = 3},
    {.key_code = 0x3045, .area = 11}, {.key_code = 0x302C, .area = 12},
    {.key_code = 0x305E, .area = 13}, {.key_code = 0x305F, .area = 14},
    {.key_code = 0x3060, .area = 15}, {.key_code = 0x3061, .area = 16},
    {.key_code = 0x3062, .area = 17}, {.key_code = 0x3063, .area = 18},
    {.key_code = 0x301C, .area = 30}, {.key_code = 0x301D, .area = 31},
    {.key_code = 0x301E, .area = 32}, {.key_code = 0x301F, .area = 33},
    {.key_code = 0x3020, .area = 34}, {.key_code = 0x3021, .area = 35},
    {.key_code = 0x3022, .area = 36}, {.key_code = 0x3023, .area = 37},
    {.key_code = 0x3024, .area = 38}, {.key_code = 0x3025, .area = 39},
    {.key_code = 0x3026, .area = 40}, {.key_code = 0x3027, .area = 41},
    {.key_code = 0x3028, .area = 42}, {.key_code = 0x3029, .area = 43},
    {.key_code = 0x302A, .area = 44}, {.key_code = 0x302B, .area = 65},
    {.key_code = 0x3030, .area = 19}, {.key_code = 0x3031, .area = 21},
    {.key_code = 0x3032, .area = 28}, {.key_code = 0x3033, .area = 29},
    {.key_code = 0x3034, .area = 45}, {.key_code = 0x3035, .area = 46},
    {.key_code = 0x3036, .area = 47}, {.key_code = 0x3037, .area = 48},
    {.key_code = 0x3038, .area = 49}, {.key_code = 0x3039, .area = 50},
    {.key_code = 0x303A, .area = 51}, {.key_code = 0x303B, .area = 52},
    {.key_code = 0x303C, .area = 53}, {.key_code = 0x303D, .area = 54},
    {.key_code = 0x303E, .area = 55}, {.key_code = 0x303F, .area = 56},
    {.key_code = 0x3046, .area = 57}, {.key_code = 0x3047, .area = 58},
    {.key_code = 0x3058, .area = 59}, {.key_code = 0x3059, .area = 60},
    {.key_code = 0x305A, .area = 61}, {.key_code = 0x305B, .area = 62},
    {.key_code = 0x3001, .area = 6},  {.key_code = 0x3002, .area = 7},
    {.key_code = 0x3003, .area = 8},  {.key_code = 0x3004, .area = 9},
    {.key_code = 0x3005, .area = 10}, {.key_code = 0x3006, .area = 22},
    {.key_code = 0x3007, .area = 23}, {.key_code = 0x3008, .area = 24},
    {.key_code = 0x3009, .area = 25}, {.key_code = 0x300A, .area = 26},
    {.key_code = 0x300B, .area = 27}, {.key_code = 0x3040, .area = 63},
    {.key_code = 0x302D, .area = 64}, {.key_code = 0x302E, .area = 66},
    {.key_code = 0x302F, .area = 67}, {.key_code = 0x3057, .area = 5},
    {.key_code = 0x30AF, .area = 68}, {.key_code = 0x30B0, .area = 69},
    {.key_code = 0x30B1, .area = 70}, {.key_code = 0x30B2, .area = 71},
    {.key_code = 0x30B3, .area = 72}, {.key_code = 0x30B4, .area = 73},
    {.key_code = 0x30B5, .area = 74}, {.key_code = 0x30B6, .area = 75},
    {.key_code = 0x30B7, .area = 76}, {.key_code = 0x30B8, .area = 77},
    {.key_code = 0x30D8, .area = 79}, {.key_code = 0x30D9, .area = 80},
    {.key_code = 0x30DA, .area = 81}, {.key_code = 0x30B9, .area = 78},
    {.key_code = 0x30BA, .area = 82}, {.key_code = 0x30BB, .area = 83},
    {.key_code = 0x30DC, .area = 91}, {.key_code = 0x30DD, .area = 92},
    {.key_code = 0x30DE, .area = 93}, {.key_code = 0x30DF, .area = 94},
};

struct TouchKeyMap {
    std::uint32_t screen;
    std::span<const TouchKeyRow> rows;
};
// At most one map is consulted, the first for the screen shown; a screen without one uses only
// kGeneralRows. The home layout serves four screens.
constexpr TouchKeyMap kScreenMaps[] = {
    {SCREEN_HOME_MENU, kHomeRows},       {SCREEN_HOME, kHomeRows},
    {SCREEN_TREND, kHomeRows},           {SCREEN_TREND_VIEW, kHomeRows},
    {SCREEN_CONC_CURVE, kConcCurveRows}, {SCREEN_KEYBOARD, kKeyboardRows},
};

// The screen targets of the four corners, in the order of TouchCalCorners.
struct Corner {
    std::int32_t screen_x;
    std::int32_t screen_y;
};
// Clockwise from (40,30); the same index selects raw_x and raw_y in g_corners.
constexpr Corner kCornerTargets[APP_TOUCH_CORNERS] = {
    {.screen_x = 40, .screen_y = 30},
    {.screen_x = 280, .screen_y = 30},
    {.screen_x = 280, .screen_y = 210},
    {.screen_x = 40, .screen_y = 210},
};

// The scanner's own state and its output to the UI step.
struct KeyScanner {
    // Starts at APP_KEY_NONE, so neither a first tick with 0 nor one with a release posts
    // anything.
    std::uint32_t previous = APP_KEY_NONE;
    std::uint32_t word = 0;
    // A one-word mailbox: a Post before the UI takes the last word overwrites it.
    std::uint8_t pending = 0;
};

TouchCalCorners g_corners;
TouchKeyState g_key_state{};
KeyScanner g_scanner;
// Filled by APP_TOUCHCAL_SetWindows; only the first g_area_count entries are valid.
TouchRect g_areas[APP_TOUCH_CAL_AREAS];
std::uint8_t g_area_count = 0;

const TouchCalOps kCalOps = {
    .set_areas = APP_TOUCHCAL_SetWindows,
    .store_raw_point = APP_TOUCHCAL_StorePoint,
    .in_area = APP_TOUCHCAL_InWindow,
    .apply = APP_TOUCHCAL_Apply,
    .constant0 = 0xFF00,
    .constant1 = 0,
};

const TouchKeyRow* FindRow(std::span<const TouchKeyRow> rows, std::uint32_t area);
void Post(std::uint32_t word);
void StepHeldKey(std::uint32_t code);

}  // namespace

TouchCalCorners* APP_TOUCH_GetCorners() {
    return &g_corners;
}

TouchKeyState* APP_TOUCH_GetKeyState() {
    return &g_key_state;
}

std::uint32_t APP_TOUCH_PointToKey(std::int32_t x, std::int32_t y) {
    const auto find_area = APP_MAIN_GetServices().gui_touch_find_area;
    // A missing lookup service or a negative area gives APP_KEY_NONE, the same as an area no row
    // maps.
    const std::int32_t area = find_area != nullptr ? find_area(x, y) : -1;
    if (area < 0) {
        return APP_KEY_NONE;
    }
    const std::uint32_t screen = APP_SCREEN_GetCurrent();
    // Example: area 12 on SCREEN_HOME gives 0x1003 from kHomeRows. On SCREEN_DISPLAY_SETUP, which
    // has no map, kGeneralRows gives 0x302C. Area 3 on SCREEN_KEYBOARD misses kKeyboardRows and
    // falls through to 0x3044.
    for (const TouchKeyMap& map : kScreenMaps) {
        if (map.screen != screen) {
            continue;
        }
        if (const TouchKeyRow* row = FindRow(map.rows, static_cast<std::uint32_t>(area))) {
            return row->key_code;
        }
        // The screen's map was found but has no row for the area, so the remaining maps are
        // skipped and the general rows decide.
        break;
    }
    const TouchKeyRow* row = FindRow(kGeneralRows, static_cast<std::uint32_t>(area));
    return row != nullptr ? row->key_code : APP_KEY_NONE;
}

void APP_KEY_Reset() {
    // Drops the scanner's previous code and any word not yet taken.
    g_scanner = KeyScanner{};
    g_key_state.key_state.store(KEY_STATE_IDLE, std::memory_order_relaxed);
    // A press the scanner has not taken is dropped: the front end may release it.
    g_key_state.press_latch.store(0, std::memory_order_release);
    // Arms the key-scan slot with APP_KEY_ScanTick as its callback; the scanning below runs from
    // it.
    APP_TIMER_Start(APP_TIMER_SLOT_KEY_SCAN, kScanPeriod, 1, APP_KEY_ScanTick, 0);
}

void APP_KEY_ScanTick() {
    // 0 means no key and APP_KEY_NONE a release waiting for this scan, as the compare-exchange
    // below turns the latter into the former.
    const std::uint32_t code = g_key_state.key_code.load(std::memory_order_acquire);
    if (code == APP_KEY_NONE) {
        const std::uint32_t previous = g_scanner.previous;
        // A release after a real key posts by state: REPEATING gives the code with
        // APP_KEY_RELEASED_REPEATING, and HELD gives it with APP_KEY_RELEASED. A key still PRESSED
        // was never posted, so its release posts nothing.
        if (previous != APP_KEY_NONE && previous != 0) {
            const std::uint8_t state = g_key_state.key_state.load(std::memory_order_relaxed);
            if (state == KEY_STATE_REPEATING) {
                Post(previous | APP_KEY_RELEASED_REPEATING);
            } else if (state == KEY_STATE_HELD) {
                Post(previous | APP_KEY_RELEASED);
            }
        }
        g_key_state.key_state.store(KEY_STATE_IDLE, std::memory_order_relaxed);
        // Only when the front end has not pressed again meanwhile.
        std::uint32_t released = APP_KEY_NONE;
        // Only an APP_KEY_NONE still in place becomes 0. A new code the front end stored since the
        // load survives and is recorded on the next tick.
        g_key_state.key_code.compare_exchange_strong(released, 0, std::memory_order_acq_rel);
    } else if (code == g_scanner.previous && code != 0) {
        StepHeldKey(code);
    }
    // Recording APP_KEY_NONE keeps a later tick that still reads it from posting the release
    // again.
    g_scanner.previous = code;
}

std::uint8_t APP_KEY_TakeWord(std::uint32_t* word) {
    // Each posted word is taken once; a null word pointer still takes it.
    if (g_scanner.pending == 0) {
        return 0;
    }
    g_scanner.pending = 0;
    if (word != nullptr) {
        *word = g_scanner.word;
    }
    return 1;
}

const TouchCalOps& APP_TOUCH_GetCalOps() {
    return kCalOps;
}

void APP_TOUCHCAL_SetWindows(const TouchRect* areas, std::uint8_t count) {
    if (areas == nullptr) {
        return;
    }
    // A count above APP_TOUCH_CAL_AREAS is capped, so extra windows are ignored; a null list keeps
    // the old windows and count.
    g_area_count = std::min(count, APP_TOUCH_CAL_AREAS);
    std::copy_n(areas, g_area_count, g_areas);
}

void APP_TOUCHCAL_StorePoint(TouchPoint raw, std::uint8_t corner) {
    // Corners 0-3 only, in kCornerTargets order; the raw coordinates are kept as 16-bit values.
    if (corner >= APP_TOUCH_CORNERS) {
        return;
    }
    g_corners.raw_x[corner] = static_cast<std::uint16_t>(raw.x);
    g_corners.raw_y[corner] = static_cast<std::uint16_t>(raw.y);
}

std::uint8_t APP_TOUCHCAL_InWindow(TouchPoint raw, std::uint8_t area) {
    // An index past the stored windows is outside. The edges are inclusive, so raw.x equal to x2
    // counts as inside.
    if (area >= g_area_count) {
        return 0;
    }
    const TouchRect& r = g_areas[area];
    return r.x1 <= raw.x && raw.x <= r.x2 && r.y1 <= raw.y && raw.y <= r.y2 ? 1 : 0;
}

void APP_TOUCHCAL_Apply() {
    const auto set_point = APP_MAIN_GetServices().gui_touch_set_calibration_point;
    // Without the GUI's setter nothing is applied, and g_corners is kept for a later call.
    if (set_point == nullptr) {
        return;
    }
    for (std::uint8_t k = 0; k < APP_TOUCH_CORNERS; ++k) {
        // Each screen target goes out with the raw point stored for the same corner, four calls in
        // corner order.
        set_point(kCornerTargets[k].screen_x, kCornerTargets[k].screen_y, g_corners.raw_x[k],
                  g_corners.raw_y[k]);
    }
}

namespace {

const TouchKeyRow* FindRow(std::span<const TouchKeyRow> rows, std::uint32_t area) {
    // The first match wins; areas compare by their low 16 bits, so 0x1000C matches a row with area
    // 12.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const TouchKeyRow& r) {
        return (r.area & kAreaMask) == (area & kAreaMask);
    });
    return row != rows.end() ? &*row : nullptr;
}

void Post(std::uint32_t word) {
    g_scanner.word = word;
    g_scanner.pending = 1;
}

// The same key as the last step: the front end's press (held, counter 30) posts the press, the
// hold count runs down to the repeat state, which posts a repeat every 10 steps.
void StepHeldKey(std::uint32_t code) {
    std::atomic<std::uint8_t>& state = g_key_state.key_state;
    switch (state.load(std::memory_order_relaxed)) {
        // First step of a new press: the count is set to 30 and the state to HELD, without a post.
        // A front end that stores HELD with 30 itself lands directly in the next case.
        case KEY_STATE_PRESSED:
            g_key_state.hold_counter.store(kHoldSteps, std::memory_order_relaxed);
            state.store(KEY_STATE_HELD, std::memory_order_relaxed);
            break;
        case KEY_STATE_HELD: {
            const std::uint8_t hold = g_key_state.hold_counter.load(std::memory_order_relaxed);
            // The press posts on the first HELD step, while the count still reads 30. E.g. a code
            // first seen on tick 1 is PRESSED-stepped on tick 2, and its word goes out on tick 3.
            if (hold == kHoldSteps) {
                Post(code);
                // Taken: the front end may now let the key up.
                g_key_state.press_latch.store(0, std::memory_order_release);
            }
            // The count runs from 30 down to 0 over 30 HELD steps; the step that reads 1 switches
            // to REPEATING with a count of 10.
            g_key_state.hold_counter.store(static_cast<std::uint8_t>(hold - 1),
                                           std::memory_order_relaxed);
            if (hold == 1) {
                g_key_state.repeat_counter.store(kRepeatSteps, std::memory_order_relaxed);
                state.store(KEY_STATE_REPEATING, std::memory_order_relaxed);
            }
            break;
        }
        case KEY_STATE_REPEATING: {
            const std::uint8_t repeat = g_key_state.repeat_counter.load(std::memory_order_relaxed);
            // The step that reads 1 posts the repeat and reloads 10. The first repeat comes 10
            // steps after the switch to REPEATING, then every 10th step.
            if (repeat == 1) {
                Post(code | APP_KEY_REPEAT);
                g_key_state.repeat_counter.store(kRepeatSteps, std::memory_order_relaxed);
            } else {
                g_key_state.repeat_counter.store(static_cast<std::uint8_t>(repeat - 1),
                                                 std::memory_order_relaxed);
            }
            break;
        }
        // IDLE or any other state: a code stored without a press state is not stepped and posts
        // nothing.
        default:
            break;
    }
}

}  // namespace
