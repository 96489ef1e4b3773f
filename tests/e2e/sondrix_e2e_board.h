// The sensor board as the sensor-board library itself, for the end-to-end scenarios: a private
// copy of libSondrix.so (sondrix_harness.h) started as board number 1 (link address 0x11) behind
// the simulator's board-link byte carrier (sim_link.h), which the firmware's transmit seam feeds
// while the board lives. The memory-page sensor is the library's one-wire sensor (class 2) on an
// image text in the copy's folder; the sensor's own live values reach it through the library's
// input-data entry, as the front end's pushes of the sensor's pages 64 and 65 do.
//
// The library's worker runs in real time (a step every 20 ms) while the firmware's clock is
// virtual, so Step() (once per pass, before the firmware's step) carries one exchange whole: the
// frame the master handed over goes to the library, the library's inter-byte ticks complete it,
// then a bounded wait in real time for the library's answer frame, which the carrier completes in
// port 0's receive record. Without a frame handed over, one tick of the time base.
//
// Threads: the test's thread (the firmware's transmit seam runs on it, inside the pass) and the
// library's worker, which hands in the answer bytes; they meet under the board's lock.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "e2e_sensor_board.h"
#include "sim_link.h"
#include "sondrix_harness.h"

namespace e2e {

class SondrixE2eBoard : public E2eSensorBoard {
  public:
    // Loads and starts the library and becomes the master's transmit seam; Started() tells
    // whether it worked, Error() why not. One board at a time (the library's callbacks carry no
    // context).
    SondrixE2eBoard();
    // Unloads the library (its worker joined) before anything else goes.
    ~SondrixE2eBoard() override;
    SondrixE2eBoard(const SondrixE2eBoard&) = delete;
    SondrixE2eBoard& operator=(const SondrixE2eBoard&) = delete;

    bool Started() const { return started_; }
    const std::string& Error() const { return error_; }
    // The loaded copy's exports and its folder (where it reads sensor texts from files), for
    // scenarios that connect sensors the front end's way.
    const sondrix_test::Exports& Api() const { return harness_.Api(); }
    const std::filesystem::path& Folder() const { return harness_.Folder(); }

    // One pass's share of the link, as described above.
    void Step();

    // Writes the image text (with the live bytes over it) and connects the one-wire sensor to it.
    void SetImage(const Image& image) override;
    // The sensor pulled off the one-wire port, and put back on it with its memory as the library
    // left it (the image file carries every write of the firmware): 1 as the library answers.
    std::uint8_t Unplug();
    std::uint8_t Plug();
    // The image text as the library saved it last (every write of the library saves it).
    Image GetImage() const override;
    // Live bytes lie in pages 64 and 65. They are pushed now, and after every final answer to a
    // page write of the master, never while a job of the library is under way.
    void SetLiveBytes(std::size_t at, Bytes bytes) override;
    // Cleared in every push.
    void SetProcessedBits(std::size_t at, std::uint8_t mask) override;
    std::vector<Bytes> Requests() const override;

  private:
    static void Transmit(std::uint16_t length, const std::uint8_t* frame);
    static int Receive(int byte);
    void NoteRequestFrame(const std::uint8_t* frame, std::size_t length);
    void PushLivePages();
    void ApplyLive(Image& image) const;
    std::filesystem::path ImagePath() const;

    sondrix_test::BoardHarness harness_;
    SimLinkCarrier carrier_;
    bool started_ = false;
    std::string error_;
    std::uint8_t board_number_ = 1;
    // Worker side: the answer bytes of the exchange under way.
    std::mutex lock_;
    std::condition_variable arrived_;
    Bytes answer_;
    // Test thread.
    std::vector<Bytes> requests_;
    Bytes message_;  // request message being sent
    std::map<std::size_t, Bytes> live_;
    std::map<std::size_t, std::uint8_t> processed_;
    bool send_armed_ = false;
    bool job_outstanding_ = false;  // the last answer was "not ready"
    bool push_pending_ = false;
    bool live_page_written_ = false;  // the request under way writes page 64 or 65
};

}  // namespace e2e
