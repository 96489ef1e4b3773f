// The front panel's model over a fake firmware: display colours and the repaint rule, touches and
// keys, the indicators, the inputs and the screen-shot crop.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sim_panel.h"

namespace {

// The fake firmware: plain state the tests set and read.
struct FakeFirmware {
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(SIM_DISPLAY_BYTES, 0);
    bool drawing = false;
    std::uint8_t backlight = 32;
    std::array<float, 4> aout{};
    std::array<std::uint32_t, 4> relays{};
    float ain = -1.0f;
    int ain_writes = 0;
    std::array<std::uint8_t, 3> din{};  // inputs 1 and 2
    TouchKeyState keys{};
    UsbStickSwitches usb;
};
FakeFirmware* g_fake = nullptr;

std::uint32_t FakeKeyOf(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(x * 1000 + y);
}

const FrontPanelFirmware kFake{
    [](std::uint8_t* destination) {
        if (g_fake->drawing) {
            return false;
        }
        std::memcpy(destination, g_fake->frame.data(), g_fake->frame.size());
        return true;
    },
    [] { return g_fake->backlight; },
    [](std::uint8_t output) { return output < 4 ? g_fake->aout[output] : 0.0f; },
    [](std::uint8_t relay) {
        return relay >= 1 && relay <= 4 ? g_fake->relays[relay - 1] : std::uint32_t{0};
    },
    [](float milliamps) {
        g_fake->ain = milliamps;
        ++g_fake->ain_writes;
    },
    FakeKeyOf,
    [] { return &g_fake->keys; },
    [](std::uint8_t input, std::uint8_t level) {
        if (input >= 1 && input <= 2) {
            g_fake->din[input] = level;
        }
    },
    [] { return &g_fake->usb; },
};

class SimPanelTest : public ::testing::Test {
  protected:
    SimPanelTest() { g_fake = &fake_; }
    ~SimPanelTest() override { g_fake = nullptr; }

    void ExpectPress(int x, int y) {
        EXPECT_EQ(fake_.keys.touch_x.load(), x);
        EXPECT_EQ(fake_.keys.touch_y.load(), y);
        EXPECT_EQ(fake_.keys.key_code.load(), FakeKeyOf(x, y));
        EXPECT_EQ(fake_.keys.touch_flag.load(), 2);
        EXPECT_EQ(fake_.keys.hold_counter.load(), 30);
        EXPECT_EQ(fake_.keys.key_state.load(), KEY_STATE_HELD);
        EXPECT_EQ(fake_.keys.press_latch.load(), 1) << "a key: the scanner is to take it";
    }
    void ClearKeys() {
        fake_.keys.press_latch = 0;
        fake_.keys.touch_x = 0;
        fake_.keys.touch_y = 0;
        fake_.keys.key_code = 0;
        fake_.keys.touch_flag = 0;
        fake_.keys.hold_counter = 0;
        fake_.keys.key_state = 0;
    }

    FakeFirmware fake_;
    SimPanel panel_{kFake};
};

TEST(SimPanelDisplay, GreyRampScaledByTheBacklight) {
    EXPECT_EQ(SimDisplayColour(8, 32), 0xFF888888u);
    EXPECT_EQ(SimDisplayColour(15, 32), 0xFFFFFFFFu);
    EXPECT_EQ(SimDisplayColour(15, 16), 0xFF7F7F7Fu);
    EXPECT_EQ(SimDisplayColour(15, 0), 0xFF000000u);
    // 136 / (32 / 28f) is 118.99999 in float: truncated to 118, where integers would give 119.
    EXPECT_EQ(SimDisplayColour(8, 28), 0xFF767676u);
    EXPECT_EQ(SimDisplayColour(15, 200), SimDisplayColour(15, 32));

    std::vector<std::uint8_t> frame(SIM_DISPLAY_BYTES, 0);
    frame[0] = 0x8F;
    frame[SIM_DISPLAY_BYTES - 1] = 0x10;
    std::vector<std::uint32_t> pixels(SIM_DISPLAY_WIDTH * SIM_DISPLAY_HEIGHT);
    SimPaintFrame(frame.data(), 32, pixels.data());
    EXPECT_EQ(pixels[0], 0xFF888888u);  // the left pixel is the high nibble
    EXPECT_EQ(pixels[1], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[2], 0xFF000000u);
    EXPECT_EQ(pixels[pixels.size() - 2], 0xFF111111u);
    EXPECT_EQ(pixels[pixels.size() - 1], 0xFF000000u);
}

TEST(SimPanelDisplay, RepaintRule) {
    const std::array<std::uint32_t, 4> relays{};
    SimRepaintRule rule;
    EXPECT_TRUE(rule.Tick(true, true, relays).paint);
    for (int tick = 1; tick <= 5; ++tick) {
        EXPECT_FALSE(rule.Tick(false, true, relays).paint) << tick;
    }
    EXPECT_TRUE(rule.Tick(false, true, relays).paint);
    EXPECT_FALSE(rule.Tick(false, true, relays).paint);

    // Inactive, then active again: painted once, the idle count keeps running.
    SimRepaintRule inactive;
    EXPECT_FALSE(inactive.Tick(false, false, relays).paint);
    EXPECT_FALSE(inactive.Tick(false, false, relays).paint);
    EXPECT_TRUE(inactive.Tick(false, true, relays).paint);
    EXPECT_FALSE(inactive.Tick(false, true, relays).paint);
    EXPECT_FALSE(inactive.Tick(false, true, relays).paint);
    EXPECT_TRUE(inactive.Tick(false, true, relays).paint);  // the 6th unchanged tick

    // Only a change of a relay word's low byte recolours, and once.
    SimRepaintRule relay_rule;
    EXPECT_FALSE(relay_rule.Tick(false, true, {0, 0, 0, 0}).relays_changed);
    EXPECT_TRUE(relay_rule.Tick(false, true, {0, 1, 0, 0}).relays_changed);
    EXPECT_FALSE(relay_rule.Tick(false, true, {0, 1, 0, 0}).relays_changed);
    EXPECT_FALSE(relay_rule.Tick(false, true, {0, 0x101, 0, 0}).relays_changed);
}

TEST_F(SimPanelTest, PaintsTheCopyNotAFrameBeingDrawn) {
    fake_.frame.assign(fake_.frame.size(), 0xFF);
    EXPECT_TRUE(panel_.Tick(true).paint);
    EXPECT_EQ(panel_.image()[0], 0xFFFFFFFFu);
    // The firmware draws: the copy fails, the last copy stands and nothing changed.
    fake_.frame[0] = 0x00;
    fake_.drawing = true;
    EXPECT_FALSE(panel_.Tick(true).paint);
    fake_.drawing = false;
    EXPECT_TRUE(panel_.Tick(true).paint);
    EXPECT_EQ(panel_.image()[0], 0xFF000000u);
    // Backlight 0: the next forced repaint is black.
    fake_.backlight = 0;
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_FALSE(panel_.Tick(true).paint);
    }
    EXPECT_TRUE(panel_.Tick(true).paint);
    EXPECT_EQ(panel_.image()[5], 0xFF000000u);
}

// A paint covers the rows that differ from what is shown: all at first and after a backlight
// change, the changed span otherwise, none on the 6th unchanged tick; the image then equals a
// whole-frame paint of the firmware's frame.
TEST_F(SimPanelTest, PaintsOnlyTheRowsThatDifferFromWhatIsShown) {
    const auto whole = [this] {
        std::vector<std::uint32_t> pixels(SIM_DISPLAY_WIDTH * SIM_DISPLAY_HEIGHT);
        SimPaintFrame(fake_.frame.data(), fake_.backlight, pixels.data());
        return pixels;
    };
    const auto shown = [this] {
        return std::vector<std::uint32_t>(panel_.image(),
                                          panel_.image() + SIM_DISPLAY_WIDTH * SIM_DISPLAY_HEIGHT);
    };
    const auto rows = [this] {
        const SimRowSpan span = panel_.PaintedRows();
        return std::make_pair(span.first, span.count);
    };
    fake_.frame[3] = 0x11;  // one row differs, yet the first paint covers all
    ASSERT_TRUE(panel_.Tick(true).paint);
    EXPECT_EQ(rows(), std::make_pair(0, SIM_DISPLAY_HEIGHT)) << "first paint";
    EXPECT_EQ(shown(), whole());
    fake_.frame[100 * SIM_DISPLAY_ROW_BYTES + 7] = 0x5A;
    fake_.frame[102 * SIM_DISPLAY_ROW_BYTES + 159] = 0xA5;
    ASSERT_TRUE(panel_.Tick(true).paint);
    EXPECT_EQ(rows(), std::make_pair(100, 3));
    EXPECT_EQ(shown(), whole());
    for (int tick = 0; tick < 5; ++tick) {
        ASSERT_FALSE(panel_.Tick(true).paint);
    }
    ASSERT_TRUE(panel_.Tick(true).paint) << "the 6th unchanged tick";
    EXPECT_EQ(rows(), std::make_pair(0, 0));
    fake_.backlight = 20;
    for (int tick = 0; tick < 5; ++tick) {
        ASSERT_FALSE(panel_.Tick(true).paint);
    }
    ASSERT_TRUE(panel_.Tick(true).paint);
    EXPECT_EQ(rows(), std::make_pair(0, SIM_DISPLAY_HEIGHT)) << "after the backlight changed";
    EXPECT_EQ(shown(), whole());
    fake_.frame[SIM_DISPLAY_BYTES - 1] = 0x01;
    ASSERT_TRUE(panel_.Tick(true).paint);
    EXPECT_EQ(rows(), std::make_pair(SIM_DISPLAY_HEIGHT - 1, 1));
    EXPECT_EQ(shown(), whole());
}

TEST_F(SimPanelTest, TouchesAndKeys) {
    // Nothing before the start-up was reported.
    panel_.FilterPress(194, 202);
    panel_.Press(194, 202);
    EXPECT_EQ(fake_.keys.key_state.load(), 0);
    EXPECT_EQ(fake_.keys.touch_x.load(), 0);

    panel_.SetStarted();
    panel_.Press(194, 202);
    ExpectPress(194, 202);

    // The release waits until the scanner has taken the press.
    panel_.Release(200, 210);
    panel_.Tick(true);
    EXPECT_EQ(fake_.keys.key_code.load(), FakeKeyOf(194, 202));
    EXPECT_EQ(fake_.keys.touch_flag.load(), 2);
    EXPECT_EQ(panel_.HeldKeyEvents(), 1u);
    fake_.keys.press_latch = 0;
    panel_.Tick(true);
    EXPECT_EQ(panel_.HeldKeyEvents(), 0u);
    EXPECT_EQ(fake_.keys.key_code.load(), APP_KEY_NONE);
    EXPECT_EQ(fake_.keys.touch_flag.load(), 0);
    EXPECT_EQ(fake_.keys.release_x.load(), 200);
    EXPECT_EQ(fake_.keys.release_y.load(), 210);
    EXPECT_EQ(fake_.keys.touch_x.load(), 200);

    // Key corners and the soft-key points of keys 2-4.
    const struct {
        int x, y, point_x, point_y;
    } keys[] = {
        {157, 438, 190, 397}, {225, 477, 190, 397}, {239, 440, 272, 397},
        {321, 477, 349, 397}, {403, 438, 434, 397}, {471, 470, 434, 397},
    };
    for (const auto& key : keys) {
        ClearKeys();
        panel_.FilterPress(key.x, key.y);
        ExpectPress(key.point_x, key.point_y);
    }

    // Beside a key: the point and its code only.
    const struct {
        int x, y;
    } misses[] = {{226, 440}, {156, 450}, {200, 437}, {200, 478}, {600, 600}};
    for (const auto& miss : misses) {
        ClearKeys();
        panel_.FilterPress(miss.x, miss.y);
        EXPECT_EQ(fake_.keys.touch_x.load(), miss.x);
        EXPECT_EQ(fake_.keys.touch_y.load(), miss.y);
        EXPECT_EQ(fake_.keys.key_code.load(), FakeKeyOf(miss.x, miss.y));
        EXPECT_EQ(fake_.keys.touch_flag.load(), 0);
        EXPECT_EQ(fake_.keys.hold_counter.load(), 0);
        EXPECT_EQ(fake_.keys.key_state.load(), 0);
    }

    // A release dragged outside the window: clamped to the 16-bit fields.
    panel_.Release(-5, 70000);
    EXPECT_EQ(fake_.keys.release_x.load(), 0);
    EXPECT_EQ(fake_.keys.release_y.load(), 0xFFFF);
}

// The window's clicks through the panel into the firmware's own key scanner, one 20 ms scanner
// step at a time (each followed by the UI step's take of the key word). The steps script:
// p/r the window's press/release of a key, n/N a press/release on no key, s a scanner step,
// t the window's display timer, x a scanner reset. However short the click and however late the
// scanner runs, a click is one press word and one release word.
std::string Repeat(const std::string& part, int times) {
    std::string whole;
    for (int k = 0; k < times; ++k) {
        whole += part;
    }
    return whole;
}
std::uint32_t ScannerKeyOf(std::int32_t x, std::int32_t y) {
    return x == 0 ? APP_KEY_NONE : FakeKeyOf(x, y);
}
const FrontPanelFirmware kWithScanner = [] {
    FrontPanelFirmware firmware = kFake;
    firmware.point_to_key = ScannerKeyOf;
    firmware.key_state = [] { return APP_TOUCH_GetKeyState(); };
    return firmware;
}();

class SimPanelScanner : public ::testing::Test {
  protected:
    SimPanelScanner() { g_fake = &fake_; }
    ~SimPanelScanner() override {
        APP_KEY_Reset();
        g_fake = nullptr;
    }

    // The scanner and the shared key state as after the firmware's start.
    static void ResetKeys() {
        TouchKeyState& keys = *APP_TOUCH_GetKeyState();
        keys.key_code = 0;
        keys.touch_flag = 0;
        APP_KEY_Reset();
        APP_KEY_TakeWord(nullptr);
    }

    // The key words the UI takes while script runs.
    std::vector<std::uint32_t> Run(const std::string& script) {
        std::vector<std::uint32_t> words;
        for (const char step : script) {
            switch (step) {
                case 'p':
                    panel_.Press(kKeyX, kKeyY);
                    break;
                case 'r':
                    panel_.Release(kKeyX, kKeyY);
                    break;
                case 'n':
                    panel_.Press(0, kKeyY);
                    break;
                case 'N':
                    panel_.Release(0, kKeyY);
                    break;
                case 't':
                    panel_.Tick(true);
                    break;
                case 'x':
                    APP_KEY_Reset();
                    break;
                case 's': {
                    APP_KEY_ScanTick();
                    std::uint32_t word = 0;
                    if (APP_KEY_TakeWord(&word) == 1) {
                        words.push_back(word);
                    }
                    break;
                }
                default:
                    ADD_FAILURE() << "script step " << step;
            }
        }
        return words;
    }

    static constexpr int kKeyX = 190;
    static constexpr int kKeyY = 397;
    static constexpr std::uint32_t kKey = 190397;  // ScannerKeyOf(kKeyX, kKeyY)
    FakeFirmware fake_;
    SimPanel panel_{kWithScanner};
};

TEST_F(SimPanelScanner, AClickIsOnePressAndOneReleaseHoweverShort) {
    panel_.SetStarted();
    const std::uint32_t press = kKey;
    const std::uint32_t release = kKey | APP_KEY_RELEASED;
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::uint32_t> words;
    };
    const Case cases[] = {
        {"held over several steps", "psssrtstst", {press, release}},
        {"press and release between two steps", "prststststst", {press, release}},
        {"released after one step", "psrtststst", {press, release}},
        {"two clicks between two steps",
         "prpr" + Repeat("st", 8),
         {press, release, press, release}},
        // The press is taken on the second step; the rest of the hold is the user's.
        {"held into the repeat state",
         "p" + std::string(41, 's') + "rts",
         {press, kKey | APP_KEY_REPEAT, kKey | APP_KEY_RELEASED_REPEATING}},
        {"a click on no key", "nNsts", {}},
        {"a scanner reset drops the press it has not taken", "psxrtsts", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeys();
        EXPECT_EQ(Run(c.script), c.words);
        EXPECT_EQ(panel_.HeldKeyEvents(), 0u) << "everything handed over";
        EXPECT_EQ(APP_TOUCH_GetKeyState()->touch_flag.load(), 0) << "the key is up";
    }
}

TEST_F(SimPanelTest, OutputsAndRelays) {
    fake_.aout = {12.345f, 4.005f, 0.125f, -0.0f};
    EXPECT_EQ(panel_.OutputTexts(), (std::array<std::string, 4>{"12.35", "4.01", "0.12", "0.00"}));
    fake_.aout[0] = -0.004f;
    fake_.aout[1] = -1.5f;
    EXPECT_EQ(panel_.OutputTexts()[0], "0.00");
    EXPECT_EQ(panel_.OutputTexts()[1], "-1.50");

    const SimRelayFaces on = SimRelayFacesOf(1);
    EXPECT_EQ(on.on_colour, SIM_RELAY_BLUE);
    EXPECT_TRUE(on.on_enabled);
    EXPECT_EQ(on.off_colour, SIM_RELAY_WHITE);
    EXPECT_FALSE(on.off_enabled);
    const SimRelayFaces off = SimRelayFacesOf(0);
    EXPECT_EQ(off.off_colour, SIM_RELAY_BLUE);
    EXPECT_TRUE(off.off_enabled);
    EXPECT_EQ(off.on_colour, SIM_RELAY_WHITE);
    EXPECT_FALSE(off.on_enabled);
    const SimRelayFaces other = SimRelayFacesOf(2);
    EXPECT_EQ(other.off_colour, SIM_RELAY_WHITE);
    EXPECT_EQ(other.on_colour, SIM_RELAY_WHITE);
    EXPECT_FALSE(other.on_enabled);

    fake_.relays = {0, 1, 0, 7};
    EXPECT_EQ(panel_.RelayWords(), (std::array<std::uint32_t, 4>{0, 1, 0, 7}));
}

TEST_F(SimPanelTest, AnalogInputIsClampedAndNeverNan) {
    const struct {
        const char* text;
        float stored;
    } cases[] = {
        {"25", 22.0f},   {"-1", 0.0f},    {"nan", 0.0f},   {"inf", 0.0f}, {"0x10", 0.0f},
        {"1e40", 22.0f}, {"-1e40", 0.0f}, {"12.5", 12.5f}, {"1K", 22.0f},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(panel_.SetAnalogInputText(c.text));
        EXPECT_EQ(fake_.ain, c.stored) << c.text;
    }
    const int writes = fake_.ain_writes;
    EXPECT_FALSE(panel_.SetAnalogInputText(""));
    EXPECT_EQ(fake_.ain_writes, writes);

    EXPECT_EQ(panel_.SpinAnalogInput("21.995", true), "22.00");
    EXPECT_EQ(fake_.ain, 22.0f);
    EXPECT_EQ(panel_.SpinAnalogInput("0", false), "0.00");
    EXPECT_EQ(fake_.ain, 0.0f);
    EXPECT_EQ(panel_.SpinAnalogInput("4.00", true), "4.01");
}

TEST_F(SimPanelTest, DigitalInputsAndStickSwitches) {
    panel_.SetDigitalInput(1, 1);
    panel_.SetDigitalInput(2, 1);
    panel_.SetDigitalInput(2, 0);
    panel_.SetDigitalInput(5, 1);
    EXPECT_EQ(fake_.din[1], 1);
    EXPECT_EQ(fake_.din[2], 0);
    EXPECT_EQ(panel_.DigitalInput(5), 1);
    EXPECT_EQ(panel_.DigitalInput(7), 0);

    panel_.SetUsbSwitch(SimUsbSwitch::kConnect, false);
    panel_.SetUsbSwitch(SimUsbSwitch::kFull, true);
    panel_.SetUsbSwitch(SimUsbSwitch::kDamage, true);
    EXPECT_EQ(fake_.usb.connected.load(), 0);
    EXPECT_EQ(fake_.usb.full.load(), 1);
    EXPECT_EQ(fake_.usb.damaged.load(), 1);
}

TEST(SimPanelScreenShot, CropsTheDisplayOrThePopupArea) {
    std::vector<std::uint32_t> display(SIM_DISPLAY_WIDTH * SIM_DISPLAY_HEIGHT);
    for (std::size_t index = 0; index < display.size(); ++index) {
        display[index] = static_cast<std::uint32_t>(index);
    }
    EXPECT_EQ(SimCropDisplay(display.data(), false), display);
    const SimRect popup = SimScreenShotRect(true);
    EXPECT_EQ(popup.x, 202);
    EXPECT_EQ(popup.y, 198);
    ASSERT_EQ(popup.width, 221);
    ASSERT_EQ(popup.height, 187);
    const std::vector<std::uint32_t> cropped = SimCropDisplay(display.data(), true);
    ASSERT_EQ(cropped.size(), 221u * 187u);
    EXPECT_EQ(cropped.front(), display[26 * SIM_DISPLAY_WIDTH + 48]);
    EXPECT_EQ(cropped.back(), display[212 * SIM_DISPLAY_WIDTH + 268]);
}

TEST(SimPanelRelayExport, ReadsOnlyTheFourWords) {
    EXPECT_EQ(KQR_Relay_State_Get(-1), 0);
    EXPECT_EQ(KQR_Relay_State_Get(4), 0);
    EXPECT_EQ(KQR_Relay_State_Get(1000000), 0);
}

}  // namespace
