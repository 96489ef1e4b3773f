// Fixed loopback TCP ports of tests, leased machine-wide. Tests of this project use fixed ports
// (the programs take them as arguments, the serial ports follow from the instance number), and
// ctest keeps the tests of one run apart; but two runs on one machine (two build trees, two
// presets) would meet on a port: a second listener finds the port taken, or an auto socket
// connects to the other run's listener instead of listening. A lease holds an exclusive lock on a
// file named after the port in the temporary folder, so a test of another run waits until the
// port is free again instead of failing.
//
// Leases are counted per process: leasing a port this process holds already takes no second lock
// (a server and a client of one test share the port). A death-test child that runs its test again
// in a new process (the "threadsafe" style) finds its ports leased by its parent: the holder writes
// its process id into the lock file, and a child of the holder counts the parent's lease as its
// own instead of waiting for it. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "plat_random_file.h"
#include "time_scale.h"

namespace test_support {

class PortLease {
  public:
    PortLease() = default;
    // Leases port, waiting while another process holds it (a failure when that takes longer than
    // a test of another run may hold it).
    explicit PortLease(std::uint16_t port) : port_(port) {
        Held& held = Table()[port];
        if (held.count++ == 0) {
            held.file = Lock(port);
        }
    }
    ~PortLease() { Reset(); }
    PortLease(PortLease&& other) noexcept : port_(std::exchange(other.port_, 0)) {}
    PortLease& operator=(PortLease&& other) noexcept {
        if (this != &other) {
            Reset();
            port_ = std::exchange(other.port_, 0);
        }
        return *this;
    }

  private:
    struct Held {
        int count = 0;
        std::unique_ptr<plat::RandomAccessFile> file;
    };
    // Never destroyed: a lease held in a static (a fixture's) may end after other statics when a
    // process exits in the middle of a test.
    static std::map<std::uint16_t, Held>& Table() {
        static auto* table = new std::map<std::uint16_t, Held>;
        return *table;
    }

    static std::unique_ptr<plat::RandomAccessFile> Lock(std::uint16_t port) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("corvane_test_port_" + std::to_string(port) + ".lock"))
                                     .string();
        auto file = std::make_unique<plat::RandomAccessFile>();
        if (!file->Open(path) && !file->Create(path) && !file->Open(path)) {
            ADD_FAILURE() << "no lock file " << path;
            return nullptr;
        }
        // Most tests hold their ports for seconds, the longest (two programs started together, a
        // hundred rounds) for over two minutes on a loaded machine: ten cover a queue of those
        // from another run of the suite. A guard against a holder that hangs, not a time limit.
        const auto give_up = std::chrono::steady_clock::now() + Scaled(std::chrono::minutes(10));
        while (!file->TryLockExclusive()) {
            if (HolderIs(*file, ::getppid())) {
                return nullptr;  // the parent holds the port for this death-test child
            }
            if (std::chrono::steady_clock::now() > give_up) {
                ADD_FAILURE() << "port " << port << " stayed leased by another process";
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        char holder[kHolderSize] = {};
        std::snprintf(holder, sizeof holder, "%ld", static_cast<long>(::getpid()));
        file->WriteAt(0, holder, sizeof holder);
        return file;
    }

    // The lock file names its holder's process id in its first kHolderSize bytes (zero padded).
    static constexpr std::size_t kHolderSize = 16;
    static bool HolderIs(const plat::RandomAccessFile& file, pid_t process) {
        char holder[kHolderSize + 1] = {};
        return file.ReadAt(0, holder, kHolderSize) && std::atol(holder) == process;
    }

    void Reset() {
        if (port_ == 0) {
            return;
        }
        auto found = Table().find(port_);
        if (found != Table().end() && --found->second.count == 0) {
            Table().erase(found);  // closing the file ends the lock
        }
        port_ = 0;
    }

    std::uint16_t port_ = 0;
};

}  // namespace test_support
