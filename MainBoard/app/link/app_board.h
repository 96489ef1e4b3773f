// Board records and the board identity check. Each sensor board reports its identity once its
// link is up; when every board of the topology has reported, the reported identities are compared
// with the ones the user accepted earlier (kept in parameters 11-14) and with the compatibility
// version the board's type requires, and BOARD_CHECK_STATE tells the rest of the firmware whether
// the boards may be used, or the user has to accept new identity texts first.
//
// Board indexes are 0..2; the record of board number n (link address of app_link_frame.h) is
// n - 1. Texts in the records are fixed-size byte fields as the boards report them: a text ends
// at its first zero byte or at the end of its field.
//
// Threads: application task ("T_ApplMain", which runs the board link and its decoders), and the
// start-up before it. No lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::uint8_t APP_BOARD_COUNT = 3;
inline constexpr std::size_t APP_BOARD_TEXT_A_SIZE = 17;
inline constexpr std::size_t APP_BOARD_TEXT_B_SIZE = 11;
inline constexpr std::size_t APP_BOARD_VERSION_SIZE = 12;

// BOARD_CHECK_STATE.
enum BoardCheckState : std::uint8_t {
    BOARD_CHECK_FAILED = 0,         // an identity differs beyond text A: the boards are not used
    BOARD_CHECK_IDENTIFYING = 1,    // waiting for the boards' identities (the main loop asks again)
    BOARD_CHECK_CONFIRMED = 2,      // identities confirmed or accepted: the boards are in use
    BOARD_CHECK_ACCEPT_TEXT_A = 4,  // only texts A differ; waiting for BOARD_ACCEPT_IDENTITY
};

// UI events of the board check (GuiEventQueue, arguments 0).
inline constexpr std::uint32_t BOARD_CHECK_MISMATCH = 0x100004D;
inline constexpr std::uint32_t BOARD_CHECK_OK = 0x100004E;

// Levels of the identity check: a board's level is the highest of its findings.
enum BoardCheckLevel : std::uint8_t {
    BOARD_LEVEL_MATCH = 0,
    BOARD_LEVEL_TEXT_A = 1,    // text A differs from the accepted one
    BOARD_LEVEL_VERSION = 2,   // compatibility version is not the one its type requires
    BOARD_LEVEL_MEMORY = 3,    // the board reports its memory not in order
    BOARD_LEVEL_IDENTITY = 4,  // text B differs, or a board outside the topology answered
    BOARD_LEVEL_MODE = 5,      // the board reports mode "1"
};

// Version-check state that the identification decoder keeps per board while it checks the
// board's firmware version.
enum BoardVersionCheck : std::uint8_t {
    BOARD_VERSION_DONE = 0,     // checked and its compatibility version stored (or never asked)
    BOARD_VERSION_PENDING = 1,  // accepted, its compatibility version not stored yet
    BOARD_VERSION_REFUSED = 2,
};

// A board's identity as the identification decoder hands it over.
struct BoardIdentity {
    std::uint8_t state;  // 1: identity received
    char text_a[APP_BOARD_TEXT_A_SIZE];
    char text_b[APP_BOARD_TEXT_B_SIZE];
    std::uint8_t memory_state;    // 0: the board's memory is not in order
    std::uint8_t mode_character;  // '1' marks a board in a mode the transmitter cannot use
    char compat_version[APP_BOARD_VERSION_SIZE];
};

struct BoardRecord {
    std::uint8_t state;  // 0 no identity received yet, 1 identity stored
    char text_a[APP_BOARD_TEXT_A_SIZE];
    char text_b[APP_BOARD_TEXT_B_SIZE];
    std::uint8_t memory_state;
    std::uint8_t mode_character;
    char compat_version[APP_BOARD_VERSION_SIZE];
    std::uint8_t expected;                        // 1: the board is part of the topology
    char accepted_text_a[APP_BOARD_TEXT_A_SIZE];  // parameter 11 (board 0), 13 (board 1)
    char accepted_text_b[APP_BOARD_TEXT_B_SIZE];  // parameter 12 (board 0), 14 (board 1)
    char expected_version[APP_BOARD_VERSION_SIZE];
    std::uint8_t level;  // BoardCheckLevel of the last comparison
    std::uint8_t text_a_differs;
    std::uint8_t text_b_differs;
    std::uint8_t memory_fault;
    std::uint8_t unexpected_board;
    std::uint8_t mode_flag;
    std::uint8_t version_differs;
};

// ---- Start-up -----------------------------------------------------------------------------------

// Zeroes the three board records, the version-check states, the reported memory states and the
// boards' connected words.
// BOARD_CHECK_STATE is left as it is. Start-up.
void APP_BOARD_ClearRecords();
// Reads the accepted identity texts of boards 0 and 1 from parameters 11-14 into their records
// (board 2 has none). Returns 1 when all four reads succeeded, else 0 (a failed read leaves the
// store's validated copy, see APP_CONFDATA_GetParam). Start-up, after the store is loaded.
std::uint8_t APP_BOARD_LoadAcceptedIdentities();
// Clears "expected" and the expected compatibility version of all three records. Topology set-up.
void APP_BOARD_ClearExpected();
// Marks board (0..2) as part of the topology and stores the compatibility version its type
// requires (at most 11 characters; the rest of the field is zeroed). Returns 1, or 0 with nothing
// changed for a board above 2 or a longer version. Topology set-up.
std::uint8_t APP_BOARD_SetExpected(std::uint8_t board, std::string_view version);

// BOARD_CHECK_STATE (BoardCheckState). The start-up sets 1 after the topology set-up; the check
// below moves it on; the main loop sets 2 when the user accepts new texts A. Set returns 1, or 0
// with nothing changed for a value that is not a BoardCheckState.
std::uint8_t APP_BOARD_GetCheckState();
std::uint8_t APP_BOARD_SetCheckState(std::uint8_t state);

// The record of board (0..2), none for another index. The record stays valid for the program's
// life; only this module writes it.
const BoardRecord* APP_BOARD_GetRecord(std::uint8_t board);

// ---- Identification
// -------------------------------------------------------------------------------

// Stores a reported identity (state, texts A and B, memory state, mode character, compatibility
// version) into board's record. Then, when every board of the topology has a non-zero state and
// none is still waiting for its version check (APP_BOARD_IdentificationComplete), runs
// APP_BOARD_CheckVersions. Returns board; 3 with nothing stored for a board above 2.
// Identification decoder.
std::uint8_t APP_BOARD_StoreIdentity(std::uint8_t board, const BoardIdentity& identity);
// Stores the compatibility version that board reported once its firmware version was accepted (at
// most 11 characters; the rest of the field is zeroed). Returns 1, or 0 with nothing changed for a
// board above 2 or a longer version. Identification decoder.
std::uint8_t APP_BOARD_StoreCompatVersion(std::uint8_t board, std::string_view version);
// The identification decoder's version-check state of board (BoardVersionCheck). Set returns 1, or
// 0 with nothing changed for a board above 2 or a state above 2; Get returns 0 for a board above 2.
std::uint8_t APP_BOARD_SetVersionCheckState(std::uint8_t board, std::uint8_t state);
std::uint8_t APP_BOARD_GetVersionCheckState(std::uint8_t board);
// True when every board of the topology (expected 1) has reported its identity and no board's
// version check is pending. The condition on which the decoder runs APP_BOARD_CheckVersions.
bool APP_BOARD_IdentificationComplete();

// Compares every board record (level and flags start at 0; each finding raises the level):
// not expected but state 1: unexpected board, level 4. Expected: bytes 2-10 of text B differ from
// the accepted text B, level 4; memory state 0, level 3; mode character '1', level 5; text A
// differs from the accepted text A (all 17 bytes), level 1; APP_VERSION_Compare(expected
// version, reported version) not 0, level 2. Returns the highest level of all boards.
std::uint8_t APP_BOARD_CompareIdentities();
// The board check, only while BOARD_CHECK_STATE is 1 (otherwise nothing happens): compares the
// identities; highest level 0 posts BOARD_CHECK_OK into GuiEventQueue and sets BOARD_CHECK_STATE
// 2; level 1 posts BOARD_CHECK_MISMATCH and sets 4; a higher level posts BOARD_CHECK_MISMATCH and
// sets 0. A full ring drops the event; the state is set all the same.
void APP_BOARD_CheckVersions();
// The user's acceptance (BOARD_ACCEPT_IDENTITY), only while BOARD_CHECK_STATE is 4: for boards 0
// and 1 whose text A differs, the reported text A becomes the accepted one and is written to
// parameter 11 or 13; when one was written, the parameters' page is stored directly. Then
// BOARD_CHECK_STATE = 2. Returns 1 when accepted, 0 (nothing done) in any other state. A failed
// page store is not reported: the store keeps the page dirty and the next commit writes it.
std::uint8_t APP_BOARD_AcceptIdentities();

// ---- Link state --------------------------------------------------------------------------------

// Stores board's connected word (BoardConnected): 1 when connected is non-zero, else 0. The link
// master calls it with 1 on every answer of a synchronised board, and with 0 when an exchange
// fails. A board that was not connected and connects gets board identification requested (job 1
// to its endpoint key). While BOARD_CHECK_STATE is 2 the board's communication message (record
// 419 + 2 x board) follows: a connection clears a standing one (ALARM_BOARD_LOST_CLEAR), a loss
// raises it unless it stands (ALARM_BOARD_LOST). Returns 1, or 0 with nothing done for a board
// above 2.
std::uint8_t APP_BOARD_SetConnected(std::uint8_t board, std::uint8_t connected);
// BoardConnected of board: 1 once the board has answered since its link was (re)established,
// 0 after a failure, before the first answer, or for a board above 2.
std::uint32_t APP_BOARD_GetConnected(std::uint8_t board);

// The board's reported memory state, the byte of its reported identity that tells whether the
// board's memory is in order: the identification decoder stores what the board reported, the link
// master sets 0 while the board's answers carry the status bit (a memory fault) and 1 again once
// they do not (only while BOARD_CHECK_STATE is 2). Set returns 1, or 0 with nothing stored for a
// board above 2; Get returns 0 for a board above 2. APP_BOARD_ClearRecords zeroes it.
std::uint8_t APP_BOARD_SetReportedMemoryState(std::uint8_t board, std::uint8_t state);
std::uint8_t APP_BOARD_GetReportedMemoryState(std::uint8_t board);

// ---- Version texts ----------------------------------------------------------------------------

// The compare result for a text that is not a version text of at least three parts.
inline constexpr std::int32_t APP_VERSION_INVALID = 0xFFFF;

// True when text (up to its first zero byte or its end) is a version text: digits and single
// dots, neither first nor last, not empty. *part_count (may be none) receives the number of dots
// + 1, only when true. Any thread.
bool APP_BOARD_IsVersionText(std::string_view text, std::uint32_t* part_count);
// Compares the first three parts of two version texts as numbers: the first difference a - b
// (negative: a is older), 0 when the three are equal (further parts are ignored, 1.2.3.9 equals
// 1.2.3), APP_VERSION_INVALID (65535) when either is not a version text of at least three parts.
// A part above 999,999,999 counts as 999,999,999. Any thread.
std::int32_t APP_VERSION_Compare(std::string_view a, std::string_view b);
