/*
 * Runs the UI step on the application task, and the GUI task that loads pages from a mailbox, both
 * under the display lock. Each UI step moves key words and expired timers into a small key FIFO,
 * turns at most one code into an event, routes keyboard, list, dropdown, note and softkey items to
 * widget events, and takes at most one notification and one queued event. Screens form a chain
 * through parent links, with UiTopScreen at its head; opening, backing and closing rewrite that
 * chain and publish the top id. Values passed to screens are handles, which carry a slot
 * generation so that a released handle resolves to 0.
 */
#include "ui_main.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "app_main.h"
#include "app_timer.h"
#include "gui_cover.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_icon.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "rtos_osal_win32.h"
#include "ui_codes.h"
#include "ui_edit_copy.h"
#include "ui_idle.h"
#include "ui_key_links.h"
#include "ui_relay_users.h"
#include "ui_trend.h"

// UI_ScreenTable_Builder returns a builder only for an id listed here; the list is scanned
// linearly, so the order of the ids does not matter.
const std::uint32_t ScreenTableIds[UI_SCREEN_TABLE_ROWS] = {
    0xA002, 0xA001, 0xA01F, 0xA02F, 0xA030, 0xA085, 0xA07F, 0xA02D, 0xA02E, 0xA026, 0xA020,
    0xA021, 0xA022, 0xA07E, 0xA025, 0xA039, 0xA03A, 0xA03B, 0xA03C, 0xA084, 0xA03E, 0xA00B,
    0xA00D, 0xA00E, 0xA007, 0xA082, 0xA009, 0xA008, 0xA05C, 0xA05D, 0xA023, 0xA024, 0xA058,
    0xA059, 0xA04E, 0xA052, 0xA03F, 0xA00C, 0xA031, 0xA032, 0xA033, 0xA036, 0xA037, 0xA014,
    0xA045, 0xA046, 0xA043, 0xA047, 0xA048, 0xA081, 0xA064, 0xA065, 0xA066, 0xA068, 0xA067,
    0xA053, 0xA010, 0xA011, 0xA012, 0xA061, 0xA062, 0xA049, 0xA04C, 0xA071, 0xA044, 0xA040,
    0xA041, 0xA042, 0xA06A, 0xA06B, 0xA056, 0xA063, 0xA055, 0xA072, 0xA073, 0xA04A, 0xA04B,
    0xA027, 0xA028, 0xA004, 0xA005, 0xA006, 0xA000, 0xA07D, 0xA07C, 0xA07B, 0xA083, 0xA075,
    0xA076, 0xA018, 0xA019, 0xA01A, 0xA01D, 0xA01C, 0xA01E, 0xA086, 0xA087, 0xA04F, 0xA050,
    0xA08A, 0xA074, 0xA089, 0xA088, 0xA08B, 0xA08C, 0xA08D, 0xA04D, 0xA08E, 0xA08F, 0xA090,
    0xA091, 0xA092, 0xA093, 0xA094, 0xA095, 0xA096, 0xA097, 0xA098, 0xA099, 0xA09A, 0xA09B,
};

// UI_ScreenTable_Overlay returns this only for SCREEN_HOME_MENU; while it is null, that screen
// opens without an overlay.
ScreenBuilderFn UiHomeMenuOverlay = nullptr;
// Ring of key codes: write and read wrap modulo UI_KEY_FIFO_SLOTS, and pending counts the stored
// codes, so a full ring is told apart from an empty one.
KeyFifo KeyInputFifo{};
// Head of the open screen chain: header.parent leads to the opener, and header.next of an overlay
// leads to the screen built beneath it.
ScreenWidget* UiTopScreen = nullptr;
// Written only by PublishTop with release ordering, so other threads can read the current screen
// id without the display lock.
std::atomic<std::uint32_t> UiCurrentScreenId{0};
// While this is nonzero, TakeNotification leaves notices queued; any EVT_BACK clears it.
std::uint8_t UiNotifyHold = 0;
// Nonzero asks BlinkAndRedraw for one redraw of the objects on the next step, after which it is
// cleared.
std::uint8_t UiRedrawRequest = 0;
PromptRecord UiPromptRecord{};
// Prompts taken since the last sensor change: the first one opens the sensor identification
// screen, and each later one only posts EVT_PROMPT_QUEUED.
std::uint16_t UiPromptCount = 0;

namespace {

constexpr std::uint16_t kStartupLayout = 3326;
constexpr std::uint16_t kStartupHiddenVariable = 569;
constexpr std::uint8_t kHidden = 255;
constexpr std::uint32_t kUiTickPeriod = 100;    // 10 ms steps: 1 s
constexpr std::uint32_t kIconBlinkPeriod = 50;  // 500 ms
constexpr std::uint32_t kGuiTaskWaitMs = 1000;
// Modes of EVT_BACK, carried in argument2: levels, back to a named screen, discard back to a
// screen, and discard and then open the screen in argument3.
constexpr std::uint8_t kBackLevels = 3;
constexpr std::uint8_t kBackToScreen = 4;
constexpr std::uint8_t kBackDiscard = 5;
constexpr std::uint8_t kBackDiscardOpen = 6;

// Handles: bit 31 marks a handle, bits 8-30 the generation, bits 0-7 the slot.
constexpr std::uint32_t kHandleMark = 0x80000000;
// One slot of the handle table; a slot is reused once it is released, and its generation survives
// the release.
struct HandleSlot {
    std::uintptr_t value;
    // 23 bits that never hold 0, so a handle that was made before the slot's last release no
    // longer matches.
    std::uint32_t generation;
    bool used;
    bool kept;             // a screen opened with it does not give it back
    std::uint8_t screens;  // open screens built with it (an opener may hand its own on)
};
// Slot k answers handles whose low byte is k.
HandleSlot g_handles[UI_HANDLE_SLOTS];

// A copy of the registered screen tables and hooks; an all-zero copy means none was registered.
UiScreenRegistration g_screens{};
// The prompt record's kept handle, made on first use and again after it has been released.
std::uint32_t g_prompt_handle = 0;

// GUI_Task's message and its last loaded page.
struct GuiTaskMessage {
    std::uint32_t redraw_only;
    std::uint32_t focus;
    // Page to load; focus is passed along only when a page is actually loaded.
    std::uint32_t page;
};
static_assert(sizeof(GuiTaskMessage) == 12);
// Starts at all ones, so the first message naming any other page loads it; a message naming the
// page that is already loaded is ignored.
std::uint32_t g_task_last_page = 0xFFFFFFFF;
// Raised from 0 to 1 by the GUI task after it has handled its first message; nothing in this code
// lowers it again.
std::atomic<std::uint8_t> g_task_alive{0};
// A touched item is held down (pressed, repeating): its key look shows, not the focus.
bool g_key_down = false;

// One row of the key routing: items first..last, the event of each phase (0: unchanged EVT_KEY
// on the item), the new a, and how b is made.
enum class RouteB : std::uint8_t { kKeep, kItemOffset, kFixed, kDeleteKey };
// Rows are searched in order and the first row whose first..last range holds the item is used.
struct RouteRow {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t events[4];  // by phase 0-3
    std::uint32_t a;
    bool a_only_phases_01;  // phases 2 and 3 stay EVT_KEY on the item itself
    RouteB b;
    std::uint32_t b_value;  // kItemOffset: the first item of the range; kFixed: the value
};
// Example: item 12303 with phase 0 falls in the character row and becomes EVT_KEYBOARD_CHAR on
// WID_KEYBOARD_EDITOR with b = 12303 - 12301 = 2. Items 12305 and 12310 lie inside that range as
// well, but their own rows come first and win.
constexpr RouteRow kRoutes[] = {
    {12289,
     12293,
     {EVT_LIST_ROW_ACTIVATE, EVT_LIST_ROW_PRESS, EVT_KEY, EVT_KEY},
     WID_PAGED_LIST,
     true,
     RouteB::kItemOffset,
     12289},
    {12294,
     12294,
     {EVT_DROPDOWN_PAGE_UP, EVT_DROPDOWN_UP_PRESS, EVT_KEY, EVT_KEY},
     WID_DROPDOWN,
     false,
     RouteB::kKeep,
     0},
    {12295,
     12298,
     {EVT_DROPDOWN_CHOOSE, EVT_DROPDOWN_ROW_PRESS, EVT_KEY, EVT_KEY},
     0,
     true,
     RouteB::kItemOffset,
     12295},
    {12299,
     12299,
     {EVT_DROPDOWN_PAGE_DOWN, EVT_DROPDOWN_DOWN_PRESS, EVT_KEY, EVT_KEY},
     WID_DROPDOWN,
     false,
     RouteB::kKeep,
     0},
    {12300,
     12300,
     {EVT_KEYBOARD_BACK, EVT_KEYBOARD_PRESS, EVT_KEY, EVT_KEYBOARD_LONG_RELEASE},
     WID_KEYBOARD_EDITOR,
     false,
     RouteB::kFixed,
     100},
    {12305,
     12305,
     {EVT_KEYBOARD_MODE, EVT_KEYBOARD_PRESS, EVT_KEY, EVT_KEYBOARD_LONG_RELEASE},
     WID_KEYBOARD_EDITOR,
     false,
     RouteB::kFixed,
     4},
    {12310,
     12310,
     {EVT_KEYBOARD_DELETE, EVT_KEYBOARD_PRESS, EVT_KEY, EVT_KEYBOARD_DELETE},
     WID_KEYBOARD_EDITOR,
     false,
     RouteB::kDeleteKey,
     9},
    {12315,
     12315,
     {EVT_KEYBOARD_ENTER, EVT_KEYBOARD_PRESS, EVT_KEY, EVT_KEYBOARD_LONG_RELEASE},
     WID_KEYBOARD_EDITOR,
     false,
     RouteB::kFixed,
     14},
    // The character keys 12301-12314 except the mode and delete keys above.
    {12301,
     12314,
     {EVT_KEYBOARD_CHAR, EVT_KEYBOARD_PRESS, EVT_KEY, EVT_KEYBOARD_LONG_RELEASE},
     WID_KEYBOARD_EDITOR,
     false,
     RouteB::kItemOffset,
     12301},
    {12352,
     12352,
     {EVT_NOTE_CLOSE, EVT_NOTE_PRESS, EVT_KEY, EVT_NOTE_LONG_RELEASE},
     WID_NOTE_POPUP,
     false,
     RouteB::kKeep,
     0},
    {12508,
     12511,
     {EVT_SOFTKEY_RELEASE, EVT_SOFTKEY_PRESS, EVT_SOFTKEY_REPEAT, EVT_SOFTKEY_LONG_RELEASE},
     WID_SOFTKEY_BAR,
     false,
     RouteB::kItemOffset,
     12508},
};

void ReleaseUnowned(std::uint32_t value);
void ReleaseScreenHandles();
void PublishTop();
void StartUpScreen();
void BlinkAndRedraw();
void FillKeyFifo();
void KeyToEvent();
void TakeNotification();
void OnPrompt(const AppEvent& notice);
void OnSensorChanged();
void TakeEvent();
void OpenScreen(const AppEvent& event);
bool Back(const AppEvent& event);
bool CloseTop(const AppEvent& event, bool with_result, bool clear_snapshot);
bool DrawnOverItsOpener(const ScreenWidget& screen);
void CloseOverlay();
void Deliver(const AppEvent& event);
bool ShortReleaseWaiting();
bool Expired(std::uint8_t slot);
void Post(const AppEvent& event);
bool PromptWaitsForAnswer();

}  // namespace

// ---- Keys -----------------------------------------------------------------------------------

std::uint8_t UI_KeyFifo_Put(std::uint32_t code) {
    // Returns 0 and stores nothing when the ring is full; callers in this code ignore the result,
    // so the code is lost.
    if (KeyInputFifo.pending >= UI_KEY_FIFO_SLOTS) {
        return 0;
    }
    KeyInputFifo.codes[KeyInputFifo.write] = code;
    KeyInputFifo.write = static_cast<std::uint8_t>((KeyInputFifo.write + 1) % UI_KEY_FIFO_SLOTS);
    ++KeyInputFifo.pending;
    return 1;
}

void UI_Event_RouteWidgetKey(AppEvent* event) {
    // Only key events with a phase from 0 to UI_PHASE_LONG_RELEASE are routed, which keeps
    // events[phase] in range; any other event passes through untouched.
    if (event->code != EVT_KEY || event->argument2 > UI_PHASE_LONG_RELEASE) {
        return;
    }
    const std::uint32_t item = event->argument1;
    const std::uint32_t phase = event->argument2;
    for (const RouteRow& row : kRoutes) {
        if (item < row.first || item > row.last) {
            continue;
        }
        // Example: a paged-list item 12291 in phase 2 stays EVT_KEY with its own item and phase.
        if (row.a_only_phases_01 && phase > UI_PHASE_PRESS) {
            return;  // unchanged: EVT_KEY on the item itself
        }
        const std::uint32_t code = row.events[phase];
        event->code = code;
        event->argument1 = row.a;
        // a always becomes the row's widget (0 for dropdown rows), while b is rebuilt according to
        // the row's mode.
        switch (row.b) {
            case RouteB::kKeep:
                break;
            case RouteB::kItemOffset:
                event->argument2 = item - row.b_value;
                break;
            case RouteB::kFixed:
                event->argument2 = row.b_value;
                break;
            case RouteB::kDeleteKey:
                // The delete key's press carries b_value (9), while its other phases carry the
                // phase itself. Example: a long release (phase 3) becomes EVT_KEYBOARD_DELETE with
                // b = 3.
                event->argument2 = phase == UI_PHASE_PRESS ? row.b_value : phase;
                break;
        }
        return;
    }
}

// Looks first among the descriptors of the top screen and, when no screen is open, in the global
// table; it returns the low byte of the descriptor's highlight, or 0 when no descriptor is found.
std::uint8_t UI_Item_ElementForKey(std::uint32_t item) {
    const ItemDescriptor* row = UiTopScreen != nullptr
                                    ? UI_Item_FindScreenDescriptor(UiTopScreen->header.id, item)
                                    : UI_Item_FindDescriptor(item);
    return row != nullptr ? static_cast<std::uint8_t>(row->highlight & 0xFF) : 0;
}

// ---- Screens --------------------------------------------------------------------------------

void UI_Main_RegisterScreens(const UiScreenRegistration* registration) {
    // A null registration clears every table and hook, after which builders come only from
    // UiToolkitScreens.
    g_screens = registration != nullptr ? *registration : UiScreenRegistration{};
}

UiScreenRegistration UI_Main_GetScreenRegistration() {
    return g_screens;
}

// Two gates: the id must first appear in ScreenTableIds. Then the registered tables are searched
// in their order and UiToolkitScreens last, so a registered builder overrides a toolkit builder
// with the same id.
ScreenBuilderFn UI_ScreenTable_Builder(std::uint32_t id) {
    bool has_row = false;
    for (std::uint32_t row : ScreenTableIds) {
        has_row = has_row || row == id;
    }
    if (!has_row) {
        return nullptr;
    }
    for (std::uint8_t t = 0; t < UI_SCREEN_BUILDER_TABLES; ++t) {
        // A null table is skipped, whatever count it is given.
        for (std::size_t k = 0; g_screens.builders[t] != nullptr && k < g_screens.builder_counts[t];
             ++k) {
            if (g_screens.builders[t][k].id == id) {
                return g_screens.builders[t][k].builder;
            }
        }
    }
    for (const ScreenBuilderRow& row : UiToolkitScreens) {
        if (row.id == id) {
            return row.builder;
        }
    }
    return nullptr;
}

ScreenBuilderFn UI_ScreenTable_Overlay(std::uint32_t id) {
    return id == SCREEN_HOME_MENU ? UiHomeMenuOverlay : nullptr;
}

// ---- Handles ----------------------------------------------------------------------------------

std::uint32_t UI_Handle_Make(std::uintptr_t value) {
    // Takes the first free slot. The handle is the mark, then the generation shifted left by 8,
    // then the slot: slot 2 with generation 5 gives 0x80000502.
    for (std::uint8_t slot = 0; slot < UI_HANDLE_SLOTS; ++slot) {
        HandleSlot& h = g_handles[slot];
        if (!h.used) {
            h.used = true;
            h.kept = false;
            h.screens = 0;
            h.value = value;
            // The generation wraps within 23 bits and skips 0: after 0x7FFFFF comes 1.
            h.generation = (h.generation + 1) & 0x7FFFFF;
            if (h.generation == 0) {
                h.generation = 1;
            }
            return kHandleMark | h.generation << 8 | slot;
        }
    }
    // All slots are in use. A result of 0 has no mark bit, so it resolves to 0 and release calls
    // ignore it.
    return 0;
}

std::uintptr_t UI_Handle_Resolve(std::uint32_t handle) {
    // A plain value in an event argument, without bit 31, is not a handle and resolves to 0.
    if ((handle & kHandleMark) == 0) {
        return 0;
    }
    const std::uint8_t slot = handle & 0xFF;
    if (slot >= UI_HANDLE_SLOTS) {
        return 0;
    }
    const HandleSlot& h = g_handles[slot];
    // The slot must be in use and must hold the same generation as the handle; otherwise the
    // handle is stale and the result is 0.
    return h.used && h.generation == ((handle >> 8) & 0x7FFFFF) ? h.value : 0;
}

std::uint32_t UI_Handle_MakeKept(std::uintptr_t value) {
    const std::uint32_t handle = UI_Handle_Make(value);
    if (handle != 0) {
        g_handles[handle & 0xFF].kept = true;
    }
    return handle;
}

// Clears the slot but keeps its generation, and releases a kept handle as well when it is called
// directly.
void UI_Handle_Release(std::uint32_t handle) {
    if (UI_Handle_Resolve(handle) != 0) {
        g_handles[handle & 0xFF].used = false;
        g_handles[handle & 0xFF].kept = false;
        g_handles[handle & 0xFF].screens = 0;
        g_handles[handle & 0xFF].value = 0;
    }
}

// Counts one more open screen built with this handle; kept handles and plain values are not
// counted.
void UI_Handle_HoldScreenValue(std::uint32_t value) {
    if (UI_Handle_Resolve(value) != 0 && !g_handles[value & 0xFF].kept) {
        HandleSlot& h = g_handles[value & 0xFF];
        h.screens = static_cast<std::uint8_t>(h.screens + 1);
    }
}

// Drops one screen's hold and releases the handle at zero, which includes a handle that no screen
// held; kept handles are left alone.
void UI_Handle_ReleaseScreenValue(std::uint32_t value) {
    if (UI_Handle_Resolve(value) == 0 || g_handles[value & 0xFF].kept) {
        return;
    }
    HandleSlot& h = g_handles[value & 0xFF];
    if (h.screens > 0) {
        --h.screens;
    }
    if (h.screens == 0) {
        UI_Handle_Release(value);
    }
}

// Number of slots in use, for diagnostics or tests.
std::uint8_t UI_Handle_InUse() {
    return static_cast<std::uint8_t>(std::count_if(std::begin(g_handles), std::end(g_handles),
                                                   [](const HandleSlot& h) { return h.used; }));
}

// Kept: every queued prompt carries it, while the prompt screen closes and opens again.
std::uint32_t UI_Main_PromptHandle() {
    // After a release the handle is made again with a new generation, so prompts still queued with
    // the old handle fail to resolve and OpenScreen drops them.
    if (UI_Handle_Resolve(g_prompt_handle) == 0) {
        g_prompt_handle = UI_Handle_MakeKept(reinterpret_cast<std::uintptr_t>(&UiPromptRecord));
    }
    return g_prompt_handle;
}

// ---- The step ---------------------------------------------------------------------------------

UiCalibrationState* UI_Main_Calibration() {
    return g_screens.calibration;
}

UiApplyRightsFn UI_Main_ApplyRightsHook() {
    return g_screens.login_apply_rights;
}

// Publishes at once, so the shared id and the key module always follow the chain.
void UI_Main_SetTopScreen(ScreenWidget* screen) {
    UiTopScreen = screen;
    PublishTop();
}

// Order matters: the pools are emptied before ReleaseScreenHandles, because their screens will
// never close, and the start-up screen is built only once every queue, cover, snapshot and counter
// is back to its initial state. The result is always 1.
std::uint32_t UI_Main_Initialize() {
    g_key_down = false;
    std::lock_guard lock(GUI_DisplayLock());
    GUI_SetByteVariable(kStartupHiddenVariable, kHidden);                   // 1
    APP_TIMER_Start(APP_TIMER_SLOT_UI_TICK, kUiTickPeriod, 1, nullptr, 0);  // 2
    IdleHooks.restart();
    APP_TIMER_Start(APP_TIMER_SLOT_ICON_BLINK, kIconBlinkPeriod, 1, GUI_IconBlinkTick, 1);  // 3
    ui_keys::Reset();                                                                       // 4
    APP_QUEUE_Reset(&GuiNotifyQueue);                                                       // 6
    APP_QUEUE_Reset(&GuiEventQueue);
    GUI_InitializePools();  // 7
    GUI_Cover_Reset();
    ReleaseScreenHandles();
    UI_RelayUsers_LinkPool();
    KeyInputFifo = {};
    UiShadeRect = {GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};  // 8
    UiSnapshot.count = 0;
    GUI_ResetIcons();
    UiPromptCount = 0;
    UiNotifyHold = 0;
    UiRedrawRequest = 0;
    UiTopScreen = nullptr;
    TREND_Reset();
    StartUpScreen();  // 9
    GUI_MirrorFrame();
    return 1;
}

// One step holds the display lock from start to end, the same lock the GUI task takes, so a page
// load never interleaves with a step. Each part handles at most one item, so a burst of keys or
// events takes several steps. The result is always 1.
std::uint32_t UI_Main_Process() {
    std::lock_guard lock(GUI_DisplayLock());
    BlinkAndRedraw();            // 1-2
    APP_TIMER_RunExpired(1, 1);  // 3: the key scanner first
    // The remaining timer ranges run their callbacks before the FIFO is filled, so anything they
    // produce is seen in this same step.
    APP_TIMER_RunExpired(6, 6);
    APP_TIMER_RunExpired(27, 28);
    APP_TIMER_RunExpired(37, 38);
    FillKeyFifo();       // 4
    KeyToEvent();        // 5
    TakeNotification();  // 6
    TakeEvent();         // 7
    // Once what the event set going has run (a held key shows its own look until its release).
    if (!g_key_down && APP_QUEUE_IsEmpty(&GuiEventQueue)) {
        GUI_FocusSettle(UiTopScreen);
    }
    PublishTop();
    GUI_MirrorFrame();
    return 1;
}

// GUI task loop. A redraw request takes precedence over the page in the same message; otherwise
// the page is loaded only when it differs from the last one loaded.
void GUI_TaskFunction(void* argument) {
    auto* mailbox = static_cast<RtosMailbox*>(argument);
    while (APP_MAIN_IsRunning()) {
        GuiTaskMessage message{};
        // A bounded wait: the running flag is looked at again at least once a second.
        if (mailbox == nullptr || !RTOS_OSAL_WIN32_GetMailbox(mailbox, &message, kGuiTaskWaitMs)) {
            // Without a mailbox the task only sleeps, and checks the running flag once every wait.
            if (mailbox == nullptr) {
                RTOS_OSAL_WIN32_Delay(kGuiTaskWaitMs);
            }
            continue;
        }
        {
            std::lock_guard lock(GUI_DisplayLock());
            if (message.redraw_only != 0) {
                GUI_RedrawObjects();
            } else if (message.page != g_task_last_page) {
                GUI_LoadPage(static_cast<std::uint16_t>(message.page),
                             static_cast<std::uint16_t>(message.focus));
                g_task_last_page = message.page;
            }
        }
        std::uint8_t dead = 0;
        // compare_exchange stores 1 only while the flag still holds 0.
        g_task_alive.compare_exchange_strong(dead, 1);
    }
}

// Reads the current services and replaces three of them, so every other service that was already
// set keeps its value; the lambdas discard the results.
void UI_Main_RegisterServices() {
    AppMainServices services = APP_MAIN_GetServices();
    services.ui_main_initialize = [] { UI_Main_Initialize(); };
    services.ui_main_process = [] { UI_Main_Process(); };
    services.gui_task = GUI_TaskFunction;
    APP_MAIN_SetServices(&services);
}

namespace {

// An opening that built no screen: the handle goes back unless an open screen holds it (the
// opener that handed its own handle on).
void ReleaseUnowned(std::uint32_t value) {
    // A kept handle, or one that a screen holds, stays; a plain value resolves to 0 and is
    // ignored.
    if (UI_Handle_Resolve(value) != 0 && !g_handles[value & 0xFF].kept &&
        g_handles[value & 0xFF].screens == 0) {
        UI_Handle_Release(value);
    }
}

// The screen pool was emptied without closing its screens: the handles only they held go back.
void ReleaseScreenHandles() {
    // Each such slot is cleared but keeps its generation, so the handles still held in old events
    // resolve to 0.
    for (HandleSlot& h : g_handles) {
        if (h.used && !h.kept && h.screens > 0) {
            h = HandleSlot{
                .value = 0, .generation = h.generation, .used = false, .kept = false, .screens = 0};
        }
    }
}

void PublishTop() {
    // 0 stands for no open screen.
    const std::uint32_t id = UiTopScreen != nullptr ? UiTopScreen->header.id : 0;
    UiCurrentScreenId.store(id, std::memory_order_release);
    ui_keys::PublishScreen(id);
}

void StartUpScreen() {
    ScreenInitFn init = g_screens.startup_init;
    if (init == nullptr) {
        // Without a registered init, the start-up screen takes the full display window.
        init = [](ScreenWidget* screen) -> std::uint32_t {
            screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
            screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
            return 1;
        };
    }
    ScreenWidget* start = GUI_CreateScreen(SCREEN_STARTUP, kStartupLayout,
                                           g_screens.startup_handler, nullptr, 0, init, nullptr);
    // Written once more after the screen is built, then the refresh is broadcast to the whole
    // screen before it becomes the top and is drawn.
    GUI_SetByteVariable(kStartupHiddenVariable, kHidden);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&start->header, &refresh);
    UI_Main_SetTopScreen(start);
    GUI_DrawScreen(&start->header);
}

void BlinkAndRedraw() {
    GUI_IconBlinkStep();
    if (UiRedrawRequest != 0) {
        GUI_RedrawObjects();
        UiRedrawRequest = 0;
    }
}

// Each timer's expiry is consumed when it is read, so it is seen once. The keyboard timeout, the
// calibration wizard and the service timer are stopped here, while the UI tick is not; the wait
// timeout posts its event directly instead of passing through the FIFO.
void FillKeyFifo() {
    std::uint32_t word = 0;
    if (ui_keys::TakeWord(&word)) {  // a
        UI_KeyFifo_Put(word);
    }
    if (Expired(APP_TIMER_SLOT_WIDGET_DELAY)) {  // b
        // The delay is consumed and stopped even when the keyboard is no longer the top screen, so
        // no late timeout reaches another screen.
        if (UiTopScreen != nullptr && UiTopScreen->header.id == SCREEN_KEYBOARD) {
            UI_KeyFifo_Put(KEY_PSEUDO_KEYBOARD);
        }
        APP_TIMER_Stop(APP_TIMER_SLOT_WIDGET_DELAY);
    }
    if (Expired(APP_TIMER_SLOT_UI_TICK)) {  // c
        UI_KeyFifo_Put(KEY_PSEUDO_TICK);
    }
    if (Expired(UI_WaitTimer)) {  // d
        APP_TIMER_Stop(UI_WaitTimer);
        Post({EVT_WAIT_TIMEOUT, 0, 0, 0});
    }
    if (Expired(APP_TIMER_SLOT_CAL_WIZARD)) {  // e
        UI_KeyFifo_Put(KEY_PSEUDO_TIMER2);
        APP_TIMER_Stop(APP_TIMER_SLOT_CAL_WIZARD);
    }
    if (Expired(APP_TIMER_SLOT_SERVICE)) {  // f
        UI_KeyFifo_Put(KEY_PSEUDO_TIMER3);
        APP_TIMER_Stop(APP_TIMER_SLOT_SERVICE);
    }
}

// Takes one code per step. Pseudo codes become fixed events, other codes below 100 are dropped,
// and higher codes become key events on the item with the phase flags stripped.
void KeyToEvent() {
    if (KeyInputFifo.pending == 0) {
        return;
    }
    const std::uint32_t code = KeyInputFifo.codes[KeyInputFifo.read];
    KeyInputFifo.read = static_cast<std::uint8_t>((KeyInputFifo.read + 1) % UI_KEY_FIFO_SLOTS);
    --KeyInputFifo.pending;

    AppEvent event{};
    switch (code) {
        case KEY_PSEUDO_TICK:
            event = {EVT_TICK, 0, 0, 0};
            break;
        case KEY_PSEUDO_RETURNED:
            event = {EVT_RETURNED, 0, 0, 0};
            break;
        case KEY_PSEUDO_KEYBOARD:
            event = {EVT_KEYBOARD_TIMEOUT, WID_KEYBOARD_EDITOR, 0, 0};
            break;
        case KEY_PSEUDO_TIMER3:
            event = {EVT_TIMER3_TIMEOUT, 0, 0, 0};
            break;
        case KEY_PSEUDO_TIMER2:
            event = {EVT_TIMER2_TIMEOUT, 0, 0, 0};
            break;
        default: {
            if (code < 100) {
                return;  // a pseudo code without an event
            }
            const std::uint32_t item = code & ~UI_KEY_PHASE_FLAGS;
            std::uint32_t phase = UI_PHASE_PRESS;
            // The flags are checked in order: repeat, then long release, then short release; a
            // code without any flag is a press.
            if ((code & UI_KEY_REPEAT) != 0) {
                phase = UI_PHASE_REPEAT;
            } else if ((code & UI_KEY_LONG_RELEASE) != 0) {
                phase = UI_PHASE_LONG_RELEASE;
            } else if ((code & UI_KEY_SHORT_RELEASE) != 0) {
                phase = UI_PHASE_SHORT_RELEASE;
                // Example: a short release arrives while another short release is still queued;
                // the second one is dropped, so the item activates once.
                if (ShortReleaseWaiting()) {
                    return;  // a fast double tap activates the item once
                }
            }
            event = {EVT_KEY, item, phase, UI_Item_ElementForKey(item)};
            break;
        }
    }
    // Routing only changes key events, so pseudo events go out as they were built.
    UI_Event_RouteWidgetKey(&event);
    Post(event);
}

// Any notice that is taken resets the key module, even one whose code matches neither branch.
void TakeNotification() {
    if (UiNotifyHold != 0) {
        return;
    }
    AppEvent notice{};
    if (APP_QUEUE_Take(&GuiNotifyQueue, &notice) == 0) {
        return;
    }
    ui_keys::Reset();
    if (notice.code >= CHANNEL_PROMPT_FIRST && notice.code <= CHANNEL_PROMPT_LAST) {
        OnPrompt(notice);
    } else if (notice.code == EVT_SENSOR_CHANGED) {
        OnSensorChanged();
    }
}

void OnPrompt(const AppEvent& notice) {
    const std::uint32_t channel = notice.argument2;
    // The record holds the channel and the prompt's offset from CHANNEL_PROMPT_FIRST; every queued
    // prompt points to this one record, so a later prompt overwrites an earlier one.
    UiPromptRecord = {channel, notice.code - CHANNEL_PROMPT_FIRST};
    ui_keys::SetPromptShown(channel);
    ++UiPromptCount;
    const std::uint32_t handle = UI_Main_PromptHandle();
    if (UiPromptCount == 1) {
        Post({EVT_OPEN_SCREEN, SCREEN_SENSOR_IDENT, 0, handle});
    } else {
        Post({EVT_PROMPT_QUEUED, 0, 0, handle});
    }
}

// While any channel still has a prompt that has not been shown, the notice is consumed and nothing
// is done. Otherwise the calibration end hook runs, running electronics calibration and
// verifications are ended, and the sensor is applied, before the screens are unwound.
void OnSensorChanged() {
    if (PromptWaitsForAnswer()) {
        return;
    }
    if (g_screens.cal_procedure_end_on_sensor_change != nullptr) {
        g_screens.cal_procedure_end_on_sensor_change();
    }
    if (UiCalibrationState* cal = g_screens.calibration; cal != nullptr) {
        // A channel out of range falls back to channel 0.
        const std::uint8_t channel = cal->channel < UI_CHANNELS ? cal->channel : 0;
        if (cal->elec_cal_running[channel] != 0) {
            ui_keys::EndElectronicsCalibration(channel);
            ui_keys::ResetElectronicsCalibrationItems(channel);
            cal->elec_cal_running[channel] = 0;
        }
        if (cal->verification_running != nullptr) {
            std::fill_n(cal->verification_running, UI_CHANNELS, std::uint8_t{0});
        }
    }
    if (g_screens.sensor_ident_apply_sensor != nullptr) {
        g_screens.sensor_ident_apply_sensor();
    }
    UiPromptCount = 0;
    if (UiTopScreen == nullptr) {
        return;
    }
    if (UiTopScreen->header.id == SCREEN_SENSOR_IDENT) {
        for (WidgetHeader* s = UiTopScreen->header.parent; s != nullptr; s = s->parent) {
            // A trend view counts as home, so the back names SCREEN_HOME and keeps closing until
            // home is the top or the bottom of the chain is reached.
            std::uint32_t id = s->id == SCREEN_TREND_VIEW ? SCREEN_HOME : s->id;
            if (id == SCREEN_STARTUP || id == SCREEN_HOME_MENU || id == SCREEN_HOME) {
                // The discard mode closes screens without their result callbacks; argument3
                // matters only in the discard-and-open mode.
                Post({EVT_BACK, id, kBackDiscard, SCREEN_SENSOR_IDENT});
                break;
            }
        }
    } else if (UiTopScreen->header.id == SCREEN_STARTUP) {
        Post({EVT_BACK, SCREEN_STARTUP, kBackDiscard, SCREEN_SENSOR_IDENT});
    }
}

// An event taken while no screen is open is dropped. Apart from an open, and from a back that
// returns false, each event reaches the screen that is on top after its handling; a returned
// result, for example, closes the top and then goes to the opener.
void TakeEvent() {
    AppEvent event{};
    if (APP_QUEUE_Take(&GuiEventQueue, &event) == 0 || UiTopScreen == nullptr) {
        return;
    }
    if (event.code == EVT_KEY) {
        // Only key events change the held state: press and repeat hold it, and a release ends it.
        g_key_down = event.argument2 == UI_PHASE_PRESS || event.argument2 == UI_PHASE_REPEAT;
    }
    switch (event.code) {
        case EVT_OPEN_SCREEN:
            OpenScreen(event);
            return;
        case EVT_BACK:
            if (!Back(event)) {
                return;
            }
            break;
        case EVT_RETURN_RESULT:
            CloseTop(event, true, false);
            break;
        case EVT_CLOSE_OVERLAY:
            CloseOverlay();
            break;
        case EVT_TICK:
            TREND_Tick();
            break;
        default:
            break;
    }
    Deliver(event);
}

// argument1 names the screen and argument3 carries its value or handle. Covering and keeping the
// old page happen before the builder runs, and they are undone when nothing is built.
void OpenScreen(const AppEvent& event) {
    const ScreenBuilderFn builder = UI_ScreenTable_Builder(event.argument1);
    if (builder == nullptr) {
        ReleaseUnowned(event.argument3);
        return;  // no row or no builder: every screen stays as it is
    }
    // A record or callback handle that was released since: the screen would read freed data.
    if ((event.argument3 & kHandleMark) != 0 && UI_Handle_Resolve(event.argument3) == 0) {
        return;
    }
    ScreenWidget* old_top = UiTopScreen;
    // The builder writes the new screen's share of the page variables before its page loads.
    GUI_CoverPage();
    // The keyboard writes its entry into the opener's variables on purpose; it shares none else.
    if (event.argument1 != SCREEN_KEYBOARD) {
        GUI_Cover_Keep(old_top);
    }
    ScreenWidget* built = builder(old_top, event.argument3);
    if (built == nullptr) {
        GUI_Cover_Forget(old_top);
        GUI_UncoverPage();
        ReleaseUnowned(event.argument3);
        return;
    }
    if (built == old_top) {
        // The screen built itself again in place (another page of it): nothing covers it, and
        // its record holds the page it left, which a later return would write back.
        GUI_Cover_Forget(old_top);
    }
    // The old top's parent must redraw first when the old top, a popup or a part window, is itself
    // covered now.
    if (DrawnOverItsOpener(*old_top) && old_top->header.parent != nullptr) {
        GUI_AsScreen(old_top->header.parent)->redraw_opener = 1;
    }
    ScreenWidget* top = built;
    // The overlay becomes the top and links the built screen as its companion, so closing the
    // overlay shows that screen, while closing the whole top releases both.
    if (const ScreenBuilderFn overlay = UI_ScreenTable_Overlay(event.argument1);
        overlay != nullptr) {
        top = overlay(old_top, event.argument3);
        if (top == nullptr) {
            top = built;
        } else {
            top->header.next = &built->header;
        }
    }
    UI_Main_SetTopScreen(top);
    // The new top receives the open event itself, which carries its id and its value.
    Deliver(event);
}

// Result: false when the pass ends without a handler (mode 6).
bool Back(const AppEvent& event) {
    UiNotifyHold = 0;
    const std::uint32_t a = event.argument1;
    switch (event.argument2) {
        case kBackLevels: {
            const std::uint32_t top = UiTopScreen->header.id;
            if (a == 0 || top == SCREEN_HOME || top == SCREEN_HOME_MENU ||
                top == SCREEN_TREND_VIEW) {
                break;
            }
            for (std::uint32_t k = 0; k < a; ++k) {
                if (!CloseTop(event, true, false)) {
                    break;
                }
            }
            break;
        }
        case kBackToScreen:
            // A screen that is not open stops the walk at the start screen, where CloseTop returns
            // false.
            while (UiTopScreen->header.id != a) {
                if (!CloseTop(event, true, false)) {
                    break;
                }
            }
            break;
        case kBackDiscard:
        case kBackDiscardOpen:
            while (UiTopScreen->header.id != a) {
                if (!CloseTop(event, false, true)) {
                    break;
                }
            }
            // The closed screens' unconfirmed edits are thrown away.
            UI_EditCopy_LoadAll();
            if (event.argument2 == kBackDiscardOpen) {
                Post({EVT_OPEN_SCREEN, event.argument3, 0, 0});
                // The opened screen gets argument3 0, so it receives no handle.
                return false;
            }
            break;
        default:
            break;
    }
    return true;
}

// Closes the top screen. Result: false when it stays (the result callback answered 2, or it is
// the bottom of the chain, which a caller naming a screen that is not open would walk past).
bool CloseTop(const AppEvent& event, bool with_result, bool clear_snapshot) {
    ScreenWidget* screen = UiTopScreen;
    if (with_result && screen->result != nullptr) {
        const std::uint32_t answer = screen->result(&UiTopScreen, &event);
        if (UiTopScreen == nullptr) {
            UiTopScreen = screen;
        }
        PublishTop();
        if (answer == 2) {
            return false;
        }
    }
    ScreenWidget* closing = UiTopScreen;
    if (closing->header.parent == nullptr) {
        return false;  // the start screen stays
    }
    if (clear_snapshot) {
        UiSnapshot.count = 0;
    }
    // Its widgets hide shared rows as they go; the screen shown next loads its page again.
    GUI_CoverPage();
    WidgetHeader* companion = closing->header.next;
    // The companion is unlinked and released on its own, each with its next link cleared first.
    closing->header.next = nullptr;
    UI_Main_SetTopScreen(GUI_AsScreen(closing->header.parent));
    if (companion != nullptr) {
        companion->next = nullptr;
        GUI_ReleaseTree(companion);
    }
    GUI_ReleaseTree(&closing->header);
    GUI_Cover_Restore(UiTopScreen);
    return true;
}

// A popup, or a screen marked full whose window is smaller than the display (the access
// question, the login, the process pressure dialogs): what lies around it is its opener's, which
// must be drawn first when a screen that covered the whole display closes back to it.
bool DrawnOverItsOpener(const ScreenWidget& screen) {
    // A popup (full_screen 0) always counts. A full screen counts only when its window is set and
    // is not exactly the full display; a window of two zeros counts as the full display.
    if (screen.full_screen == 0) {
        return true;
    }
    const bool unset = screen.window[0] == 0 && screen.window[1] == 0;
    return !unset && (screen.window[0] != GUI_FULL_WINDOW_TOP_LEFT ||
                      screen.window[1] != GUI_FULL_WINDOW_BOTTOM_RIGHT);
}

// Does nothing when the top has no companion. Otherwise the companion becomes the top again, and
// its opener redraws first only when the companion is a popup.
void CloseOverlay() {
    ScreenWidget* overlay = UiTopScreen;
    WidgetHeader* companion = overlay->header.next;
    if (companion == nullptr) {
        return;
    }
    overlay->header.next = nullptr;
    GUI_ReleaseTree(&overlay->header);
    ScreenWidget* shown = GUI_AsScreen(companion);
    UI_Main_SetTopScreen(shown);
    if (shown->header.parent != nullptr) {
        GUI_AsScreen(shown->header.parent)->redraw_opener = shown->full_screen == 0 ? 1 : 0;
    }
}

void Deliver(const AppEvent& event) {
    ScreenWidget* top = UiTopScreen;
    // Delivered to the top's own handler only, never to the screens beneath it.
    if (top != nullptr && top->header.handler != nullptr) {
        top->header.handler(&top->header, &event);
    }
    PublishTop();
}

// Scans the queue from read to write; until the queue's slots are set up, nothing counts as
// waiting.
bool ShortReleaseWaiting() {
    const EventRing& ring = GuiEventQueue;
    if (ring.slots == nullptr) {
        return false;
    }
    for (std::uint16_t k = ring.read; k != ring.write; k = (k + 1) % ring.slot_count) {
        const AppEvent& waiting = ring.slots[k];
        if (waiting.code == EVT_KEY && waiting.argument2 == UI_PHASE_SHORT_RELEASE) {
            return true;
        }
    }
    return false;
}

// Reading an expiry consumes it, so each expiry is seen once.
bool Expired(std::uint8_t slot) {
    return APP_TIMER_ConsumeExpired(slot) != 0;
}

void Post(const AppEvent& event) {
    // The put's result is ignored, so a caller cannot tell whether its event was queued.
    APP_QUEUE_TryPut(&GuiEventQueue, event);
}

// Some digital channel has a prompt the UI has not taken yet.
bool PromptWaitsForAnswer() {
    for (std::uint8_t channel = 0; channel < UI_CHANNELS; ++channel) {
        // A prompt that has not been shown on a channel in active mode 1 is enough to hold the
        // sensor change back.
        if (!ui_keys::PromptShown(channel) && ui_keys::ActiveMode(channel) == 1) {
            return true;
        }
    }
    return false;
}

}  // namespace
