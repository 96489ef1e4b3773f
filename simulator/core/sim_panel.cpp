/*
 * Emulates the device's front panel over a table of firmware callbacks. Each tick copies the
 * firmware's frame and decides through SimRepaintRule whether to repaint and whether relays
 * changed. On a repaint it converts only the differing rows (or all rows after a backlight change)
 * into a 32-bit image. Touches are queued and handed one at a time to the firmware's key scanner
 * through shared atomic fields, only when the scanner can take them. Helpers also format output
 * currents, pick relay faces, give key geometry and screenshot crops, and feed analog, digital and
 * USB inputs to the firmware.
 */
#include "sim_panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app_ain.h"
#include "app_aout.h"
#include "app_backlight.h"
#include "app_digin.h"
#include "app_relay.h"
#include "gui_display.h"
#include "sim_number.h"

namespace {

constexpr std::uint8_t kTouchFlagPressed = 2;
constexpr std::uint8_t kTouchFlagReleased = 0;
constexpr std::uint8_t kPressHoldCount = 30;
constexpr int kKeyX0 = 157;
constexpr int kKeyPitch = 82;
constexpr int kKeyY = 438;
constexpr int kKeyWidth = 69;
constexpr int kKeyHeight = 39;
// The point a press on each key is moved to by FilterPress, one entry per key.
constexpr std::array<SimPoint, SIM_PANEL_KEYS> kKeyPoints{
    {{190, 397}, {272, 397}, {349, 397}, {434, 397}}};
// The firmware's pop-up area on the display.
constexpr SimRect kPopupOnDisplay{48, 26, 221, 187};

TouchKeyState* ProductionKeyState() {
    return APP_TOUCH_GetKeyState();
}

UsbStickSwitches* ProductionUsbSwitches() {
    return &APP_USBFS_GetStickSwitches();
}

// Binds the production functions in the member order of FrontPanelFirmware; a panel built with
// another table drives other callbacks.
const FrontPanelFirmware kProductionFirmware{
    GUI_CopyFrame,      APP_BACKLIGHT_GetOutput, APP_AOUT_GetCurrent,
    APP_RELAY_GetWord,  APP_AIN_SetInputCurrent, APP_TOUCH_PointToKey,
    ProductionKeyState, APP_DIGIN_SetLevel,      ProductionUsbSwitches,
};

// A client coordinate as the firmware's 16-bit touch fields hold it.
std::uint16_t To16(int value) {
    // Clamps to 0 to 65535 before narrowing, so a negative coordinate gives 0 instead of wrapping.
    return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

}  // namespace

const FrontPanelFirmware& SimProductionPanelFirmware() {
    return kProductionFirmware;
}

std::uint32_t SimDisplayColour(std::uint8_t index, std::uint8_t level) {
    // The level is capped at SIM_BACKLIGHT_FULL; at level 0 every index is opaque black.
    const std::uint8_t used = std::min(level, SIM_BACKLIGHT_FULL);
    std::uint32_t component = 0;
    if (used != 0) {
        // The grey is 17 times the index's low nibble (0 to 255), divided by 32/level and
        // truncated. For example, index 15 at level 16 gives 255 / 2 = 127.5, which becomes 127 in
        // each of the three colour bytes.
        const float divisor = 32.0f / static_cast<float>(used);
        const float grey = static_cast<float>(17 * (index & 0x0F));
        component = static_cast<std::uint32_t>(std::trunc(grey / divisor));
    }
    return 0xFF000000u | component << 16 | component << 8 | component;
}

void SimPaintFrame(const std::uint8_t* frame, std::uint8_t level, std::uint32_t* pixels) {
    SimPaintRows(frame, level, pixels, SimRowSpan{0, SIM_DISPLAY_HEIGHT});
}

void SimPaintRows(const std::uint8_t* frame, std::uint8_t level, std::uint32_t* pixels,
                  SimRowSpan rows) {
    // The 16-entry palette is built once per call, so every row in the span uses the same level.
    std::array<std::uint32_t, 16> palette{};
    for (std::uint8_t index = 0; index < palette.size(); ++index) {
        palette[index] = SimDisplayColour(index, level);
    }
    // Each frame byte holds two pixels, high nibble first, written to pixels 2*byte and 2*byte+1.
    // pixels must therefore hold twice SIM_DISPLAY_ROW_BYTES entries per row, row after row.
    const int end = (rows.first + rows.count) * SIM_DISPLAY_ROW_BYTES;
    for (int byte = rows.first * SIM_DISPLAY_ROW_BYTES; byte < end; ++byte) {
        pixels[2 * byte] = palette[frame[byte] >> 4];
        pixels[2 * byte + 1] = palette[frame[byte] & 0x0F];
    }
}

// Scans down for the first differing row and up for the last. Identical frames give the empty
// span. The upward scan needs no bound because the first differing row stops it.
SimRowSpan SimDifferingRows(const std::uint8_t* a, const std::uint8_t* b) {
    const auto row_differs = [a, b](int row) {
        const std::size_t at = static_cast<std::size_t>(row) * SIM_DISPLAY_ROW_BYTES;
        return std::memcmp(a + at, b + at, SIM_DISPLAY_ROW_BYTES) != 0;
    };
    int first = 0;
    while (first < SIM_DISPLAY_HEIGHT && !row_differs(first)) {
        ++first;
    }
    if (first == SIM_DISPLAY_HEIGHT) {
        return {};
    }
    int last = SIM_DISPLAY_HEIGHT - 1;
    while (!row_differs(last)) {
        --last;
    }
    // For example, if only rows 10 and 14 differ the result is {10, 5}, which includes the equal
    // rows in between.
    return {first, last - first + 1};
}

// Paints on a changed frame, after more than SIM_IDLE_TICKS_MAX quiet ticks in a row, or on the
// first quiet tick with the window active after it was inactive. Relays are compared by the low
// byte of each word only.
SimRepaintRule::Decision SimRepaintRule::Tick(
    bool frame_changed, bool window_active,
    const std::array<std::uint32_t, SIM_RELAYS>& relay_words) {
    Decision decision{false, false};
    if (frame_changed) {
        decision.paint = true;
        idle_ticks = 0;
    } else {
        ++idle_ticks;
        if (idle_ticks > SIM_IDLE_TICKS_MAX) {
            decision.paint = true;
            idle_ticks = 0;
            was_inactive = false;
        } else if (was_inactive && window_active) {
            decision.paint = true;
            was_inactive = false;
        }
    }
    for (int relay = 0; relay < SIM_RELAYS; ++relay) {
        const auto low = static_cast<std::uint8_t>(relay_words[relay] & 0xFF);
        if (low != relay_cache[relay]) {
            decision.relays_changed = true;
            relay_cache[relay] = low;
        }
    }
    // was_inactive is set after the decision, so a window that turns active is repainted on the
    // following tick.
    if (!window_active) {
        was_inactive = true;
    }
    return decision;
}

std::string SimFormatOutputCurrent(float milliamps) {
    std::string text = SimFormatFixed2(milliamps);
    // A small negative current rounds to "-0.00" and is shown as "0.00".
    if (text == "-0.00") {
        text = "0.00";
    }
    return text;
}

// Word 1 gives {white, false, blue, true}; word 0 gives {blue, true, white, false}; any other word
// gives {white, true, white, false}.
SimRelayFaces SimRelayFacesOf(std::uint32_t word) {
    if (word == 1) {
        return {SIM_RELAY_WHITE, false, SIM_RELAY_BLUE, true};
    }
    return {word == 0 ? SIM_RELAY_BLUE : SIM_RELAY_WHITE, true, SIM_RELAY_WHITE, false};
}

// Key n sits 82 pixels right of key n-1, starting at x 157, so key 2 starts at x 321.
SimRect SimKeyRect(int key) {
    return {kKeyX0 + kKeyPitch * key, kKeyY, kKeyWidth, kKeyHeight};
}

// Returns -1 outside every key, including the gaps between keys: key 0 ends at x 225 and key 1
// starts at 239.
int SimKeyAt(int x, int y) {
    if (y < kKeyY || y > kKeyY + kKeyHeight) {
        return -1;
    }
    for (int key = 0; key < SIM_PANEL_KEYS; ++key) {
        const int left = kKeyX0 + kKeyPitch * key;
        // x over the button's 69 pixels; y one row past its 39 (438..477).
        if (x >= left && x <= left + kKeyWidth - 1) {
            return key;
        }
    }
    return -1;
}

SimPoint SimKeyPoint(int key) {
    // An out-of-range key is clamped to the nearest valid key, so the lookup never indexes outside
    // the table.
    return kKeyPoints[static_cast<std::size_t>(std::clamp(key, 0, SIM_PANEL_KEYS - 1))];
}

SimRect SimScreenShotRect(bool popup) {
    if (!popup) {
        return {SIM_DISPLAY_X, SIM_DISPLAY_Y, SIM_DISPLAY_WIDTH, SIM_DISPLAY_HEIGHT};
    }
    // Offsets the firmware's pop-up area by the display's position in the window.
    return {SIM_DISPLAY_X + kPopupOnDisplay.x, SIM_DISPLAY_Y + kPopupOnDisplay.y,
            kPopupOnDisplay.width, kPopupOnDisplay.height};
}

// display must hold SIM_DISPLAY_WIDTH pixels per row. The rectangle's position is made relative to
// the display, and the crop is copied one row at a time.
std::vector<std::uint32_t> SimCropDisplay(const std::uint32_t* display, bool popup) {
    const SimRect rect = SimScreenShotRect(popup);
    const int left = rect.x - SIM_DISPLAY_X;
    const int top = rect.y - SIM_DISPLAY_Y;
    std::vector<std::uint32_t> cropped(static_cast<std::size_t>(rect.width * rect.height));
    for (int row = 0; row < rect.height; ++row) {
        const std::uint32_t* source = display + (top + row) * SIM_DISPLAY_WIDTH + left;
        std::copy(source, source + rect.width, cropped.begin() + row * rect.width);
    }
    return cropped;
}

// latest_ and painted_ both start zeroed, so the first tick differs only where the firmware has
// drawn. The image starts opaque black.
SimPanel::SimPanel(const FrontPanelFirmware& firmware)
    : firmware_(firmware),
      latest_(SIM_DISPLAY_BYTES, 0),
      painted_(SIM_DISPLAY_BYTES, 0),
      image_(static_cast<std::size_t>(SIM_DISPLAY_WIDTH * SIM_DISPLAY_HEIGHT), 0xFF000000u) {}

// Queued key events are passed first, so the scanner can take a waiting key before this frame is
// copied. painted_rows_ is reset each tick and stays empty when nothing is painted.
SimRepaintRule::Decision SimPanel::Tick(bool window_active) {
    PassHeldKeys();
    // While the firmware draws the copy fails and the last one stands: a half-drawn frame is
    // never painted.
    firmware_.copy_frame(latest_.data());
    const SimRowSpan differing = SimDifferingRows(latest_.data(), painted_.data());
    const SimRepaintRule::Decision decision =
        rule_.Tick(differing.count > 0, window_active, RelayWords());
    painted_rows_ = {};
    if (decision.paint) {
        const std::uint8_t level = firmware_.backlight();
        // A changed level repaints all rows, since every pixel's colour depends on it. An idle or
        // reactivation repaint at the same level with no differing rows gets an empty span and
        // changes no pixels.
        painted_rows_ = level != painted_level_ ? SimRowSpan{0, SIM_DISPLAY_HEIGHT} : differing;
        const std::size_t from =
            static_cast<std::size_t>(painted_rows_.first) * SIM_DISPLAY_ROW_BYTES;
        const std::size_t bytes =
            static_cast<std::size_t>(painted_rows_.count) * SIM_DISPLAY_ROW_BYTES;
        // painted_ takes the new rows first, so the next comparison is against what the image now
        // shows.
        std::memcpy(painted_.data() + from, latest_.data() + from, bytes);
        SimPaintRows(painted_.data(), level, image_.data(), painted_rows_);
        painted_level_ = level;
    }
    return decision;
}

void SimPanel::WritePoint(int x, int y) {
    TouchKeyState* state = firmware_.key_state();
    state->touch_x.store(To16(x), std::memory_order_relaxed);
    state->touch_y.store(To16(y), std::memory_order_relaxed);
}

// Before the panel is started every touch is ignored. A touch on a key is moved to that key's
// fixed point and sent as a press; a touch elsewhere only records the point and its key code.
void SimPanel::FilterPress(int x, int y) {
    if (!started_) {
        return;
    }
    const int key = SimKeyAt(x, y);
    if (key >= 0) {
        const SimPoint point = SimKeyPoint(key);
        Press(point.x, point.y);
    } else {
        Record(x, y);
    }
}

void SimPanel::Press(int x, int y) {
    if (started_) {
        Hold({KeyEventKind::kPress, x, y});
    }
}

void SimPanel::Record(int x, int y) {
    if (started_) {
        Hold({KeyEventKind::kRecord, x, y});
    }
}

void SimPanel::Release(int x, int y) {
    Hold({KeyEventKind::kRelease, x, y});
}

// Presses and records beyond SIM_HELD_KEY_EVENTS are dropped, but a release is always queued, so
// the button always comes up.
void SimPanel::Hold(KeyEvent event) {
    if (event.kind == KeyEventKind::kRelease) {
        // The button cannot go up twice: a second release waiting only moves the point.
        if (!held_keys_.empty() && held_keys_.back().kind == KeyEventKind::kRelease) {
            held_keys_.back() = event;
        } else {
            held_keys_.push_back(event);
        }
    } else if (held_keys_.size() < SIM_HELD_KEY_EVENTS) {
        held_keys_.push_back(event);
    }
    // Passing at once means an event reaches the firmware without waiting for the next tick
    // whenever the scanner is free.
    PassHeldKeys();
}

bool SimPanel::ScannerCanTake(KeyEventKind kind) const {
    const TouchKeyState* state = firmware_.key_state();
    if (state->press_latch.load(std::memory_order_acquire) != 0) {
        return false;
    }
    // The scanner turns the released key code into 0 once it has handled the release.
    return kind == KeyEventKind::kRelease ||
           state->key_code.load(std::memory_order_acquire) != APP_KEY_NONE;
}

void SimPanel::PassHeldKeys() {
    // Events go strictly in queue order: a front event the scanner cannot take holds back every
    // event behind it.
    while (!held_keys_.empty() && ScannerCanTake(held_keys_.front().kind)) {
        const KeyEvent event = held_keys_.front();
        held_keys_.pop_front();
        switch (event.kind) {
            case KeyEventKind::kPress:
                WritePress(event.x, event.y);
                break;
            case KeyEventKind::kRecord:
                WriteRecord(event.x, event.y);
                break;
            case KeyEventKind::kRelease:
                WriteRelease(event.x, event.y);
                break;
        }
    }
}

// The latch is 1 only for a real key code (neither APP_KEY_NONE nor 0). While it is 1,
// ScannerCanTake holds back every further event, releases included.
void SimPanel::WritePress(int x, int y) {
    TouchKeyState* state = firmware_.key_state();
    const std::uint32_t code = firmware_.point_to_key(To16(x), To16(y));
    WritePoint(x, y);
    state->touch_flag.store(kTouchFlagPressed, std::memory_order_relaxed);
    state->hold_counter.store(kPressHoldCount, std::memory_order_relaxed);
    state->key_state.store(KEY_STATE_HELD, std::memory_order_release);
    // Only a key has a press for the scanner to take.
    state->press_latch.store(code != APP_KEY_NONE && code != 0 ? 1 : 0, std::memory_order_relaxed);
    // The scanner reads the key code first (acquire): with the new code it sees the state, the
    // hold count and the latch of this press, never old ones.
    state->key_code.store(code, std::memory_order_release);
}

// Moves only the point and the key code; the flag, key state, hold count and latch stay as they
// are.
void SimPanel::WriteRecord(int x, int y) {
    const std::uint32_t code = firmware_.point_to_key(To16(x), To16(y));
    WritePoint(x, y);
    firmware_.key_state()->key_code.store(code, std::memory_order_release);
}

// key_code is cleared before touch_flag turns to released, and both use release stores. A reader
// that acquires the released flag therefore also sees the cleared code and the release point.
void SimPanel::WriteRelease(int x, int y) {
    TouchKeyState* state = firmware_.key_state();
    WritePoint(x, y);
    state->release_x.store(To16(x), std::memory_order_relaxed);
    state->release_y.store(To16(y), std::memory_order_relaxed);
    state->key_code.store(APP_KEY_NONE, std::memory_order_release);
    state->touch_flag.store(kTouchFlagReleased, std::memory_order_release);
}

std::array<std::string, SIM_AOUTS> SimPanel::OutputTexts() const {
    std::array<std::string, SIM_AOUTS> texts;
    for (int output = 0; output < SIM_AOUTS; ++output) {
        texts[output] =
            SimFormatOutputCurrent(firmware_.aout_current(static_cast<std::uint8_t>(output)));
    }
    return texts;
}

// The firmware numbers relays from 1, so slot 0 of the array holds relay 1.
std::array<std::uint32_t, SIM_RELAYS> SimPanel::RelayWords() const {
    std::array<std::uint32_t, SIM_RELAYS> words{};
    for (int relay = 0; relay < SIM_RELAYS; ++relay) {
        words[relay] = firmware_.relay_word(static_cast<std::uint8_t>(relay + 1));
    }
    return words;
}

// Empty text is refused and changes nothing. Otherwise the parsed value is clamped to 0 to
// SIM_AIN_MAX_MA, stored and sent to the firmware.
bool SimPanel::SetAnalogInputText(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const float value = SimParseScaledValue(text);
    // No NaN reaches here (the parser makes none); infinities clamp like any number.
    analog_input_ = std::clamp(value, 0.0f, SIM_AIN_MAX_MA);
    firmware_.set_ain_current(analog_input_);
    return true;
}

// The result is formatted and then applied from that text, so the firmware gets the value exactly
// as shown rather than the unrounded sum.
std::string SimPanel::SpinAnalogInput(std::string_view text, bool up) {
    const float value = SimParseScaledValue(text);
    const float step = SimSpinStep(value);
    const float moved = std::clamp(up ? value + step : value - step, 0.0f, SIM_AIN_MAX_MA);
    std::string result = SimFormatScaledValue(moved);
    SetAnalogInputText(result);
    return result;
}

// Inputs are numbered from 1. Every input up to SIM_DIGITAL_INPUTS is remembered, but only inputs
// 1 and 2 reach the firmware.
void SimPanel::SetDigitalInput(int input, std::uint8_t level) {
    if (input < 1 || input > SIM_DIGITAL_INPUTS) {
        return;
    }
    digital_inputs_[static_cast<std::size_t>(input - 1)] = level;
    if (input <= 2) {
        firmware_.set_din_level(static_cast<std::uint8_t>(input), level);
    }
}

std::uint8_t SimPanel::DigitalInput(int input) const {
    return input >= 1 && input <= SIM_DIGITAL_INPUTS
               ? digital_inputs_[static_cast<std::size_t>(input - 1)]
               : 0;
}

// Each switch is its own atomic stored with release order; a value outside the three cases changes
// nothing.
void SimPanel::SetUsbSwitch(SimUsbSwitch which, bool on) {
    UsbStickSwitches* switches = firmware_.usb_switches();
    const std::uint8_t value = on ? 1 : 0;
    switch (which) {
        case SimUsbSwitch::kConnect:
            switches->connected.store(value, std::memory_order_release);
            break;
        case SimUsbSwitch::kFull:
            switches->full.store(value, std::memory_order_release);
            break;
        case SimUsbSwitch::kDamage:
            switches->damaged.store(value, std::memory_order_release);
            break;
    }
}

// n counts from 0 here and is turned into the firmware's relay number counted from 1; an n out of
// range gives 0.
extern "C" int KQR_Relay_State_Get(int n) {
    if (n < 0 || n >= SIM_RELAYS) {
        return 0;
    }
    return static_cast<int>(APP_RELAY_GetWord(static_cast<std::uint8_t>(n + 1)));
}
