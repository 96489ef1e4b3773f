/*
 * Builds request frames for sensor command steps, checks and rewrites replies, and passes reply
 * payloads to per-sensor-type command tables and handlers, with one stored context for each of two
 * channels. A request goes from SENSOR_CMD_GetRequestStep, which looks up the step's request
 * function, to SENSOR_CMD_BuildRequestFrame, which lets that function fill the payload and then
 * adds the header, length and CRC. A reply first goes through SENSOR_CMD_CheckReply, which matches
 * its case-toggled code against the table chosen for the kind, type and step, and may rewrite an
 * accepted status to OK in place. SENSOR_CMD_HandleIdentReply or SENSOR_CMD_HandleDataReply then
 * copies the payload out and passes it to the matching table row or type handler.
 */
#include "sensor_cmd.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "app_crc.h"
#include "sensor_co2hi.h"
#include "sensor_cond.h"
#include "sensor_id.h"
#include "sensor_opto2.h"
#include "sensor_tdl.h"
#include "sensor_type.h"

namespace {

// Number of channel slots in g_context; every channel argument at or above this is rejected.
constexpr std::uint8_t kChannels = 2;
// Length of the command code at the start of each payload; local code buffers are one byte longer
// and zeroed, so the copied code ends in a NUL.
constexpr std::size_t kCode = SENSOR_FRAME_CODE_SIZE;
// Offset of the payload in a frame, after two marker bytes and a two-byte big-endian length field.
constexpr std::size_t kPayloadAt = 4;

// One request step: frame kind, step, request function (none: the step builds no frame).
struct RequestStep {
    std::uint8_t frame_kind;
    // Index within its own frame kind, counting from 0; the static_asserts below check that it
    // matches the row's position in its block.
    std::uint16_t step;
    SensorRequestFunction request;
};

// Steps of frame kind 4 whose status 0x40 stands (their parsers then do not run).
constexpr std::uint16_t kStepsKeeping0x40[] = {0, 1, 10, 11, 20, 21, 73, 89};

// One context per channel, zero-initialised at namespace scope and touched in this file only by
// SENSOR_CMD_SetContext and SENSOR_CMD_GetContext.
SensorCommandContext g_context[kChannels];

std::span<const SensorCommandEntry> TableFor(std::uint8_t frame_kind, std::uint8_t sensor_type,
                                             std::uint16_t step);
std::uint8_t (*HandlerFor(std::uint8_t sensor_type))(std::uint8_t, const std::uint8_t*, std::size_t,
                                                     std::uint8_t*);
const SensorCommandEntry* FindRow(std::span<const SensorCommandEntry> table, const char* code);
bool IsExactReply(const SensorCommandEntry& row, std::size_t payload_length);

}  // namespace

// SensorRequestSteps: frame kind 1, then 3, then 4, laid end to end. Steps 61-67 and 83-85 and
// 87 set dictionary items before they build their command.
constexpr RequestStep SensorRequestSteps[] = {
    {1, 0, SENSOR_ID_RequestG124},
    {1, 1, SENSOR_ID_RequestG500},
    {1, 2, SENSOR_COND_RequestG132},
    {1, 3, SENSOR_COND_RequestG132},
    {1, 4, SENSOR_COND_RequestG132},
    {1, 5, SENSOR_COND_RequestG132},
    {1, 6, SENSOR_COND_RequestG132},
    {1, 7, SENSOR_COND_RequestG132},
    {1, 8, nullptr},
    {1, 9, SENSOR_OPTO2_RequestG132},
    {1, 10, nullptr},
    {1, 11, SENSOR_CO2HI_RequestG133},
    {1, 12, nullptr},

    {3, 0, SENSOR_COND_RequestG159},
    {3, 1, SENSOR_OPTO2_RequestG100},
    {3, 2, SENSOR_OPTO2_RequestS137},
    {3, 3, SENSOR_CO2HI_RequestG100},
    {3, 4, SENSOR_CO2HI_RequestG112},
    {3, 5, SENSOR_TDL_RequestG100},
    {3, 6, SENSOR_TDL_RequestG101},

    // Types 5 and 6.
    {4, 0, SENSOR_COND_RequestS112},
    {4, 1, SENSOR_COND_RequestG140},
    {4, 2, nullptr},
    {4, 3, SENSOR_COND_RequestG132},
    {4, 4, SENSOR_COND_RequestG135},
    {4, 5, SENSOR_COND_RequestG134},
    {4, 6, SENSOR_COND_RequestG137},
    {4, 7, SENSOR_COND_RequestG143},
    {4, 8, SENSOR_COND_RequestG142},
    {4, 9, nullptr},
    {4, 10, SENSOR_COND_RequestG140},
    {4, 11, SENSOR_COND_RequestS142},
    {4, 12, SENSOR_COND_RequestS138},
    {4, 13, SENSOR_COND_RequestS150},
    {4, 14, SENSOR_COND_RequestS134},
    {4, 15, SENSOR_COND_RequestS133},
    {4, 16, SENSOR_COND_RequestS141},
    {4, 17, SENSOR_COND_RequestG132},
    {4, 18, SENSOR_COND_RequestG142},
    {4, 19, nullptr},
    {4, 20, SENSOR_COND_RequestS137},
    {4, 21, SENSOR_COND_RequestG140},
    {4, 22, SENSOR_COND_RequestG098},
    {4, 23, nullptr},
    // Type 12.
    {4, 24, SENSOR_OPTO2_RequestG132},
    {4, 25, SENSOR_OPTO2_RequestG131},
    {4, 26, SENSOR_OPTO2_RequestG113},
    {4, 27, SENSOR_OPTO2_RequestG134},
    {4, 28, SENSOR_OPTO2_RequestG133},
    {4, 29, SENSOR_OPTO2_RequestG540},
    {4, 30, SENSOR_OPTO2_RequestG139},
    {4, 31, nullptr},
    {4, 32, SENSOR_OPTO2_RequestS131},
    {4, 33, SENSOR_OPTO2_RequestS139},
    {4, 34, SENSOR_OPTO2_RequestS134},
    {4, 35, SENSOR_OPTO2_RequestS134},
    {4, 36, SENSOR_OPTO2_RequestS134},
    {4, 37, SENSOR_OPTO2_RequestS133},
    {4, 38, SENSOR_OPTO2_RequestS127},
    {4, 39, SENSOR_OPTO2_RequestS127},
    {4, 40, SENSOR_OPTO2_RequestS127},
    {4, 41, SENSOR_OPTO2_RequestS134},
    {4, 42, SENSOR_OPTO2_RequestS540},
    {4, 43, SENSOR_OPTO2_RequestS510},
    {4, 44, SENSOR_OPTO2_RequestS112},
    {4, 45, SENSOR_OPTO2_RequestG129},
    {4, 46, SENSOR_OPTO2_RequestS112},
    {4, 47, SENSOR_OPTO2_RequestG132},
    {4, 48, SENSOR_OPTO2_RequestS136},
    {4, 49, SENSOR_OPTO2_RequestG132},
    {4, 50, nullptr},
    {4, 51, SENSOR_OPTO2_RequestS127},
    {4, 52, SENSOR_OPTO2_RequestS126},
    // Type 17.
    {4, 53, SENSOR_CO2HI_RequestG133},
    {4, 54, SENSOR_CO2HI_RequestG131},
    {4, 55, SENSOR_CO2HI_RequestG134},
    {4, 56, SENSOR_CO2HI_RequestG139},
    {4, 57, SENSOR_CO2HI_RequestG023},
    {4, 58, nullptr},
    {4, 59, SENSOR_CO2HI_RequestS131},
    {4, 60, SENSOR_CO2HI_RequestS139},
    {4, 61, SENSOR_CO2HI_RequestS134Mode1},
    {4, 62, SENSOR_CO2HI_RequestS134Mode2},
    {4, 63, SENSOR_CO2HI_RequestS127Mode6},
    {4, 64, SENSOR_CO2HI_RequestS127Mode2},
    {4, 65, SENSOR_CO2HI_RequestS127Mode1},
    {4, 66, SENSOR_CO2HI_RequestS134Mode5},
    {4, 67, SENSOR_CO2HI_RequestS127Mode8},
    {4, 68, SENSOR_CO2HI_RequestG133},
    {4, 69, nullptr},
    {4, 70, SENSOR_CO2HI_RequestS112},
    {4, 71, SENSOR_CO2HI_RequestS112},
    {4, 72, SENSOR_CO2HI_RequestG112},
    {4, 73, SENSOR_CO2HI_RequestS112},
    {4, 74, SENSOR_CO2HI_RequestG133},
    {4, 75, SENSOR_CO2HI_RequestS112},
    {4, 76, SENSOR_CO2HI_RequestG133},
    {4, 77, nullptr},
    // Type 21.
    {4, 78, SENSOR_TDL_RequestG133},
    {4, 79, SENSOR_TDL_RequestG132},
    {4, 80, SENSOR_TDL_RequestG131},
    {4, 81, SENSOR_TDL_RequestG135},
    {4, 82, SENSOR_TDL_RequestS131},
    {4, 83, SENSOR_TDL_RequestS135Mode2},
    {4, 84, SENSOR_TDL_RequestS127Mode1},
    {4, 85, SENSOR_TDL_RequestS127Mode2},
    {4, 86, SENSOR_TDL_RequestS134},
    {4, 87, SENSOR_TDL_RequestS127Mode3},
    {4, 88, SENSOR_TDL_RequestS112},
    {4, 89, SENSOR_TDL_RequestS112},
    {4, 90, SENSOR_TDL_RequestG133},
    {4, 91, SENSOR_TDL_RequestG132},
    {4, 92, SENSOR_TDL_RequestG150},
    {4, 93, SENSOR_TDL_RequestG151},
    {4, 94, SENSOR_TDL_RequestG152},
    {4, 95, SENSOR_TDL_RequestG153},
    {4, 96, SENSOR_TDL_RequestS150},
    {4, 97, nullptr},
};
// The table must hold exactly the startup, periodic and job step counts, so the offsets used in
// SENSOR_CMD_GetRequestStep stay inside it.
static_assert(std::size(SensorRequestSteps) ==
              SENSOR_STEPS_STARTUP + SENSOR_STEPS_PERIODIC + SENSOR_STEPS_JOB);
// Checked at compile time: the rows must run kind 1 steps 0 up, then kind 3, then kind 4, with no
// gaps or reordering, because SENSOR_CMD_GetRequestStep finds a row as block start plus step
// rather than by searching.
static_assert([] {
    std::size_t i = 0;
    for (auto [kind, count] : {std::pair<std::uint8_t, std::uint16_t>{1, SENSOR_STEPS_STARTUP},
                               {3, SENSOR_STEPS_PERIODIC},
                               {4, SENSOR_STEPS_JOB}}) {
        for (std::uint16_t step = 0; step < count; ++step, ++i) {
            if (SensorRequestSteps[i].frame_kind != kind || SensorRequestSteps[i].step != step) {
                return false;
            }
        }
    }
    return true;
}());

// Copies the whole context into the channel's slot; returns 1, or 0 with nothing stored when the
// channel is out of range.
std::uint8_t SENSOR_CMD_SetContext(std::uint8_t channel, const SensorCommandContext& context) {
    if (channel >= kChannels) {
        return 0;
    }
    g_context[channel] = context;
    return 1;
}

// Returns 0 and leaves *context untouched on a bad channel or a null pointer, otherwise copies the
// slot out and returns 1.
std::uint8_t SENSOR_CMD_GetContext(std::uint8_t channel, SensorCommandContext* context) {
    if (channel >= kChannels || context == nullptr) {
        return 0;
    }
    *context = g_context[channel];
    return 1;
}

// Returns nullptr for an unknown frame kind, for a step at or past the kind's count, and for rows
// that build no frame, so a caller cannot tell these cases apart.
SensorRequestFunction SENSOR_CMD_GetRequestStep(std::uint8_t frame_kind, std::uint16_t step) {
    std::size_t first = 0;
    std::uint16_t count = 0;
    switch (frame_kind) {
        case SENSOR_FRAME_KIND_STARTUP:
            count = SENSOR_STEPS_STARTUP;
            break;
        case SENSOR_FRAME_KIND_PERIODIC:
            first = SENSOR_STEPS_STARTUP;
            count = SENSOR_STEPS_PERIODIC;
            break;
        case SENSOR_FRAME_KIND_JOB:
            first = SENSOR_STEPS_STARTUP + SENSOR_STEPS_PERIODIC;
            count = SENSOR_STEPS_JOB;
            break;
        default:
            return nullptr;
    }
    // With the 13 startup rows shown, periodic step 2 reads row 13 + 2 = 15, which holds
    // SENSOR_OPTO2_RequestS137.
    return step < count ? SensorRequestSteps[first + step].request : nullptr;
}

// Uses the first row whose id matches: it writes the row's code, then request_length zero bytes
// that the row's build function may fill, and returns code plus request length. It returns 0 when
// no row has the id, or when that first row does not fit the payload buffer, without looking at
// later rows.
std::uint16_t SENSOR_CMD_RequestRow(std::span<const SensorCommandEntry> table, std::uint8_t id,
                                    std::uint8_t channel, std::uint8_t* payload,
                                    std::size_t payload_size) {
    for (const SensorCommandEntry& row : table) {
        if (row.id != id) {
            continue;
        }
        const std::size_t length = kCode + row.request_length;
        if (payload == nullptr || payload_size < length) {
            return 0;
        }
        std::memcpy(payload, row.code, kCode);
        // Zeroing first means bytes that build leaves alone, or all of them when there is no build
        // function, go out as zero.
        std::memset(payload + kCode, 0, row.request_length);
        if (row.build != nullptr) {
            row.build(channel, payload + kCode, row.request_length);
        }
        return static_cast<std::uint16_t>(length);
    }
    return 0;
}

// Frame layout: two request marker bytes, a big-endian length equal to payload length plus 2, the
// payload, then a big-endian CRC over the payload only. For a 10-byte payload, frame[2] is 0,
// frame[3] is 12, the CRC sits in frame[14] and frame[15], and the reported length is 10 plus
// SENSOR_FRAME_OVERHEAD.
std::uint8_t SENSOR_CMD_BuildRequestFrame(std::uint8_t channel, SensorRequestFunction request,
                                          std::uint16_t* frame_length, std::uint8_t* frame,
                                          std::size_t frame_size) {
    // Cleared before any check, so every failure path leaves a zero length behind.
    if (frame_length != nullptr) {
        *frame_length = 0;
    }
    if (request == nullptr || frame_length == nullptr || frame == nullptr ||
        frame_size <= SENSOR_FRAME_OVERHEAD) {
        return 0;
    }
    // Room for the request function is what the buffer leaves after the overhead bytes, clamped to
    // the largest payload a frame allows.
    const std::size_t room = std::min(frame_size - SENSOR_FRAME_OVERHEAD, SENSOR_FRAME_MAX_PAYLOAD);
    const std::uint16_t length = request(channel, frame + kPayloadAt, room);
    // Zero means the step produced no payload; a claimed length beyond the room offered is refused
    // as well.
    if (length == 0 || length > room) {
        return 0;
    }
    frame[0] = SENSOR_FRAME_REQUEST_FIRST;
    frame[1] = SENSOR_FRAME_REQUEST_SECOND;
    frame[2] = static_cast<std::uint8_t>((length + 2) >> 8);
    frame[3] = static_cast<std::uint8_t>(length + 2);
    const std::uint16_t check = LinkCrc16(frame + kPayloadAt, length);
    frame[kPayloadAt + length] = static_cast<std::uint8_t>(check >> 8);
    frame[kPayloadAt + length + 1] = static_cast<std::uint8_t>(check);
    *frame_length = static_cast<std::uint16_t>(length + SENSOR_FRAME_OVERHEAD);
    return 1;
}

// Returns 1 after copying the parsed payload into the caller's buffer; fails on null pointers,
// fewer than 4 bytes, a header length of 2 or less, a parse failure, or a payload larger than
// payload_size.
std::uint8_t SENSOR_CMD_CopyPayload(const std::uint8_t* frame, std::size_t frame_length,
                                    std::uint8_t* payload, std::size_t payload_size,
                                    std::uint16_t* payload_length) {
    if (frame == nullptr || payload == nullptr || payload_length == nullptr || frame_length < 4) {
        return 0;
    }
    const std::size_t length = static_cast<std::size_t>(frame[2]) << 8 | frame[3];
    if (length <= 2) {
        return 0;
    }
    *payload_length = static_cast<std::uint16_t>(length - 2);
    SensorFrameView view{};
    if (SENSOR_FRAME_Parse(frame, frame_length, &view) == 0 || view.payload.size() > payload_size) {
        return 0;
    }
    std::memcpy(payload, view.payload.data(), view.payload.size());
    return 1;
}

// Flips only the first character's case, and only for C, G, S or U in either case; XOR with 0x20
// toggles the ASCII case bit, so 'G' (0x47) becomes 'g' (0x67). Any other first character returns
// 0 and leaves the code as it was.
std::uint8_t SENSOR_CMD_ToggleCase(char* code) {
    if (code == nullptr) {
        return 0;
    }
    switch (code[0]) {
        case 'C':
        case 'G':
        case 'S':
        case 'U':
        case 'c':
        case 'g':
        case 's':
        case 'u':
            code[0] = static_cast<char>(code[0] ^ 0x20);
            return 1;
        default:
            return 0;
    }
}

// Returns 0 to accept and 1 to reject, and may rewrite the reply in place. The payload must hold
// at least the code and a status byte, its code with toggled case must name a row in the chosen
// table, and its length must fit that row exactly.
std::uint8_t SENSOR_CMD_CheckReply(std::uint8_t frame_kind, std::uint8_t sensor_type,
                                   std::uint16_t step, std::size_t reply_length,
                                   std::uint8_t* reply) {
    constexpr std::uint8_t kRejected = 1;
    SensorFrameView view{};
    if (reply_length < SENSOR_FRAME_OVERHEAD ||
        SENSOR_FRAME_Parse(reply, reply_length, &view) == 0 || view.payload.size() < kCode + 1) {
        return kRejected;
    }
    // An unknown sensor type gives an empty table, so FindRow finds nothing and the reply is
    // rejected.
    const std::span<const SensorCommandEntry> table = TableFor(frame_kind, sensor_type, step);
    char code[kCode + 1] = {};
    std::memcpy(code, view.payload.data(), kCode);
    const SensorCommandEntry* row =
        SENSOR_CMD_ToggleCase(code) != 0 ? FindRow(table, code) : nullptr;
    if (row == nullptr || !IsExactReply(*row, view.payload.size())) {
        return kRejected;
    }
    // The status is the last payload byte, the same position IsExactReply fixes.
    const std::uint8_t status = view.payload.back();
    if (status == SENSOR_STATUS_OK) {
        return 0;
    }
    if (status != SENSOR_STATUS_ACCEPTED) {
        return kRejected;
    }
    // For the listed job steps an accepted status is kept as it is, so SENSOR_CMD_HandleReply
    // later sees a status other than OK and skips the row's parser.
    if (frame_kind == SENSOR_FRAME_KIND_JOB) {
        for (std::uint16_t keeping : kStepsKeeping0x40) {
            if (step == keeping) {
                return 0;
            }
        }
    }
    // Every other accepted reply has its status rewritten to OK, so the later handler runs the
    // parser as it would for a plain OK.
    SENSOR_CMD_Reframe(reply, reply_length);
    return 0;
}

// Parses the frame, writes OK over the last payload byte, located as kPayloadAt plus payload size
// minus 1, and returns SENSOR_FRAME_Reseal's result; returns 0 without changes when parsing fails.
std::uint8_t SENSOR_CMD_Reframe(std::uint8_t* frame, std::size_t frame_length) {
    SensorFrameView view{};
    if (SENSOR_FRAME_Parse(frame, frame_length, &view) == 0) {
        return 0;
    }
    frame[kPayloadAt + view.payload.size() - 1] = SENSOR_STATUS_OK;
    return SENSOR_FRAME_Reseal(frame, frame_length);
}

// Returns 0 on bad arguments, a code that does not toggle, or a length that does not fit the row
// found. A code absent from the table returns 1 with *status untouched, so callers should preset
// *status.
std::uint8_t SENSOR_CMD_HandleReply(std::uint8_t channel, std::span<const SensorCommandEntry> table,
                                    const std::uint8_t* payload, std::size_t payload_length,
                                    std::uint8_t* status) {
    if (payload == nullptr || status == nullptr || payload_length < kCode) {
        return 0;
    }
    char code[kCode + 1] = {};
    std::memcpy(code, payload, kCode);
    if (SENSOR_CMD_ToggleCase(code) == 0) {
        return 0;
    }
    const SensorCommandEntry* row = FindRow(table, code);
    if (row == nullptr) {
        return 1;
    }
    if (!IsExactReply(*row, payload_length)) {
        return 0;
    }
    *status = payload[payload_length - 1];
    // The row's parser runs only for OK and gets the bytes between the code and the status byte.
    if (*status == SENSOR_STATUS_OK && row->parse != nullptr) {
        row->parse(channel, payload + kCode, row->reply_length & 0xFFFF);
    }
    return 1;
}

// Returns OK, ACCEPTED or FAILED. Because status starts as FAILED and SENSOR_CMD_HandleReply
// leaves it alone for an unknown code, such a reply ends as FAILED.
std::uint8_t SENSOR_CMD_HandleIdentReply(std::uint8_t channel, SensorMemIdentity* identity,
                                         SensorIdentityParse parse, const std::uint8_t* frame,
                                         std::size_t frame_length) {
    std::array<std::uint8_t, SENSOR_FRAME_MAX_PAYLOAD> payload;
    std::uint16_t length = 0;
    std::uint8_t status = SENSOR_STATUS_FAILED;
    if (SENSOR_CMD_CopyPayload(frame, frame_length, payload.data(), payload.size(), &length) == 0 ||
        SENSOR_CMD_HandleReply(channel, SENSOR_ID_GetTable(), payload.data(), length, &status) ==
            0) {
        return SENSOR_STATUS_FAILED;
    }
    if (status == SENSOR_STATUS_OK) {
        // On OK, the optional identity parser gets the bytes after the code, without the trailing
        // status byte (length minus kCode minus 1), after the row's own parser has already run on
        // the same bytes.
        if (parse != nullptr &&
            parse(channel, payload.data() + kCode, length - kCode - 1u, identity) == 0) {
            return SENSOR_STATUS_FAILED;
        }
        return SENSOR_STATUS_OK;
    }
    return status == SENSOR_STATUS_ACCEPTED ? SENSOR_STATUS_ACCEPTED : SENSOR_STATUS_FAILED;
}

// Returns the status the type's handler wrote, or FAILED for an unknown type, a failed copy or a
// handler returning 0; a handler that returns nonzero without writing a status also yields FAILED.
std::uint8_t SENSOR_CMD_HandleDataReply(std::uint8_t channel, std::uint8_t sensor_type,
                                        const std::uint8_t* frame, std::size_t frame_length) {
    std::array<std::uint8_t, SENSOR_FRAME_MAX_PAYLOAD> payload;
    std::uint16_t length = 0;
    const auto handler = HandlerFor(sensor_type);
    std::uint8_t status = SENSOR_STATUS_FAILED;
    if (handler == nullptr ||
        SENSOR_CMD_CopyPayload(frame, frame_length, payload.data(), payload.size(), &length) == 0 ||
        handler(channel, payload.data(), length, &status) == 0) {
        return SENSOR_STATUS_FAILED;
    }
    return status;
}

namespace {

// Startup steps 0 and 1 always use the identity table, whatever the sensor type; both conductivity
// types share one table.
std::span<const SensorCommandEntry> TableFor(std::uint8_t frame_kind, std::uint8_t sensor_type,
                                             std::uint16_t step) {
    if (frame_kind == SENSOR_FRAME_KIND_STARTUP && step <= 1) {
        return SENSOR_ID_GetTable();
    }
    switch (sensor_type) {
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
            return SENSOR_COND_GetTable();
        case SENSOR_TYPE_O2_OPT:
            return SENSOR_OPTO2_GetTable();
        case SENSOR_TYPE_CO2_HI:
            return SENSOR_CO2HI_GetTable();
        case SENSOR_TYPE_TDL:
            return SENSOR_TDL_GetTable();
        default:
            return {};
    }
}

// Gives the reply handler for a sensor type, or nullptr for a type with no handler.
std::uint8_t (*HandlerFor(std::uint8_t sensor_type))(std::uint8_t, const std::uint8_t*, std::size_t,
                                                     std::uint8_t*) {
    switch (sensor_type) {
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
            return SENSOR_COND_HandleReply;
        case SENSOR_TYPE_O2_OPT:
            return SENSOR_OPTO2_HandleReply;
        case SENSOR_TYPE_CO2_HI:
            return SENSOR_CO2HI_HandleReply;
        case SENSOR_TYPE_TDL:
            return SENSOR_TDL_HandleReply;
        default:
            return nullptr;
    }
}

// Linear scan comparing only the first kCode bytes, so no terminator is needed and the first of
// any duplicate codes wins.
const SensorCommandEntry* FindRow(std::span<const SensorCommandEntry> table, const char* code) {
    for (const SensorCommandEntry& row : table) {
        if (std::memcmp(row.code, code, kCode) == 0) {
            return &row;
        }
    }
    return nullptr;
}

// The status byte must sit where the row puts it, so the check and the handler read the same byte.
bool IsExactReply(const SensorCommandEntry& row, std::size_t payload_length) {
    // Only the low 16 bits of reply_length count: a valid payload is the code, then exactly that
    // many reply bytes, then one status byte.
    return payload_length == kCode + (row.reply_length & 0xFFFF) + 1;
}

}  // namespace
