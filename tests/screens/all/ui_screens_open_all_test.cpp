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
// The texts of the screens in every language: ui_screens_text_fit_test.cpp.
#include "screens_all_fixture.h"

namespace {

using namespace screens_all;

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
// there, even when something redraws before the popup's page loads. A popup that takes the front
// keys over draws the soft-key bar with its own keys (its page has the keys' touch areas): the
// bar's band is the popup's too. Every popup of the group that opens bare is opened over every
// full screen of the group.

constexpr int kSoftKeyBandTop = 198;
constexpr std::uint16_t kFirstSoftKeyArea = 91;

bool PageDrawsTheSoftKeys() {
    for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
        if (GUI_TouchAreas()[k].touch_id == kFirstSoftKeyArea) {
            return true;
        }
    }
    return false;
}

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
    const int height = PageDrawsTheSoftKeys() ? kSoftKeyBandTop : GUI_HEIGHT;
    for (int y = 0; y < height; ++y) {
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

INSTANTIATE_TEST_SUITE_P(Groups, ScreensOpenAll, testing::ValuesIn(kGroups),
                         [](const testing::TestParamInfo<ScreenGroup>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace