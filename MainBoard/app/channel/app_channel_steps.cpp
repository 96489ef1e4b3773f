// The start-up step lists of the sensor types and the step runner.
#include <cstdint>
#include <span>

#include "app_channel_machine.h"
#include "app_channel_private.h"
#include "sensor_type.h"

namespace {

// Every list must end with this step, and running it posts STEPS_DONE.
constexpr std::uint32_t kLastStep = 6;

// Which sensors a list serves: detected types, the record's mode and, where it matters, the
// protocol kind of the position.
constexpr std::uint8_t kAnyKind = 0xFF;
struct StepListRow {
    std::uint32_t types;  // bit t: sensor type t
    std::uint8_t mode;    // 0 analog, 1 digital
    // kAnyKind matches any protocol kind of the position.
    std::uint8_t protocol_kind;
    std::span<const SensorStepRow> steps;
};

// Rows run in array order, not step order. This list therefore runs steps 0, 1, 5, 2, 3, 6.
constexpr SensorStepRow kOptO2Command[] = {
    {0, CHANNEL_SEQ_STEP0_COMMAND}, {1, CHANNEL_SEQ_STEP1}, {5, CHANNEL_SEQ_STEP5_OPT_O2},
    {2, CHANNEL_SEQ_STEP2},         {3, CHANNEL_SEQ_STEP3}, {6, CHANNEL_SEQ_STEP6_OPT_O2}};
// The digital lists that include step 3 ask the cycle question after step 2.
constexpr SensorStepRow kPhMemory[] = {{0, CHANNEL_SEQ_STEP0_PH_MEMORY},
                                       {1, CHANNEL_SEQ_STEP1},
                                       {2, CHANNEL_SEQ_STEP2},
                                       {3, CHANNEL_SEQ_STEP3},
                                       {6, CHANNEL_SEQ_STEP6_PH_MEMORY}};
// Analog lists run only step 0 and step 6.
constexpr SensorStepRow kPhAnalog[] = {{0, CHANNEL_SEQ_STEP0_PH_ANALOG},
                                       {6, CHANNEL_SEQ_STEP6_PH_ANALOG}};
constexpr SensorStepRow kCo2HiCommand[] = {{0, CHANNEL_SEQ_STEP0_CO2_HI},
                                           {1, CHANNEL_SEQ_STEP1},
                                           {2, CHANNEL_SEQ_STEP2},
                                           {6, CHANNEL_SEQ_STEP6_CO2_HI}};
constexpr SensorStepRow kO2Analog[] = {{0, CHANNEL_SEQ_STEP0_O2_ANALOG},
                                       {6, CHANNEL_SEQ_STEP6_O2_ANALOG}};
constexpr SensorStepRow kO2Memory[] = {{0, CHANNEL_SEQ_STEP0_MEMORY},
                                       {1, CHANNEL_SEQ_STEP1},
                                       {2, CHANNEL_SEQ_STEP2},
                                       {3, CHANNEL_SEQ_STEP3},
                                       {6, CHANNEL_SEQ_STEP6_O2_MEMORY}};
constexpr SensorStepRow kCondCommand[] = {{0, CHANNEL_SEQ_STEP0_COMMAND},
                                          {1, CHANNEL_SEQ_STEP1},
                                          {2, CHANNEL_SEQ_STEP2},
                                          {6, CHANNEL_SEQ_STEP6_COND_COMMAND}};
constexpr SensorStepRow kCondMemory[] = {{0, CHANNEL_SEQ_STEP0_COND_MEMORY},
                                         {1, CHANNEL_SEQ_STEP1},
                                         {2, CHANNEL_SEQ_STEP2},
                                         {6, CHANNEL_SEQ_STEP6_COND_MEMORY}};
constexpr SensorStepRow kCondAnalog[] = {{0, CHANNEL_SEQ_STEP0_COND_ANALOG},
                                         {6, CHANNEL_SEQ_STEP6_COND_ANALOG}};
constexpr SensorStepRow kTdlCommand[] = {{0, CHANNEL_SEQ_STEP0_TDL},
                                         {1, CHANNEL_SEQ_STEP1},
                                         {2, CHANNEL_SEQ_STEP2},
                                         {6, CHANNEL_SEQ_STEP6_TDL}};
constexpr SensorStepRow kO3Analog[] = {{0, CHANNEL_SEQ_STEP0_O3_ANALOG},
                                       {6, CHANNEL_SEQ_STEP6_O3_ANALOG}};
// Only the digital O3 list has step 4, the polarisation step, and it has no step 3.
constexpr SensorStepRow kO3Memory[] = {{0, CHANNEL_SEQ_STEP0_MEMORY},
                                       {1, CHANNEL_SEQ_STEP1},
                                       {2, CHANNEL_SEQ_STEP2},
                                       {4, CHANNEL_SEQ_STEP4},
                                       {6, CHANNEL_SEQ_STEP6_O3_MEMORY}};

// The first row that serves the sensor gives its list. Types 4, 9-11 and 18-20 have none.
constexpr StepListRow kStepLists[] = {
    {SensorTypes({12}), 1, LINK_KIND_COMMAND_SENSOR, kOptO2Command},
    {SensorTypes({0, 14, 16}), 1, kAnyKind, kPhMemory},
    {SensorTypes({0, 14, 16}), 0, kAnyKind, kPhAnalog},
    {SensorTypes({17}), 1, LINK_KIND_COMMAND_SENSOR, kCo2HiCommand},
    {SensorTypes({1, 2, 3, 15}), 0, kAnyKind, kO2Analog},
    {SensorTypes({1, 2, 3, 15}), 1, kAnyKind, kO2Memory},
    {SensorTypes({5, 6, 7, 8}), 1, LINK_KIND_COMMAND_SENSOR, kCondCommand},
    {SensorTypes({5, 6, 7, 8}), 1, LINK_KIND_MEMORY_SENSOR, kCondMemory},
    {SensorTypes({5, 6, 7, 8}), 0, kAnyKind, kCondAnalog},
    {SensorTypes({21}), 1, LINK_KIND_COMMAND_SENSOR, kTdlCommand},
    {SensorTypes({13}), 0, kAnyKind, kO3Analog},
    {SensorTypes({13}), 1, kAnyKind, kO3Memory},
};

// This is checked at compile time. Every list is non-empty, fits in APP_CHANNEL_STEP_MAX rows and
// ends with step 6, so APP_CHANNEL_RunStep always reaches its STEPS_DONE post.
constexpr bool ListsEndWithStepSix() {
    for (const StepListRow& row : kStepLists) {
        if (row.steps.empty() || row.steps.size() > APP_CHANNEL_STEP_MAX ||
            row.steps.back().step != kLastStep) {
            return false;
        }
    }
    return true;
}
static_assert(ListsEndWithStepSix());

// Handlers at or above CHANNEL_SEQ_STEP1 index this table at handler - CHANNEL_SEQ_STEP1. The
// assertion keeps its size equal to that range.
constexpr ChannelStepFunction kChannelSteps[] = {APP_CHANNEL_StartupStep1, APP_CHANNEL_StartupStep2,
                                                 APP_CHANNEL_StartupStep3,
                                                 APP_CHANNEL_StartupStep4};
static_assert(std::size(kChannelSteps) == CHANNEL_SEQ_COUNT - CHANNEL_SEQ_STEP1);

// All null until APP_CHANNEL_SetSequenceHandlers is called, and RunRow skips null entries.
ChannelSequenceTable g_sequence{};

const StepListRow* FindStepList(std::uint8_t type, const SensorRecord& sensor);
void RunRow(std::uint8_t channel, const SensorStepRow& row);

}  // namespace

using namespace channel_machine;

void APP_CHANNEL_SetSequenceHandlers(const ChannelSequenceTable* table) {
    // The table is copied, so the caller's table need not outlive the call. A null table clears
    // every handler.
    g_sequence = table != nullptr ? *table : ChannelSequenceTable{};
}

const ChannelSequenceTable& APP_CHANNEL_GetSequenceHandlers() {
    return g_sequence;
}

void APP_CHANNEL_SelectStartupSteps(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ChannelMachineState& machine = Machine(channel);
    const StepListRow* list = FindStepList(Runtime(channel).detected_type,
                                           *APP_CHANNEL_GetSensorRecord(channel, nullptr));
    // The callback and the index are reset on every selection, so a restart begins at row 0.
    machine.step_callback = APP_CHANNEL_StepCallback;
    machine.step_index = 0;
    if (list == nullptr) {
        // Nothing to start: the channel runs at once.
        machine.steps = nullptr;
        machine.step_count = 0;
        APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_STEPS_DONE);
        return;
    }
    machine.steps = list->steps.data();
    machine.step_count = static_cast<std::uint8_t>(list->steps.size());
    // Row 0 runs at once. Each later row runs on a STEP_DONE or ACKNOWLEDGE event.
    RunRow(channel, machine.steps[0]);
}

void APP_CHANNEL_RunStep(std::uint8_t channel, const AppEvent& event) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ChannelMachineState& machine = Machine(channel);
    if (event.code == CHANNEL_EVENT_STEPS_DONE) {
        APP_CHANNEL_ClosePrompt(channel);
        return;
    }
    // Acknowledging prompts 18-20 only closes the prompt. The polarisation step advances only
    // through the STEP_DONE posted by its tick.
    if (event.code == CHANNEL_EVENT_ACKNOWLEDGE && event.argument1 >= APP_CHANNEL_PromptCode(18) &&
        event.argument1 <= APP_CHANNEL_PromptCode(20)) {
        APP_CHANNEL_ClosePrompt(channel);
        return;
    }
    if (event.code == CHANNEL_EVENT_ACKNOWLEDGE || event.code == CHANNEL_EVENT_STEP_DONE) {
        // A late or repeated step report past the list's end runs nothing.
        if (machine.steps == nullptr || machine.step_index + 1 >= machine.step_count) {
            return;
        }
        ++machine.step_index;
        const SensorStepRow& row = machine.steps[machine.step_index];
        RunRow(channel, row);
        if (row.step == kLastStep) {
            APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_STEPS_DONE);
        }
        return;
    }
    // Every other event, such as the answers to prompts 4 and 18, goes to the callback set at
    // selection.
    if (machine.step_callback != nullptr) {
        machine.step_callback(channel, event);
    }
}

namespace {

const StepListRow* FindStepList(std::uint8_t type, const SensorRecord& sensor) {
    for (const StepListRow& row : kStepLists) {
        // The first matching row wins, so row order matters. For example, a digital type 12 sensor
        // on a memory-page position matches no row.
        if (SensorTypeMaskHas(row.types, type) && row.mode == sensor.mode &&
            (row.protocol_kind == kAnyKind || row.protocol_kind == sensor.protocol_kind)) {
            return &row;
        }
    }
    return nullptr;
}

void RunRow(std::uint8_t channel, const SensorStepRow& row) {
    // Handlers below CHANNEL_SEQ_STEP1 come from the externally set table; the others are the
    // channel's own steps 1-4.
    if (row.handler >= CHANNEL_SEQ_STEP1) {
        kChannelSteps[row.handler - CHANNEL_SEQ_STEP1](channel);
    } else if (g_sequence.handlers[row.handler] != nullptr) {
        g_sequence.handlers[row.handler](channel);
    }
}

}  // namespace
