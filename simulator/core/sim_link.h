// The board-link byte carrier: stands in for the main board's serial line to the sensor board. It
// hands each frame of link port 0 to the sensor-board library byte by byte (the first byte at
// once, the rest from 10 ms later 1 ms apart), gives the library its 10 ms inter-byte time base,
// and collects the library's answer bytes into port 0's receive record, where the board-link
// master finds a complete frame (LinkPortRecord, app_link.h).
//
// SimLinkCarrier is the carrier without the kernel: its byte sink and its three timers are
// injected. The SIMLINK_ functions wrap one instance over the runtime's timers and the bound
// library entries: the 10 ms send timer and time base at task level, the 1 ms byte step in the
// tick (interrupt level) marked for the library task, so that tickless idle does not wake for it:
// the bytes due by a wake-up go over together, in order, before the library task's next pass
// (which ticks the board and reads the transmit length), and no task sleeps while they go out.
//
// Threads: Send, SendNextBytes and OnTimeout run on the firmware's tasks, which never run at the
// same time (the kernel's run token); SendNextByte runs in the tick, which excludes them while it
// runs; OnReceiveByte runs on the library's worker thread. The send state is atomics (the tick
// takes no lock a task may hold). The receive side and the timer's closing step share the
// carrier's mutex (the receive timer byte is written by both); it is never held across a call out
// of the carrier.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "app_link.h"

// The library's receive side as the carrier drives it; either may be null (unbound): the byte or
// tick then goes nowhere.
struct SimLinkByteSink {
    void (*set_byte)(int value);
    std::uint8_t (*time_out)();
};

// How the carrier arms its two periodic 10 ms timers and its 1 ms byte step.
struct SimLinkTimerHooks {
    void (*arm_send)();  // (re)arms the send timer: SendNextBytes in 10 ms
    void (*cancel_send)();
    void (*arm_time_base)();  // arms the time base: OnTimeout every 10 ms
    // Arms the byte step: SendNextByte every 1 ms. Null: a carrier on a virtual clock, where
    // SendNextBytes hands the whole rest over at once.
    void (*arm_byte_step)();
    void (*cancel_byte_step)();  // may be null with arm_byte_step; called from the step itself too
};

inline constexpr std::uint16_t SIMLINK_RECEIVE_MAX = LINK_RX_BUFFER_SIZE;  // 312 bytes
inline constexpr std::uint8_t SIMLINK_RECEIVE_TICKS = 3;  // ticks after a byte to "complete"

class SimLinkCarrier {
  public:
    SimLinkCarrier(LinkPortRecord* port, const SimLinkTimerHooks& hooks);

    // The library's entries (published by the binding, read by every call). Any thread.
    void SetSink(const SimLinkByteSink& sink);

    // Starts handing over frame (length bytes, unchanged until the port's transmit length is 0
    // again): the first byte at once, the send timer armed; the first send also starts the time
    // base. A send while another is still handed over restarts with the new frame.
    void Send(std::uint16_t length, const std::uint8_t* frame);
    // The send timer's step: the frame's second byte, and the byte step armed for the rest (without
    // a byte step: the rest at once, and the port's transmit position and length cleared).
    void SendNextBytes();
    // The byte step: the next byte of the frame; one step after the last byte the port's transmit
    // position and length are cleared and the step disarms itself (as the old 1 ms sleeps after
    // each byte ended the sending).
    void SendNextByte();
    // The time base's step: one library tick, then the port's receive timer; a timer at 1 marks
    // the received frame complete. Returns the receive timer after the step.
    std::uint8_t OnTimeout();
    // One answer byte from the library: 312 when stored, 0 when dropped (frame complete and not
    // yet taken, or noise before the frame start 01 02).
    int OnReceiveByte(int byte);

  private:
    void HandOver(std::uint8_t byte) const;
    void FinishSend();

    LinkPortRecord* port_;
    SimLinkTimerHooks hooks_;
    std::atomic<void (*)(int)> set_byte_{nullptr};
    std::atomic<std::uint8_t (*)()> time_out_{nullptr};
    // Send side: written by the firmware's tasks with the byte step disarmed, read by the step.
    std::atomic<const std::uint8_t*> frame_{nullptr};
    std::atomic<std::uint16_t> length_{0};
    std::atomic<std::uint16_t> next_{0};
    bool time_base_armed_ = false;  // firmware tasks only
    // Receive side against the timer's closing step.
    std::mutex receive_mutex_;
};

// ---- The carrier of the program (port 0, the runtime's timers) ---------------------------------

// The board-link master's transmit seam (LinkTransmitTable). Firmware task.
void SIMLINK_SendBuffer(std::uint16_t length, const std::uint8_t* frame);
// Timer callbacks: the send timer and the time base at task level (the "VANTOR" task), the byte
// step in the tick.
void SIMLINK_SendNextBytes();
void SIMLINK_SendNextByte();
void SIMLINK_OnTimeout();
// The library's receive callback: one answer byte; 312 stored, 0 dropped. Library worker.
int SIMLINK_OnReceiveByte(int byte);

// Publishes the library's receive side to the carrier (null: unbound). Any thread.
void SIMLINK_SetLibrary(void (*set_byte)(int), std::uint8_t (*time_out)());
// Puts SIMLINK_SendBuffer into the board-link master's transmit table (its own entry only) and
// marks the byte step for the library task. Before the firmware starts.
void SIMLINK_RegisterTransmit();
// Tests: sees every answer byte the library hands in, before the carrier does (null: none).
void SIMLINK_SetReceiveObserver(void (*observer)(int byte));
