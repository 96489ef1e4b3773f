// Device channels: up to three communication channels, each bound to a port of a driver that
// implements the device-driver interface (vt_idevdrv.h), such as a UART port. A channel offers
// plain send and receive and, when it has a line callback, a command-line reader: the cooperative
// task "VT_Device" of the library task reads the channel's received characters, assembles them
// into lines by the channel's end-of-line convention and hands each complete line to the callback.
//
// Threads: the channel records are read and written by the library task (the reader) and by the
// caller's task without a lock, as all cooperative work of the library task is; only the send-space
// check takes the global critical section. Channel numbers 0..2.
#pragma once

#include <cstdint>

#include "vt_idevdrv.h"

inline constexpr std::uint8_t VT_DEVICE_CHANNELS = 3;
// A line holds at most this many characters; the character after them empties the line instead.
inline constexpr std::uint16_t VT_DEVICE_LINE_LENGTH = 119;
// A complete line is delivered only while the driver's send queue holds at most this many bytes,
// so that the answer to a command finds room.
inline constexpr std::uint32_t VT_DEVICE_DELIVERY_SEND_LEVEL = 4;
inline constexpr std::uint8_t VT_DEVICE_TASK_PRIORITY = 255;  // the lowest

// End-of-line kinds, for receiving (a character skipped, the character that ends a line) and for
// sending (the text VT_DEVICE_SendEndOfLine sends). Other kinds leave both empty.
inline constexpr std::uint32_t VT_DEVICE_EOL_NONE = 0;  // every character is a line by itself
inline constexpr std::uint32_t VT_DEVICE_EOL_CR = 1;
inline constexpr std::uint32_t VT_DEVICE_EOL_LF = 2;
inline constexpr std::uint32_t VT_DEVICE_EOL_CR_LF = 3;  // CR skipped, LF ends the line

// Results.
inline constexpr std::uint32_t VT_DEVICE_OK = 0;
inline constexpr std::uint32_t VT_DEVICE_ERROR_NO_CHANNEL = 1;  // no free channel
// No driver, the driver's state is not 3, or the driver refused the binding.
inline constexpr std::uint32_t VT_DEVICE_ERROR_NOT_CONNECTED = 2;
inline constexpr std::uint32_t VT_DEVICE_ERROR_CHANNEL = 3;    // channel above 2, or no bytes
inline constexpr std::uint32_t VT_DEVICE_ERROR_NO_SPACE = 5;   // not enough free send space now
inline constexpr std::uint32_t VT_DEVICE_ERROR_TOO_LARGE = 6;  // the bytes can never fit
// Results of VT_DEVICE_Receive besides a count.
inline constexpr std::int32_t VT_DEVICE_RECEIVE_NOT_CONNECTED = -1;  // also a bad channel
inline constexpr std::int32_t VT_DEVICE_RECEIVE_LINE_MODE = -2;      // the reader has the input

// Receives each complete line (zero-terminated, the reader's buffer, valid during the call) of a
// channel in command-line mode. Library task.
using VtDeviceLineCallback = void (*)(std::uint8_t channel, const char* line);

// Zeroes the three channels; the first time in the process, also creates the cooperative task
// "VT_Device" (VT_DEVICE_Task, argument 0, priority 255). Library start-up.
void VT_DEVICE_Initialize();

// True for channels 0..2.
bool VT_DEVICE_IsValidConnection(std::uint8_t channel);

// Binds the first free channel to port of driver: first every channel bound to the same connection
// id with the same flags, or to the same driver and port, is released (the driver's commands 2 and
// 1 on its port, then the channel is zeroed); then the driver is asked with command 0 on the port.
// With a line callback the channel is in command-line mode. Returns 0 with the channel in *channel
// (may be none); 1 when no channel is free; 2 when there is no driver, its table lacks an
// operation, or it gave 0 to command 0.
std::uint32_t VT_DEVICE_ConnectChannel(std::uint8_t* channel, std::uint32_t connection_id,
                                       std::uint8_t flags, const VtDeviceDriver* driver,
                                       std::uint8_t port, VtDeviceLineCallback line_callback,
                                       std::uint32_t receive_kind, std::uint32_t send_kind);
// The driver's commands 2 and 1 on the port, then the channel is zeroed. 0; 3 for a channel above
// 2; 2 for a free channel (nothing done).
std::uint32_t VT_DEVICE_DisconnectChannel(std::uint8_t channel);
// Characters the reader always skips (0: none set). 0, or 3 for a channel above 2.
std::uint32_t VT_DEVICE_SetDropCharacters(std::uint8_t channel, char first, char second);
// While suspended, complete lines are held back (not lost). 0, or 3 for a channel above 2.
std::uint32_t VT_DEVICE_SuspendChannel(std::uint8_t channel);
std::uint32_t VT_DEVICE_ResumeChannel(std::uint8_t channel);

// The first channel bound with that connection id, or -1.
std::int32_t VT_DEVICE_GetConnection(std::uint32_t connection_id);
// The channel's connection id and flags (each out value may be none; zeros for a free channel).
// 0, or 3 for a channel above 2.
std::uint32_t VT_DEVICE_GetChannelInfo(std::uint8_t channel, std::uint32_t* connection_id,
                                       std::uint8_t* flags);
// The channel's driver and port (each may be none; none and 0 for a free channel). 0, or 3.
std::uint32_t VT_DEVICE_GetDeviceInfo(std::uint8_t channel, const VtDeviceDriver** driver,
                                      std::uint8_t* port);
// Number of bound channels whose connection id shares a bit with mask.
std::uint32_t VT_DEVICE_GetNumOfChannels(std::uint32_t mask);
// True when the channel is bound and its driver's state for the port is 3.
bool VT_DEVICE_IsPhysicalDriverConnected(std::uint8_t channel);
// The end-of-line kinds whose characters match the channel's exactly, else 0 (both out values are
// set to 0 first; each may be none). 0, or 3 for a channel above 2.
std::uint32_t VT_DEVICE_GetEOLInfo(std::uint8_t channel, std::uint32_t* receive_kind,
                                   std::uint32_t* send_kind);

// The driver's receive of up to count bytes into buffer (the caller's, count bytes): the number
// taken; -1 for a bad or free channel, a driver state other than 3, or no buffer with a count above
// 0; -2 while the channel is in command-line mode.
std::int32_t VT_DEVICE_Receive(std::uint8_t channel, std::uint8_t* buffer, std::uint32_t count);
// The driver's free / used send space of the port; -1 for a bad or free channel.
std::int32_t VT_DEVICE_GetFreeSendBufferSpace(std::uint8_t channel);
std::int32_t VT_DEVICE_GetUsedSendBufferSpace(std::uint8_t channel);

// Hands count bytes (the caller's) to the driver when they fit into its free send space now, so
// the send never waits. 0; 3 for a channel above 2 or no bytes with a count above 0; 2 for a free
// channel or a driver state other than 3; 6 when free plus used space is smaller than count (they
// can never fit); 5 when the free space is smaller than count.
std::uint32_t VT_DEVICE_Send(std::uint8_t channel, const std::uint8_t* bytes, std::uint32_t count);
// VT_DEVICE_Send of one character, of text without its terminator (none: 3), of the channel's
// end-of-line text.
std::uint32_t VT_DEVICE_SendChar(std::uint8_t channel, char character);
std::uint32_t VT_DEVICE_SendString(std::uint8_t channel, const char* text);
std::uint32_t VT_DEVICE_SendEndOfLine(std::uint8_t channel);

// Empties the line buffer and forgets a complete line. Returns the length the line had; 0 for a
// channel above 2.
std::uint16_t VT_DEVICE_ClearCmdInputBuffer(std::uint8_t channel);

// One pass of the reader over channels 0, 1, 2 (the step of "VT_Device"). A pass that neither
// stored a character, completed a line, delivered one nor held one back for send space delays the
// task by one tick. Library task.
void VT_DEVICE_Task(std::uint32_t argument);

// Test back door: zeroes the channels and forgets that the task was created (after
// VT_OS_ResetForTest_i).
void VT_DEVICE_ResetForTest_i();
