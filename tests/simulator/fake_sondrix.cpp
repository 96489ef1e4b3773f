// A stand-in for libSondrix.so that records, in order, what its host calls. Built twice: as the
// whole set of exports, and without SetSFXFlag (FAKE_SONDRIX_NO_SFX) for a library that lacks an
// entry the host calls at binding.
#include <mutex>
#include <string>

#include "sondrix_api.h"

namespace {

// g_log holds every recorded entry, each one followed by ';', so a test can compare the whole call
// order as one string such as "start 1;edit;receive;". Record is the only writer and takes
// g_mutex.
std::mutex g_mutex;
std::string g_log;
// The callbacks the host last registered. The FakeSondrix_ getters hand them back so a test can
// call them as the library would. Unlike g_log, they are read and written without the mutex.
SondrixReceiveCallback g_receive = nullptr;
SondrixEditCtrlCallback g_edit_ctrl = nullptr;

void Record(const std::string& entry) {
    const std::lock_guard lock(g_mutex);
    g_log += entry;
    g_log += ';';
}

}  // namespace

extern "C" {

// Returns a pointer into a static copy taken under the lock. The text stays valid only until the
// next call overwrites that copy.
SONDRIX_EXPORT const char* FakeSondrix_Log() {
    static std::string copy;
    const std::lock_guard lock(g_mutex);
    copy = g_log;
    return copy.c_str();
}
SONDRIX_EXPORT SondrixReceiveCallback FakeSondrix_ReceiveCallback() {
    return g_receive;
}
SONDRIX_EXPORT SondrixEditCtrlCallback FakeSondrix_EditCtrlCallback() {
    return g_edit_ctrl;
}

// A null board number is recorded as "start -1". The address of g_log serves only as a non-null
// handle.
void* Slave_Start_Handle(std::uint8_t* board_number) {
    Record("start " + std::to_string(board_number != nullptr ? *board_number : -1));
    return &g_log;
}
void Slave_SetByte(int value) {
    Record("byte " + std::to_string(value));
}
std::uint8_t Slave_GetByte(void) {
    return 0;
}
std::uint8_t Slave_TimeOut(void) {
    Record("tick");
    return 0;
}
// Records the registration, keeps cb for FakeSondrix_ReceiveCallback and returns it unchanged.
SondrixReceiveCallback Slave_SetCallBack_MainBoard_RevData_QDXBoard(SondrixReceiveCallback cb) {
    Record("receive");
    g_receive = cb;
    return cb;
}
SondrixEditCtrlCallback Slave_SetCallBack_MainBoard_SetEditCtrl_QDXBoard(
    SondrixEditCtrlCallback cb) {
    Record("edit");
    g_edit_ctrl = cb;
    return cb;
}
// This entry and SetDLLFilePath leave nothing in the log, so they never appear in the recorded
// order.
void Slave_SetCallBack_ComSendDataSensor(void) {}
void SetEEPROMBinFilePath(const char* folder) {
    Record(std::string("folder ") + (folder != nullptr ? folder : "(null)"));
}
void SetDLLFilePath(const char*) {}
#ifndef FAKE_SONDRIX_NO_SFX
// Left out under FAKE_SONDRIX_NO_SFX, which gives a library without this export.
std::uint32_t SetSFXFlag(std::uint32_t flag) {
    Record("sfx " + std::to_string(flag));
    return flag;
}
#endif
std::uint8_t Slave_ConnectSensor(std::uint8_t, std::uint8_t, const char*, std::uint8_t) {
    return 0;
}
void Slave_SetInputSrcData(std::uint8_t, int, const void*, const std::uint8_t*, int) {}
int Slave_TransRS485(std::uint8_t, std::uint16_t*, std::uint8_t*) {
    return 0;
}

}  // extern "C"
