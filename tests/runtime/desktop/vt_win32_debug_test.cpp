// Debug output: line layout by option bits, levels, routing, binary data, status blocks, and whole
// lines from concurrent tasks.
#include "vt_win32_debug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../kernel/kernel_harness.h"
#include "desktop_test_support.h"
#include "rtos_osal_win32.h"
#include "vt_debug.h"
#include "vt_timer.h"
#include "vt_win32_main.h"
#include "vt_win32_stdio.h"

namespace {

using desktop_test::CapturedOutput;

class VtWin32Debug : public ::testing::Test {
  protected:
    void SetUp() override {
        VT_WIN32_STDIO_InitializeModule();
        VT_WIN32_DEBUG_ResetForTest_i();
        VT_TIMER_ResetForTest_i();
    }
    void TearDown() override {
        VT_WIN32_DEBUG_ResetForTest_i();
        VT_WIN32_STDIO_FinalizeModule();
    }
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

struct LineCase {
    const char* name;
    std::uint32_t options;
    const char* module;
    std::int32_t sequence;
    const char* prefix;
    const char* text;
    const char* expected;
};

// Worked by hand from the layout: "VT ", prefix, "T=" and ten digits, "#" and four digits with
// the module, text, line end. The tick is 1234 in every case.
constexpr LineCase kLineCases[] = {
    {"default options", 0x27, "Mod", 7, "pre ", "text", "VT pre text\r\n"},
    {"tick, sequence and module added", 0x27 | 0x18, "Mod", 7, "pre ", "text",
     "VT pre T=0000001234 #0007 Mod: text\r\n"},
    {"sequence 0 has no sequence part", 0x3F, "Mod", 0, "pre ", "text",
     "VT pre T=0000001234 text\r\n"},
    {"no module, no sequence part", 0x3F, nullptr, 7, nullptr, "text", "VT T=0000001234 text\r\n"},
    {"five-digit sequence", 0x28, "Mod", 12345, "pre ", "text", "#12345 Mod: text\r\n"},
    {"no text", 0x20, "Mod", 7, "pre ", nullptr, "<invalid>\r\n"},
    {"nothing but the line end", 0x00, "Mod", 7, "pre ", "text", "\r\n"},
};

TEST_F(VtWin32Debug, OptionBitsSelectThePartsOfALine) {
    for (int i = 0; i < 1234; ++i) {
        VT_TIMER_Ticker();
    }
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.name);
        CapturedOutput output;
        VT_WIN32_DEBUG_SetOptions(c.options);
        VT_WIN32_DEBUG_MessageText(c.module, c.sequence, c.prefix, c.text, 3);
        EXPECT_EQ(output.Text(), c.expected);
    }
}

TEST_F(VtWin32Debug, OnlyLevelsTwoToFourArePrintedAndRoutingSilencesAll) {
    CapturedOutput output;
    for (std::int32_t level = 0; level <= 6; ++level) {
        VT_WIN32_DEBUG_MessageText("Mod", 1, nullptr, std::to_string(level).c_str(), level);
    }
    VT_WIN32_DEBUG_RouteMessagesViaVantor(true);
    VT_WIN32_DEBUG_MessageText("Mod", 1, nullptr, "routed", 3);
    const std::uint8_t byte = 'x';
    VT_WIN32_DEBUG_MessageBinary("Mod", 1, nullptr, &byte, 1, 3);
    VT_WIN32_DEBUG_RouteMessagesViaVantor(false);
    EXPECT_EQ(output.Text(), "VT 2\r\nVT 3\r\nVT 4\r\n");
    EXPECT_EQ(VT_DEBUG_SetLevel(0), 1);
}

TEST_F(VtWin32Debug, ALongLineIsCutAndKeepsItsLineEnd) {
    CapturedOutput output;
    const std::string text(300, 'x');
    VT_WIN32_DEBUG_MessageText("Mod", 1, nullptr, text.c_str(), 3);
    VT_WIN32_DEBUG_MessageText("Mod", 1, nullptr, "next", 3);
    // 127 characters: "VT ", 122 of the text, the line end.
    EXPECT_EQ(output.Text(), "VT " + std::string(122, 'x') + "\r\nVT next\r\n");
}

TEST_F(VtWin32Debug, BinaryDataShowsUnprintableBytesInHexadecimal) {
    struct BinaryCase {
        std::uint32_t options;
        std::vector<std::uint8_t> data;
        const char* expected;
    };
    const BinaryCase cases[] = {
        {0x20, {0x41, 0x0D}, "A<0D>\r\n"},
        {0x20 | 0x40, {0x41, 0x0D}, "<41><0D>\r\n"},
        {0x20, {0x1F, 0x20, 0x7E, 0x7F, 0xFF}, "<1F> ~<7F><FF>\r\n"},
        {0x20, {}, "\r\n"},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.expected);
        CapturedOutput output;
        VT_WIN32_DEBUG_SetOptions(c.options);
        VT_WIN32_DEBUG_MessageBinary("Mod", 1, nullptr, c.data.data(), c.data.size(), 3);
        EXPECT_EQ(output.Text(), c.expected);
    }
    CapturedOutput output;
    VT_WIN32_DEBUG_MessageBinary("Mod", 1, nullptr, nullptr, 2, 3);
    EXPECT_EQ(output.Text(), "<invalid>\r\n");
}

TEST_F(VtWin32Debug, StatusLinesFormBlocksUnderOneHeader) {
    VT_WIN32_MAIN_SetInstance_i(4, 2);
    CapturedOutput output;
    VT_WIN32_DEBUG_Status("one", false);
    VT_WIN32_DEBUG_Status("two", false);
    VT_WIN32_DEBUG_Status(nullptr, true);
    VT_WIN32_DEBUG_Status("three", true);
    VT_WIN32_DEBUG_DisableOption(VT_WIN32_DEBUG_OPTION_STATUS);
    VT_WIN32_DEBUG_Status("hidden", true);
    VT_WIN32_MAIN_SetInstance_i(0, 2);
    const std::string header =
        "\r\nCorvane_RTOS : CORVANE-01 : 2\\.18\\.0 : \\[4\\] at "
        "(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] "
        "20[0-9]{2}\r\n";
    const std::regex expected(header + " > one\r\n > two\r\n\r\n\r\n" + header +
                              " > three\r\n\r\n");
    EXPECT_TRUE(std::regex_match(output.Text(), expected)) << output.Text();
}

// Two tasks of equal priority print lines while a fast tick slices their time: every line must
// arrive whole. Each task prints until the other has printed its share too, then one line more, so
// both last lines follow lines of the other task: the run has at least two task changes whenever
// the tick slices time at all, however the machine schedules the threads. A task prints on for as
// long as the tick takes to come (a loaded machine may hold the ticking thread back for a long
// while); only the test's time limit stops it.
constexpr int kLinesPerTask = 300;
std::atomic<int> g_tasks_done{0};
std::atomic<int> g_lines_printed[2];
std::atomic<bool> g_stop_printing{false};  // the test gave up waiting

void PrintingTask(void* name) {
    const int self = static_cast<const char*>(name)[4] == 'A' ? 0 : 1;
    RTOS_OSAL_WIN32_Delay(1);  // start with the first tick
    for (int line = 1; !g_stop_printing.load(); ++line) {
        const bool other_done = g_lines_printed[1 - self].load() >= kLinesPerTask;
        VT_WIN32_DEBUG_MessageText(static_cast<const char*>(name), line, nullptr,
                                   ("line " + std::to_string(line)).c_str(), 3);
        g_lines_printed[self] = line;
        if (line > kLinesPerTask && other_done) {
            break;  // this line came after the other task's share
        }
    }
    ++g_tasks_done;
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

TEST_F(VtWin32Debug, LinesOfConcurrentTasksNeverInterleave) {
    g_tasks_done = 0;
    g_stop_printing = false;
    g_lines_printed[0] = 0;
    g_lines_printed[1] = 0;
    VT_WIN32_DEBUG_SetOptions(VT_WIN32_DEBUG_DEFAULT_OPTIONS | 0x18);
    CapturedOutput output;
    {
        kernel_test::KernelHarness harness;
        RtosTaskControlBlock task_a{};
        RtosTaskControlBlock task_b{};
        static char name_a[] = "TaskA";
        static char name_b[] = "TaskB";
        RTOS_OSAL_WIN32_CreateTask(&task_a, name_a, 10, PrintingTask, nullptr, 0, 1, name_a);
        RTOS_OSAL_WIN32_CreateTask(&task_b, name_b, 10, PrintingTask, nullptr, 0, 1, name_b);
        harness.Start();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_tasks_done.load() < 2 && std::chrono::steady_clock::now() < limit) {
            RTOS_OSAL_WIN32_EnterIRQ();
            RTOS_OSAL_WIN32_OSTickHandler();
            VT_TIMER_Ticker();
            RTOS_OSAL_WIN32_ExitIRQ();
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        g_stop_printing = true;
        harness.Stop();
    }
    ASSERT_EQ(g_tasks_done.load(), 2);

    const std::regex layout("VT T=[0-9]{10} #([0-9]{4,}) (TaskA|TaskB): line ([0-9]+)");
    std::map<std::string, int> last_line;
    int task_changes = 0;
    std::string previous_task;
    for (const std::string& line : SplitLines(output.Text())) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, layout)) << line;
        const std::string task = match[2];
        const int number = std::stoi(match[3]);
        EXPECT_EQ(std::stoi(match[1]), number);  // the caller's own sequence number
        EXPECT_EQ(number, last_line[task] + 1) << task;
        last_line[task] = number;
        task_changes += !previous_task.empty() && task != previous_task ? 1 : 0;
        previous_task = task;
    }
    EXPECT_EQ(last_line["TaskA"], g_lines_printed[0].load());
    EXPECT_EQ(last_line["TaskB"], g_lines_printed[1].load());
    EXPECT_GT(last_line["TaskA"], kLinesPerTask);
    EXPECT_GT(last_line["TaskB"], kLinesPerTask);
    // The tick really sliced the tasks' time while they printed.
    EXPECT_GT(task_changes, 1);
}

}  // namespace
