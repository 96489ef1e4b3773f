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

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scripted_tdl_sensor.h"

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
    // Complete request messages for which busy_first holds are answered "not ready" once before
    // the reply (as a board answers the messages it runs as jobs); none: never.
    void SetBusyFirst(std::function<bool(const Bytes& request)> busy_first);
    // The next request is answered with bytes as they stand instead of the board's own answer
    // (empty: no answer). The board's state follows the request all the same.
    void QueueAnswer(Bytes bytes);

    // ---- What happened --------------------------------------------------------------------------
    // Every frame the master sent to this board, in order.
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
    std::function<bool(const Bytes&)> busy_first_;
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

// The sensor board's own answers to the board messages, on a ScriptedBoard (link address 0x11 by
// default, board index 0 of the topology). Every message gets its reply header (status 0) and
// data:
// - 100-107 (analog input): zeros of the reply length; 101 reads SetAnalogOhms' value as value
//   1 (an open input by default, so no analog sensor is found);
// - 200 detect: a present sensor (family byte 0x28) unless SetMemorySensorPresent(false);
//   201 writes the page into the sensor image, 202 reads it from there; 203 stores a data
//   block, 204 serves the block of the requested code (SetBlock; block 208 is ten 0xFF bytes
//   unless set: no installation data), zeros for a code without block;
// - 300: the reply frame SetCommandReply gave for the request's four-character code (as the
//   request carries it), as {status 0, length, frame}; a code without reply gets the TDL
//   analyser's answer (BecomeTdlAnalyser), else the fallback's frame, else one of the toggled
//   code and status 8 (never an empty final answer);
// - 406: the identity the start-up expects (the accepted texts of parameters 11-14 as the board
//   record holds them when asked, version "0.1.01", compatibility version "0.0.01", memory good);
//   404, 405, 408, 410-412 one byte 0, 409 33 zeros, 407 nothing.
// 200-204 and 300 are answered "not ready" once before their reply. Faults: see the script
// calls below, and ScriptedBoard's (silence, busy answers, wrong sequence numbers, status bit).
//
// Threads: the answers run on the master's thread under the board's lock; the script and the
// image are also guarded by the sensor board's own lock, so the test's thread may change them
// between passes.
class ScriptedSensorBoard : public ScriptedBoard {
  public:
    static constexpr std::size_t kImageBytes = 8192;
    using Image = std::array<std::uint8_t, kImageBytes>;

    explicit ScriptedSensorBoard(std::uint8_t address = 0x11, std::uint8_t board = 0);
    // Hands the answers back to ScriptedBoard's defaults before the script goes away.
    ~ScriptedSensorBoard();

    // The memory-page sensor's memory (page p at byte 32 p). Copy in, read back.
    void SetImage(const Image& image);
    Image GetImage() const;
    // The sensor's live values: bytes at image offset at that the sensor keeps up to date itself
    // (a measured value on a page), as the front end's pushes of the sensor page do. They go into
    // the image now, after SetImage and after every page write, so a write of the master's
    // older copy of the page does not turn the measurement back. Replaces the live bytes set at
    // the same offset before; bytes past the image are dropped.
    void SetLiveBytes(std::size_t at, Bytes bytes);
    // Bits of mask in the image byte at offset at are flags the sensor clears once it has
    // processed a write (as an extended pH sensor clears "calibration being written" on page 64
    // byte 30): they are clear after every page write, so the next read finds them processed.
    // mask 0 ends it for that byte.
    void SetProcessedBits(std::size_t at, std::uint8_t mask);
    // The data blocks of 203/204 by block code.
    void SetBlock(std::uint8_t code, Bytes data);
    Bytes GetBlock(std::uint8_t code) const;
    void SetMemorySensorPresent(bool present);
    void SetAnalogOhms(float ohms);
    // Reply frame (whole command frame, e.g. from the sensor-text generator's reply builder) to
    // every 300 request whose code is code.
    void SetCommandReply(const std::string& code, Bytes frame);
    // Reply frame to a 300 request whose code has no reply of its own (none, or an empty frame:
    // the failed-status frame).
    void SetCommandFallback(std::function<Bytes(const std::string& code)> fallback);
    // The codes of the 300 requests received, in order.
    std::vector<std::string> CommandCodes() const;
    // The board messages (port, id) received, in order.
    std::vector<std::pair<std::uint8_t, std::uint16_t>> Messages() const;

    // From now on the command sensor on the board is a TDL gas analyser (scripted_tdl_sensor.h)
    // and no memory-page sensor is present: a 300 request whose code has no reply of its own
    // (SetCommandReply) gets the analyser's answer to the request frame. The analyser lives as
    // long as the board; the same one on every call.
    ScriptedTdlSensor& BecomeTdlAnalyser();

    // ---- Faults ---------------------------------------------------------------------------------
    // The status byte before the data of 200-204 and 300 answers (0: none).
    void SetSensorStatus(std::uint8_t status);
    // The next answers to 300 claim extra bytes more than they carry in their length field.
    void LieAboutLength(std::uint32_t answers, std::uint16_t extra);
    // Whether 200-204 and 300 are answered "not ready" once first (default true).
    void SetBusyFirstForJobs(bool busy_first);

    // The reply to one complete request message (what the board answers through ScriptedBoard).
    Bytes Reply(const Bytes& request);

  private:
    Bytes MemoryReply(std::uint16_t id, const Bytes& request, Bytes reply);
    Bytes CommandReply(const Bytes& request, Bytes reply);
    Bytes AnalyserAnswer(const Bytes& request);
    Bytes IdentityReply(Bytes reply) const;
    void ApplyLiveBytes();

    const std::uint8_t board_;
    mutable std::mutex script_lock_;
    Image image_{};
    std::map<std::uint8_t, Bytes> blocks_;
    std::map<std::size_t, Bytes> live_bytes_;             // by image offset
    std::map<std::size_t, std::uint8_t> processed_bits_;  // by image offset
    std::map<std::string, Bytes> command_replies_;
    std::function<Bytes(const std::string&)> command_fallback_;
    std::unique_ptr<ScriptedTdlSensor> tdl_;
    std::vector<std::string> command_codes_;
    std::vector<std::pair<std::uint8_t, std::uint16_t>> messages_;
    float analog_ohms_ = 500000.0F;
    std::uint8_t sensor_status_ = 0;
    std::uint32_t lying_answers_ = 0;
    std::uint16_t lying_extra_ = 0;
    bool present_ = true;
    bool busy_first_jobs_ = true;
};

}  // namespace test_support
