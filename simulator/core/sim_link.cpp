#include "sim_link.h"

#include "vt_timer.h"

SimLinkCarrier::SimLinkCarrier(LinkPortRecord* port, const SimLinkTimerHooks& hooks)
    : port_(port), hooks_(hooks) {}

void SimLinkCarrier::SetSink(const SimLinkByteSink& sink) {
    set_byte_.store(sink.set_byte, std::memory_order_release);
    time_out_.store(sink.time_out, std::memory_order_release);
}

void SimLinkCarrier::HandOver(std::uint8_t byte) const {
    void (*set_byte)(int) = set_byte_.load(std::memory_order_acquire);
    if (set_byte != nullptr) {
        set_byte(byte);
    }
}

void SimLinkCarrier::Send(std::uint16_t length, const std::uint8_t* frame) {
    // A frame still going out gives way: no step of it may follow.
    if (hooks_.cancel_byte_step != nullptr) {
        hooks_.cancel_byte_step();
    }
    const std::uint16_t count = frame != nullptr ? length : 0;
    frame_.store(frame, std::memory_order_relaxed);
    length_.store(count, std::memory_order_relaxed);
    next_.store(0, std::memory_order_relaxed);
    const bool arm_time_base = !time_base_armed_;
    time_base_armed_ = true;
    if (count > 0) {
        HandOver(frame[0]);
        next_.store(1, std::memory_order_relaxed);
    }
    hooks_.arm_send();
    if (arm_time_base) {
        hooks_.arm_time_base();
    }
}

void SimLinkCarrier::SendNextBytes() {
    hooks_.cancel_send();
    if (hooks_.arm_byte_step == nullptr) {
        for (std::uint16_t next = next_.load(); next < length_.load(); next = next_.load()) {
            next_.store(next + 1);
            HandOver(frame_.load()[next]);
        }
        FinishSend();
        return;
    }
    SendNextByte();
    if (length_.load() != 0) {
        hooks_.arm_byte_step();
    }
}

void SimLinkCarrier::SendNextByte() {
    const std::uint16_t next = next_.load(std::memory_order_relaxed);
    if (next >= length_.load(std::memory_order_relaxed)) {
        if (hooks_.cancel_byte_step != nullptr) {
            hooks_.cancel_byte_step();
        }
        FinishSend();
        return;
    }
    next_.store(next + 1, std::memory_order_relaxed);
    HandOver(frame_.load(std::memory_order_relaxed)[next]);
}

void SimLinkCarrier::FinishSend() {
    length_.store(0, std::memory_order_relaxed);
    next_.store(0, std::memory_order_relaxed);
    port_->transmit_position.store(0, std::memory_order_release);
    port_->transmit_length.store(0, std::memory_order_release);
}

std::uint8_t SimLinkCarrier::OnTimeout() {
    std::uint8_t (*time_out)() = time_out_.load(std::memory_order_acquire);
    if (time_out != nullptr) {
        time_out();
    }
    const std::lock_guard lock(receive_mutex_);
    std::uint8_t timer = port_->inter_byte_timer.load(std::memory_order_relaxed);
    if (timer != 0) {
        if (timer == 1) {
            port_->receive_state.fetch_or(LINK_RECEIVE_READY, std::memory_order_release);
        }
        --timer;
        port_->inter_byte_timer.store(timer, std::memory_order_relaxed);
    }
    return timer;
}

int SimLinkCarrier::OnReceiveByte(int value) {
    const auto byte = static_cast<std::uint8_t>(value);
    const std::lock_guard lock(receive_mutex_);
    if ((port_->receive_state.load(std::memory_order_acquire) & LINK_RECEIVE_READY) != 0) {
        return 0;  // the complete frame waits for the master
    }
    std::uint16_t count = port_->receive_count.load(std::memory_order_relaxed);
    if (count == 0 && byte != 0x01) {
        port_->inter_byte_timer.store(0, std::memory_order_relaxed);
        return 0;
    }
    if (count == 1 && byte != 0x02) {
        if (byte != 0x01) {
            port_->receive_count.store(0, std::memory_order_relaxed);
            port_->inter_byte_timer.store(0, std::memory_order_relaxed);
            return 0;
        }
        count = 0;  // a second 0x01 starts the frame again
    }
    port_->receive_buffer[count] = byte;
    ++count;
    port_->receive_count.store(count, std::memory_order_relaxed);
    if (count >= SIMLINK_RECEIVE_MAX) {
        port_->inter_byte_timer.store(0, std::memory_order_relaxed);
        port_->receive_state.fetch_or(LINK_RECEIVE_READY, std::memory_order_release);
    } else {
        port_->inter_byte_timer.store(SIMLINK_RECEIVE_TICKS, std::memory_order_relaxed);
    }
    return SIMLINK_RECEIVE_MAX;
}

// ---- The program's carrier ---------------------------------------------------------------------

namespace {

constexpr std::uint32_t kCarrierTicks = 10;  // 1 tick = 1 ms

VtTimerElement g_send_element{};
VtTimerElement g_byte_element{};
VtTimerElement g_time_base_element{};
std::atomic<void (*)(int)> g_receive_observer{nullptr};

void ArmSend() {
    VT_TIMER_SetTimeout(&g_send_element, SIMLINK_SendNextBytes, kCarrierTicks, true, false);
}
void CancelSend() {
    VT_TIMER_CancelTimeout(&g_send_element);
}
// In the tick, marked for the library task (SIMLINK_RegisterTransmit): a byte costs no wake-up
// of its own and no task sleeps across a frame. The steps come on their own tick numbers with the
// held ticks, so the bytes due by then go over in one wake-up, in order, and all before the next
// pass of the library task, whose time base ticks the board and whose link engine reads the
// transmit length: the board and the engine see each byte between the same 10 ms steps as before.
void ArmByteStep() {
    VT_TIMER_SetTimeout(&g_byte_element, SIMLINK_SendNextByte, 1, true, true);
}
void CancelByteStep() {
    VT_TIMER_CancelTimeout(&g_byte_element);
}
void ArmTimeBase() {
    VT_TIMER_SetTimeout(&g_time_base_element, SIMLINK_OnTimeout, kCarrierTicks, true, false);
}

SimLinkCarrier& Carrier() {
    // Never destroyed: the library's worker may hand in a byte while the process ends.
    static SimLinkCarrier* carrier = new SimLinkCarrier(
        APP_LINK_GetPortRecord(0), SimLinkTimerHooks{.arm_send = ArmSend,
                                                     .cancel_send = CancelSend,
                                                     .arm_time_base = ArmTimeBase,
                                                     .arm_byte_step = ArmByteStep,
                                                     .cancel_byte_step = CancelByteStep});
    return *carrier;
}

}  // namespace

void SIMLINK_SendBuffer(std::uint16_t length, const std::uint8_t* frame) {
    Carrier().Send(length, frame);
}

void SIMLINK_SendNextBytes() {
    Carrier().SendNextBytes();
}

void SIMLINK_SendNextByte() {
    Carrier().SendNextByte();
}

void SIMLINK_OnTimeout() {
    Carrier().OnTimeout();
}

int SIMLINK_OnReceiveByte(int byte) {
    void (*observer)(int) = g_receive_observer.load(std::memory_order_acquire);
    if (observer != nullptr) {
        observer(byte);
    }
    return Carrier().OnReceiveByte(byte);
}

void SIMLINK_SetLibrary(void (*set_byte)(int), std::uint8_t (*time_out)()) {
    Carrier().SetSink(SimLinkByteSink{set_byte, time_out});
}

void SIMLINK_RegisterTransmit() {
    VT_TIMER_SetForLibraryTask(&g_byte_element, true);
    LinkTransmitTable table = APP_LINK_GetTransmit();
    table.send_buffer = SIMLINK_SendBuffer;
    APP_LINK_SetTransmit(&table);
}

void SIMLINK_SetReceiveObserver(void (*observer)(int byte)) {
    g_receive_observer.store(observer, std::memory_order_release);
}
