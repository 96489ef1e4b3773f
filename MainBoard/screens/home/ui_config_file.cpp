/*
 * Saves and loads the configuration set as a text file on the USB stick, one request at a time
 * through the stick task. Build walks the id ranges of kSet, writing one hex line per element and
 * a closing LinkCrc16 line; Parse checks such a file whole before Apply writes its entries into
 * the parameter store. Start fills the module-wide g_op with the path, the file or read buffer and
 * a BUSY result byte that the stick task overwrites, then polls once. Poll moves g_op.phase from
 * Saving or Reading through Committing and Flushing until the application restart is requested.
 * Abandon lets the wait page leave while the stick task may still hold the buffers.
 */
#include "ui_config_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app_confdata.h"
#include "app_crc.h"
#include "app_log.h"
#include "app_usbfs.h"
#include "vt_main.h"
#include "vt_system.h"

namespace {

// The parameter ranges of the set (inclusive).
struct IdRange {
    std::uint16_t first;
    std::uint16_t last;
};
// Ids between the ranges (328, 336, 342, 343) are outside the set; InSet, Build and Parse all go
// by this table alone.
constexpr IdRange kSet[] = {
    {293, 304},  // analog outputs and their relays
    {305, 314},  // set points
    {315, 327},  // clean cycle, relays, print and data-log output
    {329, 335},  // clean recovery, display, date format
    {337, 341},  // daylight-saving rule
    {344, 373},  // digital inputs, PID, relay sources, sensor-event masks
};

// Upper case only, matching HexDigit, which reads no lower-case digits: a file with lower-case hex
// fails as Size or Check.
constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kCheckTag[] = "CHECK,";

// Saving and Reading wait for the stick task, Committing for the store, Flushing for the data
// log's buffer; Abandoned keeps a left request marked so Start still checks its result byte.
enum class Phase : std::uint8_t { Idle, Saving, Reading, Committing, Flushing, Abandoned };

// Polls (one a second) the restart waits for the data log's last buffer to reach the stick.
constexpr std::uint8_t kFlushPolls = 10;

// The path, file and buffer go to the stick task by pointer, so they stay unchanged until result
// leaves APP_USBFS_RESULT_BUSY.
struct Operation {
    Phase phase = Phase::Idle;
    std::uint8_t result = 0;
    std::string path;
    std::string file;
    std::array<std::uint8_t, APP_USBFS_READ_MAX> buffer{};
    std::uint32_t length = 0;
    std::uint8_t flush_polls = 0;
};
Operation g_op;

std::uint32_t Rooms(const ParamDescriptor& row) {
    return row.element_count == 0 ? 1 : row.element_count;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A decimal number of at most digits characters making up the whole field.
bool ParseDecimal(std::string_view field, std::size_t digits, std::uint32_t* out) {
    // Each character must be a digit, and with digits at 3 the value is at most 999, so the sum
    // cannot overflow. Example: "045" gives 45; "" and "1000" fail.
    if (field.empty() || field.size() > digits) {
        return false;
    }
    std::uint32_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    *out = value;
    return true;
}

// Splits "P,id,element,hex" into its three fields; false when the line has another form.
bool SplitParamLine(std::string_view line, std::string_view* id, std::string_view* element,
                    std::string_view* hex) {
    // Exactly two commas after "P,": "P,305,0,0A" gives id "305", element "0", hex "0A", while a
    // third comma makes a Line fault. Empty fields pass here and fail in ParseDecimal.
    if (line.size() < 2 || line.substr(0, 2) != "P,") {
        return false;
    }
    line.remove_prefix(2);
    const std::size_t a = line.find(',');
    if (a == std::string_view::npos) {
        return false;
    }
    const std::size_t b = line.find(',', a + 1);
    if (b == std::string_view::npos || line.find(',', b + 1) != std::string_view::npos) {
        return false;
    }
    *id = line.substr(0, a);
    *element = line.substr(a + 1, b - a - 1);
    *hex = line.substr(b + 1);
    return true;
}

// The checks run in the order shape, id, element, size, hex, value; the first one that fails
// decides the fault returned.
ConfigFileFault ParseParamLine(std::string_view line, ConfigFileEntry* entry) {
    std::string_view id_field;
    std::string_view element_field;
    std::string_view hex;
    if (!SplitParamLine(line, &id_field, &element_field, &hex)) {
        return ConfigFileFault::Line;
    }
    std::uint32_t id = 0;
    std::uint32_t element = 0;
    // The set is checked before the descriptor is fetched, so the store is only asked about ids of
    // the set.
    if (!ParseDecimal(id_field, 3, &id) || !UI_ConfigFile_InSet(id)) {
        return ConfigFileFault::Id;
    }
    const ParamDescriptor* row = APP_CONFDATA_GetDescriptor(id);
    if (row == nullptr) {
        return ConfigFileFault::Id;
    }
    if (!ParseDecimal(element_field, 3, &element) || element >= Rooms(*row)) {
        return ConfigFileFault::Element;
    }
    // Two hex digits per byte: a 2-byte element needs exactly 4 digits.
    if (hex.size() != 2u * row->element_size) {
        return ConfigFileFault::Size;
    }
    entry->id = static_cast<std::uint16_t>(id);
    entry->element = static_cast<std::uint8_t>(element);
    entry->size = row->element_size;
    for (std::size_t i = 0; i < row->element_size; ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return ConfigFileFault::Size;
        }
        entry->bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    // The store's own check runs on every value here, before Apply sets anything.
    if (APP_CONFDATA_CheckParam(id, element, entry->bytes, entry->size) != 1) {
        return ConfigFileFault::Value;
    }
    return ConfigFileFault::None;
}

ConfigUsbOutcome PollFlush();

ConfigUsbOutcome Failed() {
    g_op.phase = Phase::Idle;
    return ConfigUsbOutcome::Failed;
}

ConfigUsbOutcome PollRead() {
    // A good read is parsed and applied in the same step; Apply runs only after Parse has accepted
    // the whole file.
    if (g_op.result == APP_USBFS_RESULT_BUSY) {
        return ConfigUsbOutcome::Pending;
    }
    if (g_op.result != APP_USBFS_RESULT_DONE || g_op.length > g_op.buffer.size()) {
        return Failed();
    }
    std::vector<ConfigFileEntry> entries;
    if (UI_ConfigFile_Parse(g_op.buffer.data(), g_op.length, &entries) != ConfigFileFault::None ||
        UI_ConfigFile_Apply(entries) != 1) {
        return Failed();
    }
    // Apply has set SettingsDirty; Committing waits until the store has written the values.
    g_op.phase = Phase::Committing;
    return ConfigUsbOutcome::Pending;
}

ConfigUsbOutcome PollCommit() {
    // Pending until the store reports FINISHED and has also cleared SettingsDirty, so the status
    // of an earlier commit is not taken for this one.
    if (APP_CONFDATA_GetConfDataStatus() != APP_CONFDATA_STATUS_FINISHED ||
        APP_CONFDATA_GetSettingsDirty() != 0) {
        return ConfigUsbOutcome::Pending;
    }
    // A failed commit ends the operation without a restart.
    if (APP_CONFDATA_GetCommitResult() == 0) {
        return Failed();
    }
    // The restart ends a running data log (logging is not kept across a start): it is stopped
    // as its screen stops it, and the partly filled buffer goes to the stick first.
    LoggerState* logger = APP_LOG_GetState();
    if (logger->logging_active != 0) {
        logger->logging_active = 0;
        if (logger->handover_state != APP_LOG_USB_PENDING && APP_LOG_CsvHandOver() == 0) {
            logger->handover_state = APP_LOG_USB_PENDING;
        }
    }
    g_op.flush_polls = 0;
    g_op.phase = Phase::Flushing;
    // Flushing is polled at once, so with no log write busy the restart follows within this same
    // call.
    return PollFlush();
}

ConfigUsbOutcome PollFlush() {
    // flush_polls starts at 0, so at most nine calls answer Pending while a log write is busy; the
    // tenth requests the restart whether or not the write has finished.
    if (APP_LOG_GetState()->request_result == APP_USBFS_RESULT_BUSY &&
        ++g_op.flush_polls < kFlushPolls) {
        return ConfigUsbOutcome::Pending;
    }
    g_op.phase = Phase::Idle;
    VT_MAIN_Restart(VT_SYSTEM_RESTART_APPLICATION);
    return ConfigUsbOutcome::Loaded;
}

}  // namespace

bool UI_ConfigFile_InSet(std::uint32_t id) {
    return std::any_of(std::begin(kSet), std::end(kSet),
                       [id](const IdRange& r) { return id >= r.first && id <= r.last; });
}

std::string UI_ConfigFile_Path(std::uint8_t set) {
    std::string path = APP_USBFS_STICK_PREFIX;
    path += "\\HV_CFG-";
    // Set 0 gives '1'; a set at or past UI_CONFIG_USB_SETS wraps around instead of naming another
    // file.
    path += static_cast<char>('1' + set % UI_CONFIG_USB_SETS);
    path += ".cfg";
    return path;
}

std::string UI_ConfigFile_Build() {
    std::string file = UI_CONFIG_FILE_HEADER;
    file += '\n';
    for (const IdRange& range : kSet) {
        for (std::uint32_t id = range.first; id <= range.last; ++id) {
            const ParamDescriptor* row = APP_CONFDATA_GetDescriptor(id);
            if (row == nullptr) {
                continue;
            }
            // Elements the store cannot locate are skipped, so the file holds only elements that
            // have a place in the store.
            for (std::uint32_t e = 0; e < Rooms(*row); ++e) {
                std::uint8_t bytes[255] = {};
                std::uint8_t page = 0;
                std::uint8_t offset = 0;
                if (APP_CONFDATA_LocateElement(id, e, &page, &offset) == 0) {
                    continue;
                }
                // GetParam hands an out-of-range value back as its bound: the file holds only
                // values the store takes.
                APP_CONFDATA_GetParam(id, e, bytes, sizeof bytes);
                file += "P,";
                file += std::to_string(id);
                file += ',';
                file += std::to_string(e);
                file += ',';
                for (std::size_t i = 0; i < row->element_size; ++i) {
                    file += kHex[bytes[i] >> 4];
                    file += kHex[bytes[i] & 0xF];
                }
                file += '\n';
            }
        }
    }
    // The CRC covers every byte written so far, header and P lines with their newlines: the same
    // bytes Parse checks.
    const std::uint16_t check =
        LinkCrc16(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    file += kCheckTag;
    // Four digits, most significant first: a check of 0x1A2B writes "1A2B".
    for (int shift = 12; shift >= 0; shift -= 4) {
        file += kHex[(check >> shift) & 0xF];
    }
    file += '\n';
    return file;
}

ConfigFileFault UI_ConfigFile_Parse(const std::uint8_t* data, std::size_t size,
                                    std::vector<ConfigFileEntry>* entries) {
    entries->clear();
    if (data == nullptr) {
        return ConfigFileFault::Header;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view header = UI_CONFIG_FILE_HEADER;
    // The text must be longer than the header so that the byte after it exists and can be tested
    // for '\n'.
    if (text.size() <= header.size() || text.substr(0, header.size()) != header ||
        text[header.size()] != '\n') {
        return ConfigFileFault::Header;
    }
    // The check line is the last line; everything before it is checked.
    if (text.back() != '\n') {
        return ConfigFileFault::Check;
    }
    // The search starts at size - 2, skipping the final '\n', and finds the newline ending the
    // line before, so +1 is the check line's first byte. With no earlier newline rfind gives npos
    // and check_start wraps to 0, which the next test rejects.
    const std::size_t check_start = text.rfind('\n', text.size() - 2) + 1;
    const std::string_view check_line = text.substr(check_start, text.size() - 1 - check_start);
    const std::string_view tag = kCheckTag;
    // The check line is "CHECK," and four hex digits, 10 characters. A header followed straight by
    // the check line passes, and the parse then gives an empty entry list.
    if (check_start <= header.size() || check_line.size() != tag.size() + 4 ||
        check_line.substr(0, tag.size()) != tag) {
        return ConfigFileFault::Check;
    }
    std::uint32_t stated = 0;
    for (char c : check_line.substr(tag.size())) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return ConfigFileFault::Check;
        }
        stated = stated << 4 | static_cast<std::uint32_t>(digit);
    }
    // The check runs over data up to check_start, the bytes Build covered.
    if (LinkCrc16(data, check_start) != stated) {
        return ConfigFileFault::Check;
    }
    std::vector<ConfigFileEntry> parsed;
    std::size_t at = header.size() + 1;
    // The byte before check_start is a '\n', so find never runs past the check line; an empty line
    // gives a Line fault.
    while (at < check_start) {
        const std::size_t end = text.find('\n', at);
        ConfigFileEntry entry{};
        const ConfigFileFault fault = ParseParamLine(text.substr(at, end - at), &entry);
        if (fault != ConfigFileFault::None) {
            return fault;
        }
        // A second line for the same id and element is an Element fault, even when its value is
        // equal.
        const bool twice = std::any_of(parsed.begin(), parsed.end(), [&](const ConfigFileEntry& e) {
            return e.id == entry.id && e.element == entry.element;
        });
        if (twice) {
            return ConfigFileFault::Element;
        }
        parsed.push_back(entry);
        at = end + 1;
    }
    *entries = std::move(parsed);
    return ConfigFileFault::None;
}

std::uint8_t UI_ConfigFile_Apply(const std::vector<ConfigFileEntry>& entries) {
    std::uint8_t result = 1;
    for (const ConfigFileEntry& entry : entries) {
        std::uint8_t bytes[sizeof entry.bytes];
        std::memcpy(bytes, entry.bytes, sizeof bytes);
        // Every entry is written even after one fails; the result keeps bit 0 only while every
        // write's bit 0 is set, and an empty list gives 1.
        result &= APP_CONFDATA_SetParam(entry.id, entry.element, bytes, entry.size);
    }
    // Set even for an empty list, so the store commits and PollCommit can see it finish.
    APP_CONFDATA_SetSettingsDirty(1);
    return result;
}

ConfigUsbOutcome UI_ConfigFile_Start(std::uint32_t direction, std::uint8_t set) {
    // A request still BUSY, abandoned or not, blocks a new one because the stick task may still
    // write g_op.buffer or read g_op.file and g_op.path.
    if (g_op.phase == Phase::Saving || g_op.phase == Phase::Reading ||
        g_op.phase == Phase::Abandoned) {
        // An earlier request is still with the stick task: its buffers are not free yet.
        if (g_op.result == APP_USBFS_RESULT_BUSY) {
            return ConfigUsbOutcome::Failed;
        }
    }
    g_op.path = UI_ConfigFile_Path(set);
    // BUSY before the request is queued, so the stick task's answer cannot be overwritten
    // afterwards.
    g_op.result = APP_USBFS_RESULT_BUSY;
    g_op.length = 0;
    UsbFsRequest request{};
    request.path = g_op.path.c_str();
    request.result = &g_op.result;
    if (direction == CONFIG_USB_SAVE) {
        g_op.file = UI_ConfigFile_Build();
        request.operation = USBFS_OP_CREATE;
        request.create_permission = 1;
        request.data = reinterpret_cast<const std::uint8_t*>(g_op.file.data());
        request.length = static_cast<std::uint32_t>(g_op.file.size());
        g_op.phase = Phase::Saving;
    } else {
        request.operation = USBFS_OP_READ;
        request.buffer = g_op.buffer.data();
        request.length = static_cast<std::uint32_t>(g_op.buffer.size());
        request.read_length = &g_op.length;
        g_op.phase = Phase::Reading;
    }
    // The result byte leaves BUSY, so the next Start is not blocked by a request that was never
    // queued.
    if (APP_USBFS_PutRequest(&request) == 0) {
        g_op.result = 0;
        return Failed();
    }
    // An answer already in place is taken in this same call.
    return UI_ConfigFile_Poll();
}

ConfigUsbOutcome UI_ConfigFile_Poll() {
    switch (g_op.phase) {
        case Phase::Saving:
            if (g_op.result == APP_USBFS_RESULT_BUSY) {
                return ConfigUsbOutcome::Pending;
            }
            if (g_op.result != APP_USBFS_RESULT_DONE) {
                return Failed();
            }
            g_op.phase = Phase::Idle;
            return ConfigUsbOutcome::Saved;
        case Phase::Reading:
            return PollRead();
        case Phase::Committing:
            return PollCommit();
        case Phase::Flushing:
            return PollFlush();
        // No request to follow: Failed, with the phase left as it is.
        case Phase::Idle:
        case Phase::Abandoned:
            break;
    }
    return ConfigUsbOutcome::Failed;
}

void UI_ConfigFile_Abandon() {
    // Saving and Reading become Abandoned, so Start keeps checking the result byte before reusing
    // the buffers; Committing and Flushing hold no stick buffers.
    if (g_op.phase == Phase::Committing || g_op.phase == Phase::Flushing) {
        g_op.phase = Phase::Idle;  // the values are set; the store commits them without a restart
    } else if (g_op.phase != Phase::Idle) {
        g_op.phase = Phase::Abandoned;
    }
}

// With result no longer BUSY, Start may take the buffers again.
void UI_ConfigFile_Reset_i() {
    g_op.phase = Phase::Idle;
    g_op.result = 0;
}
