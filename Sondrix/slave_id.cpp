#include "slave_id.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "slave_param.h"

const char SLAVE_ID_DefaultSerial[] = "0000000000000001";
const char SLAVE_ID_DefaultProductNumber[] = CORVANE_FACTORY_BOARD_NUMBER;
const char SLAVE_ID_FirmwareVersion[] = "1.0.02";
const char SLAVE_ID_DefaultHardwareRevision[] = "A   ";

namespace {

constexpr std::size_t kIdentityRecords = 5;
constexpr std::size_t kSerialRecord = 1;
constexpr std::size_t kProductRecord = 2;
constexpr std::size_t kVersionRecord = 3;
constexpr std::size_t kRevisionRecord = 4;
constexpr std::size_t kProductExamined = 10;
constexpr std::size_t kRevisionExamined = 11;

static_assert(sizeof(SLAVE_ID_DefaultProductNumber) == 11, "the product number has ten digits");

bool Printable(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

// Reads record r of bank into out when its check is good; out is unchanged otherwise.
bool ReadGood(const SlaveEeprom& ee, std::size_t r, SlaveBank bank, SlaveEepromRecord out) {
    std::array<std::uint8_t, SLAVE_EE_RECORD_SIZE> bytes{};
    std::uint8_t error = 0;
    if (SLAVE_EE_ReadRecord(ee, r, bank, bytes, &error) == 0 || !SLAVE_EE_RecordGood(bytes)) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
}

// Records 0-4 into RAM: bank A's copy when complete and good, else bank B's, else bank A's bytes.
// The RAM states are left as they were.
bool ReadIdentity(SlaveEeprom& ee) {
    const auto ram_states = ee.states;
    std::array<std::uint8_t, SLAVE_EE_RECORD_COUNT> states_a{};
    std::array<std::uint8_t, SLAVE_EE_RECORD_COUNT> states_b{};
    if (SLAVE_EE_ReadStates(ee, SLAVE_BANK_A) && SLAVE_EE_ReadStates(ee, SLAVE_BANK_B)) {
        for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
            states_a[r] = ee.State(SLAVE_BANK_A, r);
            states_b[r] = ee.State(SLAVE_BANK_B, r);
        }
    }
    ee.states = ram_states;
    for (std::size_t r = 0; r < kIdentityRecords; ++r) {
        if (states_a[r] == SLAVE_EE_STATE_DONE && ReadGood(ee, r, SLAVE_BANK_A, ee.Record(r))) {
            continue;
        }
        if (states_b[r] == SLAVE_EE_STATE_DONE && ReadGood(ee, r, SLAVE_BANK_B, ee.Record(r))) {
            continue;
        }
        std::uint8_t error = 0;
        if (SLAVE_EE_ReadRecord(ee, r, SLAVE_BANK_A, ee.Record(r), &error) == 0) {
            return false;
        }
    }
    return true;
}

// Writes text (zero-padded to the row's length) through the row, then the record with its check
// to both banks, and clears its dirty flag.
bool Rewrite(SlaveEeprom& ee, std::size_t r, std::uint16_t row, const char* text) {
    std::array<std::uint8_t, SLAVE_EE_DATA_SIZE> bytes{};
    std::memcpy(bytes.data(), text, std::strlen(text));
    SLAVE_PARAM_Set(ee, row, SLAVE_PARAM_WHOLE, bytes);
    SLAVE_EE_UpdateCrc(ee, r);
    std::uint8_t error = 0;
    const bool written = SLAVE_EE_WriteRecord(ee, r, SLAVE_BANK_A, ee.Record(r), &error) == 1 &&
                         SLAVE_EE_WriteRecord(ee, r, SLAVE_BANK_B, ee.Record(r), &error) == 1;
    ee.dirty[r] = 0;
    return written;
}

// Examines count bytes of record r: a non-printable first byte asks for the default (true);
// otherwise every later non-printable byte becomes zero in RAM.
bool NeedsDefault(SlaveEeprom& ee, std::size_t r, std::size_t count) {
    const SlaveEepromRecord record = ee.Record(r);
    if (!Printable(record[0])) {
        return true;
    }
    for (std::size_t i = 1; i < count; ++i) {
        if (!Printable(record[i])) {
            record[i] = 0;
        }
    }
    return false;
}

}  // namespace

std::uint8_t SLAVE_ID_Check(SlaveEeprom& ee) {
    if (ee.file_available != 1 || !ReadIdentity(ee)) {
        return 0;
    }
    bool ok = true;
    if (!Printable(ee.Record(kSerialRecord)[0])) {
        ok = Rewrite(ee, kSerialRecord, SLAVE_PARAM_ROW_SERIAL, SLAVE_ID_DefaultSerial) && ok;
    }
    if (NeedsDefault(ee, kProductRecord, kProductExamined)) {
        ok = Rewrite(ee, kProductRecord, SLAVE_PARAM_ROW_PRODUCT, SLAVE_ID_DefaultProductNumber) &&
             ok;
    }
    const auto version = ee.Record(kVersionRecord);
    const std::size_t version_length = std::strlen(SLAVE_ID_FirmwareVersion);
    if (std::memcmp(version.data(), SLAVE_ID_FirmwareVersion, version_length) != 0 ||
        version[version_length] != 0) {
        ok = Rewrite(ee, kVersionRecord, SLAVE_PARAM_ROW_VERSION, SLAVE_ID_FirmwareVersion) && ok;
    }
    if (NeedsDefault(ee, kRevisionRecord, kRevisionExamined)) {
        ok = Rewrite(ee, kRevisionRecord, SLAVE_PARAM_ROW_REVISION,
                     SLAVE_ID_DefaultHardwareRevision) &&
             ok;
    }
    return ok ? 1 : 0;
}

bool SLAVE_ID_HasMark(const SlaveEeprom& ee) {
    const auto record = ee.Record(0);
    return record[6] == 'T' && record[7] == 'U';
}
