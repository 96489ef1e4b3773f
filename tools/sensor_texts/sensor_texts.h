// The shipped sensor texts, built from tables at build time: sensor images, one-wire command
// files, the reply tables of the command sensors and the read-me document. Every text is a pure
// function of its name, so two runs give the same bytes. Reply sections are a header line
// ("%TAG%NNN%" or, for a recorded exchange, "%TAG%NNN%M000%" / "%TAG%NNN%S000%") and a line of
// upper-case hex pairs each followed by a blank, both ending in CR LF. Links the common frame codec
// and the sensor map only. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class SensorTextKind : std::uint8_t {
    Image,            // a memory-page sensor's memory, "%02x " per byte
    OneWireCommands,  // sections "D00A" and "C220"
    ReplyTable,       // recorded frames of a command sensor
    Document,         // plain text, no sensor text
};

// One command of a reply table: its code and the data length of its answer. request_parts > 0
// records that many exchanges (request and answer, sub-indexes 0..n-1) instead of one answer.
struct SensorReplyTag {
    char code[5];
    std::uint16_t data_length;
    std::uint8_t request_parts;
};

// A command sensor's reply table by role, in section order.
struct SensorReplyRole {
    std::uint8_t sensor_type;  // the firmware's type after identification (5, 12, 17, 21)
    std::span<const SensorReplyTag> tags;
};

// A memory-page sensor's image by role.
struct SensorImageRole {
    std::uint8_t sensor_type;   // what the firmware's identification makes of it
    std::uint8_t sensor_class;  // identity field 0
    std::size_t size;           // bytes in the text
};

// The texts this generator builds, in name-map order.
std::vector<std::string_view> SENSOR_TEXTS_Names();
// The kind of a built text, or nothing for a name it does not build.
std::optional<SensorTextKind> SENSOR_TEXTS_KindOf(std::string_view name);
// The reply-table role of name, or nothing when name is no reply table.
std::optional<SensorReplyRole> SENSOR_TEXTS_ReplyRole(std::string_view name);
// The image role of name, or nothing when name is no image this generator builds.
std::optional<SensorImageRole> SENSOR_TEXTS_ImageRole(std::string_view name);
// The whole text of name, or nothing for a name it does not build.
std::optional<std::string> SENSOR_TEXTS_Build(std::string_view name);

// Helpers of the builders, shared with the tests.
// Appends one section: header (with the part letter and sub-index when part is not 0) and bytes.
void SENSOR_TEXTS_AppendSection(std::string& text, std::string_view tag, char part,
                                std::uint8_t sub_index, std::span<const std::uint8_t> bytes);
// A reply frame of code (upper-case letter given; sent lower-case) with data and status 0.
std::vector<std::uint8_t> SENSOR_TEXTS_ReplyFrame(std::string_view code,
                                                  std::span<const std::uint8_t> data);
// A request frame of code with its parameters, as the transmitter sends it.
std::vector<std::uint8_t> SENSOR_TEXTS_RequestFrame(std::string_view code,
                                                    std::span<const std::uint8_t> data);
