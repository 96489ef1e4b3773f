/*
 * Runs the PID controller set-up popup, whose body is one of four sub-pages: set point,
 * proportional limits, and the low and high corner sub-pages, which share one layout and page
 * between each other. UI_ScreenPidSetup_OpenSubPage maps a button value to a sub-page and posts an
 * open-screen event with it. The builder creates the screen, and BuildPage lays out the title, the
 * sub-page's rows, page keys when paged, the drop-down and the back row. BuildPage relies on the
 * sub-page and page count that Init keeps in the shared UiPidSetupPage. The handler turns page
 * events into a switch between the two corner sub-pages by rebuilding the children in place.
 */
#include <iterator>

#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_pid_characteristic.h"
#include "ui_screen_pid_setup.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

namespace {

constexpr std::uint8_t kSubPageSetPoint = 0;
constexpr std::uint8_t kSubPageCornerLow = 2;
constexpr std::uint8_t kSubPageCornerHigh = 3;
// Button value ("CP", "SP", "Lim") -> sub-page.
constexpr std::uint8_t kSubPageOfButton[] = {kSubPageCornerLow, kSubPageSetPoint, 1};
// State given to a page key that cannot move further in its direction.
constexpr std::uint8_t kGreyed = 1;
constexpr std::uint8_t kIconPageKeys = 1;
constexpr std::uint8_t kIconPlain = 0;
// Byte variable that BuildPage sets to 2 on every build.
constexpr std::uint16_t kVarPageIndicatorLook = 181;

// Every value row gets the same edit, store and refresh callbacks; only the item descriptor and
// the row differ, so all sub-pages edit through the shared UI_ScreenPidSetup_* functions.
void AddValueRow(ScreenWidget* screen, std::uint32_t id, std::uint8_t row) {
    GUI_CreateItem(&screen->header, row, UI_Item_FindDescriptor(id), UI_ScreenPidSetup_EditNumber,
                   UI_ScreenPidSetup_StoreNumber, UI_ScreenPidSetup_RefreshNumber);
}

// Does nothing when the icon template or its state pointer is missing.
void SetIconState(std::uint8_t state) {
    if (const ElementTemplate* icon = UI_Element_FindTemplate(WID_MSG_ICON);
        icon != nullptr && icon->state != nullptr) {
        *icon->state = state;
    }
}

}  // namespace

// Shared by Init, BuildPage and the page handler; Init overwrites sub-page, page and page count
// each time the popup opens.
PidSetupPageState UiPidSetupPage{0, 1, 1, {3, 3, 3, 3, 3, 3}};

// Indexed by sub-page. Entries 2 and 3 use the same layout, which lets the handler move between
// them on one screen.
const PidPageRow PidSubPageTable[PID_SUB_PAGES] = {
    {PAGE_PID_SET_POINT, UI_ScreenPidSetupPage_BuildSetPoint},
    {PAGE_PID_PROP_LIMITS, UI_ScreenPidSetupPage_BuildPropLimits},
    {PAGE_PID_CORNER, UI_ScreenPidSetupPage_BuildCornerLow},
    {PAGE_PID_CORNER, UI_ScreenPidSetupPage_BuildCornerHigh},
};

// Example: value 0 opens sub-page 2 (corner low), 1 opens 0 (set point), 2 opens 1 (limits); value
// 3 or more posts nothing and returns 0.
std::uint32_t UI_ScreenPidSetup_OpenSubPage(MenuItemWidget* item) {
    if (item->value >= std::size(kSubPageOfButton)) {
        return 0;
    }
    Post({EVT_OPEN_SCREEN, SCREEN_PID_SETUP_PAGE, 0, kSubPageOfButton[item->value]});
    return 1;
}

ScreenWidget* UI_ScreenPidSetupPage_Build(ScreenWidget* opener, std::uint32_t argument) {
    // An out-of-range argument creates no screen.
    if (argument >= PID_SUB_PAGES) {
        return nullptr;
    }
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_PID_SETUP_PAGE, PidSubPageTable[argument].layout,
                                            UI_ScreenPidSetupPage_HandleEvent, opener, argument,
                                            UI_ScreenPidSetupPage_Init, nullptr);
    UI_ScreenPidSetupPage_BuildPage(screen);
    return screen;
}

std::uint32_t UI_ScreenPidSetupPage_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    PidSetupPageState& s = UiPidSetupPage;
    // A value out of range falls back to the set-point sub-page; the page always restarts at 1.
    s.sub_page = static_cast<std::uint8_t>(screen->value < PID_SUB_PAGES ? screen->value : 0);
    s.page = 1;
    // Only the corner sub-pages form a two-page set; all others have one page and get no page
    // keys.
    s.page_count = s.sub_page >= kSubPageCornerLow ? 2 : 1;
    UiVar_popup_page_number = s.page;
    UiVar_popup_page_count = s.page_count;
    return 1;
}

void UI_ScreenPidSetupPage_BuildPage(ScreenWidget* screen) {
    const PidSetupPageState& s = UiPidSetupPage;
    ShowLabel(UI_Widget_AddElement(&screen->header, 0, WID_PID_POPUP_TITLE, nullptr, nullptr),
              TEXT_ID_PID_CONTROLLER);
    PidSubPageTable[s.sub_page].build(screen);
    if (s.page_count > 1) {
        MenuItemWidget* up =
            AddRow(&screen->header, ITEM_PID_POPUP_UP, UI_Event_PostPageUp, nullptr, nullptr);
        MenuItemWidget* down =
            AddRow(&screen->header, ITEM_PID_POPUP_DOWN, UI_Event_PostPageDown, nullptr, nullptr);
        // Example: on page 1 of 2, up is greyed and down shown; on page 2 of 2, up is shown and
        // down greyed.
        SetState(up->state, s.page == 1 ? kGreyed : ITEM_STATE_SHOWN);
        SetState(down->state, s.page >= s.page_count ? kGreyed : ITEM_STATE_SHOWN);
        SetIconState(kIconPageKeys);
    } else {
        SetIconState(kIconPlain);
    }
    GUI_SetByteVariable(kVarPageIndicatorLook, 2);
    UI_Widget_AddDropDown(screen);
    AddRow(&screen->header, ITEM_PID_POPUP_BACK, UI_Item_OnBack, nullptr, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    // The broadcast makes the rows just created load their current values.
    GUI_Broadcast(&screen->header, &refresh);
}

void UI_ScreenPidSetupPage_BuildSetPoint(ScreenWidget* screen) {
    AddValueRow(screen, ITEM_PID_VALUE_1, pid_setup::kRowSetPoint);
    AddValueRow(screen, ITEM_PID_VALUE_2, pid_setup::kRowDeadBand);
}

void UI_ScreenPidSetupPage_BuildPropLimits(ScreenWidget* screen) {
    AddValueRow(screen, ITEM_PID_VALUE_1, pid_setup::kRowPropLow);
    AddValueRow(screen, ITEM_PID_VALUE_2, pid_setup::kRowPropHigh);
}

void UI_ScreenPidSetupPage_BuildCornerLow(ScreenWidget* screen) {
    ShowLabel(UI_Widget_AddElement(&screen->header, 0, WID_PID_CORNER_LABEL, nullptr, nullptr),
              TEXT_ID_PID_CORNER_LOW);
    AddValueRow(screen, ITEM_PID_VALUE_1, pid_setup::kRowCornerLow);
    AddValueRow(screen, ITEM_PID_VALUE_2, pid_setup::kRowOutputLow);
}

void UI_ScreenPidSetupPage_BuildCornerHigh(ScreenWidget* screen) {
    ShowLabel(UI_Widget_AddElement(&screen->header, 0, WID_PID_CORNER_LABEL, nullptr, nullptr),
              TEXT_ID_PID_CORNER_HIGH);
    AddValueRow(screen, ITEM_PID_VALUE_1, pid_setup::kRowCornerHigh);
    AddValueRow(screen, ITEM_PID_VALUE_2, pid_setup::kRowOutputHigh);
}

// Only page events are handled here. Page up moves from page 2 to 1 only; page down advances while
// below the count. Other page events, such as page up on page 1 or any page event on a single-page
// sub-page, are swallowed with no change.
std::uint32_t UI_ScreenPidSetupPage_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_PAGE_UP && event->code != EVT_PAGE_DOWN) {
        return GUI_ScreenHandler(widget, event);
    }
    PidSetupPageState& s = UiPidSetupPage;
    if (event->code == EVT_PAGE_UP && s.page == 2) {
        s.page = 1;
    } else if (event->code == EVT_PAGE_DOWN && s.page < s.page_count) {
        ++s.page;
    } else {
        return 1;
    }
    UiVar_popup_page_number = s.page;
    // Page 1 is the low corner and page 2 the high corner, so the table row and the layout follow
    // the page.
    s.sub_page = s.page == 1 ? kSubPageCornerLow : kSubPageCornerHigh;
    ScreenWidget* screen = GUI_AsScreen(widget);
    screen->layout = PAGE_PID_CORNER;
    // Not UI_Widget_ResetTemplates: it would empty the rows of the set-up screen below.
    GUI_DestroyChildren(&screen->header);
    UI_ScreenPidSetupPage_BuildPage(screen);
    // The focused element was destroyed with the children, so focus is cleared before the
    // immediate redraw.
    screen->focused_element = GUI_ELEMENT_NONE;
    screen->header.draw(&screen->header);
    return 1;
}
