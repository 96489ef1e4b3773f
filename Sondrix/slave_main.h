// The sensor board's main loop: work hand-over records between command handlers, host calls and
// the worker step, the board's data, its start-up, one worker step, and the worker thread
// (start-up, then a step on absolute 20 ms deadlines until it is told to stop).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "plat_sync.h"
#include "plat_thread.h"
#include "slave_analog.h"
#include "slave_board.h"
#include "slave_cal.h"
#include "slave_ee.h"
#include "slave_input.h"
#include "slave_link.h"
#include "slave_ow.h"
#include "slave_rs.h"

// Job states: written by the side that requests (1) and the worker (2, then 0).
inline constexpr std::uint8_t SLAVE_JOB_IDLE = 0;
inline constexpr std::uint8_t SLAVE_JOB_REQUESTED = 1;
inline constexpr std::uint8_t SLAVE_JOB_TAKEN = 2;

// One kind of deferred work. The requester fills code, arguments and data, then stores state 1
// (release); the worker takes it after an acquire load of the state, and stores result before it
// stores state 0.
struct SlaveJobSlot {
    std::atomic<std::uint8_t> state{SLAVE_JOB_IDLE};
    std::uint16_t code = 0;
    std::array<std::uint32_t, 4> arguments{};
    std::atomic<std::uint32_t> result{0};
    std::uint16_t length = 0;
    std::array<std::uint8_t, 300> data{};

    // Only while no other thread uses the slot.
    void Clear();
};

struct SlaveJobs {
    SlaveJobSlot onewire;  // channel 0 of the one-wire port
    SlaveJobSlot rs485;
    SlaveJobSlot board;  // completes at once

    void Clear();
};

// Everything the board's command handlers and its worker step work on besides the link: the
// context of the board's SlaveBoard. Worker thread, except the job slots' atomics and the
// simulated sensors, which host threads reach under their own locks (onewire, analog values) or
// through atomics (ports).
struct SlaveData {
    SlaveJobs jobs;
    SlaveEeprom eeprom;
    SlaveCalibration calibration;
    SlaveBoardCommandState commands;
    SlaveOneWire onewire;  // channel 0
    SlaveRs485 rs485;      // channel 0
    SlaveAnalog analog;
    SlaveSensorPorts ports;
    // What the last start-up said about the image file (empty: nothing to say), as it went to the
    // report sink.
    std::string image_report;
};

// Where the start-up says what is wrong with the image file: one line, without line end. The
// default writes it to the standard output, as the host's console shows its own lines. Set before
// the worker starts (tests).
using SlaveReportSink = void (*)(const std::string& line);
void SLAVE_MAIN_SetReportSink(SlaveReportSink sink);

// One main-loop step: the link service; one write-back call with its retry accounting (finished:
// retries back to 3, and when nothing is pending any more save-complete and EEPROM-OK become 1; a
// failure uses up a retry and clears save-complete, and the fourth in a row drops the write-back
// and clears EEPROM-OK); then the board job (codes 1 and 2 complete with result 1); then a
// requested one-wire job runs (state 2 while it runs, its result stored before state 0); then the
// RS485 job's step (slave_rs.h). Worker thread.
void SLAVE_MAIN_Step(SlaveBoard& board, SlaveData& data);
// True when a step now would change nothing: the link service idle, no write-back pending and
// the retries full, and every job slot idle. Worker thread.
bool SLAVE_MAIN_StepIdle(const SlaveBoard& board, const SlaveData& data);

// The link part of the start-up: own address from the board number, class map 2, link state
// cleared, EEPROM-OK set to 1.
void SLAVE_MAIN_InitLink(SlaveBoard& board, std::uint8_t board_number);

// Start-up on the worker: the link part; the image file in folder (created or extended to 2048
// bytes of 0xFF); placeholder calibration, RAM records cleared; the identity check (three tries);
// a new or damaged image (no "TU" in record 0) initialised with the factory calibration, the
// default coefficients and the mark; bank A verified, else bank B, the good one copied over the
// other, and EEPROM-OK set to whether one was good; when neither is, the image repaired record by
// record from the twins where every state is 'F' and each failing record has a good twin; the
// calibration sets and coefficients loaded from the records. A missing or unusable folder leaves
// EEPROM-OK at 0. An unusable path, a damaged image (repaired or not) and an image initialised
// for want of its mark are said once through the report sink; a new image is not.
void SLAVE_MAIN_Init(SlaveBoard& board, SlaveData& data, std::uint8_t board_number,
                     const std::string& folder);

// The worker thread of one board. Start runs SLAVE_MAIN_Init and then SLAVE_MAIN_Step on absolute
// deadlines step_ms apart (an overrun steps at once and restarts the deadlines from now, without a
// burst of catch-up steps). While a step would change nothing (SLAVE_MAIN_StepIdle) the worker
// rests without a time-out until Wake; it then steps at the next deadline of the same grid, so
// every step comes when it would have come had the empty steps run. The host's entries wake it
// when a frame completes and on every host call that can hand it work. Stop (also the destructor)
// wakes the worker and joins it.
class SlaveWorker {
  public:
    static constexpr std::uint32_t kStepMs = 20;

    SlaveWorker(SlaveBoard& board, SlaveData& data) : board_(board), data_(data) {}
    ~SlaveWorker() { Stop(); }
    SlaveWorker(const SlaveWorker&) = delete;
    SlaveWorker& operator=(const SlaveWorker&) = delete;

    // Starts the worker once; later calls start nothing. True while a worker runs.
    bool Start(std::uint8_t board_number, std::string folder);
    void Stop();
    bool IsRunning() const { return running_.load(std::memory_order_acquire); }
    // The folder read at start; the EEPROM image file is named from it. Worker thread.
    const std::string& Folder() const { return folder_; }
    // Opaque handle of the worker for the host.
    void* Handle() { return &thread_; }
    // Steps run so far. Any thread.
    std::uint64_t Steps() const { return steps_.load(std::memory_order_relaxed); }
    // Ends a rest: the next step comes at the next deadline. Cheap; any thread (also the
    // firmware's tick: it takes only the event's short lock, which no kernel task holds).
    void Wake() { wake_.Set(); }
    // True while the worker rests. Any thread; for tests.
    bool Resting() const { return resting_.load(std::memory_order_acquire); }
    // The most a step has begun after its deadline so far, in ns (the thread held off the
    // processor, or a wait that overslept). Any thread; for tests, which judge the steps made by
    // how late they were.
    std::uint64_t LongestLatenessNs() const {
        return longest_lateness_ns_.load(std::memory_order_relaxed);
    }

  private:
    static void Run(void* self);
    void Loop();

    SlaveBoard& board_;
    SlaveData& data_;
    plat::Thread thread_;
    plat::Event stop_{plat::Event::Mode::kManualReset};
    plat::Event wake_{plat::Event::Mode::kAutoReset};
    std::atomic<bool> resting_{false};
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> steps_{0};
    std::atomic<std::uint64_t> longest_lateness_ns_{0};
    std::uint8_t board_number_ = 1;
    std::string folder_;
};
