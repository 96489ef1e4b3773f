// Event rings: capacity N - 1, the dropping rules of the shared put and the inline put, wrapping,
// and the application's rings with their sizes.
#include "app_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace {

// Pairs each code with argument1 = 3 x code (Event(4) carries 12), so Drain can check that the
// payload travelled with its own event and was not mixed with a neighbour's.
AppEvent Event(std::uint32_t code) {
    return AppEvent{.code = code, .argument1 = code * 3};
}

// Takes until Take returns 0 and returns the codes in the order taken, oldest first, so a vector
// comparison checks both content and order.
std::vector<std::uint32_t> Drain(EventRing* ring) {
    std::vector<std::uint32_t> codes;
    AppEvent event{};
    while (APP_QUEUE_Take(ring, &event) == 1) {
        EXPECT_EQ(event.argument1, event.code * 3);
        codes.push_back(event.code);
    }
    return codes;
}

TEST(AppQueue, ThreeSlotRingTakesTwoThenDropsTheOldest) {
    AppEvent slots[3];
    EventRing ring{};
    // One of the three slots always stays free to tell full from empty, so two puts fill the ring
    // and the third must make room.
    ASSERT_EQ(APP_QUEUE_Setup(&ring, slots, 3), 1);
    EXPECT_EQ(APP_QUEUE_Put(&ring, Event(1)), 1);
    EXPECT_EQ(APP_QUEUE_Put(&ring, Event(2)), 1);
    EXPECT_TRUE(APP_QUEUE_IsFull(&ring));
    // Write is on the last slot: the put wraps it to the first and moves read to the second.
    EXPECT_EQ(APP_QUEUE_Put(&ring, Event(3)), 0);
    EXPECT_EQ(ring.write, 0);
    EXPECT_EQ(ring.read, 1);
    EXPECT_EQ(Drain(&ring), (std::vector<std::uint32_t>{2, 3}));
}

TEST(AppQueue, TwoSlotRingKeepsOnlyTheNewestEvent) {
    AppEvent slots[2];
    EventRing ring{};
    ASSERT_EQ(APP_QUEUE_Setup(&ring, slots, 2), 1);
    EXPECT_EQ(APP_QUEUE_Put(&ring, Event(1)), 1);
    // A two-slot ring holds one event: every Put after the first returns 0 and replaces the held
    // event, so only the newest (3) is left.
    EXPECT_EQ(APP_QUEUE_Put(&ring, Event(2)), 0);
    EXPECT_EQ(APP_QUEUE_Put(&ring, Event(3)), 0);
    EXPECT_EQ(Drain(&ring), (std::vector<std::uint32_t>{3}));
}

TEST(AppQueue, InlinePutOnAFullRingDropsTheNewEvent) {
    AppEvent slots[3];
    EventRing ring{};
    ASSERT_EQ(APP_QUEUE_Setup(&ring, slots, 3), 1);
    // TryPut refuses rather than overwrites: the third returns 0, and events 1 and 2 stay in
    // order.
    EXPECT_EQ(APP_QUEUE_TryPut(&ring, Event(1)), 1);
    EXPECT_EQ(APP_QUEUE_TryPut(&ring, Event(2)), 1);
    EXPECT_EQ(APP_QUEUE_TryPut(&ring, Event(3)), 0);
    EXPECT_EQ(Drain(&ring), (std::vector<std::uint32_t>{1, 2}));
}

// Random puts, inline puts and takes against a plain bounded list, across every wrap position.
TEST(AppQueue, BehavesLikeABoundedListOfNMinusOneEvents) {
    // Small, prime and larger slot counts, including 2 (capacity 1), so that over 2000 random
    // steps the read and write indices wrap at many different positions.
    for (std::size_t slot_count : {2u, 3u, 5u, 7u, 20u}) {
        SCOPED_TRACE(slot_count);
        std::vector<AppEvent> slots(slot_count);
        EventRing ring{};
        ASSERT_EQ(APP_QUEUE_Setup(&ring, slots.data(), slots.size()), 1);
        std::deque<std::uint32_t> model;
        // Seeding with the slot count makes each run repeatable, so a failure reproduces with the
        // same sequence.
        std::mt19937 random(static_cast<unsigned>(slot_count));
        for (std::uint32_t step = 1; step < 2000; ++step) {
            // Fullness is taken from the model before the action, because the expected return
            // values of both puts depend on the state before the put.
            const bool full = model.size() == slot_count - 1;
            switch (random() % 3) {
                case 0:
                    EXPECT_EQ(APP_QUEUE_Put(&ring, Event(step)), full ? 0 : 1);
                    // The shared Put on a full ring drops the oldest event, so the model pops its
                    // front before appending; TryPut instead leaves the model unchanged.
                    if (full) {
                        model.pop_front();
                    }
                    model.push_back(step);
                    break;
                case 1:
                    EXPECT_EQ(APP_QUEUE_TryPut(&ring, Event(step)), full ? 0 : 1);
                    if (!full) {
                        model.push_back(step);
                    }
                    break;
                default: {
                    AppEvent event{};
                    EXPECT_EQ(APP_QUEUE_Take(&ring, &event), model.empty() ? 0 : 1);
                    if (!model.empty()) {
                        EXPECT_EQ(event.code, model.front());
                        model.pop_front();
                    }
                    break;
                }
            }
            // Checked after every step, so a divergence fails at the step that caused it and not
            // later.
            ASSERT_EQ(APP_QUEUE_Count(&ring), model.size());
            ASSERT_EQ(APP_QUEUE_IsEmpty(&ring), model.empty());
        }
    }
}

TEST(AppQueue, MissingOrBrokenRingsAreRefused) {
    AppEvent slots[4];
    EventRing ring{};
    EXPECT_EQ(APP_QUEUE_Setup(nullptr, slots, 4), 0);
    EXPECT_EQ(APP_QUEUE_Setup(&ring, nullptr, 4), 0);
    // One slot would give a capacity of 0; after these refusals ring.slots is still null, and the
    // following calls on the unbound ring all return 0.
    EXPECT_EQ(APP_QUEUE_Setup(&ring, slots, 1), 0);  // would hold nothing
    EXPECT_EQ(ring.slots, nullptr);
    AppEvent event{};
    EXPECT_EQ(APP_QUEUE_Put(&ring, Event(1)), 0);  // never bound
    EXPECT_EQ(APP_QUEUE_TryPut(nullptr, Event(1)), 0);
    EXPECT_EQ(APP_QUEUE_Take(&ring, &event), 0);
    ASSERT_EQ(APP_QUEUE_Setup(&ring, slots, 4), 1);
    // 4 equals slot_count, one past the last valid index; both Put and Take return 0 instead of
    // using it.
    ring.write = 4;  // an index outside the slots is never followed
    EXPECT_EQ(APP_QUEUE_Put(&ring, Event(1)), 0);
    EXPECT_EQ(APP_QUEUE_Take(&ring, &event), 0);
}

// emptied_by_initialize records whether APP_QUEUE_Initialize clears this ring; the rings marked
// false keep their contents across it.
struct RingCase {
    const char* name;
    EventRing* ring;
    std::uint16_t slots;
    bool emptied_by_initialize;
};

// One entry per data-ready channel is appended, each with 3 slots, so every channel's ring is
// checked like the named ones.
std::vector<RingCase> ApplicationRings() {
    std::vector<RingCase> rings = {
        {"BoardIdentityQueue", &BoardIdentityQueue, 3, false},
        {"CalCommandQueue", &CalCommandQueue, 7, false},
        {"ControllerTriggerQueue", &ControllerTriggerQueue, 7, true},
        {"ControllerConfigQueue", &ControllerConfigQueue, 7, true},
        {"OutputUpdateQueue", &OutputUpdateQueue, 2, true},
        {"HoldUpdateQueue", &HoldUpdateQueue, 2, false},
        {"GuiEventQueue", &GuiEventQueue, 20, false},
        {"GuiNotifyQueue", &GuiNotifyQueue, 10, false},
    };
    for (EventRing& ring : SensorDataReadyQueues) {
        rings.push_back({"SensorDataReadyQueues", &ring, 3, true});
    }
    return rings;
}

TEST(AppQueue, ApplicationRingsHoldOneEventLessThanTheirSlots) {
    const auto rings = ApplicationRings();
    for (const RingCase& c : rings) {
        SCOPED_TRACE(c.name);
        // Reset first so the count starts from zero; TryPut is used because it returns 0 on a full
        // ring, which ends the loop, where Put would overwrite.
        APP_QUEUE_Reset(c.ring);
        EXPECT_EQ(c.ring->slot_count, c.slots);
        std::uint32_t stored = 0;
        while (APP_QUEUE_TryPut(c.ring, Event(stored + 1)) == 1) {
            ++stored;
        }
        EXPECT_EQ(stored, c.slots - 1u);
    }
    // Every ring is full at this point, so IsEmpty afterwards shows exactly which rings Initialize
    // clears.
    APP_QUEUE_Initialize();
    for (const RingCase& c : rings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(APP_QUEUE_IsEmpty(c.ring), c.emptied_by_initialize);
        // Leaves every ring empty so later tests start without leftover events.
        APP_QUEUE_Reset(c.ring);
        EXPECT_TRUE(APP_QUEUE_IsEmpty(c.ring));
    }
}

TEST(AppQueue, DataReadyGoesToTheChannelsRingAndIgnoresOtherChannels) {
    APP_QUEUE_Initialize();
    for (std::uint8_t channel = 0; channel < APP_QUEUE_DATA_READY_CHANNELS; ++channel) {
        SCOPED_TRACE(+channel);
        EXPECT_EQ(APP_QUEUE_PutDataReady(Event(PERIODIC_TRIGGER), channel), 1);
        EXPECT_EQ(APP_QUEUE_PutDataReady(Event(PERIODIC_TRIGGER), channel), 1);
        // With 3 slots a channel's ring holds two events, so the third put returns 0 and the count
        // stays 2.
        EXPECT_EQ(APP_QUEUE_PutDataReady(Event(PERIODIC_TRIGGER), channel), 0);  // 3 slots
        EXPECT_EQ(APP_QUEUE_Count(&SensorDataReadyQueues[channel]), 2);
    }
    APP_QUEUE_Initialize();
    const auto rings = ApplicationRings();
    // Snapshots every ring's indices so any ring touched by a data-ready put for a channel outside
    // the range shows up as a change.
    std::vector<EventRing> before;
    for (const RingCase& c : rings) {
        before.push_back(*c.ring);
    }
    // Channel numbers the test treats as outside the data-ready range: the put still returns 1,
    // yet no ring's read or write index may move.
    for (std::uint8_t channel : {6, 7, 255}) {
        SCOPED_TRACE(+channel);
        EXPECT_EQ(APP_QUEUE_PutDataReady(Event(PERIODIC_TRIGGER), channel), 1);
    }
    for (std::size_t i = 0; i < rings.size(); ++i) {
        SCOPED_TRACE(rings[i].name);
        EXPECT_EQ(rings[i].ring->read, before[i].read);
        EXPECT_EQ(rings[i].ring->write, before[i].write);
    }
}

}  // namespace
