// Users, instrument identity and favourites: the user table that the login and user screens read
// and write, the instrument and HART identity, the favourite list, and the numeric form of the
// device serial number.
//
// The user table keeps each password as the 9-byte text of its stored record, as the parameter
// image holds it. Every user of the factory table gets the default password, a build setting
// (CORVANE_DEFAULT_USER_PASSWORD, eight digits); nothing writes a password to a log or a screen.
//
// Threads: application task and start-up; no lock. Results as in app_settings.h.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_SETTINGS_USERS = 4;
inline constexpr std::uint8_t APP_SETTINGS_USER_TEXT = 9;  // name and password bytes
inline constexpr std::uint32_t APP_SETTINGS_RIGHTS_ALL = 0x7FF;

// One user (22 bytes in the store: name, password, rights; the spare bytes are RAM only). Name
// and password are 9-byte texts, zero-padded, not always terminated.
struct UserRecord {
    char name[APP_SETTINGS_USER_TEXT];      // 374
    char password[APP_SETTINGS_USER_TEXT];  // 375
    std::uint8_t spare[2];
    std::uint32_t rights;  // 376
};

// UserTable: the protection header (336, 0-2) and users 0-3 (element = user).
struct UserTable {
    std::uint8_t header;
    UserRecord users[APP_SETTINGS_USERS];
};

// The instrument and HART identity (parameters 378-392, page 63).
struct InstrumentRecord {
    std::uint8_t p378;
    char description[33];      // 379: 32 characters
    char message[25];          // 380: 24 characters
    std::uint8_t identity[8];  // 381; its last two bytes are the first two of 382
    char tag[13];              // 382: 12 characters
    std::uint8_t p383[3];
    std::uint16_t p384[2];
    std::uint8_t p385, p386, p387, p388, p389;
    std::uint8_t p390[4];
    float p391[4];
    std::uint8_t p392[3];
};

inline constexpr std::uint8_t APP_SETTINGS_FAVOURITES = 24;

// Build setting: the identity bytes of parameter 381. Its last two bytes lie under the first two
// characters of parameter 382 (twelve spaces by default), so they are spaces here as well.
inline constexpr std::uint8_t APP_SETTINGS_INSTRUMENT_IDENTITY[8] = {0x11, 0x2E, 0x02, 0x00,
                                                                     0x00, 0x01, ' ',  ' '};
inline constexpr char APP_SETTINGS_INSTRUMENT_DESCRIPTION[] = "HALBERK VOSSAN K720 4wire";

// ---- Records (application task; they live for the program) ----------------------------------

UserTable* APP_SETTINGS_GetUserTable();
InstrumentRecord* APP_SETTINGS_GetInstrument();
// The favourite list: 24 item ids 0-48.
std::uint8_t* APP_SETTINGS_GetFavourites();

// ---- Users ------------------------------------------------------------------------------------

// Saves 336 and users 0-3 (374, 375, 376). Returns the AND; 0 for none.
std::uint8_t APP_SETTINGS_SaveUsers(const UserTable* table);
// 336 and users 0-3 into the RAM table. Returns the AND.
std::uint8_t APP_SETTINGS_LoadUsers();
// The factory table: header 0; user 0 "ADMIN" with rights 0x7FF; users 1-3 "---" with rights 0;
// every password the default password. Into the RAM table and saved. Returns the AND.
std::uint8_t APP_SETTINGS_SetDefaultUsers();

// Empties record (no user): name "---", the default password, rights 0; the other members stay.
// Touches only the record, not the store. Nothing for none.
void APP_SETTINGS_ClearUserRecord(UserRecord* record);

// ---- Instrument, favourites, serial -------------------------------------------------------------

// 328 = 0 (HART mode off), 378 = 0, 379 = the description, 380 empty, 381 = the identity bytes,
// 382 = twelve spaces (written after 381), 383 = 16, 9, 16, 384 = 0, 0, 385 = 0, 386 = 0, 387 =
// 5, 388 = 0, 389 = 255, 390 = 1 x 4, 391 = 4.0 x 4, 392 = 0 x 3; SettingsDirty. Returns the AND.
std::uint8_t APP_SETTINGS_InstrumentDefaults();
// 378-392 into the RAM record. Returns the AND.
std::uint8_t APP_SETTINGS_LoadInstrument();
// 377 elements 0-23 = 0; saved and loaded. Returns the AND.
std::uint8_t APP_SETTINGS_FavouritesDefaults();
// 377 elements 0-23 into the favourite list. Returns the AND.
std::uint8_t APP_SETTINGS_LoadFavourites();
// The numeric form of PARAM_DEVICE_SERIAL (11 characters, up to the first zero): a first
// character from 'A' on counts as its place after 'A' (0 for 'A'), each digit d makes the number
// number x 10 + d, other characters are skipped; the result modulo 10,000,000.
std::uint32_t APP_SETTINGS_DeviceSerialNumber();
