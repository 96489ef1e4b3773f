// Every screen of the three screen groups' builder tables, opened by id through the UI step one
// after another and round after round in one process, each closed again: nothing crashes (the
// sanitizer build runs this program too), no UI handle stays in use after a close, the handle
// table never fills and every widget goes back to its pool.
//
// The same screens over time: a frame must not depend on the way it came about. After every
// dynamic value of a screen's page changes and the redraw runs, the frame equals a fresh load of
// the page with those values; when the values change back, the frame is the one first drawn.
// A mismatch writes both frames and their difference as PNGs.
//
// Texts that the code puts into items and elements fit where the page shows them, in each of the
// ten languages (the database compiler checks the texts a page names itself).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_confdata.h"
#include "app_link.h"
#include "app_main.h"
#include "app_settings.h"
#include "app_timer.h"
#include "fmt_number.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_screen.h"
#include "gui_text.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "mea_units_test_support.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_aout_conflict.h"
#include "ui_screen_clear_message.h"
#include "ui_screen_digital_inputs.h"
#include "ui_screen_relay_conflict.h"
#include "ui_screen_system_setup.h"
#include "ui_screens_calibration.h"
#include "ui_screens_home.h"
#include "ui_screens_service.h"

namespace {

struct ScreenGroup {
    const char* name;
    std::span<const ScreenBuilderRow> (*rows)();
};

const ScreenGroup kGroups[] = {
    {"home", [] { return std::span(UiHomeScreens, UI_SCREENS_HOME_ROWS); }},
    {"calibration", [] { return std::span(UiCalibrationScreens, UI_SCREENS_CALIBRATION_ROWS); }},
    {"service", [] { return std::span(UiServiceScreens, UI_SCREENS_SERVICE_ROWS); }},
};

// Screens that do not open bare and how their openers open them. Every other screen opens with
// {EVT_OPEN_SCREEN, id, 0, 0} over the start screen.
struct Opening {
    std::uint32_t id;
    const char* why;  // what the builder needs
    void (*open)();   // posts the opening (after its opener, if any)
};

void OpenWith(std::uint32_t id, std::uint32_t argument) {
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, id, 0, argument});
}
void OpenOver(std::uint32_t opener, std::uint32_t id, std::uint32_t argument) {
    OpenWith(opener, 0);
    OpenWith(id, argument);
}

const Opening kOpenings[] = {
    {SCREEN_RELAY_CONFLICT, "the relay field's conflict request (its handle)",
     [] {
         UiRelayConflictRequest = {};
         UI_ScreenRelayConflict_Open(12320, 1);
     }},
    {SCREEN_DATE_SETUP, "the date row of its opener, the system set-up",
     [] { OpenOver(SCREEN_SYSTEM_SETUP, SCREEN_DATE_SETUP, 0); }},
    {SCREEN_TIME_SETUP, "the time row of its opener, the system set-up, named by the argument",
     [] { OpenOver(SCREEN_SYSTEM_SETUP, SCREEN_TIME_SETUP, WID_SYSTEM_TIME); }},
    {SCREEN_SENSOR_IDENT, "a channel prompt (the UI step's kept prompt record handle)",
     [] {
         UiPromptRecord = {0, 0};
         OpenWith(SCREEN_SENSOR_IDENT, UI_Main_PromptHandle());
     }},
    {SCREEN_AOUT_CONFLICT, "a request whose output another owner holds (PID 1 on output 2)",
     [] {
         UiEditCopies.pid.analog_output[0] = 2;
         UI_ScreenAoutConflict_Open(12320, 1, 1, 1, nullptr);
     }},
    {SCREEN_DIG_IN_CONFLICT, "a pending digital-input conflict of the digital inputs screen",
     [] {
         UiDigitalInputs.conflict = DigInConflict{};
         UiDigitalInputs.conflict.input = 1;
         UiDigitalInputs.conflict.action = 1;
         UiDigitalInputs.conflict.requester = 2;
         UiDigitalInputs.conflict.count = 1;
         OpenWith(SCREEN_DIG_IN_CONFLICT, 0);
     }},
    {SCREEN_CLEAR_MESSAGE, "the message list's clear request (its handle)",
     [] {
         MessageClearRequest = {MSG_CLEAR_ONE, 0};
         OpenWith(SCREEN_CLEAR_MESSAGE, UI_Messages_ClearRequestHandle());
     }},
};

void Open(std::uint32_t id) {
    for (const Opening& o : kOpenings) {
        if (o.id == id) {
            SCOPED_TRACE(o.why);
            o.open();
            return;
        }
    }
    OpenWith(id, 0);
}

constexpr int kRounds = 3;
constexpr int kMaxPasses = 40;  // UI passes that settle an opening or a closing

// The free slots of every widget pool.
using PoolCounts = std::array<std::uint32_t, GUI_POOL_COUNT>;
PoolCounts FreeSlots() {
    PoolCounts counts{};
    for (std::uint8_t pool = 0; pool < GUI_POOL_COUNT; ++pool) {
        counts[pool] = GUI_PoolFreeCount(static_cast<GuiPool>(pool));
    }
    return counts;
}

class ScreensOpenAll : public mea_test::UnitFixture,
                       public testing::WithParamInterface<ScreenGroup> {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        // Channel 1 a digital pH sensor (the fixture's), channel 2 an analog conductivity sensor;
        // both boards answer.
        Channel(1, 5, 0, CHANNEL_STATE_RUNNING);
        sensor_->protocol_kind = 2;
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(channel), 1);
        }
        APP_MAIN_SetServices(nullptr);
        UI_Main_RegisterScreens(nullptr);
        UI_ScreensHome_Register();
        UI_ScreensCalibration_Register();
        UI_ScreensService_Register();
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_Initialize();
        }
        UiHomeMenuOverlay = nullptr;
        UI_Main_Initialize();
        UiNotifyHold = 0;
        {
            std::lock_guard lock(GUI_DisplayLock());
            const char16_t* labels[] = {u"CH1", u"CH2"};
            for (std::uint8_t channel = 0; channel < 2; ++channel) {
                GUI_CopyText16(GUI_GetDynamicText(static_cast<std::uint16_t>(0xFFFD - channel)), 64,
                               labels[channel]);
            }
            UI_EditCopy_LoadAll();
        }
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        APP_MAIN_SetServices(nullptr);
        APP_TIMER_Stop(UI_WaitTimer);
        UiNotifyHold = 0;
        UiTopScreen = nullptr;
        UnitFixture::TearDown();
    }

    // UI passes until the event ring is empty (bounded).
    static void Settle() {
        for (int k = 0; k < kMaxPasses && APP_QUEUE_IsEmpty(&GuiEventQueue) == 0; ++k) {
            UI_Main_Process();
        }
    }
    static void Post(const AppEvent& event) {
        APP_QUEUE_TryPut(&GuiEventQueue, event);
        Settle();
    }
    static std::uint32_t Top() { return UiTopScreen != nullptr ? UiTopScreen->header.id : 0; }
    // The chain from the top screen down, as hexadecimal ids.
    static std::string Chain() {
        std::string text;
        for (WidgetHeader* s = UiTopScreen != nullptr ? &UiTopScreen->header : nullptr;
             s != nullptr; s = s->parent) {
            char id[12];
            std::snprintf(id, sizeof id, "%s%X", text.empty() ? "" : " ", s->id);
            text += id;
        }
        return text;
    }
};

TEST_P(ScreensOpenAll, EveryScreenOpensAndClosesGivingBackItsHandlesAndWidgets) {
    const ScreenGroup& group = GetParam();
    ASSERT_EQ(Top(), SCREEN_STARTUP);
    UI_Main_PromptHandle();  // the UI step's one kept handle, made before the count
    const std::uint8_t handles = UI_Handle_InUse();
    const PoolCounts pools = FreeSlots();
    for (int round = 0; round < kRounds; ++round) {
        for (const ScreenBuilderRow& row : group.rows()) {
            if (row.id == SCREEN_STARTUP) {
                continue;  // the bottom of the chain, never closed
            }
            SCOPED_TRACE(testing::Message()
                         << "screen 0x" << std::hex << row.id << std::dec << " round " << round);
            Open(row.id);
            Settle();
            const std::string opened = Chain();
            EXPECT_EQ(Top(), row.id) << "opened: " << opened;
            for (int tick = 0; tick < 2; ++tick) {
                Post({EVT_TICK, 0, 0, 0});  // what a screen refreshes every second
            }
            // The ordinary way out first (a result callback may ask a question), then the
            // discarding way back to the start screen.
            Post({EVT_BACK, 1, 3, 0});
            Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
            ASSERT_EQ(Top(), SCREEN_STARTUP) << "opened: " << opened << ", left: " << Chain();
            EXPECT_EQ(UI_Handle_InUse(), handles) << "opened: " << opened;
            const PoolCounts now = FreeSlots();
            for (std::uint8_t pool = 0; pool < GUI_POOL_COUNT; ++pool) {
                EXPECT_EQ(now[pool], pools[pool])
                    << "pool " << GUI_PoolName(static_cast<GuiPool>(pool))
                    << ", opened: " << opened;
            }
            const std::uint32_t probe = UI_Handle_Make(1);
            ASSERT_NE(probe, 0u) << "the handle table is full";
            UI_Handle_Release(probe);
        }
    }
}

using Frame = std::vector<std::uint8_t>;
Frame CurrentFrame() {
    const std::uint8_t* frame = GUI_GetFrameBuffer();
    return Frame(frame, frame + GUI_FRAME_BYTES);
}

std::string FrameName(const char* check, std::uint32_t id) {
    char name[48];
    std::snprintf(name, sizeof name, "screens_all_%s_%X", check, id);
    return name;
}

// UI passes until the ring is empty and a redraw the last one asked for has run.
void Quiet() {
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < kMaxPasses && APP_QUEUE_IsEmpty(&GuiEventQueue) == 0; ++k) {
            UI_Main_Process();
        }
        UI_Main_Process();
    }
}

// The value a dynamic object shows, kept so that it can be put back.
struct SavedValue {
    void* address;
    std::vector<std::uint8_t> bytes;
};

// True when the object can be highlighted or holds something that can: a change of its value
// may take away the highlighted element, which a fresh load would then give to another one.
bool HoldsSelectable(std::int16_t object) {
    for (std::int16_t o = UiDisplayObjectList.head; o >= 0; o = UiDisplayObjects[o].next) {
        const DisplayObject& candidate = UiDisplayObjects[o];
        if (candidate.state == OBJECT_FREE) {
            break;
        }
        if ((candidate.state & OBJECT_SELECTABLE) == 0) {
            continue;
        }
        for (std::int16_t owner = o; owner >= 0; owner = UiDisplayObjects[owner].owner) {
            if (owner == object) {
                return true;
            }
        }
    }
    return false;
}

// Gives every dynamic object of the page that shows a variable (and holds nothing selectable)
// another value of the same kind: wider glyphs in the same number of characters for a text
// (blanks stay, one character for an empty one), more digits for a number, the other state for a
// flag, a key that chooses another look or none. Returns the values as they were.
std::vector<SavedValue> ChangeDynamicValues() {
    std::vector<SavedValue> saved;
    for (std::int16_t o = UiDisplayObjectList.head; o >= 0; o = UiDisplayObjects[o].next) {
        const DisplayObject& object = UiDisplayObjects[o];
        if (object.state == OBJECT_FREE) {
            break;
        }
        const ItemState& item = object.item;
        if ((object.state & OBJECT_DYNAMIC) == 0 || item.var_bound == 0 ||
            item.var_value == nullptr || HoldsSelectable(o)) {
            continue;
        }
        void* address = const_cast<void*>(item.var_value);
        bool seen = false;
        for (const SavedValue& value : saved) {
            seen = seen || value.address == address;
        }
        if (seen) {
            continue;
        }
        auto* bytes = static_cast<std::uint8_t*>(address);
        switch (item.var_type) {
            case UI_VAR_BOOL:
                saved.push_back({address, {bytes[0]}});
                bytes[0] = bytes[0] != 0 ? 0 : 1;
                break;
            case UI_VAR_U8:
            case UI_VAR_S8:
            case UI_VAR_U8_B:
                saved.push_back({address, {bytes[0]}});
                bytes[0] = bytes[0] != 188 ? 188 : 88;
                break;
            case UI_VAR_U16:
            case UI_VAR_S16: {
                saved.push_back({address, {bytes, bytes + 2}});
                const std::uint16_t wide = 8888;
                std::memcpy(address, &wide, sizeof wide);
                break;
            }
            case UI_VAR_U32:
            case UI_VAR_S32: {
                saved.push_back({address, {bytes, bytes + 4}});
                const std::int32_t wide = -888888;
                std::memcpy(address, &wide, sizeof wide);
                break;
            }
            case UI_VAR_STRING: {
                auto* text = static_cast<char16_t*>(address);
                std::size_t units = 0;
                while (units + 1 < UI_STRING_VARIABLE_UNITS && text[units] != 0) {
                    ++units;
                }
                const std::size_t kept = units == 0 ? 2 : units + 1;
                saved.push_back({address, {bytes, bytes + 2 * kept}});
                if (units == 0) {
                    text[0] = u'W';
                    text[1] = 0;
                }
                for (std::size_t k = 0; k < units; ++k) {
                    if (text[k] != u' ') {  // blanks that pad a field stay blank
                        text[k] = text[k] == u'W' ? u'M' : u'W';
                    }
                }
                break;
            }
            default:
                break;
        }
    }
    return saved;
}

void RestoreValues(const std::vector<SavedValue>& saved) {
    for (const SavedValue& value : saved) {
        std::memcpy(value.address, value.bytes.data(), value.bytes.size());
    }
}

// A screen with a smaller window owns only that: a value its page draws beyond it (the changed
// values are wider than any real one) is not put right by the page. The pixels outside the window
// are taken from `from`.
void KeepOutsideWindow(const ScreenWidget& screen, const Frame& from, Frame& to) {
    const int x1 = static_cast<int>(screen.window[0] & 0xFFFF);
    const int y1 = static_cast<int>(screen.window[0] >> 16);
    const int x2 = static_cast<int>(screen.window[1] & 0xFFFF);
    const int y2 = static_cast<int>(screen.window[1] >> 16);
    for (int y = 0; y < GUI_HEIGHT; ++y) {
        for (int x = 0; x < GUI_WIDTH; ++x) {
            if (y >= y1 && y <= y2 && x >= x1 && x <= x2) {
                continue;
            }
            const std::uint8_t mask = (x & 1) == 0 ? 0xF0 : 0x0F;  // the left pixel is high
            std::uint8_t& byte = to[y * GUI_STRIDE + x / 2];
            byte =
                static_cast<std::uint8_t>((byte & ~mask) | (from[y * GUI_STRIDE + x / 2] & mask));
        }
    }
}

void DrawTop() {
    std::lock_guard lock(GUI_DisplayLock());
    GUI_DrawScreen(&UiTopScreen->header);
}

void Redraw() {
    std::lock_guard lock(GUI_DisplayLock());
    GUI_RedrawObjects();
}

// Screens whose frame does not come from their page alone.
struct Exception {
    std::uint32_t id;
    const char* why;
};
constexpr Exception kRedrawExceptions[] = {
    {SCREEN_DISPLAY_TEST, "draws its test patterns straight into the frame"},
    {SCREEN_PASSWORD_CHANGE,
     "its status icon lies over its first label, which a redraw of the "
     "label draws over the icon (a layout fault of its own)"},
};

bool IsException(std::span<const Exception> exceptions, std::uint32_t id) {
    for (const Exception& exception : exceptions) {
        if (exception.id == id) {
            return true;
        }
    }
    return false;
}

TEST_P(ScreensOpenAll, EveryScreenRedrawsChangedValuesAsAFreshLoadDrawsThem) {
    const ScreenGroup& group = GetParam();
    for (const ScreenBuilderRow& row : group.rows()) {
        if (row.id == SCREEN_STARTUP || IsException(kRedrawExceptions, row.id)) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "screen 0x" << std::hex << row.id);
        Quiet();
        const Frame under = CurrentFrame();
        Open(row.id);
        Quiet();
        ASSERT_EQ(Top(), row.id) << "opened: " << Chain();
        const Frame first = CurrentFrame();
        // There and back: the frame first drawn.
        RestoreValues(ChangeDynamicValues());
        Redraw();
        const std::vector<SavedValue> saved = ChangeDynamicValues();
        Redraw();
        RestoreValues(saved);
        Redraw();
        Frame back = CurrentFrame();
        KeepOutsideWindow(*UiTopScreen, first, back);
        EXPECT_TRUE(test_support::FramesMatch(FrameName("changed_back", row.id), first.data(),
                                              back.data()));
        // The changed values: what a fresh load of a full screen over what lay under it draws.
        const std::vector<SavedValue> again = ChangeDynamicValues();
        Redraw();
        const Frame changed = CurrentFrame();
        if (UiTopScreen->window[0] == GUI_FULL_WINDOW_TOP_LEFT &&
            UiTopScreen->window[1] == GUI_FULL_WINDOW_BOTTOM_RIGHT) {
            std::lock_guard lock(GUI_DisplayLock());
            const PageInterpreter& page = UiPageState;
            const auto focus = page.highlight_enabled != 0 && page.highlighted >= 0
                                   ? static_cast<std::uint16_t>(page.highlighted)
                                   : GUI_FOCUS_OFF;
            std::memcpy(GUI_GetFrameBuffer(), under.data(), GUI_FRAME_BYTES);
            GUI_LoadPage(static_cast<std::uint16_t>(UiTopScreen->layout), focus);
            const Frame fresh = CurrentFrame();
            EXPECT_TRUE(test_support::FramesMatch(FrameName("changed", row.id), fresh.data(),
                                                  changed.data()));
        }
        RestoreValues(again);
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
        ASSERT_EQ(Top(), SCREEN_STARTUP) << "left: " << Chain();
    }
}

// A popup shades the screen under it and draws only inside its window: outside the window every
// pixel is the screen's pixel shaded, one shade per grey level. What a popup's builder writes into
// page variables the screen under it shares (rows it hides, keys it switches off) must not show
// there, even when something redraws before the popup's page loads. Every popup of the group that
// opens bare is opened over every full screen of the group.

// The pixels outside `screen`'s window where `after` is not the same shade of `before` for every
// grey level; `first` names the first one.
int PixelsNotShadedOutside(const ScreenWidget& screen, const Frame& before, const Frame& after,
                           std::string& first) {
    const int x1 = static_cast<int>(screen.window[0] & 0xFFFF);
    const int y1 = static_cast<int>(screen.window[0] >> 16);
    const int x2 = static_cast<int>(screen.window[1] & 0xFFFF);
    const int y2 = static_cast<int>(screen.window[1] >> 16);
    std::array<int, 16> shade{};
    shade.fill(-1);
    int wrong = 0;
    for (int y = 0; y < GUI_HEIGHT; ++y) {
        for (int x = 0; x < GUI_WIDTH; ++x) {
            if (y >= y1 && y <= y2 && x >= x1 && x <= x2) {
                continue;
            }
            const int shift = (x & 1) == 0 ? 4 : 0;  // the left pixel is high
            const int was = (before[y * GUI_STRIDE + x / 2] >> shift) & 0x0F;
            const int is = (after[y * GUI_STRIDE + x / 2] >> shift) & 0x0F;
            if (shade[was] < 0) {
                shade[was] = is;
            } else if (shade[was] != is && wrong++ == 0) {
                first = std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return wrong;
}

constexpr Exception kPopupExceptions[] = {
    {SCREEN_PID_SETUP_PAGE,
     "opened bare, its unit texts reach past the right edge of its window (a layout fault of its "
     "own)"},
};

TEST_P(ScreensOpenAll, EveryScreenUnderAPopupKeepsItsLookOutsideThePopupsWindow) {
    const ScreenGroup& group = GetParam();
    std::vector<std::uint32_t> popups;
    std::vector<std::uint32_t> full;
    for (const ScreenBuilderRow& row : group.rows()) {
        if (row.id == SCREEN_STARTUP || row.id == SCREEN_DISPLAY_TEST) {
            continue;
        }
        Open(row.id);
        Quiet();
        if (Top() == row.id && !IsException(kPopupExceptions, row.id)) {
            (UiTopScreen->full_screen != 0 ? full : popups).push_back(row.id);
        }
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
        ASSERT_EQ(Top(), SCREEN_STARTUP) << "left: " << Chain();
    }
    ASSERT_FALSE(popups.empty());
    int compared = 0;
    for (const std::uint32_t screen : full) {
        for (const std::uint32_t popup : popups) {
            SCOPED_TRACE(testing::Message()
                         << "screen 0x" << std::hex << screen << " popup 0x" << popup);
            Open(screen);
            Quiet();
            ASSERT_EQ(Top(), screen) << "opened: " << Chain();
            const Frame before = CurrentFrame();
            OpenWith(popup, 0);
            Quiet();
            if (Top() == popup && UiTopScreen->full_screen == 0) {
                ++compared;
                const Frame after = CurrentFrame();
                std::string first;
                const int wrong = PixelsNotShadedOutside(*UiTopScreen, before, after, first);
                EXPECT_EQ(wrong, 0) << "first at " << first;
                if (wrong != 0) {
                    char check[32];
                    std::snprintf(check, sizeof check, "under_%X_popup", screen);
                    test_support::FramesMatch(FrameName(check, popup), before.data(), after.data());
                }
            }
            Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
            ASSERT_EQ(Top(), SCREEN_STARTUP) << "left: " << Chain();
        }
    }
    EXPECT_GT(compared, 0);
}

// A child screen, full or popup, opened over a screen and closed again must give back the frame
// the screen showed before. The children: a full screen whose paged list, pager and navigation
// items write the page variables menus share, and a popup (over a popup it comes back over the
// screen under both, not over the remains of the closed one).
constexpr std::uint32_t kChildren[] = {SCREEN_CAL_MENU, SCREEN_AOUT_SETUP, SCREEN_MESSAGE_BOX};

TEST_P(ScreensOpenAll, EveryScreenLooksAsBeforeAfterAChildOverItCloses) {
    const ScreenGroup& group = GetParam();
    for (const ScreenBuilderRow& row : group.rows()) {
        if (row.id == SCREEN_STARTUP) {
            continue;
        }
        for (std::uint32_t child : kChildren) {
            if (child == row.id) {
                child = SCREEN_CONFIG_MENU;
            }
            SCOPED_TRACE(testing::Message()
                         << "screen 0x" << std::hex << row.id << " child 0x" << child);
            DrawTop();  // the start screen as it looks, not what the last screen left
            Open(row.id);
            Quiet();
            ASSERT_EQ(Top(), row.id) << "opened: " << Chain();
            const Frame before = CurrentFrame();
            OpenWith(child, 0);
            Quiet();
            const bool child_open = Top() == child;
            Post({EVT_BACK, 1, 3, 0});
            Quiet();
            if (child_open && Top() == row.id) {
                const Frame after = CurrentFrame();
                char check[32];
                std::snprintf(check, sizeof check, "return_%X_from", row.id);
                EXPECT_TRUE(test_support::FramesMatch(FrameName(check, child), before.data(),
                                                      after.data()));
            } else {
                ADD_FAILURE() << "child open: " << child_open << ", back at: " << Chain();
            }
            Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
            ASSERT_EQ(Top(), SCREEN_STARTUP) << "left: " << Chain();
        }
    }
}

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
            areas.push_back({item.drawn_box[0], item.drawn_box[1], item.drawn_box[2],
                             item.drawn_box[3], "box"});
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
        if (left < area.left || right > area.right) {
            misfits.push_back({"px", static_cast<int>(ink.width), area.right - area.left + 1,
                               area.kind, left, right, area.left, area.right});
        }
    } else {
        // The display's own wrapping, drawn again over itself where the page drew it.
        const Frame frame = CurrentFrame();
        GUI_DrawTextField(text, length, object.item.colour[0], object.item.colour[2], true);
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

INSTANTIATE_TEST_SUITE_P(Groups, ScreensOpenAll, testing::ValuesIn(kGroups),
                         [](const testing::TestParamInfo<ScreenGroup>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
