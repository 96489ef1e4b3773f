// Runs the firmware program as a child process in a folder of its own (its device files are
// written beside the program), with its output captured in a file.
#pragma once

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plat_file.h"
#include "plat_process.h"
#include "port_lease.h"

namespace test_support {

class FirmwareProcess {
  public:
    // Copies the program at program_path into a new folder below the test's temporary folder.
    explicit FirmwareProcess(const std::string& program_path, const std::string& folder_name) {
        // Unique to this process: two runs of the suites on one machine never meet in it.
        folder_ = plat::MakeUniqueTempFolder(folder_name + "_");
        EXPECT_FALSE(folder_.empty());
        program_ = folder_ / "Corvane_Firmware";
        std::filesystem::copy_file(program_path, program_);
        output_ = folder_ / "output.txt";
    }
    ~FirmwareProcess() {
        if (result_.started && !ended_) {
            plat::SendSignal(result_.pid, plat::ChildSignal::kKill);
            plat::WaitForChild(result_, -1);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The front-end port of a "-sp:N" argument is leased for the life of this object (another
    // run of the suites on this machine waits for it). Once the program has ended it may be
    // started again in the same folder; the output file then starts anew.
    void Start(std::vector<std::string> arguments = {}) {
        LeasePorts(arguments);
        ended_ = false;
        arguments.insert(arguments.begin(), program_.string());
        result_ = plat::Spawn(program_.string(), arguments, false, output_.string());
        ASSERT_TRUE(result_.started);
    }

    // Starts the program with its standard output and error piped into reader, a shell command
    // that reads its standard input; what the reader writes, and a line "[reader gone]" once it
    // has ended, go to the output file. The program is the started process itself (the shell
    // execs it), so Signal and Wait reach it.
    void StartPipedInto(const std::string& reader, std::vector<std::string> arguments = {}) {
        LeasePorts(arguments);
        const std::string output = "'" + output_.string() + "'";
        const std::string script = "exec \"$0\" \"$@\" > >(" + reader + " > " + output +
                                   "; echo '[reader gone]' >> " + output + ") 2>&1";
        arguments.insert(arguments.begin(), {"/bin/bash", "-c", script, program_.string()});
        result_ = plat::Spawn("/bin/bash", arguments, false);
        ASSERT_TRUE(result_.started);
    }

    // Waits until the output contains text (bounded).
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Output().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Signal(plat::ChildSignal signal) { plat::SendSignal(result_.pid, signal); }

    // The exit status, or nothing when the process did not end within the limit.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        if (!plat::WaitForChild(result_, static_cast<int>(limit.count()))) {
            return std::nullopt;
        }
        ended_ = true;
        return result_.status;
    }

    std::string Output() const {
        std::ifstream file(output_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    const std::filesystem::path& Folder() const { return folder_; }
    // The started process's id (0 before Start).
    int Pid() const { return result_.started ? static_cast<int>(result_.pid) : 0; }

  private:
    void LeasePorts(const std::vector<std::string>& arguments) {
        for (const std::string& argument : arguments) {
            unsigned port = 0;
            const char* end = argument.data() + argument.size();
            if (argument.rfind("-sp:", 0) == 0 &&
                std::from_chars(argument.data() + 4, end, port).ptr == end && port > 0 &&
                port <= 0xFFFF) {
                leases_.emplace_back(static_cast<std::uint16_t>(port));
            }
        }
    }

    std::filesystem::path folder_;
    std::filesystem::path program_;
    std::filesystem::path output_;
    plat::SpawnResult result_;
    bool ended_ = false;
    std::vector<PortLease> leases_;  // released after the destructor has ended the program
};

}  // namespace test_support
