// The whole firmware headless on one thread, for end-to-end scenarios: the application started on
// "MAIN.bin" in a fresh folder of the test's own, with the services of the UI, the measurement
// engine and the sensor link and the screen rows of the home, calibration and service groups
// registered. Time is virtual: a pass is the board's waiting answer delivered, one 10 ms
// soft-timer step and one main-loop pass. The kernel tasks do not run; the fixture stands in for
// "ConfData_Task" (a commit the main loop asks for runs inside the pass, or fails on request) and
// the graphics task has nothing to do.
//
// Touches go the front end's way: a raw panel point in the middle of the item's touch area on the
// drawn page (through the touch calibration), its key through APP_TOUCH_PointToKey, pressed and
// released on the shared key state for the key scanner. Pages are read by their element and item
// texts and compared with reference images.
//
// Threads: the test's thread only (the display lock is taken where the UI takes it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_queue.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "scripted_board.h"

namespace e2e {

// The touch area of a menu's first row (Channel Setup in the measurement menu, Calibrate Sensor in
// the CAL menu); a paged menu's next page has its first row there too.
inline constexpr std::uint16_t kFirstMenuRowArea = 6;

class E2eSystem : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // ---- Running ------------------------------------------------------------------------------
    // Registers the services and starts the application on the folder's "MAIN.bin" (created on
    // the first start), with the sensor board (board 1, link address 0x11) on the link: a
    // ScriptedSensorBoard that answers the board messages and keeps a memory-page sensor's
    // image. Restart() closes the image and starts again from the file, with the same board.
    void Start();
    void Restart();
    // n passes of 10 ms.
    void Pass(int n = 1);
    void RunMs(std::uint32_t ms) { Pass(static_cast<int>(ms / 10)); }
    // Passes until done() holds, at most max_passes; false when it never held.
    bool RunUntil(const std::function<bool()>& done, int max_passes = 3000);
    // The stand-in of "ConfData_Task" reports failed commits (result 0) and writes nothing;
    // while held a request stays requested and unfinished (the commit is slow).
    void FailCommits(bool fail) { fail_commits_ = fail; }
    void HoldCommits(bool hold) { hold_commits_ = hold; }
    // A USB stick in the folder's "USBStick" (connected, not full): from now on the fixture also
    // stands in for "ApplMain_USBFS_Task", carrying out after every pass the requests the pass
    // put into its mailbox (at most its three), so answers come one pass later as from the task.
    void UseStick();
    std::filesystem::path StickFolder() const { return folder_ / "USBStick"; }

    // ---- Input --------------------------------------------------------------------------------
    // Touches the item of the top screen at the centre of its touch area: false (and a failure)
    // when the page has no such area or the point gives another key. Press, 100 ms, release,
    // after_release_ms (a user's next touch may follow at once).
    bool Touch(std::uint32_t item, std::uint32_t after_release_ms = 100);
    // Touches the entry of the open drop-down list that shows text; where the page shown lacks
    // it, the list is paged up by its upper key to its first page, then down by its lower key.
    bool Choose(const std::u16string& text);
    // Touches the middle of a touch area of the drawn page: pressed 100 ms, released, then
    // after_release_ms.
    bool TouchAt(std::uint16_t touch_id, std::uint32_t after_release_ms = 100);
    // The same without a failure, held hold_ms: false when the page has no such area or no raw
    // point reaches it (another area covers it) or its centre gives no key. What was pressed (the
    // raw point of the centre and its key code) comes out through touched (none: not wanted).
    struct Touched {
        std::int32_t x;
        std::int32_t y;
        std::uint32_t key;
    };
    bool TryTouchAt(std::uint16_t touch_id, std::uint32_t hold_ms = 100,
                    Touched* touched = nullptr);
    // Touches the drawn key of item by its descriptor (the top screen's own table, else the
    // general one): the keys of popups that no item widget stands for, such as the note's Exit
    // key (12352).
    bool TouchKey(std::uint32_t item);
    // Types text on the open keyboard (SCREEN_KEYBOARD) by touching its keys: digits, '.', '-'
    // (the sign key) and '\b' (the delete key); on a text keyboard the mode key is touched until
    // the digits show. False (and a failure) when a key is not shown. KeyboardEnter touches Enter
    // and runs after_release_ms after its release (0: a user's next touch may follow at once).
    // TypeNumber types a number and touches Enter; false (and a failure) without a keyboard on top.
    bool TypeOnKeyboard(const std::u16string& text);
    bool KeyboardEnter(std::uint32_t after_release_ms = 100);
    bool TypeNumber(const std::u16string& number);
    // An event into the UI ring, as another part of the firmware posts it.
    void Post(const AppEvent& event);

    // On Calibrate Sensor, as a user sets a calibration option: Options touched, on the popup the
    // row labelled label touched and entry chosen from its list, Done touched; back on Calibrate
    // Sensor. Fails the test when the popup shows no such row or entry.
    void SetCalOption(const std::u16string& label, const std::u16string& entry);
    // The buffer table of a pH-class calibration as a user chooses it: SetCalOption on the
    // "Buffer Tab" row, entry "None" (the buffer typed by hand), "HV-9" (table 1) ...
    void ChooseBufferTable(const std::u16string& entry) {
        ASSERT_NO_FATAL_FAILURE(SetCalOption(u"Buffer Tab", entry));
    }
    // Manual stability for the next calibration, through SetCalOption where the type's Options
    // popup has a Stability row. Where it has none (conductivity, gas analyser) or Calibrate
    // Sensor has no Options row (temperature), no user path sets it for that type: the record
    // is written in memory instead, the popup closed by Done.
    void UseManualStability();

    // ---- Menus --------------------------------------------------------------------------------
    // The menu key of the measurement screen (its value area); returns the screen it leaves on
    // top after 100 ms.
    std::uint32_t MenuKey();
    // The front key under the display (1-4, left to right): the touch areas 91-94 of the pages.
    bool FrontKey(int key);
    // Touches the row of the open CONFIG menu that holds record of ConfigMenuItems: the list
    // shows the visible records, five to a page (touch areas 6-10), and pages on by its pager's
    // lower key (touch area 11); then 100 ms.
    void TouchConfigRow(std::size_t record);

    // ---- Reading ------------------------------------------------------------------------------
    std::uint32_t Top() const;
    std::u16string ItemText(std::uint32_t id) const;
    std::u16string ElementText(std::uint32_t id) const;
    // Shown: the widget is on the top screen with state 0.
    bool ItemShown(std::uint32_t id) const;
    bool ElementShown(std::uint32_t id) const;
    // The item is on the top screen and its touch area on the drawn page: a user can touch it.
    bool Touchable(std::uint32_t id) const;
    // The top screen drawn and compared with tests/references/<name>.png.
    void ExpectFrame(const char* name);
    // The frame buffer as the display shows it now, and after the top screen is drawn afresh
    // (under the display lock).
    static std::vector<std::uint8_t> ShownFrame();
    static std::vector<std::uint8_t> DrawnFrame();

    // The rule every touch and front key is checked against (after its release and the time
    // after it; a touch followed at once is checked as the next one finds the panel): at most one
    // element is drawn in the focused look, and it is the element of the item front key 4 would
    // press, or nothing is drawn focused and key 4 presses no item. Empty when the panel keeps
    // it, else the screen, page, element drawn and item key 4 presses. A breach fails the test
    // with the step (the count of touches since the start) and the touch that led to it.
    static std::string FocusBreach();

    test_support::ScriptedSensorBoard& Board() { return *board_; }
    std::filesystem::path Folder() const { return folder_; }
    std::vector<std::uint8_t> ImageFile() const;
    // Another carrier of the board link (another sensor board than the scripted one) steps here
    // in every pass, after the scripted board's delivery and before the firmware's step; empty:
    // none.
    void SetLinkStep(std::function<void()> step) { link_step_ = std::move(step); }

  private:
    enum class TouchResult { kDone, kNoArea, kNoRawPoint, kNoKey };
    TouchResult Press(std::uint16_t touch_id, std::uint32_t hold_ms, std::uint32_t after_release_ms,
                      Touched* touched);
    void CommitStandIn();
    static void StickStandIn();
    WidgetHeader* Find(std::uint32_t id) const;
    void CheckFocus(const char* step, std::uint32_t what);
    // The touch area of the open keyboard's key that shows label (KEY_LABEL_*), 0 none.
    std::uint16_t KeyboardKeyWithLabel(std::uint8_t label) const;

    std::filesystem::path folder_;
    std::unique_ptr<test_support::ScriptedSensorBoard> board_;
    std::function<void()> link_step_;
    bool fail_commits_ = false;
    bool hold_commits_ = false;
    int steps_ = 0;           // touches and front keys since the test began
    bool unchecked_ = false;  // the last one was followed at once, not yet checked
};

}  // namespace e2e
