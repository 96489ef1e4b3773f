// The command line: options, their errors and texts, the help text and the argument vector.
#include "vt_win32_arg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desktop_test_support.h"
#include "vt_win32_banner.h"
#include "vt_win32_exit.h"

namespace {

using desktop_test::CapturedOutput;

// Parses "program" followed by the arguments. Every argument lives in a heap block of exactly its
// length and terminator, so that AddressSanitizer reports any read beyond it.
bool Parse(const std::vector<std::string>& arguments) {
    // blocks owns each argument's copy and argv only points into those copies. Both live until the
    // call returns, so every pointer handed to the parser stays valid.
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        // The size plus one leaves room for the terminator and nothing more. A read past the
        // terminator therefore lands outside the block, where AddressSanitizer reports it.
        blocks.push_back(std::make_unique<char[]>(argument.size() + 1));
        std::memcpy(blocks.back().get(), argument.c_str(), argument.size() + 1);
    }
    // argv[0] is the program path, and the given arguments follow from index 1 in their order. The
    // vector has no trailing null, because the count is passed separately.
    argv.push_back("/opt/corvane/bin/corvane_device");
    for (const auto& block : blocks) {
        argv.push_back(block.get());
    }
    return VT_WIN32_ARG_ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Expected output of a rejected parse: a line end, the banner, a blank line, the message, a line
// end, then the whole help. The message brings its own line ends, so "Invalid argument\r\n" is
// followed by an empty line before the help.
std::string ErrorOutput(const std::string& message) {
    return std::string("\r\n") + VT_WIN32_BANNER_TEXT + "\r\n\r\n" + message + "\r\n" +
           vantor::CommandLineHelpText();
}

TEST(VtWin32Arg, NoArgumentsGiveTheDefaultsAndClearAnEarlierParse) {
    // The first parse sets every option so that the empty parse below has something to clear.
    // ASSERT stops the test if that setup fails, since the later checks would then prove nothing.
    ASSERT_TRUE(Parse({"-n:3", "-r:n", "-sa:10.1.1.1", "-sp:5000", "-a0:x", "-h"}));
    CapturedOutput output;
    // An empty list still passes argc 1, the program path alone.
    EXPECT_TRUE(Parse({}));
    EXPECT_EQ(output.Text(), "");
    EXPECT_FALSE(VT_WIN32_ARG_HelpIsRequested());
    EXPECT_FALSE(VT_WIN32_ARG_HasInstanceCount());
    EXPECT_FALSE(VT_WIN32_ARG_HasInstanceId());
    EXPECT_FALSE(VT_WIN32_ARG_HasStartupReason());
    EXPECT_FALSE(VT_WIN32_ARG_HasIsRestartable());
    EXPECT_TRUE(VT_WIN32_ARG_GetIsRestartable());
    EXPECT_FALSE(VT_WIN32_ARG_HasSocketAddress());
    EXPECT_STREQ(VT_WIN32_ARG_GetSocketAddress(), "127.0.0.1");
    EXPECT_FALSE(VT_WIN32_ARG_HasSocketPort());
    EXPECT_EQ(VT_WIN32_ARG_GetSocketPort(), 44000);
    // The loop runs up to and including VT_WIN32_ARG_ADDITIONAL_COUNT, one past the last valid
    // index 3. The index beyond the table must also read as absent with an empty text.
    for (std::size_t index = 0; index <= VT_WIN32_ARG_ADDITIONAL_COUNT; ++index) {
        EXPECT_FALSE(VT_WIN32_ARG_HasAdditionalOption(index));
        EXPECT_STREQ(VT_WIN32_ARG_GetAdditionalOption(index), "");
    }
}

TEST(VtWin32Arg, EveryOptionIsReadIntoItsValueAtItsLimits) {
    CapturedOutput output;
    // These are the upper limits: 10 instances, id 9 and port 65535. -a3 is given before -a0 and
    // -a1 is left out, so each index keeps only its own value.
    ASSERT_TRUE(Parse(
        {"-n:10", "-i:9", "-s:1", "-r:n", "-sa:10.0.0.1", "-sp:65535", "-a3:x", "-a0:first"}));
    EXPECT_EQ(output.Text(), "");
    EXPECT_EQ(VT_WIN32_ARG_GetInstanceCount(), 10u);
    EXPECT_EQ(VT_WIN32_ARG_GetInstanceId(), 9u);
    EXPECT_TRUE(VT_WIN32_ARG_HasStartupReason());
    EXPECT_EQ(VT_WIN32_ARG_GetStartupReason(), 1);  // the parser keeps it; the entry filters
    EXPECT_TRUE(VT_WIN32_ARG_HasIsRestartable());
    EXPECT_FALSE(VT_WIN32_ARG_GetIsRestartable());
    EXPECT_STREQ(VT_WIN32_ARG_GetSocketAddress(), "10.0.0.1");
    EXPECT_EQ(VT_WIN32_ARG_GetSocketPort(), 65535);
    EXPECT_STREQ(VT_WIN32_ARG_GetAdditionalOption(0), "first");
    EXPECT_FALSE(VT_WIN32_ARG_HasAdditionalOption(1));
    EXPECT_STREQ(VT_WIN32_ARG_GetAdditionalOption(3), "x");

    // A second parse checks the lower limits: count 1, id 0, INT32_MIN as the reason and port 1.
    // With "-r:y", Get returns true.
    ASSERT_TRUE(Parse({"-n:1", "-i:0", "-s:-2147483648", "-r:y", "-sp:1"}));
    EXPECT_EQ(VT_WIN32_ARG_GetInstanceCount(), 1u);
    EXPECT_EQ(VT_WIN32_ARG_GetInstanceId(), 0u);
    EXPECT_EQ(VT_WIN32_ARG_GetStartupReason(), INT32_MIN);
    EXPECT_TRUE(VT_WIN32_ARG_GetIsRestartable());
    EXPECT_EQ(VT_WIN32_ARG_GetSocketPort(), 1);
}

TEST(VtWin32Arg, EachHelpSpellingRequestsTheHelp) {
    // Each spelling only sets the request flag. Parsing prints nothing; printing the help is left
    // to the caller.
    for (const char* spelling : {"-h", "-?", "/?", "--help"}) {
        SCOPED_TRACE(spelling);
        CapturedOutput output;
        EXPECT_TRUE(Parse({spelling}));
        EXPECT_TRUE(VT_WIN32_ARG_HelpIsRequested());
        EXPECT_EQ(output.Text(), "");
    }
}

// Holds one rejected command line and the message expected between the banner and the help text.
struct RejectedCase {
    std::vector<std::string> arguments;
    const char* message;
};

// Numbers take decimal digits only, where a scanf conversion would also take blanks, signs,
// trailing characters or (for the start-up reason) octal and hexadecimal forms.
const RejectedCase kRejectedCases[] = {
    {{"-sp:0"}, "Invalid use of option -sp\r\nSocket port is not within 1..65535\r\n"},
    {{"-sp:65536"}, "Invalid use of option -sp\r\nSocket port is not within 1..65535\r\n"},
    {{"-sp:99999999999999999999999"},
     "Invalid use of option -sp\r\nSocket port is not within 1..65535\r\n"},
    {{"-sp:http"}, "Invalid use of option -sp\r\n"},
    {{"-sp:-1"}, "Invalid use of option -sp\r\n"},
    {{"-r:yes"}, "Invalid argument\r\n"},
    {{"-r:"}, "Invalid argument\r\n"},
    {{"-x", "-y"}, "Invalid arguments\r\n"},
    {{"-n:2", "-bogus"}, "Invalid arguments\r\n"},
    {{"-n:11"},
     "Invalid use of option -n\r\nInstance count 11 is not within 1..10 "
     "(VT_CONFIG_WIN32_MAX_INSTANCES)\r\n"},
    {{"-n:0"},
     "Invalid use of option -n\r\nInstance count 0 is not within 1..10 "
     "(VT_CONFIG_WIN32_MAX_INSTANCES)\r\n"},
    {{"-n:"}, "Invalid use of option -n\r\n"},
    {{"-n:+5"}, "Invalid use of option -n\r\n"},
    {{"-n: 5"}, "Invalid use of option -n\r\n"},
    {{"-n:5x"}, "Invalid use of option -n\r\n"},
    {{"-n:-1"}, "Invalid use of option -n\r\n"},
    {{"-i:10"},
     "Invalid use of option -i\r\nInstance 10 is not within 0..9 "
     "(VT_CONFIG_WIN32_MAX_INSTANCES - 1)\r\n"},
    {{"-i:one"}, "Invalid use of option -i\r\n"},
    {{"-s:two"}, "Invalid use of option -s\r\n"},
    {{"-s:0x10"}, "Invalid use of option -s\r\n"},
    {{"-s:2147483648"}, "Invalid use of option -s\r\n"},
    {{"-s:-"}, "Invalid use of option -s\r\n"},
    {{"-sa:"}, "Invalid use of option -sa\r\n"},
    {{"-sa:   "}, "Invalid use of option -sa\r\n"},
    {{"-a4:x"},
     "Invalid use of option -aX\r\nArgument index 4 is not within 0..3 "
     "(VT_WIN32_ARG_ADDITIONAL_COUNT)\r\n"},
    {{"-ax:y"}, "Invalid use of option -aX\r\n"},
    {{"-a1"}, "Invalid use of option -aX\r\n"},
    {{"-a1:"}, "Invalid use of option -aX\r\n"},
    {{"-a:x"}, "Invalid use of option -aX\r\n"},
    // Options are checked one after the other over all arguments: -n before -sp.
    {{"-sp:0", "-n:11"},
     "Invalid use of option -n\r\nInstance count 11 is not within 1..10 "
     "(VT_CONFIG_WIN32_MAX_INSTANCES)\r\n"},
};

TEST(VtWin32Arg, RejectedArgumentsPrintBannerMessageAndHelpAndFail) {
    // Each case gets its own CapturedOutput, so the text of one failure cannot spill into the next
    // comparison.
    for (const RejectedCase& rejected : kRejectedCases) {
        std::string trace;
        // The trace joins the arguments, each followed by a blank, e.g. "-n:2 -bogus ".
        for (const std::string& argument : rejected.arguments) {
            trace += argument + " ";
        }
        SCOPED_TRACE(trace);
        CapturedOutput output;
        EXPECT_FALSE(Parse(rejected.arguments));
        EXPECT_EQ(output.Text(), ErrorOutput(rejected.message));
    }
}

TEST(VtWin32Arg, LongTextsAreCutToNineteenCharactersAndBlanksEndAWord) {
    // Only the first 19 characters are kept, so the stored text is "abcdefghijklmnopqrs".
    const std::string long_text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40 characters
    ASSERT_TRUE(Parse({"-a2:" + long_text}));
    EXPECT_STREQ(VT_WIN32_ARG_GetAdditionalOption(2), long_text.substr(0, 19).c_str());

    ASSERT_TRUE(Parse({"-sa:  10.1.2.3  rest", "-a1:one two"}));
    EXPECT_STREQ(VT_WIN32_ARG_GetSocketAddress(), "10.1.2.3");
    EXPECT_STREQ(VT_WIN32_ARG_GetAdditionalOption(1), "one");
}

// One address case: the text after "-sa:" and whether the parser must accept it.
struct AddressCase {
    const char* text;  // after "-sa:"
    bool accepted;
};

// Only the plain dotted form is an address: the shorthand, hexadecimal and octal forms that some
// address parsers take would otherwise pass here and fail only when the link starts.
const AddressCase kAddressCases[] = {
    {"127.0.0.1", true},
    {"0.0.0.0", true},
    {"255.255.255.255", true},
    {"10.20.30.40", true},
    {"1.2.3", false},
    {"127.1", false},
    {"0x7f.1", false},
    {"0x7f.0.0.1", false},
    {"300.1.1.1", false},
    {"1.2.3.256", false},
    {"1.2.3.4.5", false},
    {"1.2.3.", false},
    {".1.2.3", false},
    {"1..2.3", false},
    {"010.0.0.1", false},  // octal to some parsers, decimal to others
    {"+1.2.3.4", false},
    {"1.2.3.-4", false},
    {"1.2.3.4x", false},
    {"0001.2.3.4", false},
    {"localhost", false},
    {"127.100.100.1001234567890", false},  // never cut down to something that looks valid
};

TEST(VtWin32Arg, SocketAddressIsFourDecimalNumbersUpTo255) {
    for (const AddressCase& c : kAddressCases) {
        SCOPED_TRACE(c.text);
        CapturedOutput output;
        // The parse result alone must match the expectation. Every rejection gives the same
        // address message, whatever the form was.
        EXPECT_EQ(Parse({std::string("-sa:") + c.text}), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(output.Text(), "");
            EXPECT_TRUE(VT_WIN32_ARG_HasSocketAddress());
            EXPECT_STREQ(VT_WIN32_ARG_GetSocketAddress(), c.text);
        } else {
            EXPECT_EQ(output.Text(),
                      ErrorOutput("Invalid use of option -sa\r\nSocket address is not four decimal "
                                  "numbers 0..255 separated by dots\r\n"));
            // A rejected address leaves none stored, so the address accepted by an earlier case
            // does not carry over.
            EXPECT_FALSE(VT_WIN32_ARG_HasSocketAddress());
        }
    }
}

TEST(VtWin32Arg, ChildArgumentsRoundTripThroughTheParser) {
    // 19 characters is the most kept, so this option comes back unchanged through the round trip.
    const std::string option_text = "0123456789abcdefghi";  // 19 characters, the most kept
    ASSERT_TRUE(Parse({"-a3:" + option_text, "-a1:opt1", "-n:4"}));

    // The vector holds the path as one element even though it contains a blank. Then come -i, -s
    // and -r in that order, and the additional options in index order, with -a1 before -a3
    // although -a3 was parsed first. The instance count -n is not passed on.
    std::vector<std::string> arguments =
        VT_WIN32_ARG_AllocAndCreateArgArray("/opt/corvane/bin/corvane device", 9, INT32_MIN, false);
    EXPECT_EQ(arguments,
              (std::vector<std::string>{"/opt/corvane/bin/corvane device", "-i:9", "-s:-2147483648",
                                        "-r:n", "-a1:opt1", "-a3:" + option_text}));
    // The string form joins the same elements with single blanks and leaves the path with its
    // blank unquoted.
    EXPECT_EQ(
        VT_WIN32_ARG_CreateArgString("/opt/corvane/bin/corvane device", 9, INT32_MIN, false),
        "/opt/corvane/bin/corvane device -i:9 -s:-2147483648 -r:n -a1:opt1 -a3:" + option_text);

    // ArgvPointers appends a null pointer, so it has one more entry than there are arguments. The
    // count given to the parser excludes that null.
    std::vector<char*> argv = vantor::ArgvPointers(arguments);
    ASSERT_EQ(argv.size(), arguments.size() + 1);
    EXPECT_EQ(argv.back(), nullptr);
    // Element 0, the path, takes the program-name slot. Without -n in the child line,
    // HasInstanceCount reads false.
    ASSERT_TRUE(VT_WIN32_ARG_ParseCommandLine(static_cast<int>(arguments.size()), argv.data()));
    EXPECT_FALSE(VT_WIN32_ARG_HasInstanceCount());
    EXPECT_EQ(VT_WIN32_ARG_GetInstanceId(), 9u);
    EXPECT_EQ(VT_WIN32_ARG_GetStartupReason(), INT32_MIN);
    EXPECT_FALSE(VT_WIN32_ARG_GetIsRestartable());
    EXPECT_STREQ(VT_WIN32_ARG_GetAdditionalOption(1), "opt1");
    EXPECT_STREQ(VT_WIN32_ARG_GetAdditionalOption(3), option_text.c_str());

    // Freeing the array also empties the vector it came in.
    VT_WIN32_ARG_FreeArgArray(arguments);
    EXPECT_TRUE(arguments.empty());
}

// The line of the help that names the code, or an empty text.
std::string HelpLineOf(const std::string& help, const char* name) {
    // Finds the first occurrence of the name followed by a blank. It then takes the text from the
    // line end before it up to the line end after it. For "\r\n  -1 X = y\r\n" and name "X", the
    // result is "  -1 X = y". With no later line end, the line runs to the end of the text.
    std::size_t at = help.find(std::string(name) + " ");
    if (at == std::string::npos) {
        return {};
    }
    std::size_t begin = help.rfind("\r\n", at);
    begin = begin == std::string::npos ? 0 : begin + 2;
    return help.substr(begin, help.find("\r\n", at) - begin);
}

TEST(VtWin32Arg, HelpListsOptionsAndEveryExitCodeInItsBlock) {
    const std::string help = vantor::CommandLineHelpText();
    {
        CapturedOutput output;
        VT_WIN32_ARG_PrintHelp();
        // The printed help must be exactly the text that CommandLineHelpText returns.
        EXPECT_EQ(output.Text(), help);
    }
    // rfind starting at position 0 can only match at the start, so this checks that the help
    // begins with the usage line.
    EXPECT_EQ(help.rfind("Usage: <Simulation> [-n|-i][-s][-r][-sa][-sp][-aX]\r\n          \r\n", 0),
              0u);
    // Each fragment starts with a line end, so it must stand at the start of a help line, not
    // inside one.
    for (const char* line :
         {"\r\n  -n:N    Run simulation with N instances\r\n",
          "\r\n          Valid values are 1..10\r\n          Default is -n:1 (this instance "
          "alone)\r\n",
          "\r\n          Default is 127.0.0.1\r\n",
          "\r\n  -s:S    Startup reason according to VT_System.h\r\n",
          "\r\n          Default is 44000\r\n\r\n"
          "  -aX:A   Additional driver or application specific options\r\n"
          "          Options have to be listed in VT_CONFIG_WIN32_ARG_TABLE\r\n\r\n"
          "  /?      \r\n  -?      \r\n  -h      \r\n  --help  Display this help text\r\n\r\n"
          "Return codes on success (0 and positive values):\r\n\r\n"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
    // Every line feed must belong to a "\r\n" pair, so the help has no bare line feeds.
    EXPECT_EQ(desktop_test::CountOf(help, "\n"), desktop_test::CountOf(help, "\r\n"));
    // The help gives the limits and defaults as values, not the names of the constants.
    EXPECT_EQ(help.find("VT_CONFIG_WIN32_MAX_INSTANCES"), std::string::npos);
    EXPECT_EQ(help.find("SOCKET_ADDRESS"), std::string::npos);
    EXPECT_EQ(help.find("SOCKET_PORT"), std::string::npos);
    // Nor may any brace appear in the text.
    EXPECT_EQ(help.find('{'), std::string::npos);

    // This heading divides the help: codes listed before it are successes and codes after it are
    // errors.
    const std::size_t errors_heading =
        help.find("\r\nReturn codes on error (negative values):\r\n\r\n");
    ASSERT_NE(errors_heading, std::string::npos);
    for (const vantor::ExitCodeRow& row : vantor::kExitCodes) {
        SCOPED_TRACE(row.name);
        const std::string line = HelpLineOf(help, row.name);
        // Bracketed rows open with "(" before the value, and the code is right-aligned in four
        // columns. A bracketed -3 becomes "(-3" and is checked as " (-3".
        const std::string code = std::string(row.bracketed ? "(" : "") + std::to_string(row.value);
        ASSERT_GE(line.size(), 4u);
        EXPECT_EQ(line.substr(0, 4), std::string(4 - code.size(), ' ') + code);
        // The line must end with "= " and the meaning, plus ")" for bracketed rows.
        const std::string tail = std::string("= ") + row.meaning + (row.bracketed ? ")" : "");
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
        // A row's line must come after the error heading exactly when its value is negative.
        EXPECT_EQ(help.find(line) > errors_heading, row.value < 0);
    }
}

}  // namespace
