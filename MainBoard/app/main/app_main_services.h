// The hook table of the start-up and the main loop: what the layers above the application core
// offer it. Modules that only call into those layers include this header, not app_main.h.
//
// Threads: registered before the firmware starts; read on "VANTOR" (the front end's thread where
// an entry says so).
#pragma once

#include <cstdint>

#include "app_queue.h"
#include "rtos_osal_win32.h"

// Services of the layers above the application core (display and UI toolkit, screens,
// measurement engine, sensor link) that the start-up and the main loop call. Those layers
// register them before the firmware starts; a missing entry is skipped and a missing answer
// counts as 0.
struct AppMainServices {
    // Display and UI toolkit: start the graphics engine; register one touch calibration corner
    // (screen point, raw point); load a page of the page database as the displayed page.
    void (*gui_initialize)();
    void (*gui_touch_set_calibration_point)(std::int32_t screen_x, std::int32_t screen_y,
                                            std::int32_t raw_x, std::int32_t raw_y);
    // Display and UI toolkit: the id of the touch area under a raw touch point, -1 when none.
    // Called on the front end's thread (APP_TOUCH_PointToKey).
    std::int32_t (*gui_touch_find_area)(std::int32_t raw_x, std::int32_t raw_y);
    void (*gui_load_page)(std::int32_t page);
    // Body of "GUI_Task", called with the task's mailbox (RtosMailbox*). None: the task waits on
    // its mailbox, at most 1 s at a time, while the application runs.
    RtosTaskFunction gui_task;
    // UI start-up (UI rings, widget pools, idle timers, UI soft timers) and the UI step of each
    // pass (keys, one channel notification, one UI event).
    void (*ui_main_initialize)();
    void (*ui_main_process)();
    // Inactivity: 1 once when the idle time has expired; 1 when the current screen may return
    // home; return to the home screen; restart the idle time.
    std::uint8_t (*ui_idle_expired)();
    std::uint8_t (*ui_idle_return_allowed)();
    void (*ui_idle_return_home)();
    void (*ui_idle_restart_timer)();
    // Screens: 1 while the analog-output test screen is open.
    std::uint8_t (*aout_test_is_active)();
    // Screens: 1 while the relay test screen is open (range relays and pulse outputs stand still).
    std::uint8_t (*relay_test_is_active)();
    // Measurement engine, each on a controller built for the call: a calibration command of
    // class 0 (sensor calibration); of class 1 or 2 (electrical calibration); one configuration
    // event and one measurement trigger.
    void (*sensor_controller_run)(const AppEvent* command);
    void (*elec_calibration_handle)(const AppEvent* command);
    void (*sensor_controller_poll)();
    // Sensor link: clear the three reported board identities; reset the board-message decoders.
    void (*clear_reported_identities)();
    void (*reset_message_decoders)();
    // Sensor link, for the channel start-up: forget the channel's changed sensor memory pages
    // (its dirty flags); the channel's sensor refresh is no longer pending.
    void (*clear_sensor_dirty_flags)(std::uint8_t channel);
    void (*clear_sensor_refresh_pending)(std::uint8_t channel);
    // Sensor link, for the settings screens' save wait: 1 while the channel's sensor refresh is
    // pending (its marker job has not yet run). None: 0.
    std::uint8_t (*sensor_refresh_pending)(std::uint8_t channel);
};

// Registers the services (the table is copied; none clears them all). Before the firmware starts,
// from the thread that starts it.
void APP_MAIN_SetServices(const AppMainServices* services);
const AppMainServices& APP_MAIN_GetServices();
