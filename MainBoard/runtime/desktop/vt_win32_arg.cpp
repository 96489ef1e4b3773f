/*
 * Parses the simulator's command line into one file-wide ParsedArguments record, answers queries
 * about it, prints the help text and builds the argument lists for starting the process of an
 * instance. VT_WIN32_ARG_ParseCommandLine resets g_parsed and runs every entry of kOptionPasses
 * over every argument; each look function ignores the argument, fills its field of g_parsed, or
 * fails with a message that PrintParseError prints together with the help. The getters and the
 * argument-list builders read g_parsed, so they reflect the last parse. CommandLineHelpText
 * assembles the help from the line tables and kExitCodes for both help and error output.
 */
#include "vt_win32_arg.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "vt_win32_banner.h"
#include "vt_win32_exit.h"
#include "vt_win32_stdio.h"

namespace {

constexpr char kSeparator[] = "          ";  // ten blanks between the options of the help
// Width of the exit-code column; shorter codes are right-aligned with leading blanks.
constexpr std::size_t kCodeColumns = 4;
constexpr char kCodeGap[] = "      ";
constexpr std::size_t kNameColumns = 31;  // the longest name and one blank
// Passed to ReadWord as `kept` so that the socket address is never shortened.
constexpr std::size_t kWholeWord = std::string_view::npos;
// IsDottedAddress limits: exactly four parts, each of one to three digits and at most 255.
constexpr std::size_t kAddressParts = 4;
constexpr std::size_t kAddressPartDigits = 3;
constexpr unsigned kAddressPartMaximum = 255;

// Printed line by line with CRLF endings after the first {max_instances}, {address} or {port} in
// each line is replaced; the kSeparator entries give the blank-looking lines between options.
constexpr const char* kUsageLines[] = {
    "Usage: <Simulation> [-n|-i][-s][-r][-sa][-sp][-aX]",
    kSeparator,
    "  -n:N    Run simulation with N instances",
    "          Valid values are 1..{max_instances}",
    "          Default is -n:1 (this instance alone)",
    kSeparator,
    "  -i:I    Run particular instance I",
    "          Valid values are 0..N-1",
    "          Default is -i:0",
    kSeparator,
    "  -s:S    Startup reason according to VT_System.h",
    "          Valid values are 2..10",
    "          Default is -s:2",
    kSeparator,
    "  -r:y|n  Enable/disable restart functionality",
    "          Default is -r:y",
    kSeparator,
    "  -sa:A   Socket IP address for simulation frontend connection (VT2UI)",
    "          Valid values is any IPv4 address",
    "          Default is {address}",
    kSeparator,
    "  -sp:P   Socket TCP port for simulation frontend connection (VT2UI)",
    "          Valid values are 1..65535",
    "          Default is {port}",
};

// Shown only while VT_CONFIG_WIN32_ARG_TABLE is empty, in place of the per-index lines.
constexpr const char* kGenericAdditionalLines[] = {
    "  -aX:A   Additional driver or application specific options",
    "          Options have to be listed in VT_CONFIG_WIN32_ARG_TABLE",
};

// The first three lines hold only the option and blanks, so the four forms appear as one list
// sharing the last line's text.
constexpr const char* kHelpOptionLines[] = {
    "  /?      ",
    "  -?      ",
    "  -h      ",
    "  --help  Display this help text",
};

// Additional options that an application documents: the help lists "  -a<index>:" and the
// entry's text for each. None in this system, so the help shows the generic block.
struct AdditionalOptionHelp {
    std::size_t index;
    const char* (*text)();
};
constexpr std::array<AdditionalOptionHelp, 0> VT_CONFIG_WIN32_ARG_TABLE{};

// What the last parse found; an empty optional means the option was absent, and the getters supply
// the defaults. A repeated option is recognised each time and the later argument overwrites the
// earlier one, e.g. "-n:2 -n:3" leaves 3.
struct ParsedArguments {
    bool help = false;
    std::optional<std::size_t> instance_count;
    std::optional<std::size_t> instance_id;
    std::optional<std::int32_t> startup_reason;
    std::optional<bool> restart;
    std::optional<std::string> socket_address;
    std::optional<std::uint16_t> socket_port;
    // One slot per -a<index>, index 0..VT_WIN32_ARG_ADDITIONAL_COUNT-1.
    std::array<std::optional<std::string>, VT_WIN32_ARG_ADDITIONAL_COUNT> additional;
};

// kNotMine leaves the argument to other passes, kRecognised counts towards the all-arguments
// check, kError stops the parse.
enum class Outcome { kNotMine, kRecognised, kError };

// One option: looks at one argument; on an error puts the message lines into `message`.
struct OptionPass {
    const char* option;
    Outcome (*look)(std::string_view argument, ParsedArguments& parsed, std::string& message);
};

Outcome LookForHelp(std::string_view argument, ParsedArguments& parsed, std::string& message);
Outcome LookForInstanceCount(std::string_view argument, ParsedArguments& parsed,
                             std::string& message);
Outcome LookForInstanceId(std::string_view argument, ParsedArguments& parsed, std::string& message);
Outcome LookForStartupReason(std::string_view argument, ParsedArguments& parsed,
                             std::string& message);
Outcome LookForRestart(std::string_view argument, ParsedArguments& parsed, std::string& message);
Outcome LookForSocketAddress(std::string_view argument, ParsedArguments& parsed,
                             std::string& message);
Outcome LookForSocketPort(std::string_view argument, ParsedArguments& parsed, std::string& message);
Outcome LookForAdditionalOption(std::string_view argument, ParsedArguments& parsed,
                                std::string& message);

// In this order, each over all arguments: the first error found this way is the one reported.
constexpr OptionPass kOptionPasses[] = {
    {"help", LookForHelp},        {"-n", LookForInstanceCount},     {"-i", LookForInstanceId},
    {"-s", LookForStartupReason}, {"-r", LookForRestart},           {"-sa", LookForSocketAddress},
    {"-sp", LookForSocketPort},   {"-aX", LookForAdditionalOption},
};

// Written only by VT_WIN32_ARG_ParseCommandLine and its passes, and reset at the start of every
// parse.
ParsedArguments g_parsed;

void PrintParseError(const std::string& message);
void AppendPassedOnOptions(std::vector<std::string>& arguments, std::size_t instance);
std::string ExitCodeLine(const vantor::ExitCodeRow& row);
std::optional<std::uint64_t> ReadUnsigned(std::string_view text);
std::optional<std::int32_t> ReadSigned(std::string_view text);
std::optional<std::string> ReadWord(std::string_view text,
                                    std::size_t kept = VT_WIN32_ARG_TEXT_LENGTH);
bool IsDottedAddress(std::string_view text);
bool AllDigits(std::string_view text);

}  // namespace

bool VT_WIN32_ARG_ParseCommandLine(int argc, const char* const* argv) {
    // Reset first so that values from an earlier call never survive into this one.
    g_parsed = ParsedArguments{};
    // With no arguments or a null argv the reset record stands and the result is true.
    if (argc <= 1 || argv == nullptr) {
        return true;
    }
    const std::size_t count = static_cast<std::size_t>(argc) - 1;
    std::size_t recognised = 0;
    for (const OptionPass& pass : kOptionPasses) {
        for (std::size_t i = 1; i <= count; ++i) {
            // A null entry is read as an empty text, which no pass recognises, so it ends in the
            // invalid-argument error.
            const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
            std::string message;
            // Passes run in kOptionPasses order over all arguments, so with "-x -n:0" the -n range
            // error is reported before the unknown "-x" is ever noticed.
            switch (pass.look(argument, g_parsed, message)) {
                case Outcome::kNotMine:
                    break;
                case Outcome::kRecognised:
                    ++recognised;
                    break;
                case Outcome::kError:
                    PrintParseError(message);
                    return false;
            }
        }
    }
    // Every pass has seen every argument, so any argument that no pass recognised leaves
    // recognised below count. The wording follows the number of arguments given, not the number of
    // unknown ones.
    if (recognised != count) {
        PrintParseError(count == 1 ? "Invalid argument\r\n" : "Invalid arguments\r\n");
        return false;
    }
    return true;
}

void VT_WIN32_ARG_PrintHelp() {
    // The text is built before the lock is taken, so the lock covers only the write.
    const std::string help = vantor::CommandLineHelpText();
    vantor::StdoutLock lock;
    VT_WIN32_STDOUT_PutString(help.c_str());
}

bool VT_WIN32_ARG_HelpIsRequested() {
    return g_parsed.help;
}

bool VT_WIN32_ARG_HasInstanceCount() {
    return g_parsed.instance_count.has_value();
}

std::size_t VT_WIN32_ARG_GetInstanceCount() {
    // 0 when -n was not given; VT_WIN32_ARG_HasInstanceCount tells this apart from a parsed value,
    // which is never 0.
    return g_parsed.instance_count.value_or(0);
}

bool VT_WIN32_ARG_HasInstanceId() {
    return g_parsed.instance_id.has_value();
}

std::size_t VT_WIN32_ARG_GetInstanceId() {
    return g_parsed.instance_id.value_or(0);
}

bool VT_WIN32_ARG_HasStartupReason() {
    return g_parsed.startup_reason.has_value();
}

std::int32_t VT_WIN32_ARG_GetStartupReason() {
    return g_parsed.startup_reason.value_or(0);
}

bool VT_WIN32_ARG_HasIsRestartable() {
    return g_parsed.restart.has_value();
}

bool VT_WIN32_ARG_GetIsRestartable() {
    // Restarting stays on unless -r:n was given.
    return g_parsed.restart.value_or(true);
}

bool VT_WIN32_ARG_HasSocketAddress() {
    return g_parsed.socket_address.has_value();
}

const char* VT_WIN32_ARG_GetSocketAddress() {
    // The pointer stays valid only until the next parse resets g_parsed and destroys the stored
    // string.
    return g_parsed.socket_address ? g_parsed.socket_address->c_str()
                                   : VT_CONFIG_WIN32_VT2UI_SOCKET_ADDRESS;
}

bool VT_WIN32_ARG_HasSocketPort() {
    return g_parsed.socket_port.has_value();
}

std::uint16_t VT_WIN32_ARG_GetSocketPort() {
    return g_parsed.socket_port.value_or(VT_CONFIG_WIN32_VT2UI_SOCKET_PORT);
}

bool VT_WIN32_ARG_HasAdditionalOption(std::size_t index) {
    // Indices past the array read as absent instead of indexing out of range.
    return index < VT_WIN32_ARG_ADDITIONAL_COUNT && g_parsed.additional[index].has_value();
}

const char* VT_WIN32_ARG_GetAdditionalOption(std::size_t index) {
    // Empty text both for an absent option and for an index out of range.
    return VT_WIN32_ARG_HasAdditionalOption(index) ? g_parsed.additional[index]->c_str() : "";
}

// Arguments for the process of `instance`: program path, -i, -s and -r every time, then the
// options passed on from the current parse; -n is not repeated. E.g. instance 1, reason 2 and
// restart on give {path, "-i:1", "-s:2", "-r:y", ...}.
std::vector<std::string> VT_WIN32_ARG_AllocAndCreateArgArray(std::string_view program_path,
                                                             std::size_t instance,
                                                             std::int32_t reason, bool restart) {
    std::vector<std::string> arguments;
    arguments.emplace_back(program_path);
    arguments.push_back("-i:" + std::to_string(instance));
    arguments.push_back("-s:" + std::to_string(reason));
    arguments.emplace_back(restart ? "-r:y" : "-r:n");
    AppendPassedOnOptions(arguments, instance);
    return arguments;
}

void VT_WIN32_ARG_FreeArgArray(std::vector<std::string>& arguments) {
    arguments.clear();
    // Releases the vector's storage as well as its elements.
    arguments.shrink_to_fit();
}

// Joins the same list with single blanks, e.g. "sim.exe -i:1 -s:2 -r:y".
std::string VT_WIN32_ARG_CreateArgString(std::string_view program_path, std::size_t instance,
                                         std::int32_t reason, bool restart) {
    std::vector<std::string> arguments =
        VT_WIN32_ARG_AllocAndCreateArgArray(program_path, instance, reason, restart);
    std::string line = arguments.front();
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        line += ' ';
        line += arguments[i];
    }
    VT_WIN32_ARG_FreeArgArray(arguments);
    return line;
}

namespace vantor {

// Sections in order: usage, the additional options (generic text or table lines), the help forms,
// then the exit codes, first those of 0 and above and then the negative ones, with blank lines
// between sections.
std::string CommandLineHelpText() {
    std::string text;
    // The usage block names the limits and defaults by value: {max_instances}, {address} and
    // {port} stand for the configuration constants.
    const std::pair<std::string_view, std::string> values[] = {
        {"{max_instances}", std::to_string(VT_CONFIG_WIN32_MAX_INSTANCES)},
        {"{address}", VT_CONFIG_WIN32_VT2UI_SOCKET_ADDRESS},
        {"{port}", std::to_string(VT_CONFIG_WIN32_VT2UI_SOCKET_PORT)},
    };
    auto add_lines = [&text, &values](const auto& lines) {
        for (const char* line : lines) {
            std::string expanded = line;
            for (const auto& [token, value] : values) {
                // Only the first occurrence of each token in a line is replaced; every template
                // line holds at most one token.
                if (const std::size_t at = expanded.find(token); at != std::string::npos) {
                    expanded.replace(at, token.size(), value);
                }
            }
            text += expanded;
            text += "\r\n";
        }
    };
    add_lines(kUsageLines);
    text += "\r\n";
    if (VT_CONFIG_WIN32_ARG_TABLE.empty()) {
        add_lines(kGenericAdditionalLines);
    }
    for (const AdditionalOptionHelp& option : VT_CONFIG_WIN32_ARG_TABLE) {
        text += "  -a" + std::to_string(option.index) + ":" + option.text() + "\r\n";
    }
    text += "\r\n";
    add_lines(kHelpOptionLines);
    text += "\r\nReturn codes on success (0 and positive values):\r\n\r\n";
    for (const ExitCodeRow& row : kExitCodes) {
        if (row.value >= 0) {
            text += ExitCodeLine(row);
        }
    }
    text += "\r\nReturn codes on error (negative values):\r\n\r\n";
    for (const ExitCodeRow& row : kExitCodes) {
        if (row.value < 0) {
            text += ExitCodeLine(row);
        }
    }
    return text;
}

// A null-terminated array of pointers into `arguments`, in argv form; the pointers are valid only
// while those strings are neither changed nor destroyed.
std::vector<char*> ArgvPointers(std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace vantor

namespace {

Outcome LookForHelp(std::string_view argument, ParsedArguments& parsed, std::string&) {
    // Only the four exact forms count; "-h:x" or "-help" are left to the unknown-argument check.
    if (argument != "/?" && argument != "-?" && argument != "-h" && argument != "--help") {
        return Outcome::kNotMine;
    }
    parsed.help = true;
    return Outcome::kRecognised;
}

Outcome LookForInstanceCount(std::string_view argument, ParsedArguments& parsed,
                             std::string& message) {
    if (!argument.starts_with("-n:")) {
        return Outcome::kNotMine;
    }
    // From here on the argument belongs to this option, so any failure is reported as this
    // option's error.
    message = "Invalid use of option -n\r\n";
    const std::optional<std::uint64_t> value = ReadUnsigned(argument.substr(3));
    if (!value) {
        return Outcome::kError;
    }
    // 0 and values above the configured maximum fail, and the message names the value read.
    if (*value < 1 || *value > VT_CONFIG_WIN32_MAX_INSTANCES) {
        message += "Instance count " + std::to_string(*value) + " is not within 1.." +
                   std::to_string(VT_CONFIG_WIN32_MAX_INSTANCES) +
                   " (VT_CONFIG_WIN32_MAX_INSTANCES)\r\n";
        return Outcome::kError;
    }
    parsed.instance_count = static_cast<std::size_t>(*value);
    return Outcome::kRecognised;
}

Outcome LookForInstanceId(std::string_view argument, ParsedArguments& parsed,
                          std::string& message) {
    if (!argument.starts_with("-i:")) {
        return Outcome::kNotMine;
    }
    message = "Invalid use of option -i\r\n";
    const std::optional<std::uint64_t> value = ReadUnsigned(argument.substr(3));
    if (!value) {
        return Outcome::kError;
    }
    // Instance numbers start at 0, so the configured maximum itself is already out of range.
    if (*value >= VT_CONFIG_WIN32_MAX_INSTANCES) {
        message += "Instance " + std::to_string(*value) + " is not within 0.." +
                   std::to_string(VT_CONFIG_WIN32_MAX_INSTANCES - 1) +
                   " (VT_CONFIG_WIN32_MAX_INSTANCES - 1)\r\n";
        return Outcome::kError;
    }
    parsed.instance_id = static_cast<std::size_t>(*value);
    return Outcome::kRecognised;
}

Outcome LookForStartupReason(std::string_view argument, ParsedArguments& parsed,
                             std::string& message) {
    if (!argument.starts_with("-s:")) {
        return Outcome::kNotMine;
    }
    // Any value that fits in 32 bits, negatives included, is stored as given.
    const std::optional<std::int32_t> value = ReadSigned(argument.substr(3));
    if (!value) {
        message = "Invalid use of option -s\r\n";
        return Outcome::kError;
    }
    parsed.startup_reason = *value;
    return Outcome::kRecognised;
}

Outcome LookForRestart(std::string_view argument, ParsedArguments& parsed, std::string&) {
    // Only the exact texts "-r:y" and "-r:n"; "-r:x" is not this pass's and ends as an unknown
    // argument.
    if (argument != "-r:y" && argument != "-r:n") {
        return Outcome::kNotMine;
    }
    parsed.restart = argument == "-r:y";
    return Outcome::kRecognised;
}

Outcome LookForSocketAddress(std::string_view argument, ParsedArguments& parsed,
                             std::string& message) {
    if (!argument.starts_with("-sa:")) {
        return Outcome::kNotMine;
    }
    std::optional<std::string> address = ReadWord(argument.substr(4), kWholeWord);
    message = "Invalid use of option -sa\r\n";
    if (!address) {
        return Outcome::kError;
    }
    if (!IsDottedAddress(*address)) {
        message += "Socket address is not four decimal numbers 0..255 separated by dots\r\n";
        return Outcome::kError;
    }
    parsed.socket_address = std::move(address);
    return Outcome::kRecognised;
}

Outcome LookForSocketPort(std::string_view argument, ParsedArguments& parsed,
                          std::string& message) {
    if (!argument.starts_with("-sp:")) {
        return Outcome::kNotMine;
    }
    const std::string_view text = argument.substr(4);
    message = "Invalid use of option -sp\r\n";
    const std::optional<std::uint64_t> value = ReadUnsigned(text);
    // Text with a non-digit gets only the plain message, without the range line.
    if (!value && !AllDigits(text)) {
        return Outcome::kError;
    }
    // Digits too many for any number are out of range as well.
    if (!value || *value < 1 || *value > 65535) {
        message += "Socket port is not within 1..65535\r\n";
        return Outcome::kError;
    }
    // The range check above makes this narrowing lossless.
    parsed.socket_port = static_cast<std::uint16_t>(*value);
    return Outcome::kRecognised;
}

Outcome LookForAdditionalOption(std::string_view argument, ParsedArguments& parsed,
                                std::string& message) {
    // Anything starting with -a reaches this pass, so "-ab" fails here for lack of a colon instead
    // of being an unknown argument.
    if (!argument.starts_with("-a")) {
        return Outcome::kNotMine;
    }
    message = "Invalid use of option -aX\r\n";
    const std::string_view rest = argument.substr(2);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
        return Outcome::kError;
    }
    // The index is the digits between "-a" and the first colon; "-a1:" with nothing after the
    // colon has no word and fails.
    const std::optional<std::uint64_t> index = ReadUnsigned(rest.substr(0, colon));
    // Kept to at most VT_WIN32_ARG_TEXT_LENGTH characters by ReadWord's default.
    std::optional<std::string> text = ReadWord(rest.substr(colon + 1));
    if (!index || !text) {
        return Outcome::kError;
    }
    if (*index >= VT_WIN32_ARG_ADDITIONAL_COUNT) {
        message += "Argument index " + std::to_string(*index) + " is not within 0.." +
                   std::to_string(VT_WIN32_ARG_ADDITIONAL_COUNT - 1) +
                   " (VT_WIN32_ARG_ADDITIONAL_COUNT)\r\n";
        return Outcome::kError;
    }
    parsed.additional[static_cast<std::size_t>(*index)] = std::move(text);
    return Outcome::kRecognised;
}

void PrintParseError(const std::string& message) {
    // Banner, the message and then the full help, all written under one lock.
    const std::string text = std::string("\r\n") + VT_WIN32_BANNER_TEXT + "\r\n\r\n" + message +
                             "\r\n" + vantor::CommandLineHelpText();
    vantor::StdoutLock lock;
    VT_WIN32_STDOUT_PutString(text.c_str());
}

// The options this process hands on to the process of an instance: the additional options, and
// the front-end link's address and port. A restarted child (the same instance) gets the port as it
// is; another instance gets it moved by the distance between the instance numbers, so that no two
// instances share a port (wrapping within 1..65535).
void AppendPassedOnOptions(std::vector<std::string>& arguments, std::size_t instance) {
    for (std::size_t index = 0; index < VT_WIN32_ARG_ADDITIONAL_COUNT; ++index) {
        if (g_parsed.additional[index]) {
            arguments.push_back("-a" + std::to_string(index) + ":" + *g_parsed.additional[index]);
        }
    }
    if (g_parsed.socket_address) {
        arguments.push_back("-sa:" + *g_parsed.socket_address);
    }
    if (g_parsed.socket_port) {
        // Without -i this process counts as instance 0.
        std::size_t own = g_parsed.instance_id ? *g_parsed.instance_id : 0;
        std::int64_t moved =
            std::int64_t{*g_parsed.socket_port} + std::int64_t(instance) - std::int64_t(own);
        // Subtracting 1 maps 1..65535 onto 0..65534 so the remainder wraps, and adding 65535
        // before the second remainder makes a negative remainder positive. E.g. port 65535, own 0,
        // instance 2: moved 65537 gives 2; port 1, own 3, instance 0: moved -2 gives 65533.
        std::int64_t port = ((moved - 1) % 65535 + 65535) % 65535 + 1;
        arguments.push_back("-sp:" + std::to_string(port));
    }
}

// "   2      VT_SYSTEM_RESET                = simulated hardware reset": the code right-aligned in
// four columns, the name padded to one blank past the longest; bracketed rows in parentheses.
std::string ExitCodeLine(const vantor::ExitCodeRow& row) {
    std::string code = std::to_string(row.value);
    if (row.bracketed) {
        code.insert(code.begin(), '(');
    }
    // Codes are padded on the left to four columns: 2 becomes "   2" and a bracketed -1 becomes "
    // (-1".
    std::string line(code.size() < kCodeColumns ? kCodeColumns - code.size() : 0, ' ');
    line += code;
    line += kCodeGap;
    line += row.name;
    const std::string_view name = row.name;
    // At least one blank even for a name as long as the column.
    line.append(name.size() < kNameColumns ? kNameColumns - name.size() : 1, ' ');
    line += "= ";
    line += row.meaning;
    line += row.bracketed ? ")\r\n" : "\r\n";
    return line;
}

// Decimal digits only, at least one; none when anything else is there or the value does not fit
// in 64 bits.
std::optional<std::uint64_t> ReadUnsigned(std::string_view text) {
    if (!AllDigits(text)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    // AllDigits has already excluded signs and blanks, so from_chars fails here only on overflow,
    // e.g. 18446744073709551616.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// An optional "-" and decimal digits; none when anything else is there or the value does not fit
// in 32 bits.
std::optional<std::int32_t> ReadSigned(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (!AllDigits(digits)) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    // from_chars reads the minus sign itself; "-" alone was refused above, and "2147483648" fails
    // here as out of range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The first word: leading blanks skipped, up to the next blank, at most `kept` characters kept.
// None when there is no word. Reads nothing beyond the argument.
std::optional<std::string> ReadWord(std::string_view text, std::size_t kept) {
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    // An empty or all-blank text has no word.
    const std::size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(begin);
    // When no blank follows, find_first_of gives npos and the rest of the text is kept.
    text = text.substr(0, text.find_first_of(kBlanks));
    // kept = kWholeWord (npos) keeps the whole word.
    return std::string(text.substr(0, kept));
}

// Four decimal numbers 0..255 joined by dots, each of one to three digits without a leading zero
// ("010" reads as 8 to some address parsers and as 10 to others, so it is refused). Shorthand
// forms such as "127.1" and hexadecimal or octal parts are refused too.
bool IsDottedAddress(std::string_view text) {
    for (std::size_t part = 0; part < kAddressParts; ++part) {
        // Each part but the last must end in a dot and the last must not: "1.2.3" fails at its
        // third part and "1.2.3.4.5" at its fourth.
        const std::size_t dot = text.find('.');
        const bool last = part + 1 == kAddressParts;
        if (last != (dot == std::string_view::npos)) {
            return false;
        }
        const std::string_view digits = text.substr(0, dot);
        const std::optional<std::uint64_t> value = ReadUnsigned(digits);
        // Empty parts fail in ReadUnsigned, so "1..2.3" is refused; "256" fails the maximum and
        // "01" the leading-zero rule, while "0" alone passes.
        if (!value || digits.size() > kAddressPartDigits || *value > kAddressPartMaximum ||
            (digits.size() > 1 && digits.front() == '0')) {
            return false;
        }
        // The last part takes the rest of the text; the others drop their digits and the dot.
        text.remove_prefix(last ? text.size() : dot + 1);
    }
    return true;
}

bool AllDigits(std::string_view text) {
    // Empty text is no number, which makes ReadUnsigned refuse an empty value such as "-n:".
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace
