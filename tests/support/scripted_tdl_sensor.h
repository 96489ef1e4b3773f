// A TDL gas analyser for the scripted sensor board's command port: a one-gas analyser (reported
// type 12, gas O2, the diagnostic-file option set), so the firmware's identification makes it a
// sensor of type 21 that offers the TDL file transfer. Never part of the product.
//
// It answers the request frame's payload (code and data) with a whole reply frame (the code with
// its first letter in lower case, the data of the command's reply length, status 0):
// - "G124" its identity (model, 7-character serial, versions "2.30" / "1.10"), "G500" version 2.3;
// - "G150" starts the creation of the new file (SetNewFile): {name, status 0}; with no new file
//   set, or while a creation runs, {name, status 2};
// - "G151" the creation's state: {name, progress %, status}: status 0 for the first `polls`
//   answers with the progress growing by equal steps, then status 1 and the file takes the first
//   free entry (entry 0 when all four are taken); status 2 after an abort (the progress it had
//   reached); {"", 0, 2} when no creation was started;
// - "G152" the four entries {name, second text, size (32 bits, big-endian)}, zeros for a free
//   entry;
// - "G153" {name, position, length} of the request echoed, status, then 200 bytes: length bytes
//   of the named file from position, zeros after them. An unknown name, a length above 200 or a
//   range past the file's end gives status 1 and no data;
// - "S150" ends a running creation (no data);
// - every other command of the analyser's table: zero data of its reply length.
// Codes it does not know get no answer of its own (an empty frame). Texts are padded with zeros.
//
// Threads: any; the state is guarded by the sensor's own lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace test_support {

class ScriptedTdlSensor {
  public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::size_t kEntries = 4;
    static constexpr std::size_t kNameSize = 8;
    static constexpr std::size_t kChunkMax = 200;

    // A diagnostic file the analyser keeps.
    struct File {
        std::string name;         // at most 8 bytes, sent as they stand
        std::string second_text;  // at most 8 bytes, the list's second text
        Bytes data;
    };
    // One "G153" request as received.
    struct ChunkRequest {
        std::string name;  // the request's 8 bytes, trailing zeros removed
        std::uint32_t position;
        std::uint16_t length;
    };

    // Identity texts: model at most 13 characters, serial at most 7.
    void SetIdentity(std::string model, std::string serial);
    // The file of entry (0-3); none frees the entry.
    void SetFile(std::size_t entry, std::optional<File> file);
    std::optional<File> GetFile(std::size_t entry) const;
    // The file the next "G150" creates and how many "G151" answers report it as growing (0: the
    // first one reports it finished).
    void SetNewFile(File file, std::uint32_t polls);
    // The chunk requests received, in order.
    std::vector<ChunkRequest> ChunkRequests() const;

    // The reply frame to the request payload (code and data); empty for a code the analyser does
    // not know.
    Bytes Answer(std::span<const std::uint8_t> request_payload);

  private:
    Bytes Identity() const;
    Bytes StartCreation();
    Bytes CreationState();
    Bytes FileList() const;
    Bytes Chunk(std::span<const std::uint8_t> data);
    void FinishCreation();
    std::uint8_t Progress() const;

    mutable std::mutex lock_;
    std::string model_ = "TDL-GA1";
    std::string serial_ = "0000042";
    std::array<std::optional<File>, kEntries> files_{};
    std::optional<File> new_file_;
    std::uint32_t polls_ = 0;
    // The creation: none, running (polls answered so far), finished or aborted.
    enum class Creation : std::uint8_t { None, Running, Finished, Aborted };
    Creation creation_ = Creation::None;
    std::uint32_t polled_ = 0;
    std::string creating_;
    std::vector<ChunkRequest> chunk_requests_;
};

}  // namespace test_support
