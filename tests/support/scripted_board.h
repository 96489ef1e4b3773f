// A scripted sensor board on link port 0 for tests of the board-link master: it plays the board's
// side of the link on the shared frame codec (sequence rules, sync, multi-frame messages, busy
// answers and polls) and can be told to misbehave. Never part of the product.
//
// The board installs itself as the master's transmit seam while it lives (several boards may live
// at once; a frame goes to the board of its destination address, frames to no board are lost).
// A frame handed over counts as sent at once. Answers wait until Deliver() puts them into the
// port's receive record, as the byte link would, so tests choose when the master sees them; Pass()
// runs one 10 ms step of the firmware with every board delivering first.
//
// How the board answers a request:
// - a sync frame: a sync frame with the same sequence number;
// - a complete request message (one final data frame, or the last of several): one final data
//   frame carrying the reply (see SetResponder; by default the request's four-byte header with
//   status 0), several frames when the reply is longer than 300 bytes; or, while AnswerBusy
//   answers are left, "not ready" (a poll frame) and the reply to a later poll;
// - a non-final data frame: a "next" frame asking for the rest of the message;
// - a "next" frame: the next slice of a long reply;
// - a repeated request (the master sent the same frame again): the last answer again.
// Faults: silence, wrong sequence numbers, the status bit, answers given as raw bytes.
//
// Threads: the transmit seam runs on the master's thread. Deliver() may run on another thread
// (it takes the board's lock and hands the frame over by the receive-state bit); everything else
// belongs to the test's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace test_support {

class ScriptedBoard {
  public:
    using Bytes = std::vector<std::uint8_t>;
    // Reply payload to a complete request message (the request's payload, header first).
    using Responder = std::function<Bytes(const Bytes& request)>;

    // The board at link address (0x11 is board number 1).
    explicit ScriptedBoard(std::uint8_t address = 0x11);
    ~ScriptedBoard();
    ScriptedBoard(const ScriptedBoard&) = delete;
    ScriptedBoard& operator=(const ScriptedBoard&) = delete;

    // ---- Script --------------------------------------------------------------------------------
    // While silent the board takes requests but answers nothing.
    void SetSilent(bool silent);
    // The next answers carry a sequence number one above the right one.
    void AnswerWrongSequence(std::uint32_t answers);
    // The next answers to complete messages and polls say "not ready".
    void AnswerBusy(std::uint32_t answers);
    // While set, every answer carries the status bit (the board reports a memory fault).
    void SetStatus(bool status);
    void SetResponder(Responder responder);
    // Every complete request message is answered with payload.
    void ReplyWith(Bytes payload);
    // The next request is answered with bytes as they stand instead of the board's own answer
    // (empty: no answer). The board's state follows the request all the same.
    void QueueAnswer(Bytes bytes);

    // ---- What happened
    // --------------------------------------------------------------------------- Every frame the
    // master sent to this board, in order.
    std::vector<Bytes> Sent() const;
    // The complete request messages received, in order (retransmissions not repeated).
    std::vector<Bytes> Requests() const;
    // Sequence number of the last request taken.
    std::uint8_t Sequence() const;
    bool HasPendingAnswer() const;

    // ---- Delivery -------------------------------------------------------------------------------
    // Puts the oldest waiting answer into link port 0's receive record: buffer and count, then the
    // receive-state bit with release. Nothing while the bit is still set. True when delivered.
    bool Deliver();
    // One 10 ms step of the firmware: every board delivers, one soft-timer tick, one main-loop
    // pass.
    static void Pass();
    static void Passes(std::uint32_t count);

  private:
    static void Transmit(std::uint16_t length, const std::uint8_t* frame);
    void Receive(const std::uint8_t* frame, std::size_t length);
    void Answer(std::uint8_t type, bool from_reply);
    void Queue(Bytes answer);

    const std::uint8_t address_;
    mutable std::mutex lock_;
    std::deque<Bytes> pending_;
    std::vector<Bytes> sent_;
    std::vector<Bytes> requests_;
    std::deque<Bytes> scripted_answers_;
    Responder responder_;
    Bytes message_;  // request message being received
    Bytes reply_;    // reply being answered
    Bytes last_answer_;
    std::uint16_t reply_offset_ = 0;
    std::uint8_t sequence_ = 0;
    std::uint8_t flags_ = 0;
    std::uint32_t wrong_sequence_ = 0;
    std::uint32_t busy_ = 0;
    bool silent_ = false;
    bool status_ = false;
    bool reply_pending_ = false;  // a busy answer was given; the reply goes to a later poll
};

}  // namespace test_support
