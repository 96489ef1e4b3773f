// Plays the main board against a loaded copy of libSondrix.so: each harness copies the library
// into a private folder, loads it there (bound now, kept local), binds the thirteen exports, and
// runs a link thread that feeds request frames byte by byte (the first at once, then 1 ms apart)
// and ticks the inter-byte timer every 10 ms, as the host's link layer does. Answer bytes arrive
// through the receive callback on the library's worker and are collected under a lock.
//
// One harness at a time per process may own the receive callback (the callback has no context).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_link_frame.h"
#include "plat_dynlib.h"
#include "sondrix_api.h"

namespace sondrix_test {

using Bytes = std::vector<std::uint8_t>;

struct Exports {
    SondrixStartHandleFn start = nullptr;
    SondrixSetByteFn set_byte = nullptr;
    SondrixGetByteFn get_byte = nullptr;
    SondrixTimeOutFn time_out = nullptr;
    SondrixSetReceiveFn set_receive = nullptr;
    SondrixSetEditCtrlFn set_edit_ctrl = nullptr;
    SondrixComSendFn com_send = nullptr;
    SondrixSetFolderFn set_folder = nullptr;
    SondrixSetLibraryPathFn set_library_path = nullptr;
    SondrixSetSfxFlagFn set_sfx_flag = nullptr;
    SondrixConnectSensorFn connect_sensor = nullptr;
    SondrixSetInputFn set_input = nullptr;
    SondrixTransRs485Fn trans_rs485 = nullptr;
};

struct Answer {
    std::uint8_t status = 0;
    Bytes data;
};

// The two receive callbacks the harness installs; both collect into the current harness.
int CollectA(int byte);
int CollectB(int byte);
// Edit-control callback that does nothing.
std::uint8_t IgnoreEditCtrl(std::uint32_t, std::uint32_t, std::uint32_t, float, std::uint32_t);

class BoardHarness {
  public:
    // Copies and loads the library; Loaded() tells whether it worked, Error() why not.
    BoardHarness();
    // Stops the link thread, unloads the library and removes the private folder.
    ~BoardHarness();
    BoardHarness(const BoardHarness&) = delete;
    BoardHarness& operator=(const BoardHarness&) = delete;

    bool Loaded() const { return loaded_; }
    const std::string& Error() const { return error_; }
    const Exports& Api() const { return api_; }
    const std::filesystem::path& Folder() const { return folder_; }

    // Sets the folder, flag and callbacks, starts the board and its link thread. True when the
    // board started.
    bool Start(std::uint8_t board_number = 1);
    // Fast mode: a frame's bytes all at once and a timer tick every millisecond.
    void SetFast(bool fast);
    // Sends raw bytes and waits for one whole answer frame (empty: none within the limit).
    Bytes Exchange(const Bytes& frame,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(1000));
    // Forgets the answer bytes collected so far.
    void ClearCollected();
    // Waits for one whole answer frame among the collected bytes (empty: none within the limit).
    Bytes WaitFrame(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));
    // The main board's side of a sync: a final sync frame; true when the board acknowledged it.
    bool Sync();
    // Sends a command, polls while the board is busy, asks for the next segments; the answer's
    // status and data, or nothing when a frame was missing, malformed or for another command.
    // busy_answers (optional) counts the busy answers before the data.
    std::optional<Answer> Transact(std::uint8_t device_class, std::uint16_t command,
                                   const Bytes& data, int* busy_answers = nullptr);
    // Unloads the library now (worker joined by its unload). True when the loader reported it.
    bool Unload();

  private:
    Bytes Request(LinkFrameType type, const Bytes& payload);
    std::optional<LinkFrame> Answered(const Bytes& frame, Bytes& storage);

    std::filesystem::path folder_;
    plat::DynamicLibrary library_;
    Exports api_;
    bool loaded_ = false;
    std::string error_;
    std::uint8_t board_number_ = 1;
    std::uint8_t address_ = 0x11;
    std::uint8_t sequence_ = 0;
    struct LinkThread;
    LinkThread* link_ = nullptr;
};

// Names of the calling process's threads as Linux holds them.
std::vector<std::string> ThreadNames();

}  // namespace sondrix_test
