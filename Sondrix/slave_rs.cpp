/*
 * Answers RS-485 requests from a table of recorded request and reply frames parsed out of a text.
 * It also keeps some recorded replies in step with what requests write and what values the host
 * pushes. SLAVE_RS_LoadTable reads the text from a file or from the host, and SLAVE_RS_ParseTable
 * turns its headed hex blocks into entries keyed by four-character tag and sub-index.
 * SLAVE_RS_Answer matches a request's code against those entries, lets Adapt change table data for
 * a few codes, then writes the reply over the request. Table access goes through rs.mutex.
 * Requests arrive either directly through SLAVE_RS_Trans or as a job: WritePass queues it,
 * SLAVE_RS_StepJob answers it, and ReadPass collects the reply, with the job's atomic state
 * ordering the hand-off.
 */
#include "slave_rs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sensor_type.h"
#include "slave_main.h"
#include "slave_res.h"
#include "slave_text.h"

namespace {

// Request layout: bytes 0-3 come before the four-character code at bytes 4-7, the data starts at
// byte 8, and the last two bytes are the check. The code is the key of every lookup.
constexpr std::size_t kCodeAt = 4;
constexpr std::size_t kCodeSize = 4;
constexpr std::size_t kCheckSize = 2;
constexpr std::size_t kRequestDataAt = 8;
constexpr std::size_t kPassHeader = 2;  // u16 request length in front of the request
constexpr std::uint16_t kPassJob = 1;
constexpr std::uint8_t kStatusOk = 0;
constexpr std::uint8_t kStatusFailed = 1;
// The first data byte of S112 picks the set: 1 selects sub-index 1 of "G132", and any other value
// selects sub-index 4.
constexpr std::uint8_t kSelectorFirstSet = 1;
constexpr std::size_t kSelectedFirst = 1;  // data bytes 1-43 of S112 go into the selected set
constexpr std::size_t kSelectedLast = 43;
constexpr std::size_t kS131Bytes = 20;

// A reply text header: tag, count, and for the sub-indexed form the part and sub-index.
struct Header {
    std::string_view tag;
    std::size_t count = 0;
    bool indexed = false;
    bool request = false;  // 'M'
    std::uint8_t sub_index = 0;
    std::size_t size = 0;  // characters of the header
};

// Where a pushed field comes from: one of the host's eight floats, a zero status byte, or the
// fixed value of the optical sensor's G133.
enum class Source : std::uint8_t { kF0, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kStatusZero, kFixed };
constexpr float kFixedValue = 29500.0f;

struct PushField {
    std::uint8_t offset;
    Source source;
};

struct PushPage {
    int type;
    const char* tag;
    std::span<const PushField> fields;
};

using enum Source;
// Offsets are byte positions in a reply's data part, where a float takes four bytes and a status
// byte one. The conductivity page therefore holds two floats, each followed by a zero status byte.
constexpr PushField kConductivityFields[] = {
    {0, kF0}, {4, kStatusZero}, {5, kF1}, {9, kStatusZero}};
constexpr PushField kOpticalG100[] = {{0, kF0},  {4, kF1},  {8, kF2}, {24, kF6},
                                      {28, kF3}, {32, kF4}, {48, kF5}};
constexpr PushField kOpticalG133[] = {{0, kFixed}};
constexpr PushField kCo2Fields[] = {{0, kF0}, {8, kF1}, {12, kF2}, {20, kF3}, {36, kF4}};
constexpr PushField kGasFields[] = {{0, kF0},  {4, kF2},  {8, kF1},  {12, kF3},
                                    {20, kF4}, {24, kF5}, {28, kF7}, {32, kF6}};

// A type may list several pages, and each is filled from the same eight host values. The CO2 and
// gas types use one field list for two tags.
constexpr PushPage kPushPages[] = {
    {.type = 5, .tag = "G159", .fields = kConductivityFields},
    {.type = 6, .tag = "G159", .fields = kConductivityFields},
    {.type = 12, .tag = "G100", .fields = kOpticalG100},
    {.type = 12, .tag = "G133", .fields = kOpticalG133},
    {.type = 17, .tag = "G100", .fields = kCo2Fields},
    {.type = 17, .tag = "G112", .fields = kCo2Fields},
    {.type = 21, .tag = "G100", .fields = kGasFields},
    {.type = 21, .tag = "G101", .fields = kGasFields},
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Leading decimal digits of text[at, at + digits).
std::size_t Decimal(std::string_view text, std::size_t at, std::size_t digits) {
    std::size_t value = 0;
    // Stops at the first non-digit: "12%" read as three digits gives 12, and a leading non-digit
    // gives 0.
    for (std::size_t i = 0; i < digits && IsDigit(text[at + i]); ++i) {
        value = value * 10 + static_cast<std::size_t>(text[at + i] - '0');
    }
    return value;
}

// The header at text[pos], if one starts there. The percent signs alone make a header.
bool ReadHeader(std::string_view text, std::size_t pos, Header* header) {
    // Checks bounds, so a '%' near the end of text never leads to a read past it.
    const auto percent = [&](std::size_t i) {
        return pos + i < text.size() && text[pos + i] == '%';
    };
    if (!percent(0) || !percent(5)) {
        return false;
    }
    header->tag = text.substr(pos + 1, 4);
    header->indexed = false;
    header->request = false;
    header->sub_index = 0;
    // Three forms are tried, the sub-indexed one first: "%TTTT%NNN%XSSS%" (15 characters, where X
    // 'M' marks a request and the sub-index is taken modulo 256), "%TTTT%NNN%" (10) and
    // "%TTTT%NNNN%" (11). Example: "%G132%012%M001%" gives tag G132, count 12, a request, and
    // sub-index 1.
    if (percent(9) && percent(14)) {
        header->count = Decimal(text, pos + 6, 3);
        header->indexed = true;
        header->request = text[pos + 10] == 'M';
        header->sub_index = static_cast<std::uint8_t>(Decimal(text, pos + 11, 3) % 256);
        header->size = 15;
        return true;
    }
    if (percent(9)) {
        header->count = Decimal(text, pos + 6, 3);
        header->size = 10;
        return true;
    }
    if (percent(10)) {
        header->count = Decimal(text, pos + 6, 4);
        header->size = 11;
        return true;
    }
    return false;
}

bool TagIs(const SlaveRs485Entry& entry, std::string_view tag) {
    // An entry whose first tag byte is zero is free and never matches any tag.
    return entry.tag[0] != '\0' && std::string_view(entry.tag.data(), 4) == tag;
}

// Returns the first entry with both the tag and the sub-index, or null.
SlaveRs485Entry* FindEntry(SlaveRs485Table& table, std::string_view tag, std::uint8_t sub_index) {
    for (SlaveRs485Entry& entry : table.entries) {
        if (TagIs(entry, tag) && entry.sub_index == sub_index) {
            return &entry;
        }
    }
    return nullptr;
}

SlaveRs485Entry* FreeEntry(SlaveRs485Table& table) {
    for (SlaveRs485Entry& entry : table.entries) {
        if (entry.tag[0] == '\0') {
            return &entry;
        }
    }
    return nullptr;
}

std::span<std::uint8_t> DataPart(SlaveRs485Entry& entry) {
    // The data part is the reply without its SLAVE_RS_REPLY_HEAD leading bytes and
    // SLAVE_RS_REPLY_TAIL trailing bytes. A reply shorter than both together, an empty one
    // included, has no data part.
    if (entry.reply_length < SLAVE_RS_REPLY_HEAD + SLAVE_RS_REPLY_TAIL) {
        return {};
    }
    return std::span(entry.reply)
        .subspan(SLAVE_RS_REPLY_HEAD,
                 entry.reply_length - SLAVE_RS_REPLY_HEAD - SLAVE_RS_REPLY_TAIL);
}

std::span<std::uint8_t> DataOf(SlaveRs485Table& table, std::string_view tag,
                               std::uint8_t sub_index) {
    SlaveRs485Entry* entry = FindEntry(table, tag, sub_index);
    // A missing entry yields an empty span, which turns the copies and writes of callers into
    // no-ops.
    return entry != nullptr ? DataPart(*entry) : std::span<std::uint8_t>{};
}

void CopyData(std::span<const std::uint8_t> from, std::span<std::uint8_t> to) {
    // Copies only as many bytes as both spans hold, so entries of different sizes are copied in
    // part.
    std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
}

void ClearEntries(SlaveRs485Table& table) {
    // Value-initialised entries have a zero first tag byte, which marks every one of them free.
    table.entries.fill(SlaveRs485Entry{});
}

// S112 of the conductivity sensor: the selected coefficient set is saved to the next sub-index,
// then takes the written bytes.
void WriteSelectedSet(SlaveRs485Table& table, std::span<const std::uint8_t> request) {
    // An empty request counts as selector 0, which selects the second set.
    const std::uint8_t selector = request.empty() ? 0 : request[0];
    const std::uint8_t target = selector == kSelectorFirstSet ? 1 : 4;
    const std::span<std::uint8_t> current = DataOf(table, "G132", target);
    // The backup is taken before the overwrite, so sub-index target + 1 receives the old set.
    // Example: selector 1 copies G132/1 into G132/2, then writes request bytes 1-43 into G132/1.
    CopyData(current, DataOf(table, "G132", static_cast<std::uint8_t>(target + 1)));
    for (std::size_t i = kSelectedFirst; i <= kSelectedLast && i < current.size(); ++i) {
        // Set bytes beyond the end of the request are cleared rather than kept, and byte 0 of the
        // set is never touched.
        current[i] = i < request.size() ? request[i] : 0;
    }
}

// S133 of the conductivity sensor: both sets back to their factory records.
void ResetSets(SlaveRs485Table& table) {
    // Factory record 0 feeds sub-indexes 1 and 2, and factory record 3 feeds sub-indexes 4 and 5.
    for (const std::uint8_t factory : {0, 3}) {
        const std::span<std::uint8_t> from = DataOf(table, "G132", factory);
        CopyData(from, DataOf(table, "G132", static_cast<std::uint8_t>(factory + 1)));
        CopyData(from, DataOf(table, "G132", static_cast<std::uint8_t>(factory + 2)));
    }
}

// The conductivity sensor's curve: three floats at the start of its "G142" answer, and the six
// floats of "S142" (request data bytes 1-24, behind the set byte) that replace them.
constexpr std::size_t kCurveFloats = 3;
constexpr std::size_t kCurveWriteAt = 1;
constexpr std::size_t kCurveWriteBytes = 24;
constexpr std::size_t kReadingAt = 0;  // of "G159"

float ReadFloat(std::span<const std::uint8_t> data, std::size_t offset) {
    std::uint32_t bits = 0;
    // Reads big-endian, unlike the little-endian parameter records. Bytes past the end of data are
    // not shifted in, so a short span yields a partial value.
    for (std::size_t i = 0; i < 4 && offset + i < data.size(); ++i) {
        bits = bits << 8 | data[offset + i];
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void WriteFloat(std::span<std::uint8_t> data, std::size_t offset, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (std::size_t i = 0; i < 4 && offset + i < data.size(); ++i) {
        // Writes the most significant byte first and drops any byte that would fall beyond the
        // span's end.
        data[offset + i] = static_cast<std::uint8_t>(bits >> (24 - 8 * i));
    }
}

// The reading of raw through the curve of "G142"; raw itself without a usable curve.
float CurveReading(SlaveRs485Table& table, float raw) {
    const std::span<const std::uint8_t> curve = DataOf(table, "G142", 0);
    if (curve.size() < 4 * kCurveFloats) {
        return raw;
    }
    const double square = ReadFloat(curve, 0);
    const double linear = ReadFloat(curve, 4);
    const double offset = ReadFloat(curve, 8);
    // Computes square·x² + linear·x + offset in double, in Horner form. Example: square 0, linear
    // 2, offset 1 and raw 10 give 21. With both leading terms zero every input would map to the
    // offset, so raw is returned instead.
    if (square == 0.0 && linear == 0.0) {
        return raw;
    }
    const double x = raw;
    return static_cast<float>((square * x + linear) * x + offset);
}

// "G159" carries the last pushed raw resistance through the current curve.
void UpdateReading(SlaveRs485Table& table) {
    if (table.raw_pushed) {
        // Nothing happens until the host has pushed a conductivity value once, so a table loaded
        // before that keeps its recorded reading.
        WriteFloat(DataOf(table, "G159", 0), kReadingAt, CurveReading(table, table.raw_resistance));
    }
}

// S142 of the conductivity sensor: the written coefficients become its curve, kept for its text.
void WriteCurve(SlaveRs485& rs, std::span<const std::uint8_t> request) {
    const std::span<std::uint8_t> curve = DataOf(rs.table, "G142", 0);
    // Needs the set byte plus 24 coefficient bytes. The curve entry takes as many of them as its
    // data part holds.
    if (request.size() < kCurveWriteAt + kCurveWriteBytes || curve.empty()) {
        return;
    }
    CopyData(request.subspan(kCurveWriteAt, kCurveWriteBytes), curve);
    // Kept under the current text's name so that SLAVE_RS_LoadTable lays it over the recorded
    // curve when the same text is loaded again.
    rs.written_curves[rs.text_name].assign(curve.begin(), curve.end());
    UpdateReading(rs.table);
}

// S141 of the conductivity sensor: the recorded curve again.
void ResetCurve(SlaveRs485& rs) {
    // factory_curve is the curve as parsed when the text was last loaded, before any written curve
    // was applied.
    CopyData(rs.factory_curve, DataOf(rs.table, "G142", 0));
    rs.written_curves.erase(rs.text_name);
    UpdateReading(rs.table);
}

// A diagnostic-file reply rebuilt from its recorded data part.
template <typename Build>
void Rebuild(SlaveRs485Table& table, std::string_view tag, Build build) {
    const std::span<std::uint8_t> data = DataOf(table, tag, 0);
    if (data.empty()) {
        return;
    }
    // The recorded bytes are copied aside first because build writes into data while it still
    // reads the recorded values. They fit, since a data part is never longer than the reply frame
    // it lies in.
    std::array<std::uint8_t, SLAVE_RS_FRAME_SIZE> recorded{};
    std::copy(data.begin(), data.end(), recorded.begin());
    build(std::span<const std::uint8_t>(recorded).first(data.size()), data);
}

// SLAVE_RS_AdaptAnswer. request: the request's data bytes (behind the code, before the check).
void Adapt(SlaveRs485& rs, std::string_view key, std::span<const std::uint8_t> request) {
    SlaveRs485Table& table = rs.table;
    // In the code shown, only SLAVE_INPUT_UpdatePages sets the type, so adaptation follows the
    // type of the last pushed values.
    const std::uint32_t type = table.sensor_type;
    if (type == SENSOR_TYPE_COND_DIG_2E || type == SENSOR_TYPE_COND_DIG_4E) {
        if (key == "S112") {
            WriteSelectedSet(table, request);
        } else if (key == "S133") {
            ResetSets(table);
        } else if (key == "S142") {
            WriteCurve(rs, request);
        } else if (key == "S141") {
            ResetCurve(rs);
        }
        // Other codes of the conductivity sensor are answered from the table unchanged.
        return;
    }
    if (type != SENSOR_TYPE_TDL) {
        return;
    }
    if (key == "S131") {
        const std::span<std::uint8_t> data = DataOf(table, "G131", 0);
        for (std::size_t i = 0; i < data.size(); ++i) {
            // S131: the first 20 request data bytes replace the "G131" data, and the rest of that
            // data is cleared, as is any part the request does not reach.
            data[i] = i < kS131Bytes && i < request.size() ? request[i] : 0;
        }
    } else if (key == "G153") {
        // The diagnostic-file replies are rebuilt in the sub-index 0 entry of the same tag before
        // the reply is copied out.
        Rebuild(table, key,
                [&](auto recorded, auto out) { slave_rs_diag::ReadPiece(request, recorded, out); });
    } else if (key == "G150") {
        Rebuild(table, key, [](auto, auto out) { slave_rs_diag::NewFile(out); });
    } else if (key == "G151") {
        Rebuild(table, key,
                [](auto recorded, auto out) { slave_rs_diag::TakeNewFile(recorded, out); });
    } else if (key == "G152") {
        Rebuild(table, key, [](auto, auto out) { slave_rs_diag::ListFiles(out); });
    }
}

bool Matches(const SlaveRs485Entry& entry, std::string_view key,
             std::span<const std::uint8_t> request) {
    if (!TagIs(entry, key)) {
        return false;
    }
    // A recorded reply without a recorded request answers any request that carries its code.
    if (entry.request_length == 0) {
        return true;
    }
    if (entry.request_length != request.size()) {
        return false;
    }
    // Otherwise the lengths must be equal and the bytes from the code up to the check must match,
    // while bytes 0-3 and the check are ignored. Example: a 14-byte request compares bytes 4-11.
    const std::size_t compared = request.size() - kCodeAt - kCheckSize;
    return std::equal(request.begin() + kCodeAt, request.begin() + kCodeAt + compared,
                      entry.request.begin() + kCodeAt);
}

void PushFields(std::span<std::uint8_t> data, std::span<const PushField> fields,
                const std::array<float, 8>& values) {
    for (const PushField& field : fields) {
        if (field.source == kStatusZero) {
            // A status offset outside the data is skipped, and floats are clipped by WriteFloat.
            if (field.offset < data.size()) {
                data[field.offset] = 0;
            }
        } else if (field.source == kFixed) {
            WriteFloat(data, field.offset, kFixedValue);
        } else {
            // kF0 to kF7 have the values 0 to 7, so the source doubles as the index into the eight
            // host values.
            WriteFloat(data, field.offset, values[static_cast<std::size_t>(field.source)]);
        }
    }
}

SlaveData& Data(void* context) {
    return *static_cast<SlaveData*>(context);
}

}  // namespace

void SLAVE_RS_ParseTable(std::string_view text, SlaveRs485Table& table) {
    ClearEntries(table);
    // Capped at SLAVE_TEXT_SIZE characters, the same limit that applies when the text is read.
    text = text.substr(0, std::min(text.size(), SLAVE_TEXT_SIZE));
    std::array<std::uint8_t, SLAVE_RS_FRAME_SIZE> bytes{};
    std::size_t pos = 0;
    while (pos < text.size()) {
        Header header;
        if (!ReadHeader(text, pos, &header)) {
            // A character that does not start a header is skipped one at a time, so text between
            // blocks is ignored.
            ++pos;
            continue;
        }
        pos += header.size;
        bytes.fill(0);
        SLAVE_TEXT_CollectHexPairs(text, &pos, header.count, bytes);
        // A block longer than an entry's frame is dropped without taking an entry.
        if (header.count > SLAVE_RS_FRAME_SIZE) {
            continue;  // more than an entry holds
        }
        // Sub-indexed blocks with the same tag and sub-index fill one entry: an 'M' block gives
        // its request and any other block its reply. Blocks without a sub-index always take a new
        // entry with sub-index 0 and hold only a reply.
        SlaveRs485Entry* entry =
            header.indexed ? FindEntry(table, header.tag, header.sub_index) : nullptr;
        if (entry == nullptr) {
            entry = FreeEntry(table);
            if (entry == nullptr) {
                // When every entry is in use, the block is dropped.
                continue;
            }
            std::copy(header.tag.begin(), header.tag.end(), entry->tag.begin());
            entry->sub_index = header.sub_index;
        }
        const auto count = static_cast<std::uint16_t>(header.count);
        if (header.request) {
            entry->request_length = count;
            // The whole zero-padded frame is stored, and request_length or reply_length tells how
            // much of it counts.
            entry->request = bytes;
        } else {
            entry->reply_length = count;
            entry->reply = bytes;
        }
    }
}

std::uint8_t SLAVE_RS_LoadTable(SlaveRs485& rs, const char* name, bool from_host) {
    std::string text;
    bool found = false;
    // The text is read before the lock is taken, so file or host access does not hold up
    // SLAVE_RS_Answer.
    if (name != nullptr) {
        if (from_host) {
            const std::span<const std::uint8_t> host = SLAVE_RES_LoadText(name);
            text.assign(host.begin(), host.begin() + std::min(host.size(), SLAVE_TEXT_SIZE));
            found = !host.empty();
        } else {
            found = SLAVE_RES_ReadFileText(name, &text);
        }
    }
    const std::lock_guard lock(rs.mutex);
    SlaveRs485Table& table = rs.table;
    // A null name or a missing text clears the table and leaves it unloaded, so no request gets an
    // answer.
    if (!found) {
        ClearEntries(table);
        table.loaded = false;
        return 0;
    }
    SLAVE_RS_ParseTable(text, table);
    table.loaded = true;
    rs.text_name = name;
    // The freshly parsed curve is recorded before any written curve for this text is laid over it,
    // so S141 restores the text's own curve.
    const std::span<const std::uint8_t> recorded = DataOf(table, "G142", 0);
    rs.factory_curve.assign(recorded.begin(), recorded.end());
    if (const auto kept = rs.written_curves.find(rs.text_name); kept != rs.written_curves.end()) {
        CopyData(kept->second, DataOf(table, "G142", 0));
    }
    return 1;
}

std::uint8_t SLAVE_RS_Connect(SlaveRs485& rs, bool connect, const char* name, bool from_host) {
    if (connect) {
        return SLAVE_RS_LoadTable(rs, name, from_host);
    }
    const std::lock_guard lock(rs.mutex);
    ClearEntries(rs.table);
    rs.table.loaded = false;
    return 1;
}

void SLAVE_RS_Answer(SlaveRs485& rs, std::uint16_t length, std::uint8_t* buffer,
                     SlaveAnswerSlot& slot) {
    // Every exit leaves the slot pending, and READY is set only once a reply has been written.
    slot.length = 0;
    slot.flags = SLAVE_RS_SLOT_PENDING;
    slot.buffer = buffer;
    if (buffer == nullptr || length < SLAVE_RS_MIN_REQUEST || length > SLAVE_RS_FRAME_SIZE) {
        return;
    }
    const std::span<const std::uint8_t> request(buffer, length);
    const std::string_view key(reinterpret_cast<const char*>(buffer) + kCodeAt, kCodeSize);
    const std::lock_guard lock(rs.mutex);
    SlaveRs485Table& table = rs.table;
    if (!table.loaded) {
        return;
    }
    // The first matching entry answers, so later entries with the same code and request are never
    // reached.
    for (SlaveRs485Entry& entry : table.entries) {
        if (!Matches(entry, key, request)) {
            continue;
        }
        // The key is copied: the reply overwrites the request in buffer.
        const std::string code(key);
        // Adapt runs before the copy so that the reply carries the table changes it makes. Its
        // data span runs from byte 8 to just before the check.
        Adapt(rs, code,
              request.subspan(kRequestDataAt, request.size() - kRequestDataAt - kCheckSize));
        std::copy_n(entry.reply.begin(), entry.reply_length, buffer);
        slot.length = entry.reply_length;
        slot.flags |= SLAVE_RS_SLOT_READY;
        return;
    }
}

std::size_t SLAVE_RS_ReadData(SlaveRs485& rs, std::string_view tag, std::uint8_t sub_index,
                              std::span<std::uint8_t> out) {
    const std::lock_guard lock(rs.mutex);
    // Copies at most out.size() bytes of the data part, and nothing when no entry has that tag and
    // sub-index.
    const std::span<const std::uint8_t> data = DataOf(rs.table, tag, sub_index);
    const std::size_t count = std::min(data.size(), out.size());
    std::copy_n(data.begin(), count, out.begin());
    return count;
}

std::size_t SLAVE_RS_WriteData(SlaveRs485& rs, std::string_view tag, std::uint8_t sub_index,
                               std::span<const std::uint8_t> bytes) {
    const std::lock_guard lock(rs.mutex);
    const std::span<std::uint8_t> data = DataOf(rs.table, tag, sub_index);
    const std::size_t count = std::min(data.size(), bytes.size());
    // Writes into the data part in place without changing the entry's lengths, so bytes beyond it
    // are dropped.
    std::copy_n(bytes.begin(), count, data.begin());
    return count;
}

std::uint32_t SLAVE_RS_SensorType(SlaveRs485& rs) {
    const std::lock_guard lock(rs.mutex);
    return rs.table.sensor_type;
}

void SLAVE_INPUT_UpdatePages(SlaveRs485& rs, int input_type, const void* values) {
    if (values == nullptr) {
        return;
    }
    std::array<float, 8> floats{};
    // values must point at eight floats, which are copied before the lock is taken.
    std::memcpy(floats.data(), values, sizeof(floats));
    const std::lock_guard lock(rs.mutex);
    // Records the sensor type that Adapt later goes by.
    rs.table.sensor_type = static_cast<std::uint32_t>(input_type);
    for (const PushPage& page : kPushPages) {
        if (page.type == input_type) {
            PushFields(DataOf(rs.table, page.tag, 0), page.fields, floats);
        }
    }
    if (input_type == SENSOR_TYPE_COND_DIG_2E || input_type == SENSOR_TYPE_COND_DIG_4E) {
        // Float 0 is the raw conductivity value, and the "G159" reading at offset 0 is recomputed
        // through the curve after the page fields are written.
        rs.table.raw_resistance = floats[0];
        rs.table.raw_pushed = true;
        UpdateReading(rs.table);
    }
}

int SLAVE_RS_Trans(SlaveRs485& rs, std::uint8_t channel, std::uint16_t* length,
                   std::uint8_t* buffer) {
    // One channel: the channel byte comes from outside and never indexes a table.
    if (channel != 0 || length == nullptr || buffer == nullptr || *length > SLAVE_RS_FRAME_SIZE) {
        return 0;
    }
    std::array<std::uint8_t, SLAVE_RS_FRAME_SIZE> work{};
    // Answered in a local copy so that an unanswered request leaves the caller's buffer as it was.
    std::copy_n(buffer, *length, work.begin());
    SlaveAnswerSlot slot;
    SLAVE_RS_Answer(rs, *length, work.data(), slot);
    if ((slot.flags & SLAVE_RS_SLOT_READY) == 0) {
        return 0;
    }
    std::copy_n(work.begin(), slot.length, buffer);
    *length = slot.length;
    return 1;
}

void SLAVE_RS_StepJob(SlaveRs485& rs, SlaveJobSlot& job) {
    SlaveAnswerSlot& slot = rs.job_answer;
    // The acquire load pairs with the release store in WritePass, so the request bytes and length
    // written there are visible here.
    if (job.state.load(std::memory_order_acquire) == SLAVE_JOB_REQUESTED) {
        SLAVE_RS_Answer(rs, job.length, job.data.data(), slot);
        // If no entry matched, the slot never becomes ready and the job stays TAKEN until a later
        // WritePass or ReadPass resets it.
        job.state.store(SLAVE_JOB_TAKEN, std::memory_order_relaxed);
    }
    if (job.state.load(std::memory_order_relaxed) == SLAVE_JOB_TAKEN &&
        (slot.flags & SLAVE_RS_SLOT_READY) != 0) {
        job.length = slot.length;
        slot = SlaveAnswerSlot{};
        job.result.store(1, std::memory_order_relaxed);
        // The release store publishes the length, the reply in job.data and the result to the
        // acquire load in ReadPass.
        job.state.store(SLAVE_JOB_IDLE, std::memory_order_release);
    }
}

namespace slave_rs {

std::uint16_t WritePass(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                        std::uint8_t* done) {
    SlaveData& board = Data(context);
    SlaveJobSlot& job = board.jobs.rs485;
    // Each write starts a fresh job, so any earlier reply and result are dropped first.
    job.state.store(SLAVE_JOB_IDLE, std::memory_order_relaxed);
    job.data.fill(0);
    job.result.store(0, std::memory_order_relaxed);
    job.code = kPassJob;
    job.length = 0;
    board.rs485.job_answer = SlaveAnswerSlot{};
    // The request length is big-endian in the first two bytes. Example: 00 0E followed by 14 bytes
    // queues a 14-byte request.
    const std::size_t length = data.size() < kPassHeader ? 0 : (data[0] << 8 | data[1]);
    // Not run when the request does not fit the job buffer or is not all there.
    if (data.size() < kPassHeader || length > SLAVE_RS_FRAME_SIZE ||
        data.size() - kPassHeader < length) {
        // The whole input is reported as consumed, but the job stays idle with result 0, so the
        // next read reports a failed status.
        return static_cast<std::uint16_t>(data.size());
    }
    std::copy_n(data.begin() + kPassHeader, length, job.data.begin());
    job.length = static_cast<std::uint16_t>(length);
    job.state.store(SLAVE_JOB_REQUESTED, std::memory_order_release);
    *done = 0;
    return static_cast<std::uint16_t>(data.size());
}

std::uint16_t ReadPass(void* context, std::uint8_t, std::uint32_t packed,
                       std::span<std::uint8_t> out, std::uint8_t* done) {
    SlaveData& board = Data(context);
    SlaveJobSlot& job = board.jobs.rs485;
    // A nonzero low byte of packed abandons any job in progress and reads out whatever result is
    // recorded. Otherwise, a job still in progress makes the read report not done.
    if ((packed & 0xFFu) != 0) {
        job.state.store(SLAVE_JOB_IDLE, std::memory_order_relaxed);
        board.rs485.job_answer = SlaveAnswerSlot{};
    } else if (job.state.load(std::memory_order_acquire) != SLAVE_JOB_IDLE) {
        *done = 0;
        return 0;
    }
    const bool replied = job.result.load(std::memory_order_relaxed) == 1;
    const std::size_t count = replied ? job.length : 0;
    // An output too small for the reply gets 0 bytes, and done is left as it was.
    if (out.size() < 1 + kPassHeader + count) {
        return 0;
    }
    // Reply layout: a status byte, the big-endian u16 length, then the reply bytes, which StepJob
    // left in job.data over the request.
    out[0] = replied ? kStatusOk : kStatusFailed;
    out[1] = static_cast<std::uint8_t>(count >> 8);
    out[2] = static_cast<std::uint8_t>(count);
    std::copy_n(job.data.begin(), count, out.begin() + 1 + kPassHeader);
    return static_cast<std::uint16_t>(1 + kPassHeader + count);
}

}  // namespace slave_rs
