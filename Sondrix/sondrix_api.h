// The exported interface of libSondrix.so, the sensor board's firmware as a shared library. A host
// binds these thirteen names at run time (dlsym) and uses the function types below for them.
//
// Host order at start-up: SetEEPROMBinFilePath, SetSFXFlag, the two callback setters, then
// Slave_Start_Handle. The library keeps one board; its worker thread runs one step every 20 ms
// until the library is unloaded, and unloading stops and joins it.
//
// Threads: Slave_SetByte and Slave_TimeOut come from the host's link thread (one thread, the
// same for both); the other calls from any host thread. The receive callback runs on the worker.
#pragma once

#include <cstdint>

// The library is built with hidden visibility; only these names are exported.
#define SONDRIX_EXPORT __attribute__((visibility("default")))

extern "C" {

// Receives one answer byte (0..255); called once per byte of a frame, all bytes of a frame in one
// burst, on the worker thread. The result is ignored.
typedef int (*SondrixReceiveCallback)(int byte);
// Shows value in editor `editor` of the host's sensor page `page` (kind 0: a float). Called only
// from Slave_ConnectSensor, on its caller's thread. Result passed on by Slave_ConnectSensor.
typedef std::uint8_t (*SondrixEditCtrlCallback)(std::uint32_t page, std::uint32_t editor,
                                                std::uint32_t kind, float value,
                                                std::uint32_t extra);

// Reads *board_number (1, 2 or 3 give the board addresses 0x11, 0x13, 0x15; anything else 0x11)
// and the folder set so far, clears the receive side and starts the worker. Result: an opaque
// non-null handle of the worker; a second call starts nothing and returns the same handle. A
// null board_number, or a thread that cannot start, gives null and starts nothing.
SONDRIX_EXPORT void* Slave_Start_Handle(std::uint8_t* board_number);
// One received byte of a board-link frame (low 8 bits of value). A frame is complete after three
// Slave_TimeOut ticks without a byte or at 312 bytes; until the worker took it, bytes are dropped.
SONDRIX_EXPORT void Slave_SetByte(int value);
// The byte most recently passed to Slave_SetByte, also when it was dropped.
SONDRIX_EXPORT std::uint8_t Slave_GetByte(void);
// One tick (the host calls it every 10 ms) of the inter-byte timer. Result: the timer after the
// tick, 0 when idle.
SONDRIX_EXPORT std::uint8_t Slave_TimeOut(void);
// Installs the receive callback (null: answers are dropped). Result: the callback given.
SONDRIX_EXPORT SondrixReceiveCallback
Slave_SetCallBack_MainBoard_RevData_QDXBoard(SondrixReceiveCallback cb);
// Installs the edit-control callback. Result: the callback given.
SONDRIX_EXPORT SondrixEditCtrlCallback
Slave_SetCallBack_MainBoard_SetEditCtrl_QDXBoard(SondrixEditCtrlCallback cb);
// Has no effect.
SONDRIX_EXPORT void Slave_SetCallBack_ComSendDataSensor(void);
// Folder of the board's EEPROM image file, with its trailing separator (empty: the working
// directory). Read when the board starts; a later folder is kept but not used. Null is ignored.
SONDRIX_EXPORT void SetEEPROMBinFilePath(const char* folder);
// The library's own path, kept for the host; nothing reads it. Null is ignored.
SONDRIX_EXPORT void SetDLLFilePath(const char* path);
// 1: sensor texts come from the host program's text resources; 0: from files. Result: the flag.
SONDRIX_EXPORT std::uint32_t SetSFXFlag(std::uint32_t flag);
// Connects (connect != 0) or disconnects the simulated sensor of a device class (0 board,
// 1 analog input, 2 one-wire port, 3 RS485 port) with its image file and the host's sensor page.
// The image file is a path (folders end at '\' or '/'); with SetSFXFlag(1) its base name selects
// the host's text (Corvane_FindTextResource, see slave_res.h). Result: 1 connected, 0 the image
// could not be opened or the class is unknown (above 3), 3 for class 0; connecting class 1 passes
// on the edit-control callback's answer to its last report (1 without a callback). The
// edit-control callback runs inside this call, with no library lock held.
SONDRIX_EXPORT std::uint8_t Slave_ConnectSensor(std::uint8_t device_class, std::uint8_t connect,
                                                const char* image_file, std::uint8_t page);
// Passes the host's values to the connected simulated sensor of a device class; nothing when it
// is not connected. values: a one-wire sensor's block of at least 86 bytes, or the analog block of
// six floats 8 bytes apart (input type 253); image: 32 bytes, or 64 with image_selector 1.
SONDRIX_EXPORT void Slave_SetInputSrcData(std::uint8_t device_class, int input_type,
                                          const void* values, const std::uint8_t* image,
                                          int image_selector);
// Answers a sensor request received on a real serial port from the connected RS485 sensor's table
// (buffer of at least 256 bytes holding *length request bytes): 1 with the answer in buffer and
// its length in *length, or 0 (no match, no table, a channel other than 0, a null argument).
SONDRIX_EXPORT int Slave_TransRS485(std::uint8_t channel, std::uint16_t* length,
                                    std::uint8_t* buffer);

}  // extern "C"

// Types of the exports, for binding them by name.
using SondrixStartHandleFn = decltype(&Slave_Start_Handle);
using SondrixSetByteFn = decltype(&Slave_SetByte);
using SondrixGetByteFn = decltype(&Slave_GetByte);
using SondrixTimeOutFn = decltype(&Slave_TimeOut);
using SondrixSetReceiveFn = decltype(&Slave_SetCallBack_MainBoard_RevData_QDXBoard);
using SondrixSetEditCtrlFn = decltype(&Slave_SetCallBack_MainBoard_SetEditCtrl_QDXBoard);
using SondrixComSendFn = decltype(&Slave_SetCallBack_ComSendDataSensor);
using SondrixSetFolderFn = decltype(&SetEEPROMBinFilePath);
using SondrixSetLibraryPathFn = decltype(&SetDLLFilePath);
using SondrixSetSfxFlagFn = decltype(&SetSFXFlag);
using SondrixConnectSensorFn = decltype(&Slave_ConnectSensor);
using SondrixSetInputFn = decltype(&Slave_SetInputSrcData);
using SondrixTransRs485Fn = decltype(&Slave_TransRS485);
