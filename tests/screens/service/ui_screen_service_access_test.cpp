// Device information and the service access popups: the choice list by the boards present, the
// transmitter's length limits, board lines from the reported identities (a field without a
// terminator shown whole); the changed-board list and its key by the check levels; the service
// code entry (exact code, one character off, the shared throttle, '*' only in the field, the code
// wiped when the entry closes); the serial number confirmation's Yes and No.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_queue.h"
#include "param_page_fixture.h"
#include "rtos_osal_win32.h"
#include "sensor_msg.h"
#include "ui_login.h"
#include "ui_screen_device_info.h"
#include "ui_screen_service_access.h"

namespace {

using param_pages::Narrow;

// Widget ids of the popups' keys and of the code field. kRight is pressed for Info, Confirm, the
// code check and Yes, and kLeft for No.
constexpr std::uint32_t kLeft = 12469;
constexpr std::uint32_t kRight = 12472;
constexpr std::uint32_t kCodeField = 12463;

class ServiceScreensTest : public param_pages::PageFixture {
  protected:
    void SetUp() override {
        PageFixture::SetUp();
        // The login throttle is shared state outside the fixture. Clearing it before and after
        // each test keeps failures from one test from refusing codes in the next.
        UI_LoginThrottle_Succeeded();
    }
    void TearDown() override {
        UI_LoginThrottle_Succeeded();
        // Level and the serial confirmation leave queued board events, reported identities and
        // board records behind. TearDown clears all three so later tests start with no changed
        // boards.
        APP_QUEUE_Reset(&BoardIdentityQueue);
        SENSOR_MSG_ClearReportedIdentities();
        APP_BOARD_ClearRecords();
        PageFixture::TearDown();
    }
    ScreenWidget* OpenScreen(std::uint32_t id, ScreenWidget* opener = nullptr) {
        // The GUI queue is emptied before the screen is built. Events() then returns only what the
        // new screen and later presses post.
        APP_QUEUE_Reset(&GuiEventQueue);
        screen_ = UI_ScreenTable_Builder(id)(opener, 0);
        UiTopScreen = screen_;
        return screen_;
    }
    std::vector<AppEvent> Events() {
        // Take is called until it no longer returns 1, so the queue ends up empty. A later call
        // sees only newer events, and a bare call just discards what is pending.
        std::vector<AppEvent> events;
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            events.push_back(event);
        }
        return events;
    }
    void Press(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        ASSERT_NE(item, nullptr);
        // The activate handler is called directly, not through the event queue. The ASSERT_NE
        // above ends only this helper, not the test that called it.
        item->on_activate(item);
    }
    std::string Message() const { return Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text); }
    // A state of 0 on the message text template is taken to mean the box is visible.
    bool MessageShown() const { return *UI_Element_FindTemplate(WID_MSG_TEXT)->state == 0; }
    // Types code into the field as the keyboard hands it back.
    void Type(const char* code) {
        // Each byte is widened to one char16_t, which gives the right text only for ASCII codes.
        std::u16string wide(code, code + std::strlen(code));
        Enter(kCodeField, wide.c_str());
    }
    static void Param(std::uint32_t id, const char* text) {
        std::array<char, 64> bytes{};
        // The text is copied into a zeroed buffer and passed with the descriptor's element size,
        // so a shorter text reaches the parameter zero-padded.
        std::memcpy(bytes.data(), text, std::strlen(text));
        APP_CONFDATA_SetParam(id, APP_CONFDATA_ELEMENT_SINGLE, bytes.data(),
                              APP_CONFDATA_GetDescriptor(id)->element_size);
    }
    // Board record board's check level: accepted texts, a reported identity that differs in text
    // A (level 1) or text B (level 4), compared.
    void Level(std::uint8_t board, std::uint8_t level) {
        // The identity starts equal to the accepted texts loaded from params 11 and 12. Changing
        // character 5 of text A gives level 1, changing it in text B gives level 4, and any other
        // level leaves both texts equal. Comparing only happens after the accepted texts, expected
        // version, identity and compat version are all stored.
        BoardIdentity identity{.state = 1, .memory_state = 1, .mode_character = '0'};
        std::memcpy(identity.text_a, "A000000000000001", 17);
        std::memcpy(identity.text_b, "B0000000001", 11);
        std::memcpy(identity.compat_version, "0.0.01", 7);
        if (level == 1) {
            identity.text_a[5] = 'X';
        } else if (level == 4) {
            identity.text_b[5] = 'X';
        }
        Param(11, "A000000000000001");
        Param(12, "B0000000001");
        ASSERT_EQ(APP_BOARD_LoadAcceptedIdentities(), 1);
        ASSERT_EQ(APP_BOARD_SetExpected(board, "0.0.01"), 1);
        APP_BOARD_StoreIdentity(board, identity);
        APP_BOARD_StoreCompatVersion(board, "0.0.01");
        APP_BOARD_CompareIdentities();
    }
};

// ---- Device information
// --------------------------------------------------------------------------

TEST_F(ServiceScreensTest, DeviceInfoListsTheBoardsPresent) {
    // The first topology entry gets a second board, board 3 at row 1. That gives four choices:
    // transmitter, main board and the two D-Boards. values[3] being 3 shows a choice carries the
    // board number, not its position in the list.
    BoardTopology topology = BoardTopologyTable[0];
    topology.boards[1] = BoardListEntry{.row = 1, .board = 3};
    topology.counts.BoardCount = 2;
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&topology, 0), 1);
    ASSERT_EQ(UI_ScreenDeviceInfo_CollectChoices(), 4);
    std::vector<std::string> texts;
    for (std::uint8_t k = 0; k < DeviceInfoChoiceList.count; ++k) {
        char16_t text[64] = {};
        GUI_SetText(text, 64, DeviceInfoChoiceList.text_ids[k]);
        texts.push_back(Narrow(text));
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Transmitter", "Main Board", "D-Board1", "D-Board3"}));
    EXPECT_EQ(DeviceInfoChoiceList.values[3], 3);
    APP_CHANNEL_SetupBoard();
}

TEST_F(ServiceScreensTest, DeviceInfoLinesBySource) {
    Param(PARAM_SW_VERSION, "2.10");
    Param(10, "HW3");
    Param(PARAM_MAINBOARD_ID, "MB-77");
    Param(7, "MB-P/N");
    struct Case {
        const char* serial;
        const char* part;
        const char* shown_serial;
        const char* shown_part;
    };
    // The transmitter line shows a serial only up to 10 characters and a part number only up to 8.
    // An 11-character serial or a 9-character part number is replaced by a fixed placeholder.
    constexpr Case kCases[] = {
        {"12345678901", "12345678", "B000000001", "12345678"},  // 11 characters: placeholder
        {"1234567890", "123456789", "1234567890", "00000001"},  // 10 unchanged; P/N of 9
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.serial);
        Param(PARAM_DEVICE_SERIAL, c.serial);
        Param(PARAM_ORDER_NUMBER, c.part);
        OpenScreen(SCREEN_DEVICE_INFO);
        EXPECT_EQ(Narrow(Element(12441)->text), c.shown_serial);
        EXPECT_EQ(Narrow(Element(12442)->text), c.shown_part);
        EXPECT_EQ(Narrow(Element(12443)->text), "2.10");
        EXPECT_EQ(Narrow(Element(12444)->text), "HW3");
    }
    // Choosing the main board changes only the first two lines, to the main-board params. The
    // version and hardware lines keep the transmitter's values.
    Choose(12317, DeviceInfoChoiceList.text_ids[1], 1);  // Main Board
    EXPECT_EQ(Narrow(Element(12441)->text), "MB-77");
    EXPECT_EQ(Narrow(Element(12442)->text), "MB-P/N");
    EXPECT_EQ(Narrow(Element(12443)->text), "2.10");
    EXPECT_EQ(Narrow(Element(12444)->text), "HW3");
}

TEST_F(ServiceScreensTest, DeviceInfoBoardLinesFromTheReportedIdentity) {
    OpenScreen(SCREEN_DEVICE_INFO);
    // No identity reported: four empty lines.
    UI_ScreenDeviceInfo_Fill(screen_, 1);
    for (const std::uint32_t id : {12441u, 12442u, 12443u, 12444u}) {
        EXPECT_EQ(Narrow(Element(id)->text), "");
    }
    // A 406 reply whose serial fills its 17 bytes without a terminator.
    std::array<std::uint8_t, SENSOR_MSG_IDENTITY_REPLY> reply{};
    // The 17-byte serial runs straight into the part number at byte 18. The shown serial must
    // therefore stop at the field length, not at a terminator. An identity decoded for index 0 is
    // what the fill shows for choice 1.
    std::memcpy(reply.data() + 1, "S2345678901234567", 17);
    std::memcpy(reply.data() + 18, "P234567890", 10);
    std::memcpy(reply.data() + 29, "1.2.03", 6);
    std::memcpy(reply.data() + 41, "HW-B", 4);
    std::uint8_t result = 0;
    ASSERT_EQ(SENSOR_MSG_DecodeIdentity(0, reply.data(), reply.size(), &result),
              SENSOR_MSG_IDENTITY_REPLY);
    UI_ScreenDeviceInfo_Fill(screen_, 1);
    EXPECT_EQ(Narrow(Element(12441)->text), "S2345678901234567");
    EXPECT_EQ(Narrow(Element(12442)->text), "P234567890");
    EXPECT_EQ(Narrow(Element(12443)->text), "1.2.03");
    EXPECT_EQ(Narrow(Element(12444)->text), "HW-B");
}

// ---- Service access
// ------------------------------------------------------------------------------

TEST_F(ServiceScreensTest, ChangedBoardsGiveRowsAndTheKey) {
    APP_BOARD_ClearRecords();
    Level(0, 4);
    // Level 4 gives one changed board with level text 1514, shown as "P/N is invalid". Rows after
    // the changed boards stay empty.
    EXPECT_EQ(UI_ServiceInfo_CollectBoards(), 1);
    EXPECT_EQ(ServiceChangedBoards.levels[0], 1514);
    OpenScreen(SCREEN_SERVICE_INFO);
    EXPECT_EQ(Narrow(UiVar_svc_board_row_0), "D-Board1");
    EXPECT_EQ(Narrow(UiVar_svc_level_row_0), "P/N is invalid");
    EXPECT_EQ(Narrow(UiVar_svc_board_row_1), "");
    EXPECT_EQ(Shown(kRight), "Info");
    // Level 4 labels the right key "Info", and pressing it opens a message box. Level 1 labels it
    // "Confirm", and pressing it opens the service code entry.
    Press(kRight);
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].argument1, SCREEN_MESSAGE_BOX);

    APP_BOARD_ClearRecords();
    Level(0, 1);
    OpenScreen(SCREEN_SERVICE_INFO);
    EXPECT_EQ(Narrow(UiVar_svc_level_row_0), "S/N is changed");
    EXPECT_EQ(Shown(kRight), "Confirm");
    Press(kRight);
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EVT_OPEN_SCREEN);
    EXPECT_EQ(events[0].argument1, SCREEN_SERVICE_LOGIN);
}

TEST_F(ServiceScreensTest, ServiceCodeOpensTheConfirmationOnlyWhenExact) {
    const std::string code = UI_Login_ServiceCode();
    std::string off = code;
    // Only the last character is flipped, between '0' and '1', so the typed code differs in
    // exactly one place whatever the code ends with. The three cases are one character off, one
    // short, and exact.
    off.back() = off.back() == '0' ? '1' : '0';
    struct Case {
        std::string typed;
        bool accepted;
    };
    const Case kCases[] = {{off, false}, {code.substr(0, code.size() - 1), false}, {code, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        OpenScreen(SCREEN_SERVICE_LOGIN);
        Type(c.typed.c_str());
        // The field shows one '*' per typed character, while TypedLength reports the real length.
        EXPECT_EQ(Shown(kCodeField), std::string(c.typed.size(), '*'));
        EXPECT_EQ(UI_ScreenServiceLogin_TypedLength(), c.typed.size());
        // Events posted while typing are drained so that only the key press's result is checked.
        Events();
        Press(kRight);
        const auto events = Events();
        if (c.accepted) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].argument1, SCREEN_SERIAL_CHANGE);
        } else {
            EXPECT_TRUE(events.empty());
            EXPECT_TRUE(MessageShown());
            EXPECT_EQ(Message(), "Invalid Password!");
        }
        // No page variable holds the code.
        EXPECT_NE(Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text), c.typed);
        // Releasing the screen tree wipes the typed code, so its length reads 0 before the next
        // case opens the entry again.
        GUI_ReleaseTree(&screen_->header);
        EXPECT_EQ(UI_ScreenServiceLogin_TypedLength(), 0u);
    }
}

TEST_F(ServiceScreensTest, WrongCodesShareTheLoginThrottle) {
    const std::string code = UI_Login_ServiceCode();
    OpenScreen(SCREEN_SERVICE_LOGIN);
    Type("wrong");
    // After UI_LOGIN_THROTTLE_FAILURES wrong presses, the exact code is refused too. No event is
    // posted and the throttle text is shown instead of the invalid-password text.
    for (int k = 0; k < UI_LOGIN_THROTTLE_FAILURES; ++k) {
        Press(kRight);
    }
    Type(code.c_str());
    Events();
    Press(kRight);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Message(), UI_LOGIN_THROTTLE_TEXT);

    // The last failure 30 s ago: the code passes.
    UI_LoginThrottle_FailedAt(RTOS_OSAL_WIN32_OSGetTickValue() - UI_LOGIN_THROTTLE_WAIT_MS - 1);
    // The field still holds the code typed before the refusal, so pressing again without retyping
    // checks the exact code. A success also resets the failure count to 0.
    Press(kRight);
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].argument1, SCREEN_SERIAL_CHANGE);
    EXPECT_EQ(UI_LoginThrottle_Failures(), 0);
}

TEST_F(ServiceScreensTest, SerialChangeYesAcceptsAndNoGoesBackTwo) {
    OpenScreen(SCREEN_SERIAL_CHANGE);
    // Yes posts BOARD_ACCEPT_IDENTITY to the board queue. It also posts one EVT_BACK carrying
    // SCREEN_STARTUP, 4 and SCREEN_SERVICE_INFO.
    Press(kRight);  // Yes
    AppEvent accept{};
    ASSERT_EQ(APP_QUEUE_Take(&BoardIdentityQueue, &accept), 1);
    EXPECT_EQ(accept.code, BOARD_ACCEPT_IDENTITY);
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EVT_BACK);
    EXPECT_EQ(events[0].argument1, SCREEN_STARTUP);
    EXPECT_EQ(events[0].argument2, 4u);
    EXPECT_EQ(events[0].argument3, SCREEN_SERVICE_INFO);

    OpenScreen(SCREEN_SERIAL_CHANGE);
    Press(kLeft);  // No: closes the confirmation and the code entry
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EVT_BACK);
    // No posts only the back event; nothing reaches the board queue.
    EXPECT_EQ(APP_QUEUE_Take(&BoardIdentityQueue, &accept), 0);
}

}  // namespace
