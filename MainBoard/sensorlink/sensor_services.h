// Services of the layers above the sensor link that the memory-page writers and jobs call: the
// screens' logged-in user name for new calibration-log entries and the measurement engine's
// diagnostic set-up after fresh calibration data. The layers above install their entries before
// the firmware starts (read, set their own entries, write back); a missing entry has the result
// stated with it.
//
// Threads: installed at start-up; called from the application task.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t SENSOR_USER_NAME_LENGTH = 8;

struct SensorLinkServices {
    // Screens: the logged-in user's name into name (size bytes, at least 9), zero-terminated.
    // Missing: the anonymous user's name, "---" padded with blanks to 8 characters.
    void (*user_name)(char* name, std::size_t size);
    // Measurement engine: set up the diagnostics of channel's measurement for the detected sensor
    // type after new calibration data arrived. Missing: nothing.
    void (*setup_diagnostics)(std::uint8_t channel, std::uint8_t sensor_type);
};

// Installs the services (copied; none clears them all). Start-up; tests.
void SENSOR_LINK_SetServices(const SensorLinkServices* services);
const SensorLinkServices& SENSOR_LINK_GetServices();

// The user name of a new log entry: exactly 8 characters (a shorter name padded with blanks, a
// longer one cut), zero-terminated.
void SENSOR_LINK_UserName(char (&name)[SENSOR_USER_NAME_LENGTH + 1]);
// Calls setup_diagnostics when installed.
void SENSOR_LINK_SetupDiagnostics(std::uint8_t channel, std::uint8_t sensor_type);
