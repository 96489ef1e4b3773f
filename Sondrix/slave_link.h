// The sensor board's side of the board link: byte-level receive framing (fed by the host's link
// thread), and the link service that checks a received frame, keeps the sequence, answers
// repeats, reports busy, splits long answers and dispatches commands (run by the worker).
//
// Threads: OnByte, Tick and LastByte belong to the host's link thread; Service, Dispatch and the
// setters of the start-up belong to the worker. The receive buffer passes between them through
// the complete bit: the host side writes only while it is clear, the worker reads the frame while
// it is set and clears the receive count before it clears the bit (release/acquire).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "app_link_frame.h"
#include "slave_cmd.h"

// Where the board's answers go: send(sink, bytes) once per built frame, on the worker thread.
struct SlaveTransmit {
    void (*send)(void* sink, std::span<const std::uint8_t> frame) = nullptr;
    void* sink = nullptr;
};

// Service state bits.
inline constexpr std::uint8_t SLAVE_ANSWER_DUE = 0x01;
inline constexpr std::uint8_t SLAVE_BUSY = 0x02;

// Slave address of a board number: 1 -> 0x11, 2 -> 0x13, 3 -> 0x15, anything else 0x11.
std::uint32_t SLAVE_MAIN_SlaveAddress(std::uint8_t board_number);

class SlaveBoard {
  public:
    // commands and context stay the caller's and must outlive the board.
    SlaveBoard(const SlaveCommandSet& commands, void* context, SlaveTransmit transmit);
    SlaveBoard(const SlaveBoard&) = delete;
    SlaveBoard& operator=(const SlaveBoard&) = delete;

    // Host link thread -------------------------------------------------------------------------
    // One received byte (low 8 bits of value): framing rules of the receive side.
    void OnByte(int value);
    // One 10 ms tick of the inter-byte timer; a timer of 1 completes the frame. Result: the timer
    // after the tick (0 when idle).
    std::uint8_t Tick();
    // The byte most recently passed to OnByte, also when it was dropped.
    std::uint8_t LastByte() const;
    // True while a complete frame waits for the worker. Any thread.
    bool FrameComplete() const { return complete_.load(std::memory_order_acquire) != 0; }

    // Start-up (before the worker runs, or on the worker) --------------------------------------
    // Clears the receive side and the last byte. Only while no host thread feeds bytes.
    void ClearReceive();
    // Sets the own address, selects class map 2 and clears the link state (sequence 0, flags,
    // request, answer, last built frame).
    void ResetLink(std::uint32_t slave_address);

    // Worker --------------------------------------------------------------------------------------
    // SLAVE_LINK_Service: checks at most one received frame and sends what it calls for.
    void Service();
    // True when a Service call now would do nothing: no complete frame, nothing to send again, no
    // control frame and no answer piece due.
    bool ServiceIdle() const;
    // SLAVE_CMD_Dispatch: mode 0 runs the write part of the command in the request payload,
    // mode 1 its read part, mode 2 its read part with the again flag. Result: the done flag.
    std::uint8_t Dispatch(std::uint8_t mode);

    // 1 while the board's EEPROM is OK; 0 marks every answer frame with the status bit. Any thread.
    void SetEepromOk(std::uint8_t ok) { eeprom_ok_.store(ok, std::memory_order_relaxed); }
    std::uint8_t EepromOk() const { return eeprom_ok_.load(std::memory_order_relaxed); }

    std::uint32_t SlaveAddress() const { return slave_address_; }
    std::uint8_t Sequence() const { return sequence_; }
    std::uint8_t ServiceState() const { return service_state_; }

  private:
    void CheckReceived();
    void SendEmpty(LinkFrameType type);
    void SendAnswerPiece();
    void Transmit(std::uint16_t length);
    std::uint32_t AnswerAddress() const;

    const SlaveCommandSet& commands_;
    void* const context_;
    const SlaveTransmit transmit_;

    // Receive side: host link thread, handed over by complete_.
    std::atomic<std::uint8_t> complete_{0};
    std::atomic<std::uint8_t> timer_{0};
    std::atomic<std::uint8_t> last_byte_{0};
    std::uint16_t count_ = 0;
    std::array<std::uint8_t, LINK_RX_BUFFER_SIZE> receive_{};

    std::atomic<std::uint8_t> eeprom_ok_{1};

    // Worker only.
    std::uint32_t slave_address_ = 0x11;
    std::uint32_t class_map_ = SLAVE_CLASS_MAP_USED;
    LinkDeviceFlags flags_ = 0;
    std::uint8_t service_state_ = 0;
    std::uint8_t sequence_ = 0;
    std::array<std::uint8_t, SLAVE_REQUEST_SIZE> request_{};
    std::uint16_t request_length_ = 0;
    // Class and command of the last command frame: an answer request has no payload of its own.
    std::uint8_t command_class_ = 0;
    std::uint16_t command_number_ = 0;
    SlaveAnswer answer_;
    std::array<std::uint8_t, LINK_FRAME_MAX_SIZE> built_{};
    std::uint16_t built_length_ = 0;
};
