// The front panel without a toolkit: the display picture and its repaint rule, touches and the
// four keys, the analog-output and relay indicators, the analog and digital inputs, the USB-stick
// switches and the screen-shot rectangle. The window (simulator/qt) draws what this decides.
//
// Thread: the window's thread for everything here. The firmware is reached through the
// FrontPanelFirmware table: atomics and the display lock's copy, no other lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app_touch.h"
#include "app_usbfs.h"

inline constexpr int SIM_DISPLAY_WIDTH = 320;
inline constexpr int SIM_DISPLAY_HEIGHT = 240;
inline constexpr int SIM_DISPLAY_ROW_BYTES = 160;
inline constexpr int SIM_DISPLAY_BYTES = SIM_DISPLAY_ROW_BYTES * SIM_DISPLAY_HEIGHT;
// Where the display sits in the window's client area (pixels).
inline constexpr int SIM_DISPLAY_X = 154;
inline constexpr int SIM_DISPLAY_Y = 172;
inline constexpr std::uint8_t SIM_BACKLIGHT_FULL = 32;
inline constexpr int SIM_PANEL_KEYS = 4;
inline constexpr int SIM_RELAYS = 4;
inline constexpr int SIM_AOUTS = 4;
inline constexpr int SIM_DIGITAL_INPUTS = 6;
inline constexpr float SIM_AIN_MAX_MA = 22.0f;
// Presses and records of the window that may wait for the firmware's key scanner.
inline constexpr std::size_t SIM_HELD_KEY_EVENTS = 16;
// Unchanged display ticks after which the display is painted all the same.
inline constexpr std::uint32_t SIM_IDLE_TICKS_MAX = 5;

// What the panel reads and writes of the firmware. Every entry is needed (the production table
// fills all; tests fake them).
struct FrontPanelFirmware {
    // Copies the frame (SIM_DISPLAY_BYTES) when the display lock is free; false while the
    // firmware draws.
    bool (*copy_frame)(std::uint8_t* destination);
    std::uint8_t (*backlight)();                      // 0..32
    float (*aout_current)(std::uint8_t output);       // output 0-3, mA
    std::uint32_t (*relay_word)(std::uint8_t relay);  // relay 1-4: 1 on
    void (*set_ain_current)(float milliamps);
    std::uint32_t (*point_to_key)(std::int32_t x, std::int32_t y);
    TouchKeyState* (*key_state)();
    void (*set_din_level)(std::uint8_t input, std::uint8_t level);  // input 1-2
    UsbStickSwitches* (*usb_switches)();
};
// The firmware's own entries.
const FrontPanelFirmware& SimProductionPanelFirmware();

// ---- Display ----------------------------------------------------------------------------------

// One pixel as the window shows it (0xFFRRGGBB) for colour index 0-15 and backlight level L:
// grey 17i scaled as trunc(17i / (32.0f / L)) in float; L 0 black, L above 32 as 32.
std::uint32_t SimDisplayColour(std::uint8_t index, std::uint8_t level);
// The whole frame (4 bits a pixel, left pixel in the high nibble) into 320 x 240 pixels.
void SimPaintFrame(const std::uint8_t* frame, std::uint8_t level, std::uint32_t* pixels);
// Display rows first .. first + count - 1 (count 0: none).
struct SimRowSpan {
    int first = 0;
    int count = 0;
};
// Rows span of frame into the same rows of pixels (both whole-display buffers).
void SimPaintRows(const std::uint8_t* frame, std::uint8_t level, std::uint32_t* pixels,
                  SimRowSpan rows);
// The rows from the first to the last in which frames a and b differ.
SimRowSpan SimDifferingRows(const std::uint8_t* a, const std::uint8_t* b);

// The 50 ms display timer's rule: paint on a change, else every 6th unchanged tick, else once
// when the window has become active again; and recolour the relays when a relay word's low byte
// changed.
struct SimRepaintRule {
    std::uint32_t idle_ticks = 0;
    bool was_inactive = false;
    std::array<std::uint8_t, SIM_RELAYS> relay_cache{};

    struct Decision {
        bool paint;
        bool relays_changed;
    };
    Decision Tick(bool frame_changed, bool window_active,
                  const std::array<std::uint32_t, SIM_RELAYS>& relay_words);
    // Any of the window's timers: an inactive window is noted for the next display tick.
    void NoteTimer(bool window_active) {
        if (!window_active) {
            was_inactive = true;
        }
    }
};

// ---- Indicators -------------------------------------------------------------------------------

// The analog output text: "%.2f", a negative zero as "0.00".
std::string SimFormatOutputCurrent(float milliamps);

struct SimRelayFaces {
    std::uint32_t off_colour;  // 0xRRGGBB
    bool off_enabled;
    std::uint32_t on_colour;
    bool on_enabled;
};
inline constexpr std::uint32_t SIM_RELAY_BLUE = 0x0000FF;
inline constexpr std::uint32_t SIM_RELAY_WHITE = 0xFFFFFF;
// The "Off" and "On" boxes for relay word w: on (1) blue "On" enabled, "Off" white disabled; off
// (0) blue "Off" enabled, "On" white disabled; other words white "Off" enabled, "On" disabled.
SimRelayFaces SimRelayFacesOf(std::uint32_t word);

// ---- Keys and screen shot ---------------------------------------------------------------------

struct SimRect {
    int x, y, width, height;
};
// Key k (0-3): its button's place in the client area.
SimRect SimKeyRect(int key);
// The key under client point (x, y) (edges included), or -1.
int SimKeyAt(int x, int y);
// The raw point a press of key k stands for (its soft key on the display).
struct SimPoint {
    int x, y;
};
SimPoint SimKeyPoint(int key);

// The screen-shot rectangle in client pixels: the display, or with popup the firmware's pop-up
// area (display x 48..268, y 26..212).
SimRect SimScreenShotRect(bool popup);
// That rectangle cut from the painted display (320 x 240 pixels).
std::vector<std::uint32_t> SimCropDisplay(const std::uint32_t* display, bool popup);

// ---- The panel --------------------------------------------------------------------------------

enum class SimUsbSwitch : std::uint8_t { kConnect, kFull, kDamage };

class SimPanel {
  public:
    explicit SimPanel(const FrontPanelFirmware& firmware);

    // The start-up poll reported the firmware started: presses count from now on.
    void SetStarted() { started_ = true; }
    bool started() const { return started_; }

    // The display timer: hands over the key events that wait (PassHeldKeys), takes the firmware's
    // frame (the last copy when the firmware is drawing), applies the repaint rule and, when it
    // says so, paints the copy into image(): only the rows that differ from what image() shows
    // (all of them after a backlight change), so the 6th unchanged tick's paint costs nothing.
    // PaintedRows() names them for the window's update.
    SimRepaintRule::Decision Tick(bool window_active);
    SimRowSpan PaintedRows() const { return painted_rows_; }
    void NoteTimer(bool window_active) { rule_.NoteTimer(window_active); }
    // The painted display, 320 x 240, 0xFFRRGGBB.
    const std::uint32_t* image() const { return image_.data(); }

    // Presses, records and releases reach the firmware's shared key state in their order, each
    // once the key scanner can take it: a release waits until the scanner has taken the press
    // before it (the press latch is 0), a press or record until the scanner has seen the release
    // before it (the key code is no longer APP_KEY_NONE). So a click is one press and one
    // release for the firmware however short it was and however late the firmware's task ran;
    // the scanner's own two-step debounce is unchanged. What waits is handed over by each later
    // event and by PassHeldKeys (every display timer, Tick). At most SIM_HELD_KEY_EVENTS presses
    // and records wait (more are dropped while the firmware takes none); a release always waits
    // (two in a row are one, at the later point).
    //
    // A left-button press anywhere in the window, before it reaches its control: on a key a press
    // at the key's point, else the point and its key code are recorded. Nothing before start-up.
    void FilterPress(int x, int y);
    // A press of the window's surface (background, panel picture, display): point, key code,
    // touch flag 2, hold counter 30, key state 2, and the press latch 1 when the point gives a
    // key. Nothing before start-up.
    void Press(int x, int y);
    // Point and key code only. Nothing before start-up.
    void Record(int x, int y);
    // The button is up: point and release point, key code none, touch flag 0.
    void Release(int x, int y);
    // Hands over the events that wait, in order, as far as the scanner can take them.
    void PassHeldKeys();
    // Events not yet handed over.
    std::size_t HeldKeyEvents() const { return held_keys_.size(); }

    std::array<std::string, SIM_AOUTS> OutputTexts() const;
    std::array<std::uint32_t, SIM_RELAYS> RelayWords() const;

    // The analog input text: empty changes nothing (false); else the scaled value clamped to
    // 0..22 mA goes to the firmware (true).
    bool SetAnalogInputText(std::string_view text);
    // One spin step from the text's value (step chosen before stepping), clamped; the new text,
    // already stored.
    std::string SpinAnalogInput(std::string_view text, bool up);
    float analog_input() const { return analog_input_; }

    // Digital input 1-6 to level 0/1: inputs 1 and 2 reach the firmware.
    void SetDigitalInput(int input, std::uint8_t level);
    std::uint8_t DigitalInput(int input) const;

    void SetUsbSwitch(SimUsbSwitch which, bool on);

  private:
    enum class KeyEventKind : std::uint8_t { kPress, kRecord, kRelease };
    struct KeyEvent {
        KeyEventKind kind;
        int x;
        int y;
    };
    void Hold(KeyEvent event);
    bool ScannerCanTake(KeyEventKind kind) const;
    void WritePoint(int x, int y);
    void WritePress(int x, int y);
    void WriteRecord(int x, int y);
    void WriteRelease(int x, int y);

    const FrontPanelFirmware& firmware_;
    bool started_ = false;
    SimRepaintRule rule_;
    std::vector<std::uint8_t> latest_;   // the firmware's frame as last copied
    std::vector<std::uint8_t> painted_;  // the frame as last painted
    std::vector<std::uint32_t> image_;
    int painted_level_ = -1;  // backlight of image_; -1 before the first paint
    SimRowSpan painted_rows_;
    float analog_input_ = 0.0f;
    std::array<std::uint8_t, SIM_DIGITAL_INPUTS> digital_inputs_{};
    std::deque<KeyEvent> held_keys_;
};

// Relay word n (0-3) of the firmware; 0 for another n. Exported for outside tools.
extern "C" int KQR_Relay_State_Get(int n);
