// Console input on Linux. A terminal is read key by key, without echo, as soon as a key is typed:
// its line editing and echo are switched off on first use and switched back by
// RestoreConsoleInput (the exit path calls it; _exit() runs no handlers that would). A file or a
// pipe in place of the terminal is read without ever waiting for input that has not arrived.
#pragma once

#include <cstddef>

namespace plat {

inline constexpr int kStandardInput = 0;  // file descriptor of standard input

// True when fd is a terminal. Any thread.
bool IsTerminal(int fd);

// Switches the terminal fd to key-at-a-time input: line editing (ICANON) and echo off, one byte
// per read; the signal keys (Ctrl+C) keep working. Only one terminal is switched at a time: the
// settings found there are kept for RestoreConsoleInput. True when fd is (now) in that mode
// through this call or an earlier one; false for anything that is not a terminal, for a second
// terminal, or when the settings cannot be changed. Any thread.
bool EnterRawConsoleInput(int fd);

// Puts back the settings EnterRawConsoleInput found, if it changed any; then does nothing until
// EnterRawConsoleInput is called again. Any thread, the exit path included.
void RestoreConsoleInput();

// True while the terminal fd has line editing and echo switched off (test back door).
bool IsRawConsoleInput(int fd);

// Number of bytes that can be read from fd at once: 0 when none has arrived, at end of file or
// when fd cannot tell. Never waits. Any thread.
std::size_t ConsoleBytesWaiting(int fd);

// Reads one byte from fd and returns it (0..255). With wait true it waits until one arrives; with
// wait false it returns -1 at once when none can be read without waiting. -1 also at end of file
// and on a read error. Any thread.
int ReadConsoleByte(int fd, bool wait);

}  // namespace plat
