// The board meter's steps (the board measures and computes; the steps hand it the points and queue
// its jobs) and the cell electronics' steps (computed here, written into the sensor by a job), with
// their step tables. The item roles differ between the two families, so each names its own ids.
#include <cmath>

#include "app_channel_machine.h"
#include "app_filter.h"
#include "app_topology.h"
#include "cal_context.h"
#include "chem_math.h"
#include "elec_cal_context.h"
#include "sensor_job.h"

namespace {

using cal::CalB;
using cal::CalF;
using mea::GetB;
using mea::GetF;
using mea::SetB;
using mea::SetF;

// ---- Items --------------------------------------------------------------------------------------

// Shared by both families.
constexpr DataItemId kReading = CalF(4);        // current reading
constexpr DataItemId kReadingStatus = CalB(8);  // status of the reading
// Both families write this byte together with kReadingStatus. The board compute steps refuse any
// nonzero value, and CellFailed sets it to ELEC_CAL_UNUSABLE.
constexpr DataItemId kInputStatus = CalB(9);    // CAL_ITEM_INPUT_STATUS
constexpr DataItemId kEditedRef = CalF(6);      // reference the user edits for the point
constexpr DataItemId kResultGain = CalF(0);     // board: gain; cell: linear coefficient
constexpr DataItemId kResultSquare = CalF(1);   // cell: square coefficient
constexpr DataItemId kResultOffset = CalF(2);   // offset
// Point p uses C:float 7 + p, so point 2 is C:float 9. PrepareDefaults fills these from
// kDefaultRefs, and the cell compute reads its readings from them.
constexpr std::uint16_t kPointFloats0 = 7;      // C:float 7-9: board references, cell readings
// Board tables and the current input.
constexpr DataItemId kBoardLastRef = CalF(5);  // copy of the edited reference, last pass
// Point p's reading goes to C:float 10 + p. The board compute steps compare slots 10 and 11, and
// slot 12 as well for temperature.
constexpr std::uint16_t kBoardReading0 = 10;   // C:float 10-12: readings of points 0-2
constexpr DataItemId kBoardPoint = CalB(17);   // point number handed to the board
// Cell tables.
constexpr DataItemId kCellRefCopy = CalF(10);  // copy of the edited reference
// C:float 10-13 serve the board tables as readings and the cell tables as the reference copy and
// references. The two families share the numbers only because one calibration runs at a time.
constexpr std::uint16_t kCellRef0 = 11;        // C:float 11-13: references of points 0-2

// Sensor-block items of the board measure: the ring's output status.
constexpr DataItemId kFeedStatus = mea::SensorB(6);
// This is handed to the filter feed as its third item and is not read in this file.
constexpr DataItemId kFeedSpare = mea::SensorF(6);
// Cell measure: the status of the calibration rings' inputs.
constexpr DataItemId kCellStatus = mea::SensorB(24);
constexpr DataItemId kCellLinStatus = mea::SensorB(26);

// These are the ring numbers given to APP_FILTER_GetRingB for the two cell tables. Each is
// averaged over kHighDepth samples in mode kHighDepthMode.
constexpr std::uint8_t kCellRing = 2;
constexpr std::uint8_t kCellLinRing = 3;
constexpr std::uint8_t kHighDepthMode = 3;  // ten samples
constexpr std::uint32_t kHighDepth = 10;

constexpr std::uint8_t kMeterKind = LINK_KIND_ANALOG;
// kEqual decides when two values count as the same (Same and the degenerate fits). kTiny is the
// smallest magnitude taken as nonzero. kTiny and kRawMax bound a usable raw value, and a cell
// average above kOverRange gets status 1.
constexpr double kEqual = 1e-9;
constexpr double kTiny = 1e-19;
constexpr double kRawMax = 1e8;
constexpr double kOverRange = 9.999e9;
// Set n comes from CAL_ITEM_ELEC_RANGE. For n of 3 or more, prepare does nothing, compute fails
// and verify passes.
constexpr std::uint8_t kCoefficientSets = 3;  // n = 0, 1 quadratic; 2 straight line

// Sensor information floats of the cell curves, each base + coefficient set n.
constexpr std::uint16_t kInfoSquareMin = 115;
// Each base is offset by n; for set 1 the linear bounds are info floats 122 and 125.
constexpr std::uint16_t kInfoSquareMax = 118;
constexpr std::uint16_t kInfoLinearMin = 121;
constexpr std::uint16_t kInfoLinearMax = 124;
constexpr std::uint16_t kInfoOffsetMin = 127;
constexpr std::uint16_t kInfoOffsetMax = 130;
constexpr std::uint16_t kInfoSquare = 139;
constexpr std::uint16_t kInfoLinear = 142;
constexpr std::uint16_t kInfoOffset = 145;
// Point p of set n reads info float 148 + 3p + n; set 1 gives 149, 152 and 155.
constexpr std::uint16_t kInfoDefaultRef0 = 148;  // 148, 151, 154: references of points 0-2
// The linear cell's stored line, bounds and default references.
constexpr DataItemId kInfoLinSlopeMin = mea::InfoF(135);
// These are single per-channel items, not indexed by a set. They are read by the linear cell's
// prepare, compute and verify steps.
constexpr DataItemId kInfoLinSlopeMax = mea::InfoF(136);
constexpr DataItemId kInfoLinOffsetMin = mea::InfoF(137);
constexpr DataItemId kInfoLinOffsetMax = mea::InfoF(138);
constexpr DataItemId kInfoLinSlope = mea::InfoF(157);
constexpr DataItemId kInfoLinOffset = mea::InfoF(158);
constexpr DataItemId kInfoLinRef0 = mea::InfoF(159);
constexpr DataItemId kInfoLinRef1 = mea::InfoF(160);

// The board measure of each source: the sensor value (and status) item v, the ring's noise floor
// and the factor from the board's unit to the displayed one.
struct BoardFeedRow {
    // The source range is inclusive at both ends. CAL_ElecBoardMeasure uses the first row whose
    // range holds the source.
    std::uint8_t source_first;
    std::uint8_t source_last;
    // This is number n of both the sensor float and the sensor byte that are fed to the filter as
    // value and status.
    std::uint8_t item;
    float noise_floor;
    // The factor multiplies the ring's newest sample; a voltage sample of 1500 gives 1.5, and a
    // current sample of 2000 gives 2.
    float factor;
};
// Sources 5, 6 and 7 have no row, so a board measure for them changes nothing.
constexpr BoardFeedRow kBoardFeeds[] = {
    {ELEC_SOURCE_RG, ELEC_SOURCE_RG, 2, 100.0f, 1.0f},
    {ELEC_SOURCE_RESISTANCE_FIRST, ELEC_SOURCE_RESISTANCE_LAST, 5, 100.0f, 1.0f},
    {ELEC_SOURCE_CURRENT_LOW, ELEC_SOURCE_CURRENT_HIGH, 4, 1e-5f, 1.0f / 1000.0f},
    {ELEC_SOURCE_VOLTAGE, ELEC_SOURCE_VOLTAGE, 0, 0.18f, 0.001f},
    {ELEC_SOURCE_RR, ELEC_SOURCE_RR, 3, 100.0f, 1.0f},
    {ELEC_SOURCE_TEMPERATURE, ELEC_SOURCE_TEMPERATURE, 1, 100.0f, 1.0f},
};

// Default references of the prepare steps, by source.
struct DefaultRefsRow {
    std::uint8_t source;
    float refs[3];
    // count says how many refs are written, 2 or 3; entries past it are not read.
    std::uint8_t count;
};
// Each row matches one source exactly and writes refs[k] to C:float 7 + k. Source 9 writes 1e5 and
// 1e6; temperature writes three references, to slots 7-9.
constexpr DefaultRefsRow kDefaultRefs[] = {
    {ELEC_SOURCE_RG, {30.0f, 500.0f}, 2},
    {ELEC_SOURCE_RR, {30.0f, 200.0f}, 2},
    {ELEC_SOURCE_VOLTAGE, {-1.5f, 1.5f}, 2},
    {ELEC_SOURCE_CURRENT_LOW, {0.0f, -750.0f}, 2},
    {ELEC_SOURCE_CURRENT_HIGH, {-750.0f, -7500.0f}, 2},
    {8, {1e6f, 1e7f}, 2},
    {9, {1e5f, 1e6f}, 2},
    {10, {1e4f, 1e5f}, 2},
    {11, {1e3f, 1e4f}, 2},
    {12, {100.0f, 1e3f}, 2},
    {ELEC_SOURCE_TEMPERATURE, {1000.0f, 3000.0f, 66000.0f}, 3},
};

// These helpers reach a calibration-context float by its number, always at index 0. Info reads
// sensor information float n of the given channel.
DataItemId CalFloat(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
float Cal(std::uint16_t n) {
    return GetF(CalFloat(n), 0);
}
void SetCal(std::uint16_t n, float value) {
    SetF(CalFloat(n), 0, value);
}
float Info(std::uint8_t channel, std::uint16_t n) {
    return GetF(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n), channel);
}
// The comparison is done in doubles against kEqual; Same(30, 30) is true and Same(30, 30.001) is
// false.
bool Same(float a, float b) {
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) < kEqual;
}

// Queues a meter job for the channel's position; false when the link refused it.
bool QueueMeterJob(std::uint8_t channel, std::uint16_t job) {
    // The request carries the job, the analog link kind and the channel's sensor index. Any
    // nonzero result from CAL_QueueLinkRequest counts as queued.
    return CAL_QueueLinkRequest(
               APP_LINK_MakeRequest(job, kMeterKind, APP_CHANNEL_GetSensorIndex(channel))) != 0;
}

// Hands the board the point and asks it to compute; pending unless the link refused the job.
std::uint8_t AskBoardToCompute(std::uint8_t channel, std::uint8_t point) {
    // The point is written into kBoardPoint before the job is queued. The result is
    // ELEC_CAL_COMPUTE_PENDING (2) when the link took the job, ELEC_CAL_COMPUTE_FAILED (1) when it
    // refused.
    SetB(kBoardPoint, 0, point);
    return QueueMeterJob(channel, SENSOR_JOB_METER_COMPUTE) ? ELEC_CAL_COMPUTE_PENDING
                                                            : ELEC_CAL_COMPUTE_FAILED;
}

// Resets each of the FILTER_C_SLOTS C rings, including slot 0, which the board measure reads.
void ClearElecCalRings() {
    for (std::uint8_t slot = 0; slot < FILTER_C_SLOTS; ++slot) {
        APP_FILTER_ResetRing(APP_FILTER_GetRingC(slot));
    }
}

// Every board prepare step runs this. The rings are cleared even when no row matches the source;
// in that case the point references keep their previous values.
void PrepareDefaults() {
    ClearElecCalRings();
    const std::uint8_t source = GetB(CAL_ITEM_ELEC_SOURCE, 0);
    for (const DefaultRefsRow& row : kDefaultRefs) {
        if (row.source == source) {
            for (std::uint8_t k = 0; k < row.count; ++k) {
                SetCal(static_cast<std::uint16_t>(kPointFloats0 + k), row.refs[k]);
            }
            return;
        }
    }
}

// The cell measure of ring (of the channel's calibration rings) with the status of its input.
void CellMeasure(std::uint8_t channel, std::uint8_t ring, DataItemId input_status) {
    // Status precedence: the channel's input byte equal to ELEC_CAL_UNUSABLE gives 3; otherwise an
    // average above kOverRange gives 1; an average below kTiny is stored as 0 with status 0.
    // Unlike the board measure, the reading is stored even when unusable.
    const std::uint8_t p = ElecCalPointIndex;
    float x = APP_FILTER_GetAverage(APP_FILTER_GetRingB(channel, ring), kHighDepthMode, kHighDepth);
    std::uint8_t status = 0;
    if (GetB(input_status, channel) == ELEC_CAL_UNUSABLE) {
        status = ELEC_CAL_UNUSABLE;
    } else if (x > kOverRange) {
        status = 1;
    } else if (x < kTiny) {
        x = 0.0f;
    }
    SetB(kReadingStatus, 0, status);
    SetB(kInputStatus, 0, status);
    SetF(kReading, 0, x);
    SetCal(static_cast<std::uint16_t>(kPointFloats0 + p), x);
    CAL_ElecCellTakeReference(p);
}

// A raw value the stored curve gives back for a reading; out of range fails.
bool RawUsable(double x) {
    // The bounds are inclusive: anything from kTiny to kRawMax passes, while zero and negatives
    // fail.
    return x <= kRawMax && x >= kTiny;
}

// This is used only when a reading cannot be turned into a usable raw value. It marks the input
// unusable, which the degenerate-fit failures do not.
std::uint8_t CellFailed() {
    SetB(kInputStatus, 0, ELEC_CAL_UNUSABLE);
    return ELEC_CAL_COMPUTE_FAILED;
}

// value within [low, high], each bound applied only when its magnitude is not negligible.
bool WithinBounds(float value, float low, float high) {
    // A bound near zero is skipped. WithinBounds(-1, 0, 2) is true because the zero low bound is
    // ignored, while WithinBounds(3, 0, 2) is false.
    if (std::fabs(low) >= kTiny && value < low) {
        return false;
    }
    return !(std::fabs(high) >= kTiny && value > high);
}

}  // namespace

// ---- Board meter --------------------------------------------------------------------------------

void CAL_ElecBoardMeasure(std::uint8_t channel) {
    const std::uint8_t source = GetB(CAL_ITEM_ELEC_SOURCE, 0);
    const BoardFeedRow* feed = nullptr;
    // With no matching row (sources 5-7 or an unknown source), the function returns with every
    // item unchanged.
    for (const BoardFeedRow& row : kBoardFeeds) {
        if (source >= row.source_first && source <= row.source_last) {
            feed = &row;
            break;
        }
    }
    if (feed == nullptr) {
        return;
    }
    // Value and status come from the sensor float and byte numbered by the row's item, for this
    // channel, filtered with the row's noise floor. The ring's output status is read back from
    // kFeedStatus right after.
    const FilterFeed input{APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, feed->item),
                           APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, feed->item),
                           kFeedSpare,
                           kFeedStatus,
                           feed->noise_floor,
                           0,
                           channel};
    APP_FILTER_FeedSlot(&input);
    const std::uint8_t status = GetB(kFeedStatus, channel);
    // An unusable pass returns before the reading, the reference and the point's reading slot
    // change. Those keep the values of the last usable pass.
    if (status == ELEC_CAL_UNUSABLE) {
        SetB(kInputStatus, 0, ELEC_CAL_UNUSABLE);
        SetB(kReadingStatus, 0, ELEC_CAL_UNUSABLE);
        return;
    }
    // Mode 0 is the newest sample alone.
    const float reading =
        APP_FILTER_GetAverage(APP_FILTER_GetRingC(0), 0, kHighDepth) * feed->factor;
    SetF(kReading, 0, reading);
    SetB(kReadingStatus, 0, status);
    // For point p, the reference is taken before the reading is stored in C:float 10 + p.
    const std::uint8_t p = ElecCalPointIndex;
    CAL_ElecBoardTakeReference(p);
    SetCal(static_cast<std::uint16_t>(kBoardReading0 + p), reading);
    SetB(kInputStatus, 0, status);
}

// Writes both kBoardLastRef and C:float 7 + point. The voltage steps later scale kBoardLastRef by
// 1000.
void CAL_ElecBoardTakeReference(std::uint8_t point) {
    const float ref = GetF(kEditedRef, 0);
    SetF(kBoardLastRef, 0, ref);
    SetCal(static_cast<std::uint16_t>(kPointFloats0 + point), ref);
}

// Loads the point's stored reference for editing. Only point 0 queues METER_START, and whether the
// link took that job is not checked.
void CAL_ElecBoardStart(std::uint8_t channel, std::uint8_t point) {
    SetF(kEditedRef, 0, Cal(static_cast<std::uint16_t>(kPointFloats0 + point)));
    if (point == 0) {
        QueueMeterJob(channel, SENSOR_JOB_METER_START);
    }
}

// The result is only whether the link took the METER_POINT job.
bool CAL_ElecBoardRecord(std::uint8_t channel, std::uint8_t point) {
    SetB(kBoardPoint, 0, point);
    return QueueMeterJob(channel, SENSOR_JOB_METER_POINT);
}

std::uint8_t CAL_ElecBoardCompute(std::uint8_t channel, std::uint8_t) {
    if (GetB(kInputStatus, 0) != 0 || Same(Cal(7), Cal(8)) || Same(Cal(10), Cal(11))) {
        return ELEC_CAL_COMPUTE_FAILED;
    }
    return AskBoardToCompute(channel, 1);
}

// The queue result is not checked.
void CAL_ElecBoardSave(std::uint8_t channel, std::uint8_t) {
    QueueMeterJob(channel, SENSOR_JOB_METER_SAVE);
}

// The board takes millivolts.
std::uint8_t CAL_ElecVoltageCompute(std::uint8_t channel, std::uint8_t) {
    // Unlike CAL_ElecBoardCompute, this checks the input status only after scaling kBoardLastRef,
    // and fails only on ELEC_CAL_UNUSABLE rather than on any nonzero status.
    if (Same(Cal(7), Cal(8)) || Same(Cal(10), Cal(11))) {
        return ELEC_CAL_COMPUTE_FAILED;
    }
    // Scales the last reference by 1000; 1.5 becomes 1500.
    SetF(kBoardLastRef, 0, GetF(kBoardLastRef, 0) * 1000.0f);
    if (GetB(kInputStatus, 0) == ELEC_CAL_UNUSABLE) {
        return ELEC_CAL_COMPUTE_FAILED;
    }
    return AskBoardToCompute(channel, 1);
}

bool CAL_ElecVoltageRecord(std::uint8_t channel, std::uint8_t point) {
    // The last reference is scaled by 1000 before the point is handed to the board, as in the
    // compute step.
    SetF(kBoardLastRef, 0, GetF(kBoardLastRef, 0) * 1000.0f);
    return CAL_ElecBoardRecord(channel, point);
}

void CAL_ElecVoltageSave(std::uint8_t channel, std::uint8_t unused) {
    // Both references are scaled in place before the save job; -1.5 and 1.5 become -1500 and 1500.
    SetCal(7, Cal(7) * 1000.0f);
    SetCal(8, Cal(8) * 1000.0f);
    CAL_ElecBoardSave(channel, unused);
}

std::uint8_t CAL_ElecTempCompute(std::uint8_t channel, std::uint8_t) {
    // Each of points 0 and 1 must differ from point 2, in both reference (slots 7 and 8 against 9)
    // and reading (10 and 11 against 12). Points 0 and 1 against each other were checked when
    // point 1 was recorded. The board then computes point 2.
    if (GetB(kInputStatus, 0) != 0 || Same(Cal(7), Cal(9)) || Same(Cal(8), Cal(9)) ||
        Same(Cal(10), Cal(12)) || Same(Cal(11), Cal(12))) {
        return ELEC_CAL_COMPUTE_FAILED;
    }
    return AskBoardToCompute(channel, 2);
}

bool CAL_ElecTempRecord(std::uint8_t channel, std::uint8_t point) {
    // Recording point 1 fails, with no job, when it repeats point 0's reference or reading.
    if (point == 1 && (Same(Cal(7), Cal(8)) || Same(Cal(10), Cal(11)))) {
        return false;
    }
    return CAL_ElecBoardRecord(channel, point);
}

// All six prepare steps run the same lookup, keyed by CAL_ITEM_ELEC_SOURCE rather than by the
// table.
void CAL_ElecPrepareRg(std::uint8_t) {
    PrepareDefaults();
}
void CAL_ElecPrepareRr(std::uint8_t) {
    PrepareDefaults();
}
void CAL_ElecPrepareVoltage(std::uint8_t) {
    PrepareDefaults();
}
void CAL_ElecPrepareCurrent(std::uint8_t) {
    PrepareDefaults();
}
void CAL_ElecPrepareResistance(std::uint8_t) {
    PrepareDefaults();
}
void CAL_ElecPrepareTemp(std::uint8_t) {
    PrepareDefaults();
}

// ---- Cell electronics ---------------------------------------------------------------------------

void CAL_ElecCellMeasure(std::uint8_t channel) {
    // Uses ring kCellRing with input status kCellStatus; the linear table uses kCellLinRing and
    // kCellLinStatus instead.
    CellMeasure(channel, kCellRing, kCellStatus);
}

void CAL_ElecCellLinMeasure(std::uint8_t channel) {
    CellMeasure(channel, kCellLinRing, kCellLinStatus);
}

// The cell keeps its references at C:float 11 + point, leaving 7 + point for its readings.
void CAL_ElecCellTakeReference(std::uint8_t point) {
    const float ref = GetF(kEditedRef, 0);
    SetF(kCellRefCopy, 0, ref);
    SetCal(static_cast<std::uint16_t>(kCellRef0 + point), ref);
}

// Loads the point's stored reference for editing; no job is queued.
void CAL_ElecCellStart(std::uint8_t, std::uint8_t point) {
    SetF(kEditedRef, 0, Cal(static_cast<std::uint16_t>(kCellRef0 + point)));
}

void CAL_ElecCellPrepare(std::uint8_t channel) {
    // Copies the three default references of set n from the channel's information floats.
    const std::uint8_t n = GetB(CAL_ITEM_ELEC_RANGE, 0);
    if (n >= kCoefficientSets) {
        return;  // no such set: no defaults
    }
    for (std::uint16_t p = 0; p < 3; ++p) {
        SetCal(static_cast<std::uint16_t>(kCellRef0 + p),
               Info(channel, static_cast<std::uint16_t>(kInfoDefaultRef0 + 3 * p + n)));
    }
}

// Fills only points 0 and 1, from the channel's two stored references.
void CAL_ElecCellLinPrepare(std::uint8_t channel) {
    SetCal(kCellRef0, GetF(kInfoLinRef0, channel));
    SetCal(kCellRef0 + 1, GetF(kInfoLinRef1, channel));
}

std::uint8_t CAL_ElecCellCompute(std::uint8_t channel, std::uint8_t) {
    // Only set n chooses the curve; the selector is not read, so compute entries 1 and 2 of
    // ElecCalTableCell behave alike.
    const std::uint8_t n = GetB(CAL_ITEM_ELEC_RANGE, 0);
    if (n >= kCoefficientSets) {
        return ELEC_CAL_COMPUTE_FAILED;
    }
    const ChemQuadratic curve{Info(channel, kInfoLinear + n), Info(channel, kInfoSquare + n)};
    const float curve_offset = Info(channel, kInfoOffset + n);
    const bool line = n == 2;
    const std::uint16_t points = line ? 2 : 3;
    double x[3] = {};
    // Each point's reading (C:float 7 + i) goes through CHEM_SolveQuadratic with curve n to a raw
    // x. A nonzero status, or a raw outside kTiny to kRawMax, marks the input unusable and fails.
    for (std::uint16_t i = 0; i < points; ++i) {
        std::uint32_t status = 0;
        x[i] = CHEM_SolveQuadratic(n, &curve, Cal(static_cast<std::uint16_t>(kPointFloats0 + i)),
                                   curve_offset, &status);
        if (status != 0 || !RawUsable(x[i])) {
            return CellFailed();
        }
    }
    // All points converted, so the status is cleared; the degenerate-fit failures below leave it
    // at 0.
    SetB(kInputStatus, 0, 0);
    const double r1 = Cal(kCellRef0);
    const double r2 = Cal(kCellRef0 + 1);
    const double r3 = Cal(kCellRef0 + 2);
    // For set 2, the line goes through two points; references 100 and 200 at x 10 and 20 give k =
    // (100 - 200) / (10 - 20) = 10 and offset 100 - 10 x 10 = 0.
    if (line) {
        if (std::fabs(x[0] - x[1]) < kEqual) {
            return ELEC_CAL_COMPUTE_FAILED;
        }
        const double k = (r1 - r2) / (x[0] - x[1]);
        SetF(kResultGain, 0, static_cast<float>(k));
        SetF(kResultSquare, 0, 0.0f);
        SetF(kResultOffset, 0, static_cast<float>(r1 - k * x[0]));
        return ELEC_CAL_COMPUTE_OK;
    }
    // Parabola r = s x^2 + k x + c through the three points.
    const double q12 = x[0] * x[0] - x[1] * x[1];
    const double q13 = x[0] * x[0] - x[2] * x[2];
    // Worked example: x = 1, 2, 3 with r = 2, 5, 10 gives q12 = -3, q13 = -8, d = (1 - 3)(-3) - (1
    // - 2)(-8) = -2, k = ((2 - 10)(-3) - (2 - 5)(-8)) / -2 = 0, s = (-3 - 0) / -3 = 1, c = 2 - 1 -
    // 0 = 1.
    const double d = (x[0] - x[2]) * q12 - (x[0] - x[1]) * q13;
    if (std::fabs(d) < kTiny) {
        return ELEC_CAL_COMPUTE_FAILED;
    }
    const double k = ((r1 - r3) * q12 - (r1 - r2) * q13) / d;
    // s divides by q12, which is zero when x0 equals x1.
    if (std::fabs(q12) < kEqual) {
        return ELEC_CAL_COMPUTE_FAILED;
    }
    const double s = ((r1 - r2) - k * (x[0] - x[1])) / q12;
    const double c = r1 - s * x[0] * x[0] - k * x[0];
    SetF(kResultGain, 0, static_cast<float>(k));
    SetF(kResultSquare, 0, static_cast<float>(s));
    SetF(kResultOffset, 0, static_cast<float>(c));
    return ELEC_CAL_COMPUTE_OK;
}

bool CAL_ElecCellVerify(std::uint8_t channel) {
    // Verification passes when there is no set (n of 3 or more). Sets 0 and 1 also bound the
    // square term; set 2 bounds only the linear and offset terms.
    const std::uint8_t n = GetB(CAL_ITEM_ELEC_RANGE, 0);
    if (n >= kCoefficientSets) {
        return true;
    }
    // Uses the bounds of set n; for n = 1 the linear coefficient is checked against info floats
    // 122 and 125.
    auto within = [&](DataItemId result, std::uint16_t min_base, std::uint16_t max_base) {
        return WithinBounds(GetF(result, 0), Info(channel, min_base + n),
                            Info(channel, max_base + n));
    };
    if (!within(kResultGain, kInfoLinearMin, kInfoLinearMax)) {
        return false;
    }
    if (n < 2 && !within(kResultSquare, kInfoSquareMin, kInfoSquareMax)) {
        return false;
    }
    return within(kResultOffset, kInfoOffsetMin, kInfoOffsetMax);
}

void CAL_ElecCellSave(std::uint8_t channel, std::uint8_t) {
    // A sensor index above 5 reads no record and sends the job with LINK_KIND_NONE; otherwise the
    // record's protocol kind is used. The queue result is not checked.
    constexpr std::uint8_t kLastSensorIndex = 5;
    const std::uint8_t index = APP_CHANNEL_GetSensorIndex(channel);
    const std::uint8_t kind = index > kLastSensorIndex
                                  ? static_cast<std::uint8_t>(LINK_KIND_NONE)
                                  : APP_CHANNEL_GetSensorRecord(channel, nullptr)->protocol_kind;
    CAL_QueueLinkRequest(APP_LINK_MakeRequest(SENSOR_JOB_WRITE_ELEC_CAL_CMD, kind, index));
}

std::uint8_t CAL_ElecCellLinCompute(std::uint8_t channel, std::uint8_t) {
    // Clears the third point's reading (C:float 9), its reference (13) and the square term, so
    // nothing of a three-point fit remains.
    SetCal(9, 0.0f);
    SetCal(13, 0.0f);
    SetF(kResultSquare, 0, 0.0f);
    const double k0 = GetF(kInfoLinSlope, channel);
    const double o0 = GetF(kInfoLinOffset, channel);
    // A stored slope near zero would divide by zero, so it marks the input unusable instead.
    if (std::fabs(k0) < kEqual) {
        return CellFailed();
    }
    double x[2] = {};
    // Each reading is inverted through the stored line; reading 4.5 with offset 0.5 and slope 2
    // gives x = 2.
    for (std::uint16_t i = 0; i < 2; ++i) {
        x[i] = (Cal(static_cast<std::uint16_t>(kPointFloats0 + i)) - o0) / k0;
        if (!RawUsable(x[i])) {
            return CellFailed();
        }
    }
    // Two equal raw values fail after the status has already been cleared, as in the quadratic
    // compute.
    SetB(kInputStatus, 0, 0);
    if (std::fabs(x[0] - x[1]) < kEqual) {
        return ELEC_CAL_COMPUTE_FAILED;
    }
    const double r1 = Cal(kCellRef0);
    const double k = (r1 - Cal(kCellRef0 + 1)) / (x[0] - x[1]);
    SetF(kResultGain, 0, static_cast<float>(k));
    SetF(kResultOffset, 0, static_cast<float>(r1 - k * x[0]));
    return ELEC_CAL_COMPUTE_OK;
}

// Both results must lie within the channel's stored bounds, and a bound near zero is skipped.
bool CAL_ElecCellLinVerify(std::uint8_t channel) {
    return WithinBounds(GetF(kResultGain, 0), GetF(kInfoLinSlopeMin, channel),
                        GetF(kInfoLinSlopeMax, channel)) &&
           WithinBounds(GetF(kResultOffset, 0), GetF(kInfoLinOffsetMin, channel),
                        GetF(kInfoLinOffsetMax, channel));
}

// ---- Tables -------------------------------------------------------------------------------------

namespace {

// Board tables measure points 0 and 1 and compute only at selector 1. They all share the start
// step and have no verify.
constexpr ElecCalStepTable BoardTable(ElecCalComputeStep compute, ElecCalPrepareStep prepare,
                                      ElecCalRecordStep record, ElecCalSaveStep save) {
    return ElecCalStepTable{
        .measure = {CAL_ElecBoardMeasure, CAL_ElecBoardMeasure},
        .verify = nullptr,
        .compute = {nullptr, compute},
        .prepare = prepare,
        .start = CAL_ElecBoardStart,
        .record = record,
        .save = save,
    };
}

}  // namespace

const ElecCalStepTable ElecCalTableRg =
    BoardTable(CAL_ElecBoardCompute, CAL_ElecPrepareRg, CAL_ElecBoardRecord, CAL_ElecBoardSave);
const ElecCalStepTable ElecCalTableResistance = BoardTable(
    CAL_ElecBoardCompute, CAL_ElecPrepareResistance, CAL_ElecBoardRecord, CAL_ElecBoardSave);
const ElecCalStepTable ElecCalTableCurrent = BoardTable(
    CAL_ElecBoardCompute, CAL_ElecPrepareCurrent, CAL_ElecBoardRecord, CAL_ElecBoardSave);
const ElecCalStepTable ElecCalTableVoltage = BoardTable(
    CAL_ElecVoltageCompute, CAL_ElecPrepareVoltage, CAL_ElecVoltageRecord, CAL_ElecVoltageSave);
const ElecCalStepTable ElecCalTableRr =
    BoardTable(CAL_ElecBoardCompute, CAL_ElecPrepareRr, CAL_ElecBoardRecord, CAL_ElecBoardSave);
// Three points: measure 0-2, compute only at selector 2, and the record step that checks point 1
// against point 0.
const ElecCalStepTable ElecCalTableTemperature = {
    .measure = {CAL_ElecBoardMeasure, CAL_ElecBoardMeasure, CAL_ElecBoardMeasure},
    .verify = nullptr,
    .compute = {nullptr, nullptr, CAL_ElecTempCompute},
    .prepare = CAL_ElecPrepareTemp,
    .start = CAL_ElecBoardStart,
    .record = CAL_ElecTempRecord,
    .save = CAL_ElecBoardSave,
};
// Quadratic or line by set n, with no record step. The save writes the result into the sensor by a
// link job.
const ElecCalStepTable ElecCalTableCell = {
    .measure = {CAL_ElecCellMeasure, CAL_ElecCellMeasure, CAL_ElecCellMeasure},
    .verify = CAL_ElecCellVerify,
    .compute = {nullptr, CAL_ElecCellCompute, CAL_ElecCellCompute},
    .prepare = CAL_ElecCellPrepare,
    .start = CAL_ElecCellStart,
    .record = nullptr,
    .save = CAL_ElecCellSave,
};
// Two points only, with its own measure, prepare, compute and verify; start and save are shared
// with ElecCalTableCell.
const ElecCalStepTable ElecCalTableCellLinear = {
    .measure = {CAL_ElecCellLinMeasure, CAL_ElecCellLinMeasure},
    .verify = CAL_ElecCellLinVerify,
    .compute = {nullptr, CAL_ElecCellLinCompute},
    .prepare = CAL_ElecCellLinPrepare,
    .start = CAL_ElecCellStart,
    .record = nullptr,
    .save = CAL_ElecCellSave,
};
