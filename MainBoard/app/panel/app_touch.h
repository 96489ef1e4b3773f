// Touches and keys: the touch point to key mapping that the front end asks on its own thread, the
// key state it shares with the firmware, the key scanner that turns the shared key code into key
// words for the UI, and the touch calibration (the four raw corners that the settings loaders
// fill, app_settings_output.h, and the operations of the touch calibration screen).
//
// Threads: the front end's dialog thread writes the shared key state and calls
// APP_TOUCH_PointToKey; the scanner and everything else run on the application task. Every
// shared field is one atomic word or byte, written without a lock.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr std::uint8_t APP_TOUCH_CORNERS = 4;

// Raw points of the four corners (parameters 62-65 x, 66-69 y; 0..1024), corner order: screen
// targets (40, 30), (280, 30), (280, 210), (40, 210).
struct TouchCalCorners {
    std::uint16_t raw_x[APP_TOUCH_CORNERS];
    std::uint16_t raw_y[APP_TOUCH_CORNERS];
};

// The loaded corners; the record lives for the program. Application task.
TouchCalCorners* APP_TOUCH_GetCorners();

inline constexpr std::uint8_t APP_TOUCH_KEYS = 4;
inline constexpr std::uint32_t APP_KEY_NONE = 170;  // key code: no key under the finger

// Key states of the shared key code.
enum KeyScanState : std::uint8_t {
    KEY_STATE_IDLE = 0,
    KEY_STATE_PRESSED = 1,
    KEY_STATE_HELD = 2,  // the front end's press: key code, state 2, hold counter 30
    KEY_STATE_REPEATING = 3,
};

// Flags of a key word; the plain key code is the press.
inline constexpr std::uint32_t APP_KEY_REPEAT = 0x80000000;
inline constexpr std::uint32_t APP_KEY_RELEASED_REPEATING = 0x40000000;
inline constexpr std::uint32_t APP_KEY_RELEASED = 0x10000000;

// TouchKeyState: shared between the front end and the firmware.
// - touch_flag: 2 while the screen is pressed, 0 after release;
// - keys: the states of the four key activities (0 none, 1 pressed, 2 repeating, 3 released),
//   which restart the inactivity timer and wake the backlight;
// - key_code: the key under the finger (APP_KEY_NONE after release; the scanner sets 0 once it
//   has seen the release); key_state (KeyScanState), hold and repeat counters of the scanner;
// - touch point: the raw point of the last press; release point: the raw point of the last
//   release (the touch pad check reads it);
// - press_latch: 1 from a front end's press on a key until the scanner has taken that press (the
//   step that posts the press word clears it, as does a scanner reset). The front end keeps the
//   key down while it is 1, so a click shorter than the scanner's two steps (its debounce), or
//   one made while the application task was held off, is still one press and one release.
struct TouchKeyState {
    std::atomic<std::uint8_t> touch_flag;
    std::atomic<std::uint8_t> keys[APP_TOUCH_KEYS];
    std::atomic<std::uint32_t> key_code;
    std::atomic<std::uint8_t> key_state;
    std::atomic<std::uint8_t> hold_counter;
    std::atomic<std::uint8_t> repeat_counter;
    std::atomic<std::uint16_t> touch_x;
    std::atomic<std::uint16_t> touch_y;
    std::atomic<std::uint16_t> release_x;
    std::atomic<std::uint16_t> release_y;
    std::atomic<std::uint8_t> press_latch;
};

// The shared key state; the record lives for the program. Any thread.
TouchKeyState* APP_TOUCH_GetKeyState();

// The key code of the touch area under raw point (x, y) on the current screen (app_screen.h):
// the area comes from the graphics engine (AppMainServices::gui_touch_find_area; none or a
// negative answer: no area); the current screen's key map is searched first, then the general
// map; within a map the first row with the area wins. APP_KEY_NONE when there is no area or no
// row for it. Reads only constant maps and the current screen id. The front end's thread.
std::uint32_t APP_TOUCH_PointToKey(std::int32_t x, std::int32_t y);

// Resets the scanner (previous key APP_KEY_NONE, shared key state 0, press latch 0, no word
// pending) and arms
// soft-timer slot 1: periodic, 20 ms, callback APP_KEY_ScanTick run by the main loop's UI step.
// Application task.
void APP_KEY_Reset();
// One scanner step (every 20 ms): the shared key code against the previous step's. Held from the
// front end's press, the press word comes on the second step, the repeat state 29 steps later and
// a repeat word (code | APP_KEY_REPEAT) every 10 steps in it; a release posts code |
// APP_KEY_RELEASED_REPEATING from the repeat state, code | APP_KEY_RELEASED before it, and sets
// the shared key code to 0. The step that posts the press clears the press latch. A posted word
// replaces one not yet taken. Application task.
void APP_KEY_ScanTick();
// Takes the posted key word: result 1 and *word (may be none) when one was pending, else 0.
// Application task (the UI step).
std::uint8_t APP_KEY_TakeWord(std::uint32_t* word);

// ---- Touch calibration operations -------------------------------------------------------------

inline constexpr std::uint8_t APP_TOUCH_CAL_AREAS = 5;  // the four corners and the check point

struct TouchRect {
    std::int32_t x1, y1, x2, y2;
};
struct TouchPoint {
    std::int32_t x, y;
};

// TouchCalOps: the touch calibration screen's operations, then two constants kept for the screen.
struct TouchCalOps {
    void (*set_areas)(const TouchRect* areas, std::uint8_t count);
    void (*store_raw_point)(TouchPoint raw, std::uint8_t corner);
    std::uint8_t (*in_area)(TouchPoint raw, std::uint8_t area);
    void (*apply)();
    std::uint32_t constant0;  // 0xFF00
    std::uint32_t constant1;  // 0
};

// The operations table; it lives for the program.
const TouchCalOps& APP_TOUCH_GetCalOps();
// Copies the first count (at most APP_TOUCH_CAL_AREAS) target areas; none copies nothing.
void APP_TOUCHCAL_SetWindows(const TouchRect* areas, std::uint8_t count);
// Stores raw as corner 0-3 of the loaded corners; another corner is ignored.
void APP_TOUCHCAL_StorePoint(TouchPoint raw, std::uint8_t corner);
// 1 when raw lies in target area (edges included: x1 <= x <= x2, y1 <= y <= y2), 0 otherwise and
// for an area not set.
std::uint8_t APP_TOUCHCAL_InWindow(TouchPoint raw, std::uint8_t area);
// Hands the four loaded corners, each with its screen target, to the graphics engine
// (AppMainServices::gui_touch_set_calibration_point; skipped while none). The settings load
// calls it after loading the corners.
void APP_TOUCHCAL_Apply();
