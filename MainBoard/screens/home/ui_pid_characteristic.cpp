/*
 * Applies the characteristic rules to a PidSettings value held by the caller, keeping no state
 * between calls. After the caller stores an entered value, FollowEntry puts the corner points and
 * limits back in order and recomputes the corner outputs through LowCornerOutput and
 * HighCornerOutput. Both of those use one guarded division. CharacteristicBounds gives the
 * keyboard range that keeps the next entry in order. Decimal counts come from one helper that
 * drops a decimal for each power of ten reached.
 */
#include "ui_pid_characteristic.h"

#include <algorithm>
#include <cmath>

#include "ui_option_list.h"

namespace pid_setup {

namespace {

constexpr float kPhSetPoint = 7.0f;
constexpr float kPhLimit = 14.0f;
constexpr float kPercent = 100.0f;
constexpr float kTiny = 1e-12f;
constexpr float kTuningMargin = 0.000052f;
constexpr float kCharacteristicMargin = 0.0000052f;

// Corner output share; a zero divisor or a result that is no number gives the end value.
float Share(float numerator, float divisor, float end) {
    if (divisor == 0.0f) {
        return end;
    }
    // Example: numerator 1.5 and divisor 3.5 give 42.857. The isfinite check turns a NaN
    // numerator, or an infinity from a tiny nonzero divisor, into the end value.
    const float share = numerator / divisor * kPercent;
    return std::isfinite(share) ? share : end;
}

// decimals minus one for every power of ten 10^1 .. 10^steps the magnitude reaches (with margin).
std::uint8_t DecimalsBySize(float value, std::uint8_t decimals, std::uint8_t steps, float margin) {
    const float magnitude = std::fabs(value);
    // A magnitude below 1e-12 counts as zero and keeps every decimal.
    if (!(magnitude >= kTiny)) {
        return decimals;  // also a NaN
    }
    std::uint8_t d = decimals;
    float power = 1.0f;
    // The loop stops once d reaches 0, so d never wraps below zero. Example, TuningDecimals(12.5):
    // 12.5 / 10 = 1.25 counts and 12.5 / 100 does not, giving 2; -12.5 gives 1.
    for (std::uint8_t k = 1; k <= steps && d > 0; ++k) {
        power *= 10.0f;
        // The margin lets a value just under a power count as reaching it: 9.9995 / 10 + 0.000052
        // = 1.000002, so it gets 2 tuning decimals, not 3.
        if (magnitude / power + margin >= 1.0f) {
            --d;
        }
    }
    if (value < 0.0f && d > 0) {
        --d;
    }
    return d;
}

// A corner that the new edge SP -/+ DB has passed is set to the edge with output 0, and a limit
// the edge passed is dragged along (output then 100 or -100). A corner still outside the edge
// keeps its place and only gets a new output, or is clamped to its limit. Example, SP 7 moving to
// 4 with DB 0: low corner 5 becomes 4 with output 0, and low limit 3 stays.
void AfterSetPoint(PidSettings& p) {
    const float low = p.set_point - p.dead_band;
    const float high = p.set_point + p.dead_band;
    if (p.low_corner < low) {
        // A limit equal to the corner takes the else branch, so the output is 100 and no zero
        // divisor reaches LowCornerOutput.
        if (p.low_limit < p.low_corner) {
            p.low_output_percent = LowCornerOutput(low, p.low_corner, p.low_limit);
        } else {
            p.low_limit = p.low_corner;
            p.low_output_percent = kOutputFull;
        }
    } else {
        p.low_output_percent = 0.0f;
        p.low_corner = low;
        if (low <= p.low_limit) {
            p.low_limit = low;
            p.low_output_percent = kOutputFull;
        }
    }
    if (high < p.high_corner) {
        // Equality takes the clamp branch here, as on the low side.
        if (p.high_limit <= p.high_corner) {
            p.high_limit = p.high_corner;
            p.high_output_percent = -kOutputFull;
        } else {
            p.high_output_percent = HighCornerOutput(high, p.high_corner, p.high_limit);
        }
    } else {
        p.high_output_percent = 0.0f;
        p.high_corner = high;
        if (p.high_limit <= high) {
            p.high_limit = high;
            p.high_output_percent = -kOutputFull;
        }
    }
}

}  // namespace

Bounds UnitBounds(std::uint32_t unit) {
    // Only codes inside the range table are passed to UNIT_ENTRY_LOWER/UPPER.
    if (unit >= UI_UNIT_RANGE_COUNT) {
        return {kEntryMin, kEntryMax};
    }
    return {UNIT_ENTRY_LOWER(unit), UNIT_ENTRY_UPPER(unit)};
}

void SetCharacteristicDefaults(PidSettings& pid, bool ph) {
    pid.set_point = ph ? kPhSetPoint : 0.0f;
    pid.dead_band = 0.0f;
    pid.low_limit = 0.0f;
    pid.high_limit = ph ? kPhLimit : 0.0f;
    pid.low_corner = 0.0f;
    pid.high_corner = ph ? kPhLimit : 0.0f;
    pid.low_output_percent = kOutputFull;
    pid.high_output_percent = -kOutputFull;
}

Bounds CharacteristicBounds(const PidSettings& pid, std::uint8_t row, Bounds u) {
    const float sp = pid.set_point;
    const float db = pid.dead_band;
    switch (row) {
        case kRowSetPoint:
            // Keeps SP - DB and SP + DB inside the unit range: range 0-14 with DB 1 gives 1-13.
            return {u.minimum + db, u.maximum - db};
        case kRowDeadBand:
            // The nearer range end bounds the dead band: SP 7 in 0-14 allows up to 7, and SP 3
            // allows up to 3.
            return {0.0f, std::min(u.maximum - sp, sp - u.minimum)};
        case kRowPropLow:
            return {u.minimum, sp - db};
        case kRowPropHigh:
            return {sp + db, u.maximum};
        case kRowCornerLow:
            // A corner bounded by its limit and its edge keeps the output share between 0 and 100.
            return {pid.low_limit, sp - db};
        case kRowCornerHigh:
            return {sp + db, pid.high_limit};
        default:
            return u;
    }
}

// Example: edge 6.5, corner 5, limit 3 give (6.5 - 5) / (6.5 - 3) * 100 = 42.86. An edge equal to
// the limit gives 100.
float LowCornerOutput(float edge, float corner, float limit) {
    return Share(edge - corner, edge - limit, kOutputFull);
}

// Example: edge 7.5, corner 9, limit 14 give -(1.5 / 6.5 * 100) = -23.08.
float HighCornerOutput(float edge, float corner, float limit) {
    return -Share(corner - edge, limit - edge, kOutputFull);
}

void FollowEntry(PidSettings& p, std::uint8_t row) {
    // The edges are computed from the stored entry, since the caller writes the value before this
    // call.
    const float low = p.set_point - p.dead_band;
    const float high = p.set_point + p.dead_band;
    switch (row) {
        case kRowSetPoint:
        case kRowDeadBand:
            AfterSetPoint(p);
            break;
        case kRowPropLow:
            // A low limit entered at or above the corner pushes the corner up to it with output
            // 100. The high case below pulls its corner down the same way.
            if (p.low_corner <= p.low_limit) {
                p.low_corner = p.low_limit;
                p.low_output_percent = kOutputFull;
            } else if (p.low_corner == low) {
                p.low_output_percent = 0.0f;
            } else {
                p.low_output_percent = LowCornerOutput(low, p.low_corner, p.low_limit);
            }
            break;
        case kRowPropHigh:
            if (p.high_limit <= p.high_corner) {
                p.high_corner = p.high_limit;
                p.high_output_percent = -kOutputFull;
            } else if (p.high_corner == high) {
                p.high_output_percent = 0.0f;
            } else {
                p.high_output_percent = HighCornerOutput(high, p.high_corner, p.high_limit);
            }
            break;
        case kRowCornerLow:
            // The comparisons are exact float ones: only a corner equal to its limit or its edge
            // gets an end value, and any other position gets the share.
            p.low_output_percent = p.low_corner == p.low_limit ? kOutputFull
                                   : p.low_corner == low
                                       ? 0.0f
                                       : LowCornerOutput(low, p.low_corner, p.low_limit);
            break;
        case kRowCornerHigh:
            p.high_output_percent = p.high_corner == p.high_limit ? -kOutputFull
                                    : p.high_corner == high
                                        ? 0.0f
                                        : HighCornerOutput(high, p.high_corner, p.high_limit);
            break;
        default:
            break;
    }
}

std::uint8_t TuningDecimals(float value) {
    return DecimalsBySize(value, 3, 3, kTuningMargin);
}

std::uint8_t CharacteristicDecimals(float value) {
    return DecimalsBySize(value, 4, 4, kCharacteristicMargin);
}

}  // namespace pid_setup
