/*
 * Keeps the RAM user table, instrument record and favourite list, and moves them between RAM and
 * the parameter store. Loaders read the store straight into the file's globals. The default
 * builders fill a local record, write it out, then copy it into the global. Every function ANDs
 * the result of each write or read, so one failure gives 0 but the remaining parameters are still
 * tried. Fixed-size byte images (user names, passwords, identity) go through a zero-filled
 * page-size buffer rather than the text helpers.
 */
#include "app_settings_users.h"

#include <array>
#include <cstring>

#include "app_confdata.h"
#include "app_settings_private.h"

// The build gives the default password (CMake cache variable CORVANE_DEFAULT_USER_PASSWORD).
#ifndef CORVANE_DEFAULT_USER_PASSWORD
#error "CORVANE_DEFAULT_USER_PASSWORD must be set by the build"
#endif

namespace {

constexpr char kDefaultPassword[] = CORVANE_DEFAULT_USER_PASSWORD;

// The parameter is typed by the size of kDefaultPassword, so sizeof text is the literal's length
// plus its terminator, and 9 means exactly eight characters. A seven-character setting gives 8 and
// stops the build through the static_assert below. Only the first eight characters are checked for
// digits.
constexpr bool IsEightDigits(const char (&text)[sizeof kDefaultPassword]) {
    if (sizeof text != 9) {
        return false;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}
static_assert(IsEightDigits(kDefaultPassword), "the default password is eight digits");

constexpr std::uint16_t kParamUserHeader = 336;
constexpr std::uint16_t kParamUserName = 374;
constexpr std::uint16_t kParamUserPassword = 375;
constexpr std::uint16_t kParamUserRights = 376;
constexpr std::uint16_t kParamFavourites = 377;
constexpr std::uint16_t kParamSerialChars = 11;
// Keeps the serial number in 0..9,999,999. It also keeps number x 10 + 9 below 100,000,000, so the
// step never overflows 32 bits.
constexpr std::uint32_t kSerialModulus = 10000000;

constexpr char kAdminName[] = "ADMIN";
constexpr char kNoUserName[] = "---";
constexpr char kTagDefault[] = "            ";  // twelve spaces

// These globals live for the program and are what the accessors above hand out; no lock guards
// them.
UserTable g_users;
InstrumentRecord g_instrument;
std::array<std::uint8_t, APP_SETTINGS_FAVOURITES> g_favourites;

std::uint8_t SaveUserText(std::uint16_t param, std::uint8_t user,
                          const char (&text)[APP_SETTINGS_USER_TEXT]);
std::uint8_t LoadUserText(std::uint16_t param, std::uint8_t user,
                          char (&text)[APP_SETTINGS_USER_TEXT]);
std::uint8_t SaveBytes(std::uint16_t param, std::uint32_t element, const void* bytes,
                       std::size_t size);
std::uint8_t LoadBytes(std::uint16_t param, std::uint32_t element, void* bytes, std::size_t size);
template <typename T, std::size_t N>
std::uint8_t SetAll(std::uint16_t param, const T (&values)[N]);
template <typename T, std::size_t N>
std::uint8_t GetAll(std::uint16_t param, T (&values)[N]);

}  // namespace

UserTable* APP_SETTINGS_GetUserTable() {
    return &g_users;
}

InstrumentRecord* APP_SETTINGS_GetInstrument() {
    return &g_instrument;
}

std::uint8_t* APP_SETTINGS_GetFavourites() {
    return g_favourites.data();
}

// ---- Users ------------------------------------------------------------------------------------

std::uint8_t APP_SETTINGS_SaveUsers(const UserTable* table) {
    if (table == nullptr) {
        return 0;
    }
    // The header goes in as element single; each user's name, password and rights use the user
    // index as element.
    std::uint8_t result =
        settings::Set(kParamUserHeader, APP_CONFDATA_ELEMENT_SINGLE, table->header);
    for (std::uint8_t user = 0; user < APP_SETTINGS_USERS; ++user) {
        const UserRecord& record = table->users[user];
        result &= SaveUserText(kParamUserName, user, record.name);
        result &= SaveUserText(kParamUserPassword, user, record.password);
        result &= settings::Set(kParamUserRights, user, record.rights);
    }
    return result;
}

std::uint8_t APP_SETTINGS_LoadUsers() {
    std::uint8_t result =
        settings::Get(kParamUserHeader, APP_CONFDATA_ELEMENT_SINGLE, &g_users.header);
    for (std::uint8_t user = 0; user < APP_SETTINGS_USERS; ++user) {
        UserRecord& record = g_users.users[user];
        result &= LoadUserText(kParamUserName, user, record.name);
        result &= LoadUserText(kParamUserPassword, user, record.password);
        result &= settings::Get(kParamUserRights, user, &record.rights);
    }
    return result;
}

std::uint8_t APP_SETTINGS_SetDefaultUsers() {
    // Value-initialised, so the header, the spare bytes and the unused text bytes all start at
    // zero.
    UserTable table{};
    for (std::uint8_t user = 0; user < APP_SETTINGS_USERS; ++user) {
        UserRecord& record = table.users[user];
        settings::CopyText(record.name, sizeof record.name, user == 0 ? kAdminName : kNoUserName);
        // Copies all nine bytes of the build setting, eight digits and its terminator; the
        // static_assert guarantees that size matches the password field.
        std::memcpy(record.password, kDefaultPassword, sizeof record.password);
        record.rights = user == 0 ? APP_SETTINGS_RIGHTS_ALL : 0;
    }
    // The RAM table takes the defaults before saving, so it holds them even when a write fails.
    g_users = table;
    return APP_SETTINGS_SaveUsers(&table);
}

void APP_SETTINGS_ClearUserRecord(UserRecord* record) {
    if (record == nullptr) {
        return;
    }
    // Zeroes all nine bytes first, so no characters of the previous name stay behind the shorter
    // "---", whatever CopyText writes after it.
    std::memset(record->name, 0, sizeof record->name);
    settings::CopyText(record->name, sizeof record->name, kNoUserName);
    std::memcpy(record->password, kDefaultPassword, sizeof record->password);
    record->rights = 0;
}

// ---- Instrument, favourites, serial -------------------------------------------------------------

std::uint8_t APP_SETTINGS_InstrumentDefaults() {
    // Aggregate initialisation leaves every member not named here zero. This includes message
    // (stored empty), p384, p385, p386, p388 and p392.
    InstrumentRecord record{.p378 = 0,
                            .p383 = {16, 9, 16},
                            .p387 = 5,
                            .p389 = 255,
                            .p390 = {1, 1, 1, 1},
                            .p391 = {4.0f, 4.0f, 4.0f, 4.0f}};
    settings::CopyText(record.description, sizeof record.description,
                       APP_SETTINGS_INSTRUMENT_DESCRIPTION);
    std::memcpy(record.identity, APP_SETTINGS_INSTRUMENT_IDENTITY, sizeof record.identity);
    settings::CopyText(record.tag, sizeof record.tag, kTagDefault);

    // HART mode 328 is written as 0 before the record's own parameters.
    std::uint8_t result = settings::Set(PARAM_HART_MODE, APP_CONFDATA_ELEMENT_SINGLE, 0);
    result &= settings::Set(378, APP_CONFDATA_ELEMENT_SINGLE, record.p378);
    result &= settings::SetText(379, APP_CONFDATA_ELEMENT_SINGLE, record.description);
    result &= settings::SetText(380, APP_CONFDATA_ELEMENT_SINGLE, record.message);
    // 381 before 382: the two share bytes, and the tag's spaces are what stays.
    result &= SaveBytes(381, APP_CONFDATA_ELEMENT_SINGLE, record.identity, sizeof record.identity);
    result &= settings::SetText(382, APP_CONFDATA_ELEMENT_SINGLE, record.tag);
    result &= SetAll(383, record.p383);
    result &= SetAll(384, record.p384);
    // Gathers the five single bytes so the loop can write them to parameters 385 + i. For example,
    // i = 4 writes p389 (255) to 389.
    const std::uint8_t singles[] = {record.p385, record.p386, record.p387, record.p388,
                                    record.p389};
    for (std::uint8_t i = 0; i < std::size(singles); ++i) {
        result &= settings::Set(385 + i, APP_CONFDATA_ELEMENT_SINGLE, singles[i]);
    }
    result &= SetAll(390, record.p390);
    result &= SetAll(391, record.p391);
    result &= SetAll(392, record.p392);
    // The RAM record is replaced only after all writes. SettingsDirty is raised whatever the
    // writes returned.
    g_instrument = record;
    APP_CONFDATA_SetSettingsDirty(1);
    return result;
}

std::uint8_t APP_SETTINGS_LoadInstrument() {
    InstrumentRecord& record = g_instrument;
    std::uint8_t result = settings::Get(378, APP_CONFDATA_ELEMENT_SINGLE, &record.p378);
    result &= settings::GetText(379, APP_CONFDATA_ELEMENT_SINGLE, record.description,
                                sizeof record.description);
    result &=
        settings::GetText(380, APP_CONFDATA_ELEMENT_SINGLE, record.message, sizeof record.message);
    result &= LoadBytes(381, APP_CONFDATA_ELEMENT_SINGLE, record.identity, sizeof record.identity);
    result &= settings::GetText(382, APP_CONFDATA_ELEMENT_SINGLE, record.tag, sizeof record.tag);
    result &= GetAll(383, record.p383);
    result &= GetAll(384, record.p384);
    // Pointers, so the loop below fills the record's fields in place.
    std::uint8_t* singles[] = {&record.p385, &record.p386, &record.p387, &record.p388,
                               &record.p389};
    for (std::uint8_t i = 0; i < std::size(singles); ++i) {
        result &= settings::Get(385 + i, APP_CONFDATA_ELEMENT_SINGLE, singles[i]);
    }
    result &= GetAll(390, record.p390);
    result &= GetAll(391, record.p391);
    result &= GetAll(392, record.p392);
    return result;
}

std::uint8_t APP_SETTINGS_FavouritesDefaults() {
    std::uint8_t result = 1;
    for (std::uint8_t i = 0; i < APP_SETTINGS_FAVOURITES; ++i) {
        // Each of the 24 elements is set to 0. The list is then read back, so the RAM favourites
        // show what the store now holds.
        result &= settings::Set(kParamFavourites, i, 0);
    }
    result &= APP_SETTINGS_LoadFavourites();
    return result;
}

std::uint8_t APP_SETTINGS_LoadFavourites() {
    std::uint8_t result = 1;
    for (std::uint8_t i = 0; i < APP_SETTINGS_FAVOURITES; ++i) {
        result &= settings::Get(kParamFavourites, i, &g_favourites[i]);
    }
    return result;
}

std::uint32_t APP_SETTINGS_DeviceSerialNumber() {
    // Zero-filled with room for 11 characters and a terminator. If GetText fails, the text stays
    // empty, and its result is not checked, so the number is then 0.
    char serial[kParamSerialChars + 1] = {};
    settings::GetText(PARAM_DEVICE_SERIAL, APP_CONFDATA_ELEMENT_SINGLE, serial, sizeof serial);
    // Reduced at every step, which gives the same remainder as the whole number would.
    std::uint32_t number = 0;
    // Example "B1234567890": 'B' gives 1, then the ten digits run the number through 11, 112, ...
    // 11234567 -> 1234567, ... and end at 4567890. That equals 11234567890 modulo 10,000,000.
    for (std::size_t i = 0; i < kParamSerialChars && serial[i] != '\0'; ++i) {
        const char c = serial[i];
        // Only the first character can count as a letter. Anything from 'A' on counts, so 'a'
        // gives 32; a leading digit falls through to the digit branch.
        if (i == 0 && c >= 'A') {
            number = static_cast<std::uint32_t>(c - 'A') % kSerialModulus;
        } else if (c >= '0' && c <= '9') {
            number = (number * 10 + static_cast<std::uint32_t>(c - '0')) % kSerialModulus;
        }
    }
    return number;
}

namespace {

// User names and passwords keep all nine stored bytes: a nine-character text has no terminator.
std::uint8_t SaveUserText(std::uint16_t param, std::uint8_t user,
                          const char (&text)[APP_SETTINGS_USER_TEXT]) {
    return SaveBytes(param, user, text, sizeof text);
}

std::uint8_t LoadUserText(std::uint16_t param, std::uint8_t user,
                          char (&text)[APP_SETTINGS_USER_TEXT]) {
    return LoadBytes(param, user, text, sizeof text);
}

std::uint8_t SaveBytes(std::uint16_t param, std::uint32_t element, const void* bytes,
                       std::size_t size) {
    // Pads the bytes to a full page with zeros, since the store is always given the whole page.
    // size must not exceed APP_CONFDATA_PAGE_SIZE.
    std::uint8_t buffer[APP_CONFDATA_PAGE_SIZE] = {};
    std::memcpy(buffer, bytes, size);
    return APP_CONFDATA_SetParam(param, element, buffer, sizeof buffer);
}

std::uint8_t LoadBytes(std::uint16_t param, std::uint32_t element, void* bytes, std::size_t size) {
    std::uint8_t buffer[APP_CONFDATA_PAGE_SIZE] = {};
    const std::uint8_t result = APP_CONFDATA_GetParam(param, element, buffer, sizeof buffer);
    // The target is overwritten from the buffer whatever GetParam returned.
    std::memcpy(bytes, buffer, size);
    return result;
}

// The element index is the array index, and N comes from the member's type. For example, 383 gets
// elements 0-2 and 391 gets 0-3.
template <typename T, std::size_t N>
std::uint8_t SetAll(std::uint16_t param, const T (&values)[N]) {
    std::uint8_t result = 1;
    for (std::size_t i = 0; i < N; ++i) {
        result &= settings::Set(param, static_cast<std::uint32_t>(i), values[i]);
    }
    return result;
}

template <typename T, std::size_t N>
std::uint8_t GetAll(std::uint16_t param, T (&values)[N]) {
    std::uint8_t result = 1;
    for (std::size_t i = 0; i < N; ++i) {
        result &= settings::Get(param, static_cast<std::uint32_t>(i), &values[i]);
    }
    return result;
}

}  // namespace
