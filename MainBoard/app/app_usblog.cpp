/*
 * Owns the single, zero-initialised TDL file block record handed out by reference.
 */
#include "app_usblog.h"

namespace {

TdlFileBlock g_tdl_file_block{};

}  // namespace

void APP_USBLOG_Initialize() {}

TdlFileBlock& APP_USBLOG_GetTdlFileBlock() {
    return g_tdl_file_block;
}

void APP_USBLOG_OnChunk(std::uint8_t, const TdlFileBlock&) {}
