// Several tasks of mixed priorities exchange events, mutexes and mailbox messages on a real 1 ms
// tick for three seconds; every message must arrive exactly once and in order, nothing may
// deadlock. Each producer also sends a least count of messages, so that the less urgent ones take
// part even when a loaded host lets the most urgent one fill every tick of the three seconds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "../../support/time_scale.h"
#include "plat_clock.h"
#include "plat_deadline_timer.h"
#include "rtos_osal_win32.h"

namespace {

constexpr int kProducers = 3;
constexpr std::uint32_t kRunTicks = 3000;
constexpr std::uint32_t kLeastMessages = 60;  // two of the mutex touches every 50 messages
constexpr std::uint32_t kEndOfStream = 0xFFFFFFFFu;
constexpr std::uint64_t kTickNs = 1000000;
// The whole exchange in a release build, however loaded the host (Scaled for sanitizer builds).
constexpr std::chrono::seconds kOverallLimit{70};

struct Message {
    std::uint16_t producer;
    std::uint16_t spare;
    std::uint32_t sequence;
};

RtosTaskControlBlock g_producers[kProducers];
RtosTaskControlBlock g_consumer;
RtosTaskControlBlock g_watcher;
RtosTaskControlBlock g_stopper;
RtosMailbox g_mailbox;
Message g_mailbox_buffer[4];
RtosMutex g_shared_mutex;
RtosEvent g_batch_event;
RtosEvent g_done_event;

// Data guarded by g_shared_mutex: a counter that every task increments around a delay, so that
// owners get pre-empted and inherit priorities while they hold it.
std::uint32_t g_shared_counter = 0;
std::uint32_t g_shared_expected = 0;

std::uint32_t g_sent[kProducers];
std::uint32_t g_next_expected[kProducers];
int g_ended = 0;
std::atomic<std::uint32_t> g_received{0};
std::atomic<std::uint32_t> g_out_of_order{0};
std::atomic<std::uint32_t> g_batches_seen{0};

void TouchShared(std::uint32_t hold_ticks) {
    RTOS_OSAL_WIN32_AcquireMutex(&g_shared_mutex);
    std::uint32_t before = g_shared_counter;
    if (hold_ticks > 0) {
        RTOS_OSAL_WIN32_Delay(hold_ticks);
    }
    g_shared_counter = before + 1;
    ++g_shared_expected;
    RTOS_OSAL_WIN32_ReleaseMutex(&g_shared_mutex);
}

void Producer(void* argument) {
    auto index = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(argument));
    std::uint32_t sequence = 0;
    for (; RTOS_OSAL_WIN32_OSGetTickValue() < kRunTicks || sequence < kLeastMessages; ++sequence) {
        Message message{index, 0, sequence};
        RTOS_OSAL_WIN32_PutMailbox(&g_mailbox, &message, RTOS_WAIT_FOREVER);
        if (sequence % 50 == 0) {
            TouchShared(index + 1u);
        }
        if (sequence % 7 == index) {
            RTOS_OSAL_WIN32_Yield();
        }
    }
    g_sent[index] = sequence;
    Message end{index, 0, kEndOfStream};
    RTOS_OSAL_WIN32_PutMailbox(&g_mailbox, &end, RTOS_WAIT_FOREVER);
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

void Consumer(void*) {
    for (;;) {
        Message message{};
        RTOS_OSAL_WIN32_GetMailbox(&g_mailbox, &message, RTOS_WAIT_FOREVER);
        if (message.producer >= kProducers) {
            g_out_of_order.fetch_add(1);
        } else if (message.sequence == kEndOfStream) {
            if (++g_ended == kProducers) {
                RTOS_OSAL_WIN32_SignalEvent(&g_done_event, false);
            }
            continue;
        } else if (message.sequence != g_next_expected[message.producer]) {
            g_out_of_order.fetch_add(1);
        } else {
            ++g_next_expected[message.producer];
        }
        if (g_received.fetch_add(1) % 100 == 99) {
            RTOS_OSAL_WIN32_SignalEvent(&g_batch_event, false);
        }
    }
}

void Watcher(void*) {
    for (;;) {
        if (RTOS_OSAL_WIN32_WaitEvent(&g_batch_event, 20)) {
            g_batches_seen.fetch_add(1);
            TouchShared(1);
        }
    }
}

void Stopper(void*) {
    RTOS_OSAL_WIN32_WaitEvent(&g_done_event, RTOS_WAIT_FOREVER);
    RTOS_OSAL_WIN32_AcquireMutex(&g_shared_mutex);  // wait for a holder to finish its update
    RTOS_OSAL_WIN32_ReleaseMutex(&g_shared_mutex);
    RTOS_OSAL_WIN32_StopKernel();
}

void Tick(void*) {
    RTOS_OSAL_WIN32_EnterIRQ();
    RTOS_OSAL_WIN32_OSTickHandler();
    RTOS_OSAL_WIN32_ExitIRQ();
}

TEST(RtosOsalWin32Stress, MixedPriorityTrafficAccountsForEveryMessage) {
    RTOS_OSAL_WIN32_InitializeKernel();
    RTOS_OSAL_WIN32_SetIdleHook([] { RTOS_OSAL_WIN32_BlockingSleep(1); });
    RTOS_OSAL_WIN32_CreateMailbox(&g_mailbox, sizeof(Message), 4, g_mailbox_buffer);
    RTOS_OSAL_WIN32_CreateMutex(&g_shared_mutex);
    RTOS_OSAL_WIN32_CreateEvent(&g_batch_event);
    RTOS_OSAL_WIN32_CreateEvent(&g_done_event);
    constexpr std::uint8_t kProducerPriorities[kProducers] = {10, 20, 20};
    for (int i = 0; i < kProducers; ++i) {
        RTOS_OSAL_WIN32_CreateTask(&g_producers[i], "Producer", kProducerPriorities[i], Producer,
                                   nullptr, 0, 2, reinterpret_cast<void*>(std::uintptr_t(i)));
    }
    RTOS_OSAL_WIN32_CreateTask(&g_consumer, "Consumer", 15, Consumer, nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(&g_watcher, "Watcher", 5, Watcher, nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(&g_stopper, "Stopper", 1, Stopper, nullptr, 0, 10, nullptr);

    plat::DeadlineTimer ticker;
    ticker.Add(plat::MonotonicNs() + kTickNs, kTickNs, Tick, nullptr);
    ASSERT_TRUE(ticker.Start("VT_Ticker"));

    std::atomic<bool> finished{false};
    std::thread kernel([&] {
        RTOS_OSAL_WIN32_StartKernel();
        finished = true;
    });
    // A deadlock is a stall: no message for 20 s. A loaded host slows the exchange down (each
    // hand-over of the run token waits for the host to run the thread that takes it) without
    // stopping it, so a slow run is waited for as long as messages keep arriving, up to an
    // overall limit that only a run which never ends reaches (messages that go on for ever, a
    // stop that never comes): the three seconds' exchange took up to 65 s in a sanitizer build
    // beside a load of 30 to 50, and the limit is stretched for those builds.
    const auto overall = std::chrono::steady_clock::now() + test_support::Scaled(kOverallLimit);
    std::uint32_t received = g_received.load();
    auto last_message = std::chrono::steady_clock::now();
    while (!finished.load() &&
           std::chrono::steady_clock::now() - last_message < std::chrono::seconds(20) &&
           std::chrono::steady_clock::now() < overall) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (const std::uint32_t now_received = g_received.load(); now_received != received) {
            received = now_received;
            last_message = std::chrono::steady_clock::now();
        }
    }
    ASSERT_TRUE(finished.load()) << (std::chrono::steady_clock::now() < overall
                                         ? "deadlock: no message for 20 s after "
                                         : "no end within the overall limit after ")
                                 << received << " messages, kernel tick "
                                 << RTOS_OSAL_WIN32_OSGetTickValue();
    kernel.join();
    ticker.Stop();

    EXPECT_EQ(g_out_of_order.load(), 0u);
    std::uint32_t sent = 0;
    for (int i = 0; i < kProducers; ++i) {
        EXPECT_EQ(g_next_expected[i], g_sent[i]) << "producer " << i;
        EXPECT_GE(g_sent[i], kLeastMessages) << "producer " << i;
        sent += g_sent[i];
    }
    EXPECT_EQ(g_received.load(), sent);
    EXPECT_EQ(g_shared_counter, g_shared_expected);
    EXPECT_GT(g_batches_seen.load(), 0u);
    EXPECT_GT(RTOS_OSAL_WIN32_OSGetTickValue(), 0u);
}

}  // namespace
