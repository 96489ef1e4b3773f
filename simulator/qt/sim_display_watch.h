// The window's display connection, watched for its loss. When the connection to the X server
// breaks under a running window (the server or a remote display ends), Qt's X11 platform says so
// in a warning and then calls exit(): static destructors would run while the firmware's threads
// still work, the image would stay locked and the board link would stop. Qt reports the break
// before it exits, on the thread that found it, so a message handler that looks at the
// connection whenever Qt reports something gets control first.
//
// Only the X11 platform has a connection to watch; on another platform nothing is lost here.
#pragma once

// Status of a program that stopped because its window's display went (-7): neither a clean
// stop's 1 nor one of the runtime's own codes -1..-6.
inline constexpr int SIM_EXIT_DISPLAY_LOST = 249;
inline constexpr const char* SIM_TEXT_DISPLAY_LOST =
    "the window's display connection was lost; stopping the firmware as on a close";
// Said after it when the firmware has not stopped within the 10 s a stop is given; the status
// stays SIM_EXIT_DISPLAY_LOST.
inline constexpr const char* SIM_TEXT_DISPLAY_LOST_STOP_LATE =
    "the firmware did not stop within 10 s; ending without its stop, its last settings may not "
    "be written";

// Called once, on the thread that reported the loss; must end the process (it never returns).
using SimDisplayLostHandler = void (*)();

// Installs the message handler. From then on a Qt message that comes while the display
// connection is broken is not printed: the first calls `lost`, a later one from another thread
// waits for the process end (so it never returns into Qt's exit). A message from the thread
// running `lost` never reaches the handler: Qt does not call a handler from inside itself on one
// thread and prints such a message on the standard error instead. Other messages go on to the
// handler installed before. GUI thread, after the QApplication exists.
void SimWatchDisplay(SimDisplayLostHandler lost);

// True when the application runs on X11 and its connection is broken. Any thread.
bool SimDisplayConnectionLost();
