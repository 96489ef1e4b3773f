/*
 * Runs the firmware's application in the test process and works it by touch for end-to-end
 * scenarios. Pass makes one loop step: the scripted board delivers, the optional link step runs,
 * the timer ticks, the main cycle runs, then pending settings commits and queued USB stick
 * requests are served on the test's thread; RunUntil repeats passes until a condition holds. A
 * touch finds its area on the drawn page, searches the raw panel for points that land in it,
 * writes their centre into the touch key state, holds, releases, and then checks that the drawn
 * focus matches what front key 4 would press. SetUp must run before Start and Pass, since it
 * creates the board and the test's EEPROM folder that TearDown removes.
 */
#include "e2e_system.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app_confdata.h"
#include "app_eeprom.h"
#include "app_main.h"
#include "app_settings.h"
#include "app_timer.h"
#include "app_touch.h"
#include "app_usbfs.h"
#include "cal_state.h"
#include "confdata_test_support.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "mea_controller.h"
#include "screen_test.h"
#include "sensor_link.h"
#include "ui_codes.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_cal_settings.h"
#include "ui_screen_startup.h"
#include "ui_screens_calibration.h"
#include "ui_screens_home.h"
#include "ui_screens_service.h"
#include "ui_services.h"

namespace e2e {

namespace {

constexpr std::uint32_t kMenuKey = 4120;      // the value area of SCREEN_HOME
constexpr std::uint16_t kFirstRowArea = 6;    // touch area of a paged menu's first row
constexpr std::uint16_t kPagerDownArea = 11;  // touch area of its next page
// Rows a paged menu shows per page: TouchConfigRow turns the count of visible rows before a record
// into shown / 5 pager touches and row area 6 + shown % 5, so 12 visible rows before it give 2
// pager touches and area 8.
constexpr std::size_t kMenuRows = 5;
// SetCalOption and UseManualStability scan items WID_CALSET_ITEM0 + 0..3 and their labels.
constexpr std::uint32_t kCalOptionRows = 4;  // rows of the calibration Options popup

// Values Press stores into touch_flag: this one while the touch is held, the next one after
// release.
constexpr std::uint8_t kTouchPressed = 2;
constexpr std::uint8_t kTouchReleased = 0;
// Stored into hold_counter when a touch starts.
constexpr std::uint8_t kPressHoldCount = 30;
// A touch as the tests make it: held 100 ms, then 100 ms after its release.
constexpr std::uint32_t kTouchHoldMs = 100;
// Also the threshold for checking focus: a touch released with a shorter wait is checked at the
// start of the next Press instead.
constexpr std::uint32_t kAfterReleaseMs = 100;
// FrontKey maps key k to area 90 + k, and Press reports areas 91-94 as front keys 1-4 in focus
// failures.
constexpr std::uint16_t kFirstFrontKeyArea = 91;  // front keys 1-4: touch areas 91-94
// The drop-down list pages put their rows on the touch areas 23-26, top to bottom.
constexpr std::uint16_t kDropDownFirstArea = 23;
// The list's page keys, and more pages than any list has.
constexpr std::uint32_t kDropDownPageUpKey = 12294;
constexpr std::uint32_t kDropDownPageDownKey = 12299;
// Bounds Choose's loop, which makes at most one page touch per round.
constexpr int kDropDownPages = 16;
// Raw panel points searched for a touch area.
constexpr std::int32_t kRawMax = 1100;
// The search covers 0..1100 in steps of 4 on both axes: 276 x 276 = 76176 calls of
// GUI_TouchFindArea per uncached area.
constexpr std::int32_t kRawStep = 4;

// The stand-in's mailbox: requests as the pass left them (the producer keeps path, data and
// result alive until the result is no longer busy).
std::deque<UsbFsRequest> g_stick_mailbox;

// Installed by UseStick as the USB sink: refuses null or a full mailbox (APP_USBFS_MAILBOX_DEPTH
// entries) with 0, otherwise queues a copy and returns 1; StickStandIn drains the queue after each
// pass.
std::uint8_t PostToStick(const UsbFsRequest* request) {
    if (request == nullptr || g_stick_mailbox.size() >= APP_USBFS_MAILBOX_DEPTH) {
        return 0;
    }
    g_stick_mailbox.push_back(*request);
    return 1;
}

// found is false when no point of the searched grid lands in the area; x and y are then 0.
struct RawPoint {
    bool found;
    std::int32_t x;
    std::int32_t y;
};

// The front end sends raw panel points: the middle of the raw points that the touch calibration
// puts into the area (the smallest touch id wins where areas overlap). Searching the raw plane
// is slow, so the answer is kept per area, the other areas of the page and the calibration.
RawPoint CentreRawPoint(const TouchArea& area) {
    using Key = std::vector<std::int32_t>;
    // Kept for the whole test process, across tests; only areas with a smaller touch id go into
    // the key, since only they can take points from this area where areas overlap.
    static std::map<Key, RawPoint> cache;
    Key key{area.touch_id, area.x0, area.y0, area.x1, area.y1};
    {
        // The calibration and the area list are read under the display lock so that the key
        // describes one state of the page.
        std::lock_guard lock(GUI_DisplayLock());
        const TouchCalibration& calibration = GUI_TouchGetCalibration();
        key.push_back(calibration.valid);
        key.insert(key.end(), std::begin(calibration.c), std::end(calibration.c));
        for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
            const TouchArea& other = GUI_TouchAreas()[k];
            if (other.touch_id < area.touch_id) {
                key.insert(key.end(), {other.touch_id, other.x0, other.y0, other.x1, other.y1});
            }
        }
    }
    // A hit skips the grid search.
    if (const auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    std::int64_t sum_x = 0;
    std::int64_t sum_y = 0;
    std::int64_t hits = 0;
    for (std::int32_t raw_y = 0; raw_y <= kRawMax; raw_y += kRawStep) {
        for (std::int32_t raw_x = 0; raw_x <= kRawMax; raw_x += kRawStep) {
            // Raw coordinates stay within 0..1100, so they fit the int16 arguments.
            if (GUI_TouchFindArea(static_cast<std::int16_t>(raw_x),
                                  static_cast<std::int16_t>(raw_y)) == area.touch_id) {
                sum_x += raw_x;
                sum_y += raw_y;
                ++hits;
            }
        }
    }
    // The centre is the integer mean of the hits, truncated: hits at x 100 and 104 only give x
    // 102.
    const RawPoint point = hits == 0 ? RawPoint{false, 0, 0}
                                     : RawPoint{true, static_cast<std::int32_t>(sum_x / hits),
                                                static_cast<std::int32_t>(sum_y / hits)};
    // A miss is cached too, so an unreachable area is not searched again for the same key.
    cache.emplace(std::move(key), point);
    return point;
}

// The soft keys' action codes that press an item: the focused one (enter), the cell's own.
constexpr std::uint8_t kEnterAction = 0x04;
// Actions whose soft-key cell names its own item in the cell's item field.
constexpr std::uint8_t kCellActions[] = {0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D,
                                         0x1E, 0x1F, 0x23, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2E};
// Key 4's action while a drop-down list is open; FocusBreach reports nothing then.
constexpr std::uint8_t kDropDownEnterAction = 0x10;
// Actions that press one item of their own: Yes, No, Cancel, the note's button, the keyboard's
// back key.
constexpr std::uint8_t kBackAction = 0x05;  // the screen's back key, the popup's on a popup
// The item the back action presses when the top screen is not full-screen.
constexpr std::uint32_t kPopupBackKey = 12506;
constexpr std::pair<std::uint8_t, std::uint32_t> kOwnItemActions[] = {
    {0x07, 12463}, {0x08, 12464}, {0x09, 12465}, {0x2F, 12465}, {0x2C, 12352}, {0x06, 12300}};
// Index into SoftKeyCells of front key 4.
constexpr std::uint8_t kEnterKeyCell = 3;  // front key 4

// True when the page drew a box for element (a selectable object with that selection id).
bool DrawsElement(std::int16_t element) {
    // Selection ids are one byte, so -1 (no highlight) and any larger value are never drawn.
    if (element < 0 || element > 0xFF) {
        return false;
    }
    const auto id = static_cast<std::uint8_t>(element);
    // GUI_FindSelectable starts from -1 and continues from the last index found; a negative result
    // ends the walk.
    for (std::int16_t o = GUI_FindSelectable(id, -1); o >= 0; o = GUI_FindSelectable(id, o)) {
        // One drawn box of that selection id is enough.
        if (UiDisplayObjects[o].item.box_drawn != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Returns an empty string when the highlighted element the page draws matches the element of the
// item key 4 would press, or a description of the mismatch.
std::string E2eSystem::FocusBreach() {
    std::lock_guard lock(GUI_DisplayLock());
    ScreenWidget* top = UiTopScreen;
    if (top == nullptr) {
        return {};
    }
    const PageInterpreter& page = UiPageState;
    // drawn is -1 when highlighting is off or no box of the highlighted element was drawn.
    const std::int16_t drawn =
        page.highlight_enabled != 0 && DrawsElement(page.highlighted) ? page.highlighted : -1;
    const SoftKeyCell& key4 = SoftKeyCells[kEnterKeyCell];
    if (key4.action == kDropDownEnterAction) {
        return {};  // the open list's rows: key 4 chooses the highlighted one
    }
    // The item key 4 presses: the focused one, or the one its own action names (a key that
    // presses its item whatever the focus, such as the question's Cancel).
    const bool by_focus = key4.action == kEnterAction;
    // 0 stands for no item pressed; 255 in a focus or cell item field also maps to 0.
    std::uint32_t pressed = 0;
    if (by_focus) {
        pressed = top->focused_item == 255 ? 0 : top->focused_item;
    } else if (std::find(std::begin(kCellActions), std::end(kCellActions), key4.action) !=
               std::end(kCellActions)) {
        pressed = key4.item == 255 ? 0 : key4.item;
    } else {
        // Each action appears once in the table, so at most one entry matches; no match leaves 0.
        for (const auto& [action, item] : kOwnItemActions) {
            pressed = action == key4.action ? item : pressed;
        }
        // The back action is resolved after the table, by whether the top screen is full-screen.
        if (key4.action == kBackAction) {
            pressed = top->full_screen != 0 ? WID_BACK_KEY : kPopupBackKey;
        }
    }
    std::int16_t expected = -1;
    // For the paged list and items 12289-12293 the expected element is the screen's focused
    // element, not a descriptor's highlight.
    if (pressed == WID_PAGED_LIST || (pressed >= 12289 && pressed <= 12293)) {
        expected = static_cast<std::int16_t>(top->focused_element);
    } else if (pressed != 0) {
        // The descriptor's highlight is the selection id the item draws; a value over 0xFF gives
        // -1.
        const ItemDescriptor* row = UI_Item_FindScreenDescriptor(top->header.id, pressed);
        expected = row != nullptr && row->highlight <= 0xFF
                       ? static_cast<std::int16_t>(row->highlight)
                       : -1;
    }
    // A key that presses its own item may show no focus; a focus key 4 acts on must be drawn.
    if (drawn < 0 ? (!by_focus || pressed == 0) : drawn == expected) {
        return {};
    }
    // A highlight no item stands for (a counter's digit as its cursor) while key 4 presses
    // nothing.
    if (drawn >= 0 && pressed == 0 &&
        GUI_ItemDrawnAt(top, static_cast<std::uint32_t>(drawn)) == 0) {
        return {};
    }
    // snprintf cuts a longer message to 199 characters.
    char text[200];
    std::snprintf(text, sizeof text,
                  "screen 0x%04X page %u: element %d drawn focused, key 4 (action 0x%02X) "
                  "presses item %u (element %d)",
                  static_cast<unsigned>(top->header.id), static_cast<unsigned>(page.page), drawn,
                  static_cast<unsigned>(key4.action), static_cast<unsigned>(pressed), expected);
    return text;
}

// Adds a non-fatal failure, so the scenario goes on; steps_ counts completed touches and places
// the failure in the sequence.
void E2eSystem::CheckFocus(const char* step, std::uint32_t what) {
    const std::string breach = FocusBreach();
    if (breach.empty()) {
        return;
    }
    ADD_FAILURE() << "the drawn focus is not what key 4 presses after " << step << " " << what
                  << " (step " << steps_ << "): " << breach;
}

// Gives each test an EEPROM folder from its names: suite "Inst/Suite" and test "Case/0" give
// "e2e_Inst_Suite_Case_0".
void E2eSystem::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests carry '/' in their names.
    std::string name = std::string("e2e_") + info->test_suite_name() + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    folder_ = confdata_test::UniqueFolder(name);
    ASSERT_FALSE(folder_.empty());
    // Set for every test, so a setting left by an earlier test does not carry over.
    APP_EEPROM_FailWritesAfter_i(-1);
    APP_EEPROM_SetFolder((folder_.string() + "/").c_str());
    // No services at first; Start registers them.
    APP_MAIN_SetServices(nullptr);
    // A fresh board each test; Pass dereferences board_, so Pass cannot run before SetUp.
    board_ = std::make_unique<test_support::ScriptedSensorBoard>();
}

// The sink goes first so nothing more is queued; the stick switches return to connected, not full,
// not damaged, the values UseStick also sets; the image is closed before its folder is removed.
void E2eSystem::TearDown() {
    APP_USBFS_SetSink_i(nullptr);
    g_stick_mailbox.clear();
    APP_USBFS_SetStickFolder("");
    UsbStickSwitches& stick = APP_USBFS_GetStickSwitches();
    stick.connected = 1;
    stick.full = 0;
    stick.damaged = 0;
    link_step_ = nullptr;
    board_.reset();
    APP_EEPROM_CloseImage();
    APP_MAIN_SetServices(nullptr);
    APP_SETTINGS_SetServices(nullptr);
    UI_Main_RegisterScreens(nullptr);
    UI_ScreenStartup_SetDelay_i(nullptr);
    confdata_test::RemoveFolder(folder_);
}

// ASSERT_EQ here only ends Start, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void E2eSystem::Start() {
    // The registrations of the programs, in their order (sim_startup.cpp), without the board
    // link's transmit seam and the sensor-board library.
    UI_RegisterServices();
    SENSOR_LINK_RegisterServices();
    MEA_RegisterServices();
    UI_ScreensCalibration_Register();
    UI_ScreensHome_Register();
    UI_ScreensService_Register();
    // The start screen's wait before the channels start is a wait in real time, where the
    // firmware's clock stands still: nothing to wait for here.
    UI_ScreenStartup_SetDelay_i([](std::uint32_t) {});
    {
        // GUI_Initialize runs under the display lock that every reading helper also takes.
        std::lock_guard lock(GUI_DisplayLock());
        GUI_Initialize();
    }
    APP_MAIN_InitApplication();
    ASSERT_EQ(APP_MAIN_GetMemoryError(), AppMemoryError::kNone);
}

// Closes the image so that InitApplication opens it again from the test's folder; the USB test
// reads its setting back this way after the restart.
void E2eSystem::Restart() {
    APP_EEPROM_CloseImage();
    Start();
}

// The board delivers before the main cycle so its replies are there for it; the commit and stick
// requests that the cycle raised are served in the same pass.
void E2eSystem::Pass(int n) {
    for (int k = 0; k < n; ++k) {
        board_->Deliver();
        if (link_step_) {
            link_step_();
        }
        APP_TIMER_Tick();
        APP_MAIN_Cycle();
        CommitStandIn();
        StickStandIn();
    }
}

void E2eSystem::UseStick() {
    std::filesystem::create_directories(StickFolder());
    APP_USBFS_SetStickFolder(StickFolder().string());
    UsbStickSwitches& stick = APP_USBFS_GetStickSwitches();
    stick.connected = 1;
    stick.full = 0;
    stick.damaged = 0;
    g_stick_mailbox.clear();
    APP_USBFS_SetSink_i(PostToStick);
}

void E2eSystem::StickStandIn() {
    while (!g_stick_mailbox.empty()) {
        const UsbFsRequest request = g_stick_mailbox.front();
        g_stick_mailbox.pop_front();
        APP_USBFS_HandleRequest(&request);
    }
}

// Checks before each pass and once after the last, so a condition already true costs no pass, and
// max_passes 3 means at most 3 passes and 4 checks.
bool E2eSystem::RunUntil(const std::function<bool()>& done, int max_passes) {
    for (int k = 0; k < max_passes; ++k) {
        if (done()) {
            return true;
        }
        Pass();
    }
    return done();
}

// What "ConfData_Task" does with the main loop's request: commit attempts, then the result and
// status 2. Without the task the main loop cannot post the request, so the stand-in looks at
// SettingsDirty after every pass.
void E2eSystem::CommitStandIn() {
    // Nothing dirty, nothing to commit.
    if (APP_CONFDATA_GetSettingsDirty() == 0) {
        return;
    }
    // While hold_commits_ is set, SettingsDirty stays set and each pass sets the state to
    // requested again, until the hold is lifted.
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_REQUESTED, 0);
    if (hold_commits_) {
        return;
    }
    // fail_commits_ clears the dirty flag without writing and finishes with result 0.
    if (fail_commits_) {
        APP_CONFDATA_SetSettingsDirty(0);
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 0);
        return;
    }
    // Only a CommitRetry result of 3 reports success (1); any other value reports 0.
    const std::uint8_t result = APP_CONFDATA_CommitRetry() == 3 ? 1 : 0;
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, result);
}

// The item's descriptor element is its touch id; the lock is released before TouchAt, which runs
// passes.
bool E2eSystem::Touch(std::uint32_t id, std::uint32_t after_release_ms) {
    std::uint16_t touch_id = 0;
    {
        std::lock_guard lock(GUI_DisplayLock());
        auto* item = reinterpret_cast<MenuItemWidget*>(Find(id));
        if (item == nullptr || item->descriptor == nullptr) {
            ADD_FAILURE() << "no item " << id << " on the top screen";
            return false;
        }
        touch_id = static_cast<std::uint16_t>(item->descriptor->element);
    }
    return TouchAt(touch_id, after_release_ms);
}

// Like Touch's lookup, but silent: true only if the item's element is among the areas of the drawn
// page.
bool E2eSystem::Touchable(std::uint32_t id) const {
    std::lock_guard lock(GUI_DisplayLock());
    auto* item = reinterpret_cast<MenuItemWidget*>(Find(id));
    if (item == nullptr || item->descriptor == nullptr) {
        return false;
    }
    for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
        if (GUI_TouchAreas()[k].touch_id == item->descriptor->element) {
            return true;
        }
    }
    return false;
}

// Pages up by the list's upper key until the first page shows, discarding the text collected so
// far, then pages down; a match in row 2 is touched at area 25.
bool E2eSystem::Choose(const std::u16string& text) {
    // The list shows four entries a page: a user pages up by its upper key to the first page,
    // then down by its lower key to the entry.
    std::string shown;
    bool first_page_reached = false;
    for (int page = 0; page < kDropDownPages; ++page) {
        std::uint16_t touch_id = 0;
        bool more = false;
        bool above = false;
        {
            std::lock_guard lock(GUI_DisplayLock());
            auto* list = reinterpret_cast<DropDownWidget*>(Find(WID_DROPDOWN));
            if (list == nullptr || list->target == 0 || list->rows == nullptr) {
                ADD_FAILURE() << "no open drop-down list";
                return false;
            }
            for (std::uint8_t row = 0; row < GUI_DROPDOWN_ROWS; ++row) {
                const DropDownRowVariables& v = list->rows[row];
                // Rows without text or state, or with a non-zero state, are skipped.
                if (v.text == nullptr || v.state == nullptr || *v.state != 0) {
                    continue;
                }
                if (v.text == text) {
                    touch_id = static_cast<std::uint16_t>(kDropDownFirstArea + row);
                    break;
                }
                for (const char16_t* c = v.text; *c != 0; ++c) {
                    shown += *c < 0x80 ? std::string(1, static_cast<char>(*c))
                                       : "\\u" + std::to_string(static_cast<int>(*c));
                }
                shown += " | ";
            }
            // more and above come from the list's first shown row and its entry count.
            more = list->top + GUI_DROPDOWN_ROWS < list->count;
            above = list->top > 0;
        }
        if (touch_id != 0) {
            return TouchAt(touch_id);
        }
        // Once reached, the first page stays reached, so the walk only goes down afterwards.
        first_page_reached = first_page_reached || !above;
        if (!first_page_reached) {
            shown.clear();
            // A failed page touch has already recorded its failure; the loop stops.
            if (!TouchKey(kDropDownPageUpKey)) {
                break;
            }
        } else if (!more || !TouchKey(kDropDownPageDownKey)) {
            break;
        }
    }
    // shown holds the texts of the pages seen since the first page was reached.
    ADD_FAILURE() << "the drop-down list shows no such entry; it shows: " << shown;
    return false;
}

// Opens the Options popup, touches the first shown row whose label matches, chooses the entry,
// accepts and expects the calibration screen back.
void E2eSystem::SetCalOption(const std::u16string& label, const std::u16string& entry) {
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_OPTIONS_ROW));
    Pass(10);
    ASSERT_EQ(Top(), SCREEN_CAL_SETTINGS);
    std::string labels;
    for (std::uint32_t row = 0; row < kCalOptionRows; ++row) {
        const std::u16string shown = ElementText(WID_CALSET_LABEL0 + row);
        if (ItemShown(WID_CALSET_ITEM0 + row) && shown == label) {
            ASSERT_TRUE(Touch(WID_CALSET_ITEM0 + row));
            ASSERT_TRUE(Choose(entry));
            ASSERT_TRUE(Touch(WID_CALSET_ACCEPT));
            Pass(10);
            ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
            return;
        }
        // Each UTF-16 unit is narrowed to one char for the message.
        labels += " '" + std::string(shown.begin(), shown.end()) + "'";
    }
    FAIL() << "the Options popup has no such row; its labels:" << labels;
}

// Without a touchable Options row, the record's stability field is set to 0 directly, the same
// value used when the popup has no Stability row.
void E2eSystem::UseManualStability() {
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    if (!Touchable(WID_CAL_OPTIONS_ROW)) {
        CalSetupRecord.stability = 0;
        return;
    }
    ASSERT_TRUE(Touch(WID_CAL_OPTIONS_ROW));
    Pass(10);
    ASSERT_EQ(Top(), SCREEN_CAL_SETTINGS);
    bool shown = false;
    for (std::uint32_t row = 0; row < kCalOptionRows; ++row) {
        shown = shown || (ItemShown(WID_CALSET_ITEM0 + row) &&
                          ElementText(WID_CALSET_LABEL0 + row) == u"Stability");
    }
    // The popup is accepted to close it; SetCalOption opens it again to change the row.
    ASSERT_TRUE(Touch(WID_CALSET_ACCEPT));
    Pass(10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    if (shown) {
        ASSERT_NO_FATAL_FAILURE(SetCalOption(u"Stability", u"Manual"));
    } else {
        CalSetupRecord.stability = 0;
    }
}

// The EXPECTs are non-fatal, so the screen shown after 100 ms is returned whatever happened.
std::uint32_t E2eSystem::MenuKey() {
    EXPECT_EQ(Top(), SCREEN_HOME);
    EXPECT_TRUE(Touch(kMenuKey));
    RunMs(100);
    return Top();
}

// Key 1 touches area 91, key 4 area 94.
bool E2eSystem::FrontKey(int key) {
    return TouchAt(static_cast<std::uint16_t>(90 + key));
}

// Only the low byte of visible decides whether a row is shown and counted.
void E2eSystem::TouchConfigRow(std::size_t record) {
    ASSERT_NE(ConfigMenuItems[record].visible & 0xFF, 0U) << "the row is hidden";
    std::size_t shown = 0;
    for (std::size_t k = 0; k < record; ++k) {
        shown += (ConfigMenuItems[k].visible & 0xFF) != 0 ? 1 : 0;
    }
    for (std::size_t page = 0; page < shown / kMenuRows; ++page) {
        ASSERT_TRUE(TouchAt(kPagerDownArea));
    }
    ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(kFirstRowArea + shown % kMenuRows)));
    RunMs(100);
}

// Turns each failed result into a non-fatal failure naming the touch area.
bool E2eSystem::TouchAt(std::uint16_t touch_id, std::uint32_t after_release_ms) {
    switch (Press(touch_id, kTouchHoldMs, after_release_ms, nullptr)) {
        case TouchResult::kDone:
            return true;
        case TouchResult::kNoArea:
            ADD_FAILURE() << "no touch area " << touch_id << " on the drawn page";
            return false;
        case TouchResult::kNoRawPoint:
            ADD_FAILURE() << "no raw point reaches touch area " << touch_id;
            return false;
        case TouchResult::kNoKey:
            ADD_FAILURE() << "the centre of touch area " << touch_id << " gives no key";
            return false;
    }
    return false;
}

// Like TouchAt but silent, with a chosen hold time and the default wait after release.
bool E2eSystem::TryTouchAt(std::uint16_t touch_id, std::uint32_t hold_ms, Touched* touched) {
    return Press(touch_id, hold_ms, kAfterReleaseMs, touched) == TouchResult::kDone;
}

// Returns the first failing step's result, before anything is written to the touch state.
E2eSystem::TouchResult E2eSystem::Press(std::uint16_t touch_id, std::uint32_t hold_ms,
                                        std::uint32_t after_release_ms, Touched* touched) {
    // A check deferred by the previous touch runs before this touch changes the panel.
    if (unchecked_) {
        // The last touch was followed at once: the panel as this touch finds it.
        unchecked_ = false;
        CheckFocus("the touch before area", touch_id);
    }
    TouchArea area{};
    bool found = false;
    {
        std::lock_guard lock(GUI_DisplayLock());
        for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
            if (GUI_TouchAreas()[k].touch_id == touch_id) {
                area = GUI_TouchAreas()[k];
                found = true;
                break;
            }
        }
    }
    if (!found) {
        return TouchResult::kNoArea;
    }
    const RawPoint raw = CentreRawPoint(area);
    if (!raw.found) {
        return TouchResult::kNoRawPoint;
    }
    const std::int32_t x = raw.x;
    const std::int32_t y = raw.y;
    // A point that gives no key code is refused instead of pressed.
    const std::uint32_t code = APP_TOUCH_PointToKey(x, y);
    if (code == APP_KEY_NONE) {
        return TouchResult::kNoKey;
    }
    if (touched != nullptr) {
        *touched = Touched{x, y, code};
    }
    // The position and the pressed flag are stored before the key code; the hold lasts hold_ms of
    // passes.
    TouchKeyState* state = APP_TOUCH_GetKeyState();
    state->touch_x.store(static_cast<std::uint16_t>(x));
    state->touch_y.store(static_cast<std::uint16_t>(y));
    state->touch_flag.store(kTouchPressed);
    state->hold_counter.store(kPressHoldCount);
    state->key_state.store(KEY_STATE_HELD);
    state->key_code.store(code);
    RunMs(hold_ms);
    // The release position is stored before the key code and the flag are cleared.
    state->release_x.store(static_cast<std::uint16_t>(x));
    state->release_y.store(static_cast<std::uint16_t>(y));
    state->key_code.store(APP_KEY_NONE);
    state->touch_flag.store(kTouchReleased);
    RunMs(after_release_ms);
    ++steps_;
    // TouchAt(id, 0) leaves its focus check to the next Press.
    unchecked_ = after_release_ms < kAfterReleaseMs;
    if (!unchecked_) {
        // Area 93 is reported as front key 3; other areas by their id.
        CheckFocus(touch_id >= kFirstFrontKeyArea && touch_id < kFirstFrontKeyArea + 4
                       ? "front key"
                       : "a touch of area",
                   touch_id >= kFirstFrontKeyArea && touch_id < kFirstFrontKeyArea + 4
                       ? touch_id - kFirstFrontKeyArea + 1U
                       : touch_id);
    }
    return TouchResult::kDone;
}

// Presses an item that is found by its descriptor on the top screen rather than as a widget, such
// as a list's page keys; the descriptor's element is the touch id.
bool E2eSystem::TouchKey(std::uint32_t item) {
    const ItemDescriptor* row = nullptr;
    {
        std::lock_guard lock(GUI_DisplayLock());
        row = UI_Item_FindScreenDescriptor(Top(), item);
    }
    if (row == nullptr) {
        ADD_FAILURE() << "no descriptor of item " << item;
        return false;
    }
    return TouchAt(static_cast<std::uint16_t>(row->element));
}

bool E2eSystem::TypeOnKeyboard(const std::u16string& text) {
    for (const char16_t c : text) {
        std::uint8_t label = KEY_LABEL_HIDDEN;
        if (c >= u'0' && c <= u'9') {
            label = static_cast<std::uint8_t>(KEY_LABEL_DIGIT_0 + (c - u'0'));
        } else if (c == u'.') {
            label = KEY_LABEL_POINT;
        } else if (c == u'-') {
            label = KEY_LABEL_SIGN;
        } else if (c == u'\b') {
            // Backspace uses the delete key when shown, otherwise the delete-input key.
            label = KeyboardKeyWithLabel(KEY_LABEL_DELETE) != 0 ? KEY_LABEL_DELETE
                                                                : KEY_LABEL_DELETE_INPUT;
        }
        // A text keyboard shows its digits after one or two touches of the mode key.
        bool typed = false;
        // Up to three lookups with a mode-key touch between them: a digit hidden on a text
        // keyboard is found after one or two mode touches; a missing or failing mode key ends the
        // tries.
        for (int mode_touches = 0; mode_touches < 3 && !typed; ++mode_touches) {
            const std::uint16_t key = KeyboardKeyWithLabel(label);
            if (key != 0) {
                typed = TouchAt(key);
                break;
            }
            const std::uint16_t mode = KeyboardKeyWithLabel(KEY_LABEL_MODE);
            if (mode == 0 || !TouchAt(mode)) {
                break;
            }
        }
        if (!typed) {
            // The character is narrowed to one char in the message.
            ADD_FAILURE() << "the keyboard shows no key for '" << static_cast<char>(c) << "'";
            return false;
        }
    }
    return true;
}

bool E2eSystem::KeyboardEnter(std::uint32_t after_release_ms) {
    const std::uint16_t key = KeyboardKeyWithLabel(KEY_LABEL_ENTER);
    if (key == 0) {
        ADD_FAILURE() << "no Enter key on the top screen";
        return false;
    }
    return TouchAt(key, after_release_ms);
}

// Enter is pressed only when every character was typed.
bool E2eSystem::TypeNumber(const std::u16string& number) {
    if (Top() != SCREEN_KEYBOARD) {
        ADD_FAILURE() << "no keyboard on top";
        return false;
    }
    return TypeOnKeyboard(number) && KeyboardEnter();
}

// Rows 1..UI_KEYBOARD_KEYS are searched, row 0 (the back key) is not; the first shown key with the
// label wins, and 0 means none.
std::uint16_t E2eSystem::KeyboardKeyWithLabel(std::uint8_t label) const {
    std::lock_guard lock(GUI_DisplayLock());
    // The keys are no widgets: the editor shows them by its descriptor rows (the back key first).
    const auto* editor = reinterpret_cast<const KeyboardEditorWidget*>(Find(WID_KEYBOARD_EDITOR));
    if (editor == nullptr || editor->keys == nullptr) {
        return 0;
    }
    for (std::uint8_t k = 1; k <= UI_KEYBOARD_KEYS; ++k) {
        const ItemDescriptor& key = editor->keys[k];
        if (key.text_id != nullptr && *key.text_id == label && key.state != nullptr &&
            *key.state != ITEM_STATE_HIDDEN) {
            return static_cast<std::uint16_t>(key.element);
        }
    }
    return 0;
}

// A full queue makes the assertion fatal for this helper.
void E2eSystem::Post(const AppEvent& event) {
    ASSERT_EQ(APP_QUEUE_TryPut(&GuiEventQueue, event), 1);
}

// 0 when there is no top screen.
std::uint32_t E2eSystem::Top() const {
    return UiTopScreen != nullptr ? UiTopScreen->header.id : 0;
}

WidgetHeader* E2eSystem::Find(std::uint32_t id) const {
    return UiTopScreen != nullptr ? UI_Widget_FindById(&UiTopScreen->header, id) : nullptr;
}

std::u16string E2eSystem::ItemText(std::uint32_t id) const {
    std::lock_guard lock(GUI_DisplayLock());
    auto* item = reinterpret_cast<MenuItemWidget*>(Find(id));
    return item != nullptr && item->text != nullptr ? std::u16string(item->text) : u"<none>";
}

std::u16string E2eSystem::ElementText(std::uint32_t id) const {
    std::lock_guard lock(GUI_DisplayLock());
    auto* element = reinterpret_cast<ElementWidget*>(Find(id));
    return element != nullptr && element->text != nullptr ? std::u16string(element->text)
                                                          : u"<none>";
}

// Only ITEM_STATE_SHOWN counts; a missing item or state reads as not shown.
bool E2eSystem::ItemShown(std::uint32_t id) const {
    std::lock_guard lock(GUI_DisplayLock());
    auto* item = reinterpret_cast<MenuItemWidget*>(Find(id));
    return item != nullptr && item->state != nullptr && *item->state == ITEM_STATE_SHOWN;
}

bool E2eSystem::ElementShown(std::uint32_t id) const {
    std::lock_guard lock(GUI_DisplayLock());
    auto* element = reinterpret_cast<ElementWidget*>(Find(id));
    return element != nullptr && element->state != nullptr && *element->state == ITEM_STATE_SHOWN;
}

// Redraws the top screen under the lock before the frame is compared.
void E2eSystem::ExpectFrame(const char* name) {
    std::lock_guard lock(GUI_DisplayLock());
    if (UiTopScreen != nullptr) {
        GUI_DrawScreen(&UiTopScreen->header);
    }
    test_support::ExpectFrame(name);
}

// Copies GUI_FRAME_BYTES of the frame buffer as last drawn, without redrawing.
std::vector<std::uint8_t> E2eSystem::ShownFrame() {
    std::lock_guard lock(GUI_DisplayLock());
    const std::uint8_t* frame = GUI_GetFrameBuffer();
    return {frame, frame + GUI_FRAME_BYTES};
}

// Redraws first, then takes the lock again inside ShownFrame to copy.
std::vector<std::uint8_t> E2eSystem::DrawnFrame() {
    {
        std::lock_guard lock(GUI_DisplayLock());
        if (UiTopScreen != nullptr) {
            GUI_DrawScreen(&UiTopScreen->header);
        }
    }
    return ShownFrame();
}

// The EEPROM image file as it stands in the test's folder.
std::vector<std::uint8_t> E2eSystem::ImageFile() const {
    return confdata_test::ReadFile(folder_ / APP_EEPROM_FILE_NAME);
}

}  // namespace e2e
