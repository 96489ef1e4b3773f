// The command line of the simulated device: instance count or number, start-up reason, restart,
// address and port of the front-end link (VT2UI) and additional options; the help text with the
// table of exit codes; and the argument vector of other instances and of a restarted child.
//
// The parse runs once on the start-up thread, before other threads start; the getters may then be
// called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t VT_CONFIG_WIN32_MAX_INSTANCES = 10;
inline constexpr char VT_CONFIG_WIN32_VT2UI_SOCKET_ADDRESS[] = "127.0.0.1";
inline constexpr std::uint16_t VT_CONFIG_WIN32_VT2UI_SOCKET_PORT = 44000;
inline constexpr std::size_t VT_WIN32_ARG_ADDITIONAL_COUNT = 4;
// Characters kept of an additional option's text (-aX); the rest is dropped.
inline constexpr std::size_t VT_WIN32_ARG_TEXT_LENGTH = 19;

// Parses argv[1] .. argv[argc - 1] (argv[0] is the program); earlier results are cleared first.
// Each option looks at every argument in turn, in this order:
//   "/?", "-?", "-h", "--help"  help requested
//   "-n:N"   instance count, 1..10
//   "-i:I"   instance number, 0..9
//   "-s:S"   start-up reason, any 32-bit value (the process entry keeps only 2..10)
//   "-r:y", "-r:n"  restart on, off (exactly these texts)
//   "-sa:A"  front-end address: the first word after the colon, four decimal numbers 0..255
//            joined by dots ("127.0.0.1"), each without a leading zero
//   "-sp:P"  front-end port, 1..65535
//   "-aX:T"  additional option X (0..3): the first word of T, at most 19 characters kept
// Numbers are plain decimal digits (the start-up reason may begin with "-"): no blanks, no "+",
// nothing after the digits, no octal or hexadecimal forms. The first error ends the parse: it
// prints a blank line, the banner line, a blank line, the message (such as "Invalid use of option
// -sp" and "Socket port is not within 1..65535", or "Invalid use of option -sa" and "Socket
// address is not four decimal numbers 0..255 separated by dots"), a blank line and the help text
// on the console.
// An argument that no option knows is an error too: "Invalid argument" when it was the only
// argument, else "Invalid arguments". Returns true when every argument was understood.
bool VT_WIN32_ARG_ParseCommandLine(int argc, const char* const* argv);

// Prints the help text (vantor::CommandLineHelpText) on the console under the output lock.
void VT_WIN32_ARG_PrintHelp();
bool VT_WIN32_ARG_HelpIsRequested();

// Each option: whether it was given, and its value. A value that was not given reads as 0 for the
// instance count, the instance number and the start-up reason; restart reads as on, the address
// as VT_CONFIG_WIN32_VT2UI_SOCKET_ADDRESS and the port as VT_CONFIG_WIN32_VT2UI_SOCKET_PORT.
bool VT_WIN32_ARG_HasInstanceCount();
std::size_t VT_WIN32_ARG_GetInstanceCount();
bool VT_WIN32_ARG_HasInstanceId();
std::size_t VT_WIN32_ARG_GetInstanceId();
bool VT_WIN32_ARG_HasStartupReason();
std::int32_t VT_WIN32_ARG_GetStartupReason();
bool VT_WIN32_ARG_HasIsRestartable();
bool VT_WIN32_ARG_GetIsRestartable();
bool VT_WIN32_ARG_HasSocketAddress();
// The text stays valid until the next parse.
const char* VT_WIN32_ARG_GetSocketAddress();
bool VT_WIN32_ARG_HasSocketPort();
std::uint16_t VT_WIN32_ARG_GetSocketPort();
// index 0..3; false for any other index.
bool VT_WIN32_ARG_HasAdditionalOption(std::size_t index);
// The option's text; empty when it was not given or the index is not 0..3. Valid until the next
// parse.
const char* VT_WIN32_ARG_GetAdditionalOption(std::size_t index);

// The arguments of another instance or of a restarted child, as the argv vector of the new
// process: the program path as it is (no quotes: the vector goes to the process start unchanged,
// never through a shell), "-i:<instance>", "-s:<reason>", "-r:y" or "-r:n", then the options this
// process passes on to the processes it starts, in index order: "-a<X>:<text>" for every
// additional option it was given. Any thread after the parse.
std::vector<std::string> VT_WIN32_ARG_AllocAndCreateArgArray(std::string_view program_path,
                                                             std::size_t instance,
                                                             std::int32_t reason, bool restart);
// Empties the vector.
void VT_WIN32_ARG_FreeArgArray(std::vector<std::string>& arguments);
// The same arguments joined by blanks into one line, for showing on the console. Not for a shell:
// nothing is quoted.
std::string VT_WIN32_ARG_CreateArgString(std::string_view program_path, std::size_t instance,
                                         std::int32_t reason, bool restart);

namespace vantor {

// The help text: options, additional options, help options and the table of exit codes, every
// line ending in "\r\n". Pure.
std::string CommandLineHelpText();

// Pointers to the arguments' texts followed by a null pointer, as a process start takes them. They
// stay valid while the vector is unchanged.
std::vector<char*> ArgvPointers(std::vector<std::string>& arguments);

}  // namespace vantor
