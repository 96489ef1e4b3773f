/*
 * Holds the constant step tables of the wizard's twelve variants and the lookups over them. Small
 * builders (Prompt, Measure, Limits, Result, Save, End) fill each CalWizardStep with its page,
 * build argument and Next/Back key actions, so each sequence reads as one row of twelve steps with
 * the end page at index 10. CalWizardStepSequences orders the sequences by variant number.
 * CAL_Wizard_ChooseVariant turns method, quantity and sensor layout into that number,
 * CAL_Wizard_Step reads one step of it, and the two group tests classify it.
 */
#include "cal_wizard_sequence.h"

#include "app_queue.h"
#include "ui_codes.h"

namespace {

// Key actions are {event, command} pairs and a zero member posts nothing, so kNone posts nothing
// and kBackStart posts both the Back event and the start command.
constexpr CalKeyAction kNone{0, 0};
constexpr CalKeyAction kStart{0, CAL_CMD_START};
// CAL_CMD_START plus 1 or 2 is the start that the second-point and third-point prompts post, and
// the kBackStart1 and kBackStart2 keys post it again to go back to those points.
constexpr CalKeyAction kStart1{0, CAL_CMD_START + 1};
constexpr CalKeyAction kStart2{0, CAL_CMD_START + 2};
constexpr CalKeyAction kRecord{0, CAL_CMD_RECORDPOINT};
constexpr CalKeyAction kDoCal{0, CAL_CMD_DOCAL};
constexpr CalKeyAction kNext{EVT_WIZARD_NEXT, 0};
constexpr CalKeyAction kBack{EVT_WIZARD_BACK, 0};
constexpr CalKeyAction kBackStart{EVT_WIZARD_BACK, CAL_CMD_START};
constexpr CalKeyAction kBackStart1{EVT_WIZARD_BACK, CAL_CMD_START + 1};
constexpr CalKeyAction kBackStart2{EVT_WIZARD_BACK, CAL_CMD_START + 2};

constexpr CalWizardStep Prompt(std::uint32_t argument, CalKeyAction forward,
                               CalKeyAction back = kNone) {
    return {CAL_WIZARD_PAGE_PROMPT, argument, forward, back};
}
constexpr CalWizardStep Measure(std::uint32_t argument, CalKeyAction forward,
                                CalKeyAction back = kNone) {
    return {CAL_WIZARD_PAGE_MEASURE, argument, forward, back};
}
constexpr CalWizardStep Limits(CalKeyAction forward, CalKeyAction back) {
    // Every limits page is built with argument 14 and every result page with argument 15.
    return {CAL_WIZARD_PAGE_LIMITS, 14, forward, back};
}
// Back comes first because every result step has one; only kOnePointOrp passes a forward action.
constexpr CalWizardStep Result(CalKeyAction back, CalKeyAction forward = kNone) {
    return {CAL_WIZARD_PAGE_RESULT, 15, forward, back};
}
constexpr CalWizardStep Save(std::uint32_t argument, CalKeyAction forward = kNone,
                             CalKeyAction back = kNone) {
    return {CAL_WIZARD_PAGE_SAVE, argument, forward, back};
}
constexpr CalWizardStep End(std::uint32_t argument) {
    return {CAL_WIZARD_PAGE_END, argument, kNone, kNone};
}
// A step whose page is CAL_WIZARD_PAGE_NONE makes CAL_Wizard_Step return none.
constexpr CalWizardStep kEmpty{CAL_WIZARD_PAGE_NONE, 0, kNone, kNone};

// Save arguments: 4 saved / 5 failed (with "Re-install sensor."), 7 / 8 for the process
// calibrations, 12 the failure of a temperature calibration; end arguments 6 (text 251), 9 and
// 13 (text 265).
constexpr CalWizardSequence kOnePointPhB{{Prompt(0, kStart), Measure(1, kDoCal, kBack),
                                          Limits(kNext, kBackStart), Result(kBack), Save(4),
                                          Save(5), kEmpty, kEmpty, kEmpty, kEmpty, End(6), kEmpty}};
// Each two-point or three-point sequence records its earlier points with kRecord and posts kDoCal
// only from the last measuring step.
constexpr CalWizardSequence kTwoPointPhB{{Prompt(0, kStart, kBack), Measure(1, kRecord, kBack),
                                          Prompt(2, kStart1, kBackStart), Measure(3, kDoCal, kBack),
                                          Limits(kNext, kBackStart1), Result(kBack), Save(4),
                                          Save(5), kEmpty, kEmpty, End(6), kEmpty}};
// Process sequences open on the measuring page, because the capture or reference-entry screen
// comes before them.
constexpr CalWizardSequence kProcessPhB{{Measure(1, kDoCal), Limits(kNext, kBackStart),
                                         Result(kBack), Save(7, kNext), Save(8), kEmpty, kEmpty,
                                         kEmpty, kEmpty, kEmpty, End(9), kEmpty}};
constexpr CalWizardSequence kOnePointPh{{Prompt(0, kStart, kBack), Measure(1, kDoCal, kBack),
                                         Result(kBackStart), Save(4), Save(5), kEmpty, kEmpty,
                                         kEmpty, kEmpty, kEmpty, End(6), kEmpty}};
constexpr CalWizardSequence kTwoPointPh{{Prompt(0, kStart, kBack), Measure(1, kRecord, kBack),
                                         Prompt(2, kStart1, kBackStart), Measure(3, kDoCal, kBack),
                                         Result(kBackStart1), Save(4), Save(5), kEmpty, kEmpty,
                                         kEmpty, End(6), kEmpty}};
// Without a limits page, the result follows the measurement directly, and Back from either save
// posts the second start command.
constexpr CalWizardSequence kProcessPh{{Measure(1, kDoCal, kBack),
                                        Result(kBack),
                                        Save(7, kNone, kStart1),
                                        Save(8, kNone, kStart1),
                                        {CAL_WIZARD_PAGE_NONE, 0, kNone, kStart1},
                                        kEmpty,
                                        kEmpty,
                                        kEmpty,
                                        kEmpty,
                                        kEmpty,
                                        End(9),
                                        kEmpty}};
constexpr CalWizardSequence kOnePointOrpB{
    {Prompt(0, kStart), Measure(1, kDoCal, kBack), Limits(kNext, kBackStart), Result(kBack),
     Save(4), Save(5), kEmpty, kEmpty, kEmpty, kEmpty, End(6), kEmpty}};
constexpr CalWizardSequence kProcessOrpB{{Measure(1, kDoCal), Limits(kNext, kBackStart),
                                          Result(kBack), Save(7), Save(8), kEmpty, kEmpty, kEmpty,
                                          kEmpty, kEmpty, End(9), kEmpty}};
// Unlike the other sequences, Next on this limits page posts the calibration command and the
// result page has its own Next.
constexpr CalWizardSequence kOnePointOrp{{Prompt(0, kStart), Measure(1, kDoCal, kBack),
                                          Limits(kDoCal, kBackStart), Result(kBack, kNext), Save(4),
                                          Save(5), kEmpty, kEmpty, kEmpty, kEmpty, End(6), kEmpty}};
constexpr CalWizardSequence kProcessOrp{{Measure(1, kDoCal), Limits(kNext, kBackStart),
                                         Result(kBack), Save(7), Save(8), kEmpty, kEmpty, kEmpty,
                                         kEmpty, kEmpty, End(9), kEmpty}};
// Step 1 (argument 11) records the live-temperature point, step 2 (argument 1) calibrates, and a
// failed save shows argument 12 instead of 5.
constexpr CalWizardSequence kTemperature{{Prompt(10, kStart, kBack), Measure(11, kRecord, kBack),
                                          Measure(1, kDoCal, kBackStart), Limits(kNext, kBack),
                                          Result(kBack), Save(4), Save(12), kEmpty, kEmpty, kEmpty,
                                          End(13), kEmpty}};
constexpr CalWizardSequence kThreePointPh{
    {Prompt(0, kStart, kBack), Measure(1, kRecord, kBack), Prompt(2, kStart1, kBackStart),
     Measure(3, kRecord, kBack), Prompt(17, kStart2, kBackStart1), Measure(18, kDoCal, kBack),
     Limits(kNext, kBackStart2), Result(kBack), Save(4), Save(5), End(6), kEmpty}};

}  // namespace

// The order is the variant number: for example a 2-Point pH on a layout-B sensor selects variant
// 1, kTwoPointPhB, and on any other sensor variant 4, kTwoPointPh.
const CalWizardSequence CalWizardStepSequences[CAL_WIZARD_VARIANTS] = {
    kOnePointPhB,  kTwoPointPhB, kProcessPhB,  kOnePointPh, kTwoPointPh,  kProcessPh,
    kOnePointOrpB, kProcessOrpB, kOnePointOrp, kProcessOrp, kTemperature, kThreePointPh,
};

std::optional<CalWizardStep> CAL_Wizard_Step(std::uint8_t variant, std::int32_t step) {
    // Both bounds are checked before indexing; the step is signed so a negative step from the
    // caller is rejected rather than wrapping.
    if (variant >= CAL_WIZARD_VARIANTS || step < 0 ||
        step >= static_cast<std::int32_t>(CAL_WIZARD_STEPS)) {
        return std::nullopt;
    }
    const CalWizardStep& row = CalWizardStepSequences[variant].steps[step];
    if (row.page == CAL_WIZARD_PAGE_NONE) {
        return std::nullopt;
    }
    return row;
}

std::optional<CalWizardChoice> CAL_Wizard_ChooseVariant(std::uint8_t method, std::uint8_t quantity,
                                                        bool layout_b) {
    struct Row {
        std::uint8_t method;
        std::uint8_t quantity;
        std::uint8_t variant_b;  // on a layout-B sensor
        std::uint8_t variant;    // on every other sensor
        CalWizardFirst first;
        bool temperature;
    };
    // Each method and quantity pair occurs once, so the first match is the only one. Example:
    // method 2, quantity 2, not layout B gives variant 9 with a Process opening. Both temperature
    // rows give variant 10 whatever the layout.
    constexpr Row kRows[] = {
        {0, 1, 0, 3, CalWizardFirst::Prompt, false},    // 1-Point pH
        {0, 2, 6, 8, CalWizardFirst::Prompt, false},    // 1-Point ORP
        {0, 3, 10, 10, CalWizardFirst::Prompt, true},   // 1-Point degrees C
        {0, 4, 10, 10, CalWizardFirst::Prompt, true},   // 1-Point degrees F
        {1, 1, 1, 4, CalWizardFirst::Prompt, false},    // 2-Point pH
        {4, 1, 11, 11, CalWizardFirst::Prompt, false},  // 3-Point pH
        {2, 1, 2, 5, CalWizardFirst::Process, false},   // Process pH
        {2, 2, 7, 9, CalWizardFirst::Process, false},   // Process ORP
    };
    for (const Row& row : kRows) {
        if (row.method == method && row.quantity == quantity) {
            return CalWizardChoice{layout_b ? row.variant_b : row.variant, row.first,
                                   row.temperature};
        }
    }
    // Combinations such as method 2 with quantity 3 have no row and give none.
    return std::nullopt;
}

bool CAL_Wizard_IsSaveGroup(std::uint8_t variant) {
    // Bit n stands for variant n, giving the mask 0x0CC7; variant 6 shifts to 1, variant 5 to 0.
    constexpr std::uint16_t kSaveGroup =
        1u << 0 | 1u << 1 | 1u << 2 | 1u << 6 | 1u << 7 | 1u << 10 | 1u << 11;
    // The bound is tested first, so a variant of 32 or more never reaches the shift.
    return variant < CAL_WIZARD_VARIANTS && (kSaveGroup >> variant & 1u) != 0;
}

bool CAL_Wizard_IsProcessGroup(std::uint8_t variant) {
    // Needs no bound check, since every other value, including those above 11, yields false.
    return variant == 2 || variant == 5 || variant == 7 || variant == 9;
}
