// The simulated sensor on the board's RS485 port (class 3): a table of recorded request and reply
// frames loaded from a sensor reply text, the answer to a sensor request picked from it, the few
// requests that change recorded replies (written data read back, the gas analyser's diagnostic
// files), the host's value pushes into replies, and command 300, whose write part hands the
// request to the worker and whose read part returns the reply.
//
// A sensor frame: 2 start bytes, a 16-bit length, the 4-character code, data, and 2 check bytes
// (a reply has a status byte between data and check). The data part of a recorded reply are its
// bytes from offset 8 up to its last 3 bytes.
//
// Threads: connecting, pushes and Slave_TransRS485 come from host threads, command 300 and its job
// run on the worker. The table and the sensor type are guarded by the channel's mutex, which every
// public function here takes for its whole work (diagnostic file access included). The job's
// answer slot belongs to the worker alone; Slave_TransRS485 answers through a slot of its own, so
// neither path can take or strand the other's reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SlaveJobSlot;

inline constexpr std::size_t SLAVE_RS_ENTRIES = 50;
inline constexpr std::size_t SLAVE_RS_FRAME_SIZE = 256;
// The sensor type until the host first pushes values.
inline constexpr std::uint32_t SLAVE_RS_TYPE_NONE = 255;
// Shortest request that can match: start, length, code and check bytes.
inline constexpr std::size_t SLAVE_RS_MIN_REQUEST = 10;
// Bytes of a reply frame in front of its data part and behind it (status and check).
inline constexpr std::size_t SLAVE_RS_REPLY_HEAD = 8;
inline constexpr std::size_t SLAVE_RS_REPLY_TAIL = 3;

// Answer slot flags.
inline constexpr std::uint8_t SLAVE_RS_SLOT_READY = 0x01;
inline constexpr std::uint8_t SLAVE_RS_SLOT_PENDING = 0x02;

// SlaveRs485Entry: one recorded exchange. An empty tag marks an unused entry; a request length of
// 0 means no request was recorded (the entry answers any request with its tag).
struct SlaveRs485Entry {
    std::array<char, 5> tag{};
    std::uint8_t sub_index = 0;
    std::uint16_t request_length = 0;
    std::array<std::uint8_t, SLAVE_RS_FRAME_SIZE> request{};
    std::uint16_t reply_length = 0;
    std::array<std::uint8_t, SLAVE_RS_FRAME_SIZE> reply{};
};

// SlaveAnswerSlot: where a matched reply goes (buffer of at least 256 bytes, owned by the caller).
struct SlaveAnswerSlot {
    std::uint8_t flags = 0;
    std::uint16_t length = 0;
    std::uint8_t* buffer = nullptr;
};

// The recorded table of one channel.
struct SlaveRs485Table {
    bool loaded = false;
    std::uint32_t sensor_type = SLAVE_RS_TYPE_NONE;  // the type of the host's last push
    // The conductivity sensor's raw resistance (ohm) as the host last pushed it; its reading in
    // "G159" is that value through the sensor's curve ("G142"), so a written curve moves it.
    float raw_resistance = 0.0f;
    bool raw_pushed = false;
    std::array<SlaveRs485Entry, SLAVE_RS_ENTRIES> entries{};
};

// One channel: its table under its mutex, and the answer slot of the worker's command-300 job.
// A conductivity sensor keeps the curve written into it ("S142") while it is unplugged, as a real
// sensor keeps its electronics calibration: by the name of its text, for the life of the library;
// "S141" (the electronics calibration back to factory) puts the recorded curve back and forgets it.
struct SlaveRs485 {
    std::mutex mutex;
    SlaveRs485Table table;
    SlaveAnswerSlot job_answer;  // worker only
    std::string text_name;       // of the loaded table
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> written_curves;
    std::vector<std::uint8_t> factory_curve;  // "G142" as the text recorded it
};

// SLAVE_RS_ParseTable: clears the table's entries and fills them from a reply text (at most its
// first 51,200 characters are read). Headers "%TTTT%NNN%" and "%TTTT%NNNN%" make an entry with
// only a reply; "%TTTT%NNN%XDDD%" sets the request (X = 'M') or the reply (any other letter) of
// the entry with tag TTTT and sub-index DDD mod 256, a new one when there is none. Sections of
// more than 256 bytes are skipped; new entries past the fiftieth are ignored. Pure.
void SLAVE_RS_ParseTable(std::string_view text, SlaveRs485Table& table);

// SLAVE_RS_LoadTable: loads the table from the reply text of name (from_host: the host's text,
// else the file); result 1 and the table marked loaded, or 0 with the table cleared and unloaded
// when there is no such text (or name is null). The sensor type is kept.
std::uint8_t SLAVE_RS_LoadTable(SlaveRs485& rs, const char* name, bool from_host);

// SLAVE_RS_Connect. Connecting: SLAVE_RS_LoadTable. Disconnecting: table cleared and unloaded,
// result 1. The sensor type is kept either way.
std::uint8_t SLAVE_RS_Connect(SlaveRs485& rs, bool connect, const char* name, bool from_host);

// SLAVE_RS_Answer: arms slot with buffer (cleared reply, pending) and, when the table is loaded
// and an entry matches the request of length bytes in buffer, adapts the recorded replies to the
// request, copies the entry's reply into buffer and marks the slot ready. An entry matches when
// its tag equals request bytes 4-7 and it has no recorded request, or its recorded request has the
// same length and the same bytes from offset 4 to the check bytes (start, length and check are
// not compared). A request shorter than 10 or longer than 256 bytes matches nothing.
void SLAVE_RS_Answer(SlaveRs485& rs, std::uint16_t length, std::uint8_t* buffer,
                     SlaveAnswerSlot& slot);

// The data part of the first reply recorded for tag and sub_index into out (at most out.size()
// bytes). Result: the bytes copied, 0 when no entry has that tag and sub-index.
std::size_t SLAVE_RS_ReadData(SlaveRs485& rs, std::string_view tag, std::uint8_t sub_index,
                              std::span<std::uint8_t> out);
// Writes bytes over the data part of that reply, never beyond its recorded length. Result: the
// bytes written, 0 when no entry matches.
std::size_t SLAVE_RS_WriteData(SlaveRs485& rs, std::string_view tag, std::uint8_t sub_index,
                               std::span<const std::uint8_t> bytes);
// The sensor type the adaptations use.
std::uint32_t SLAVE_RS_SensorType(SlaveRs485& rs);

// SLAVE_INPUT_UpdatePages: the sensor type becomes input_type, then the host's eight floats
// (values: 8 x float32, 4 bytes apart, native order) are written big-endian into the replies of
// the type's pages (G159 for 5 and 6; G100, G133 for 12; G100, G112 for 17; G100, G101 for 21).
// A page that is not recorded is skipped. A null values changes nothing. The conductivity
// sensor's first float is its raw resistance: "G159" carries it through the sensor's curve,
// reading = square x^2 + linear x + offset with the first three floats of its "G142" answer; a
// table without "G142", or with a curve of square and linear 0, carries it unchanged. "S142"
// (the transmitter's electronics calibration) writes its six floats over that answer, so they
// are read back and the reading follows them from then on, also after a re-plug; "S141" puts the
// recorded answer back.
void SLAVE_INPUT_UpdatePages(SlaveRs485& rs, int input_type, const void* values);

// Slave_TransRS485: answers the request of *length bytes in buffer (at least 256 bytes). Result 1
// with the reply in buffer and its length in *length; 0 (buffer unchanged) on no match, on a
// channel other than 0, or with a null argument. Host threads.
int SLAVE_RS_Trans(SlaveRs485& rs, std::uint8_t channel, std::uint16_t* length,
                   std::uint8_t* buffer);

// The worker's part of the command-300 job: state 1 answers the request in the job buffer and
// moves to 2; state 2 with a ready slot takes the reply length, clears the slot and finishes with
// result 1. Worker thread.
void SLAVE_RS_StepJob(SlaveRs485& rs, SlaveJobSlot& job);

// Command 300, context SlaveData (slave_main.h). Write: {L (u16 big-endian), L request bytes};
// an L over 256 or beyond the data given is not run (the read answers status 1). Read: busy while
// the job runs; the again flag cancels the job and answers at once; answer {status (0 with a
// reply, else 1), reply length (u16), reply bytes}.
namespace slave_rs {
std::uint16_t WritePass(void* context, std::uint8_t device_class,
                        std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t ReadPass(void* context, std::uint8_t device_class, std::uint32_t packed,
                       std::span<std::uint8_t> out, std::uint8_t* done);
}  // namespace slave_rs

// The gas analyser's diagnostic files, under "TDL_DiagFile" of the working directory. Each
// builds the new data part of one reply from the recorded one (recorded: the data part as it is
// now; out: the same length, written whole). Helpers of the adaptation, with the channel's lock
// held by the caller.
namespace slave_rs_diag {
// G153: a piece of a file. request: the request's data (name 8, offset u32, wanted u16).
void ReadPiece(std::span<const std::uint8_t> request, std::span<const std::uint8_t> recorded,
               std::span<std::uint8_t> out);
// G150: is there a new file.
void NewFile(std::span<std::uint8_t> out);
// G151: take over the new file.
void TakeNewFile(std::span<const std::uint8_t> recorded, std::span<std::uint8_t> out);
// G152: the first four files.
void ListFiles(std::span<std::uint8_t> out);
}  // namespace slave_rs_diag
