// The banner of the simulated device: package name, package code and package version joined by
// " : ". The process entry and the command line print it as a line of its own before their
// messages, and it begins the console title of every instance.
#pragma once

inline constexpr char VT_WIN32_BANNER_PACKAGE_NAME[] = "Corvane_RTOS";
inline constexpr char VT_WIN32_BANNER_PACKAGE_CODE[] = "CORVANE-01";  // ten-character product code
inline constexpr char VT_WIN32_BANNER_PACKAGE_VERSION[] = "2.18.0";

inline constexpr char VT_WIN32_BANNER_TEXT[] = "Corvane_RTOS : CORVANE-01 : 2.18.0";
