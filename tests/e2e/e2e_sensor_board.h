// What an end-to-end scenario asks of the sensor board that carries a memory-page sensor, so that
// one scenario body runs on either board: the scripted board (scripted_board.h) or the loaded
// sensor-board library (sondrix_e2e_board.h).
//
// Threads: the test's thread, between passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "scripted_board.h"

namespace e2e {

class E2eSensorBoard {
  public:
    using Bytes = test_support::ScriptedBoard::Bytes;
    using Image = test_support::ScriptedSensorBoard::Image;

    virtual ~E2eSensorBoard() = default;
    // The sensor's memory (page p at byte 32 p): put in before the start, read back.
    virtual void SetImage(const Image& image) = 0;
    virtual Image GetImage() const = 0;
    // Bytes the sensor keeps up to date itself (its measured values), over every write of the
    // master's older copy of their page.
    virtual void SetLiveBytes(std::size_t at, Bytes bytes) = 0;
    // Flags in the byte at offset at that the sensor clears once it has processed a write.
    virtual void SetProcessedBits(std::size_t at, std::uint8_t mask) = 0;
    // The complete request messages the board received, in order, header first.
    virtual std::vector<Bytes> Requests() const = 0;
};

// The scripted board as such a board.
class ScriptedE2eSensorBoard : public E2eSensorBoard {
  public:
    explicit ScriptedE2eSensorBoard(test_support::ScriptedSensorBoard& board) : board_(board) {}
    void SetImage(const Image& image) override { board_.SetImage(image); }
    Image GetImage() const override { return board_.GetImage(); }
    void SetLiveBytes(std::size_t at, Bytes bytes) override {
        board_.SetLiveBytes(at, std::move(bytes));
    }
    void SetProcessedBits(std::size_t at, std::uint8_t mask) override {
        board_.SetProcessedBits(at, mask);
    }
    std::vector<Bytes> Requests() const override { return board_.Requests(); }

  private:
    test_support::ScriptedSensorBoard& board_;
};

}  // namespace e2e
