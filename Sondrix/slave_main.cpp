#include "slave_main.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "plat_clock.h"
#include "plat_file.h"
#include "slave_id.h"
#include "slave_param.h"

namespace {

constexpr std::uint64_t kNsPerMs = 1000000u;
constexpr std::uint16_t kBoardJobDone1 = 1;
constexpr std::uint16_t kBoardJobDone2 = 2;
constexpr int kIdentityTries = 3;
constexpr int kImageStarts = 4;  // a start-up begins again when another start's image appears
constexpr int kInitFlushFailures = 3;

void WriteReportLine(const std::string& line) {
    const std::string text = "\r\n" + line + "\r\n";
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

std::atomic<SlaveReportSink> g_report_sink{WriteReportLine};

// What the start-up has to say about the image file, from what it found and did.
std::string ImageReport(const SlaveEeprom& ee, bool examined, const SlaveEeExamination& found,
                        bool initialised, std::size_t repaired, bool good) {
    const std::string image = "board image " + ee.file_name;
    // A short file is damaged even where nothing of an image was left in it (a fresh start
    // follows): said first, with what became of its bytes; when it could not be used, that line
    // says why.
    const std::string cut = plat::DescribeShortImage("board image", ee.file_name, ee.short_image);
    if (!ee.unusable.empty()) {
        return (cut.empty() ? "Memory error: " + image + " " + ee.unusable : cut) +
               "; board settings will not be kept";
    }
    const auto with_cut = [&cut](const std::string& more) {
        return cut.empty() ? more : cut + "; " + more;
    };
    if (ee.fresh || !examined || (found.bad_a == 0 && found.bad_b == 0)) {
        return cut;
    }
    if (!good) {
        return with_cut("Memory error: neither bank of " + image +
                        " verifies; board settings may be damaged");
    }
    if (initialised) {
        return with_cut("Memory error: the identity record of " + image +
                        " is damaged in both banks; the board's factory settings were written");
    }
    const std::size_t written = repaired != 0 ? repaired : found.bad_a + found.bad_b;
    return with_cut("Board image " + ee.file_name + ": repaired " + std::to_string(written) +
                    (written == 1 ? " record" : " records") + " from the other bank");
}

// The worker's accounting of one write-back call.
void WriteBack(SlaveBoard& board, SlaveEeprom& ee) {
    switch (SLAVE_EE_Flush(ee)) {
        case SLAVE_EE_FLUSH_FINISHED:
            ee.retries = SLAVE_EE_RETRIES;
            if (ee.pending == 0) {
                ee.save_complete = 1;
                board.SetEepromOk(1);
            }
            break;
        case SLAVE_EE_FLUSH_FAILED:
            ee.save_complete = 0;
            if (ee.retries != 0) {
                --ee.retries;
            } else {
                board.SetEepromOk(0);
                ee.pending = 0;
                ee.retries = SLAVE_EE_RETRIES;
            }
            break;
        default:
            ee.retries = SLAVE_EE_RETRIES;
            break;
    }
}

// A new or damaged image: every state 'F', the factory calibration and coefficients written back
// at once, then the mark in record 0 and the identity records 1-4 in both banks.
void InitialiseImage(SlaveBoard& board, SlaveData& data) {
    SlaveEeprom& ee = data.eeprom;
    SLAVE_EE_SetAllStatesDone(ee);
    SLAVE_CAL_Defaults(ee, data.calibration);
    SLAVE_CAL_AuxDefaults(ee, data.calibration);
    ee.pending = 1;
    int failures = 0;
    for (;;) {
        const std::uint8_t result = SLAVE_EE_Flush(ee);
        if (result == SLAVE_EE_FLUSH_FINISHED) {
            board.SetEepromOk(1);
            break;
        }
        if (result == SLAVE_EE_FLUSH_FAILED && ++failures == kInitFlushFailures) {
            board.SetEepromOk(0);
            break;
        }
        if (result == SLAVE_EE_FLUSH_GOING) {
            failures = 0;
        }
    }
    const std::uint8_t mark[] = {'T', 'U'};
    SLAVE_PARAM_Set(ee, SLAVE_PARAM_ROW_MARK, SLAVE_PARAM_WHOLE, mark);
    std::uint8_t error = 0;
    for (std::size_t r = 0; r < 5; ++r) {
        SLAVE_EE_UpdateCrc(ee, r);
        SLAVE_EE_WriteRecord(ee, r, SLAVE_BANK_A, ee.Record(r), &error);
        SLAVE_EE_WriteRecord(ee, r, SLAVE_BANK_B, ee.Record(r), &error);
        if (r != 0) {
            ee.dirty[r] = 0;  // record 0 stays dirty from the setter
        }
    }
}

}  // namespace

void SlaveJobSlot::Clear() {
    state.store(SLAVE_JOB_IDLE, std::memory_order_relaxed);
    code = 0;
    arguments.fill(0);
    result.store(0, std::memory_order_relaxed);
    length = 0;
    data.fill(0);
}

void SlaveJobs::Clear() {
    onewire.Clear();
    rs485.Clear();
    board.Clear();
}

void SLAVE_MAIN_Step(SlaveBoard& board, SlaveData& data) {
    board.Service();
    WriteBack(board, data.eeprom);
    SlaveJobSlot& job = data.jobs.board;
    if (job.state.load(std::memory_order_acquire) == SLAVE_JOB_REQUESTED &&
        (job.code == kBoardJobDone1 || job.code == kBoardJobDone2)) {
        job.result.store(1, std::memory_order_relaxed);
        job.state.store(SLAVE_JOB_IDLE, std::memory_order_release);
    }
    SlaveJobSlot& onewire = data.jobs.onewire;
    if (onewire.state.load(std::memory_order_acquire) == SLAVE_JOB_REQUESTED) {
        onewire.state.store(SLAVE_JOB_TAKEN, std::memory_order_relaxed);
        onewire.result.store(SLAVE_OW_RunJob(data.onewire, onewire), std::memory_order_relaxed);
        onewire.state.store(SLAVE_JOB_IDLE, std::memory_order_release);
    }
    SLAVE_RS_StepJob(data.rs485, data.jobs.rs485);
}

bool SLAVE_MAIN_StepIdle(const SlaveBoard& board, const SlaveData& data) {
    const auto idle = [](const SlaveJobSlot& job) {
        return job.state.load(std::memory_order_acquire) == SLAVE_JOB_IDLE;
    };
    return board.ServiceIdle() && data.eeprom.pending == 0 &&
           data.eeprom.retries == SLAVE_EE_RETRIES && idle(data.jobs.board) &&
           idle(data.jobs.onewire) && idle(data.jobs.rs485);
}

void SLAVE_MAIN_InitLink(SlaveBoard& board, std::uint8_t board_number) {
    board.ResetLink(SLAVE_MAIN_SlaveAddress(board_number));
    board.SetEepromOk(1);
}

void SLAVE_MAIN_Init(SlaveBoard& board, SlaveData& data, std::uint8_t board_number,
                     const std::string& folder) {
    SLAVE_MAIN_InitLink(board, board_number);
    data.commands = SlaveBoardCommandState{};
    data.analog.commands = SlaveAnalogCommandState{};
    SlaveEeprom& ee = data.eeprom;
    SlaveEeExamination found;
    bool examined = false;
    bool initialised = false;
    // Another start may create the image while this one builds a first one: this start then
    // begins again on that image as it stands, a few times at most.
    for (int start = 1; start <= kImageStarts; ++start) {
        const bool again = start < kImageStarts;
        ee = SlaveEeprom{};
        SLAVE_EE_SetUpFile(ee, folder, board.SlaveAddress());
        found = SlaveEeExamination{};
        examined = ee.file_available == 1 && SLAVE_EE_Examine(ee, found);
        // A first image is written whole or not at all: from the identity's repair to the
        // factory settings every write goes to a staging file, given the image's name at the end
        // (over the erased image where there was one). A stop on the way (Ctrl+C just after a
        // first start) leaves no image or the erased one, and the next start is a first start
        // again rather than one that finds the identity damaged. Where no staging file can be
        // written the image is written in place.
        const bool staged = ee.fresh && SLAVE_EE_StageImage(ee);
        if (ee.appeared && again) {
            continue;
        }
        SLAVE_CAL_Placeholders(data.calibration);
        SLAVE_EE_ClearRecords(ee);

        std::uint8_t identity = 0;
        for (int attempt = 0; attempt < kIdentityTries && identity == 0; ++attempt) {
            identity = SLAVE_ID_Check(ee);
        }
        board.SetEepromOk(identity);
        initialised = !SLAVE_ID_HasMark(ee);
        if (initialised) {
            InitialiseImage(board, data);
        }
        if (staged && !SLAVE_EE_PublishImage(ee)) {
            if (ee.appeared && again) {
                continue;
            }
            // The erased image stays: the verification below fails and says so.
            board.SetEepromOk(0);
        }
        break;
    }
    bool good =
        SLAVE_EE_VerifyImage(ee, SLAVE_BANK_A) == 1 || SLAVE_EE_VerifyImage(ee, SLAVE_BANK_B) == 1;
    std::size_t repaired = 0;
    if (!good && examined && !initialised) {
        repaired = SLAVE_EE_RepairFromTwins(ee, found);
        good = repaired != 0 && SLAVE_EE_VerifyImage(ee, SLAVE_BANK_A) == 1;
    }
    board.SetEepromOk(good ? 1 : 0);
    SLAVE_CAL_Load(ee, data.calibration);
    data.image_report = ImageReport(ee, examined, found, initialised, repaired, good);
    if (!data.image_report.empty()) {
        g_report_sink.load()(data.image_report);
    }
}

void SLAVE_MAIN_SetReportSink(SlaveReportSink sink) {
    g_report_sink.store(sink != nullptr ? sink : WriteReportLine);
}

bool SlaveWorker::Start(std::uint8_t board_number, std::string folder) {
    if (running_.load(std::memory_order_acquire)) {
        return true;
    }
    board_number_ = board_number;
    folder_ = std::move(folder);
    stop_.Reset();
    running_.store(true, std::memory_order_release);
    if (!thread_.Start("SondrixWorker", 0, &SlaveWorker::Run, this)) {
        running_.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

void SlaveWorker::Stop() {
    if (!thread_.IsStarted()) {
        return;
    }
    stop_.Set();
    wake_.Set();
    thread_.Join();
    running_.store(false, std::memory_order_release);
}

void SlaveWorker::Run(void* self) {
    static_cast<SlaveWorker*>(self)->Loop();
}

void SlaveWorker::Loop() {
    SLAVE_MAIN_Init(board_, data_, board_number_, folder_);
    std::uint64_t deadline = plat::MonotonicNs() + kStepMs * kNsPerMs;
    for (;;) {
        const std::uint64_t now = plat::MonotonicNs();
        if (now < deadline) {
            // Rounded up: the step never runs before its deadline.
            const auto wait_ms =
                static_cast<std::int64_t>((deadline - now + kNsPerMs - 1) / kNsPerMs);
            if (stop_.Wait(wait_ms)) {
                return;
            }
            continue;
        }
        if (stop_.IsSet()) {
            return;
        }
        if (now - deadline > longest_lateness_ns_.load(std::memory_order_relaxed)) {
            longest_lateness_ns_.store(now - deadline, std::memory_order_relaxed);
        }
        SLAVE_MAIN_Step(board_, data_);
        steps_.fetch_add(1, std::memory_order_relaxed);
        deadline += kStepMs * kNsPerMs;
        if (deadline <= now) {
            deadline = now + kStepMs * kNsPerMs;
        }
        if (SLAVE_MAIN_StepIdle(board_, data_)) {
            // A wake given after the look above is kept by the event and ends the wait at once.
            resting_.store(true, std::memory_order_release);
            wake_.Wait(plat::kWaitForever);
            resting_.store(false, std::memory_order_release);
            const std::uint64_t woken = plat::MonotonicNs();
            if (deadline <= woken) {
                const std::uint64_t step_ns = kStepMs * kNsPerMs;
                deadline += ((woken - deadline) / step_ns + 1) * step_ns;
            }
        }
    }
}
