// Serial ports on pseudo-terminal pairs (the program side stands in for the port, the other side
// for the peer's wire), and the port list from a made-up /sys/class/tty tree.
#include "plat_serial.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat_pty.h"

namespace {

namespace fs = std::filesystem;

// One row of the settings table: a label that SCOPED_TRACE shows when the row fails, the line
// settings handed to Open, and the result Open must give for them.
struct SettingsCase {
    const char* what;
    plat::SerialLineSettings settings;
    plat::SerialOpenResult expected;
};

// Designated initializers leave every unnamed field at its default, so the first row, which sets
// no field, is the one its label calls 9600 8N1. The last three rows ask for a rate or a data
// width that Open does not take and must come back as kSettingsRejected. The other rows try
// several parities, stop-bit choices and both flow-control kinds.
constexpr SettingsCase kSettingsCases[] = {
    {"9600 8N1", {}, plat::SerialOpenResult::kOk},
    {"150 7E2",
     {.baud = 150,
      .data_bits = 7,
      .parity = plat::SerialParity::kEven,
      .stop_bits = plat::SerialStopBits::kTwo},
     plat::SerialOpenResult::kOk},
    {"mark parity", {.parity = plat::SerialParity::kMark}, plat::SerialOpenResult::kOk},
    {"space parity, 1.5 stop bits",
     {.data_bits = 5,
      .parity = plat::SerialParity::kSpace,
      .stop_bits = plat::SerialStopBits::kOneAndHalf},
     plat::SerialOpenResult::kOk},
    {"RTS/CTS", {.baud = 115200, .flow = plat::SerialFlow::kRtsCts}, plat::SerialOpenResult::kOk},
    {"DSR/DTR", {.flow = plat::SerialFlow::kDsrDtr}, plat::SerialOpenResult::kOk},
    {"9601 baud", {.baud = 9601}, plat::SerialOpenResult::kSettingsRejected},
    {"9 data bits", {.data_bits = 9}, plat::SerialOpenResult::kSettingsRejected},
    {"4 data bits", {.data_bits = 4}, plat::SerialOpenResult::kSettingsRejected},
};

TEST(PlatSerial, OpenAppliesSupportedSettingsAndRefusesOthers) {
    for (const SettingsCase& c : kSettingsCases) {
        SCOPED_TRACE(c.what);
        // A fresh pseudo-terminal and a fresh port for every row, so no row depends on state that
        // an earlier row left behind.
        plat::PseudoTerminal pty;
        ASSERT_TRUE(pty.IsOpen());
        plat::SerialPort port;
        EXPECT_EQ(port.Open(pty.Path(), c.settings, false), c.expected);
        // A refused row must also leave the port closed, not half set up.
        EXPECT_EQ(port.IsOpen(), c.expected == plat::SerialOpenResult::kOk);
    }
}

TEST(PlatSerial, OpenFailsForMissingNodesSecondOpenersAndModemLinesOfAPseudoTerminal) {
    plat::SerialPort port;
    EXPECT_EQ(port.Open("/nonexistent/ttyS99", {}, false), plat::SerialOpenResult::kOpenFailed);
    // /dev/null opens as a file but is no terminal; Open reports that as kOpenFailed, the same
    // result as for a node that does not exist.
    EXPECT_EQ(port.Open("/dev/null", {}, false), plat::SerialOpenResult::kOpenFailed);

    plat::PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    // A pseudo-terminal has no modem lines to watch.
    EXPECT_EQ(port.Open(pty.Path(), {}, true), plat::SerialOpenResult::kModemLinesUnavailable);
    // The same port object opens here after the refused attempt, so a failed Open leaves it
    // usable.
    ASSERT_EQ(port.Open(pty.Path(), {}, false), plat::SerialOpenResult::kOk);
    plat::ModemLines lines;
    // Reading the modem lines fails on a pseudo-terminal even when Open was not asked to watch
    // them.
    EXPECT_FALSE(port.GetModemLines(&lines));

    plat::SerialPort second;
    // The pseudo-terminal takes one port at a time: a second opener fails until the first one
    // closes.
    EXPECT_EQ(second.Open(pty.Path(), {}, false), plat::SerialOpenResult::kOpenFailed);
    port.Close();
    EXPECT_EQ(second.Open(pty.Path(), {}, false), plat::SerialOpenResult::kOk);
}

TEST(PlatSerial, BytesPassBothWaysAndWaitWakesOnDataOrWakeup) {
    plat::PseudoTerminal peer{plat::PseudoTerminal::Mode::kRaw};
    ASSERT_TRUE(peer.IsOpen());
    plat::SerialPort port;
    ASSERT_EQ(port.Open(peer.Path(), {}, false), plat::SerialOpenResult::kOk);
    plat::Wakeup wakeup;
    ASSERT_TRUE(wakeup.IsValid());

    char byte = 0;
    EXPECT_EQ(port.Read(&byte, 1), 0);  // nothing waits: no blocking
    // With no data and no wake-up pending, a 20 ms wait for reading ends by time-out with all
    // three flags false.
    plat::SerialWaitResult idle = port.Wait(wakeup, true, false, 20);
    EXPECT_FALSE(idle.readable || idle.woken || idle.failed);

    wakeup.Signal();
    EXPECT_TRUE(port.Wait(wakeup, true, false, 1000).woken);
    // Signal leaves the wakeup set until Clear, so after Clear a zero-time wait that watches
    // neither direction must report no wake-up.
    wakeup.Clear();
    EXPECT_FALSE(port.Wait(wakeup, false, false, 0).woken);

    // Raw mode: CR, NUL and 0xFF arrive unchanged.
    ASSERT_TRUE(peer.Write(std::string("a\r\0\xFF", 4)));
    std::string received;
    // The bytes may arrive in several chunks, so reading repeats until all four are in, and each
    // read follows a wait that must report readable within 2 s.
    while (received.size() < 4) {
        ASSERT_TRUE(port.Wait(wakeup, true, false, 2000).readable);
        char chunk[8];
        const long got = port.Read(chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        received.append(chunk, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(received, std::string("a\r\0\xFF", 4));

    // Writing direction: a wait for writability, then four bytes, NUL and 0xFF among them, must
    // reach the peer within 2 s.
    EXPECT_TRUE(port.Wait(wakeup, false, true, 1000).writable);
    EXPECT_EQ(port.Write("x\n\0\xFF", 4), 4);
    EXPECT_EQ(peer.Read(4, 2000), std::string("x\n\0\xFF", 4));
}

TEST(PlatSerial, PortNamesSortByFamilyThenNumber) {
    // Expected order worked out by hand from the documented ranking.
    const std::vector<std::string> sorted = {"ttyS0",   "ttyS2",    "ttyS10",   "ttyAMA0",
                                             "ttyUSB0", "ttyUSB1",  "ttyUSB11", "ttyACM0",
                                             "rfcomm0", "ttyXRUSB0"};
    // Every ordered pair is checked, each name against itself too, so the comparison must be a
    // strict order: true exactly when the first name stands earlier in the list and never for
    // equal names. For example, ttyS2 before ttyS10 shows that the number is compared by value,
    // not as text.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            SCOPED_TRACE(sorted[i] + " vs " + sorted[j]);
            EXPECT_EQ(plat::SerialPortNameLess(sorted[i], sorted[j]), i < j);
        }
    }
}

TEST(PlatSerial, ListHoldsDeviceBackedPortsWithoutPlaceholders) {
    // The tree is named by the process id so that runs in parallel never share it, and it is
    // cleared first in case it already exists.
    const fs::path root =
        fs::temp_directory_path() / ("plat_serial_list_" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path device = root / "devices" / "some_device";
    fs::create_directories(device);
    struct Entry {
        const char* name;
        bool has_device;
        const char* type;  // none: no type file
    };
    // tty0 and console have no device link and must be left out. ttyS1 has a link but its type
    // file reads 0, and it is left out too. ttyS0 and ttyS10, with type 4, and the USB and ACM
    // ports, which have no type file, are kept.
    const Entry entries[] = {
        {"tty0", false, nullptr},   {"console", false, nullptr}, {"ttyS1", true, "0"},
        {"ttyS0", true, "4"},       {"ttyUSB3", true, nullptr},  {"ttyUSB0", true, nullptr},
        {"ttyACM0", true, nullptr}, {"ttyS10", true, "4"},
    };
    for (const Entry& e : entries) {
        const fs::path dir = root / "class" / e.name;
        fs::create_directories(dir);
        if (e.has_device) {
            fs::create_directory_symlink(device, dir / "device");
        }
        if (e.type != nullptr) {
            std::ofstream(dir / "type") << e.type << "\n";
        }
    }
    std::vector<std::string> nodes;
    // Each kept name gets the /dev prefix. The list comes back in the ranking order checked above,
    // not in the order the entries were made: ttyS10 was made before ttyUSB0 but is expected first
    // only among the ttyS names.
    ASSERT_TRUE(plat::ListSerialPorts(&nodes, (root / "class").string(), "/dev"));
    EXPECT_EQ(nodes, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS10", "/dev/ttyUSB0",
                                               "/dev/ttyUSB3", "/dev/ttyACM0"}));
    // A missing class folder fails the call and empties the output, even though the output held
    // five names from the call before.
    EXPECT_FALSE(plat::ListSerialPorts(&nodes, (root / "missing").string(), "/dev"));
    EXPECT_TRUE(nodes.empty());
    fs::remove_all(root);
}

}  // namespace
