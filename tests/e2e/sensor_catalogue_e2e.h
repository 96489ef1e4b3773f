// The fixture of the sensor-catalogue scenarios: the firmware headless on the test's thread with
// the loaded sensor-board library as board 1 (sondrix_e2e_board.h), the window's sensor pages made
// from the panel model (sim_page_set.h) and ticked every 500 ms as the window ticks them, and the
// home screen's display lines read back as values.
//
// Threads: the test's thread; the library's worker behind the board.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_alarm.h"
#include "app_channel.h"
#include "app_channel_setup.h"
#include "app_hold.h"
#include "app_screen.h"
#include "e2e_system.h"
#include "sensor_mem_identity.h"
#include "sim_catalogue.h"
#include "sim_connect.h"
#include "sim_editors.h"
#include "sim_images.h"
#include "sim_library.h"
#include "sim_page_set.h"
#include "sim_pages.h"
#include "sondrix_e2e_board.h"
#include "ui_codes.h"
#include "ui_display_line.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_sensor_ident.h"

namespace e2e {

namespace fs = std::filesystem;

constexpr std::uint8_t kChannel = 0;
constexpr int kPassesPerTick = 50;  // the window's 500 ms sensor tick in 10 ms passes

// One shown value: the display line's unit and the textbook value of the page's default raw
// values, with the tolerance of the shown resolution.
struct Shown {
    std::uint8_t unit;
    float value;
    float tolerance;
};

// Unit codes of the unit table (data/uidb/units.csv).
constexpr std::uint8_t kUnitOhmCm = 2;
constexpr std::uint8_t kUnitSiemensPerCm = 3;
constexpr std::uint8_t kUnitCelsius = 7;
constexpr std::uint8_t kUnitAirPercent = 20;
constexpr std::uint8_t kUnitPh = 21;
constexpr std::uint8_t kUnitVolts = 22;
constexpr std::uint8_t kUnitO2 = 29;
constexpr std::uint8_t kUnitO3 = 53;
constexpr std::uint8_t kUnitHpa = 73;
constexpr std::uint8_t kUnitGramsPerLitre = 78;
constexpr std::uint8_t kUnitKpa = 115;
// The gas analyser's gas units, named by the gases the analyser reports.
constexpr std::uint8_t kUnitGas1 = 113;
constexpr std::uint8_t kUnitGas2 = 114;

// The channel's message records: record = channel x 164 + local number; 55 is "Change sensor".
constexpr std::uint16_t kAlarmRecordsPerChannel = 164;
constexpr std::uint16_t kChangeSensorLocal = 55;

// Board variants (the second character of the board configuration): the factory board "11" is
// variant 0, which accepts pH, pH/pNa and conductivity sensors only; variant 2 accepts every
// digital type.
constexpr std::uint8_t kFactoryVariant = 0;
constexpr std::uint8_t kFullVariant = 2;

class SensorCatalogueE2e : public E2eSystem {
  protected:
    // The library as board 1 with the built sensor texts copied into its folder (the front end
    // reads them from its working folder, which becomes that folder), the window's library
    // entries and edit boxes bound. TearDown undoes it in reverse.
    void SetUp() override;
    void TearDown() override;

    // The firmware started with channel 0 set to digital and the window's pages made.
    void StartDigital() {
        Start();
        ASSERT_EQ(APP_CHANNEL_SetMode(kChannel, 1), 1);
        SimAddPlannedPages(SimPlanFirmwarePages(), sheet_);
        pages_.Make(sheet_);
        for (int page = 0; page < sheet_.count(); ++page) {
            if (pages_.Digital(page) != nullptr) {
                digital_ = pages_.Digital(page);
            }
        }
        ASSERT_NE(digital_, nullptr);
        // The window's start: the blank item proposes the channel's model, then the user
        // disconnects it.
        digital_->OnSensorSeriesChange();
        Choose(SIM_DISCONNECT_ITEM);
        RunTicking([] { return false; }, 300);
    }

    // The window as it starts on a digital channel (StartDigital), every analog page then given
    // its selection change, so that it has connected the channel's analog input; passes until the
    // measurement screen is up.
    void StartAnalogPageConnected();
    // Channel Setup by touch as a user switches the channel to an analog sensor: CONFIG,
    // Measurement, Channel Setup, interface "Analog", sensor chosen by its name in the list
    // (the factory board lists "pH/ORP", "Cond2e" and "Cond4e"), Back, "Save Changes" Yes; the
    // stored type checked against type; then back on the measurement screen.
    void ChooseAnalogSensor(const std::u16string& sensor, std::uint8_t type);
    // StartAnalogPageConnected, ChooseAnalogSensor, then 15 s for the analog page's values to be
    // measured.
    void StartAnalogByTouch(const std::u16string& sensor, std::uint8_t type);
    // Back keys up to the home menu, then its Exit key: the measurement screen.
    void BackHome();

    // Passes with the window's sensor tick every 500 ms.
    bool RunTicking(const std::function<bool()>& done, int max_passes) {
        for (int pass = 0; pass < max_passes; ++pass) {
            if (pass % kPassesPerTick == 0) {
                pages_.Tick(sheet_);
            }
            Pass();
            if (done()) {
                return true;
            }
        }
        return done();
    }

    void Choose(std::string_view text) {
        CColorPickerCB& list = digital_->list();
        for (int index = 0; index < list.GetCount(); ++index) {
            if (list.GetText(index) == text) {
                digital_->Choose(index);
                return;
            }
        }
        ADD_FAILURE() << "no item " << text;
    }

    // The user's plug of a sensor: model chosen on the sensor page, then Yes touched on the
    // new-sensor prompt (waited for up to 3000 passes).
    void PlugAndAccept(std::string_view model) {
        Choose(model);
        ASSERT_TRUE(RunTicking(
            [this] { return Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES); }, 3000))
            << Message();
        ASSERT_TRUE(Touch(ITEM_PROMPT_YES));
    }
    // PlugAndAccept, then passes until the channel runs with the sensor (up to running_passes)
    // and settle_passes more for its first values.
    void AttachSensor(std::string_view model, int settle_passes = 300, int running_passes = 3000) {
        ASSERT_NO_FATAL_FAILURE(PlugAndAccept(model));
        ASSERT_TRUE(RunTicking([] { return CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING; },
                               running_passes))
            << Message();
        RunTicking([] { return false; }, settle_passes);
    }

    // On the calibration procedure: Next touched, then passes (with the sensor tick) until the
    // measuring page of point (its name, "Point1", "Point2") is up; false when it never came.
    bool NextToPoint(const std::u16string& point, int max_passes = 300) {
        return Touch(WID_CAL_PROC_NEXT) &&
               RunTicking([this, &point] { return ElementText(WID_CAL_PROC_POINT_NAME) == point; },
                          max_passes);
    }

    // On a memory-page sensor's result page: Adjust touched, the save said, Done touched, and the
    // measurement screen then reads siemens S/cm (within 0.5 µS/cm).
    void AdjustAndExpectSiemensPerCm(float siemens) {
        ASSERT_TRUE(Touch(WID_CAL_PROC_ADJUST));
        ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
        EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
                  u"Calibration Saved Successfully! Re-install sensor.");
        ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
        RunTicking([] { return false; }, 100);
        Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
        EXPECT_TRUE(RunTicking(
            [siemens] {
                const std::optional<float> value = LineValue(kUnitSiemensPerCm);
                return value && std::fabs(*value - siemens) < 0.5e-6F;
            },
            2000))
            << "value after:" << Lines();
    }

    static std::optional<float> LineValue(std::uint8_t unit) {
        for (std::uint32_t n = kChannel * 4u; n < kChannel * 4u + 4; ++n) {
            const DisplayLine* line = UI_DisplayLine_Get(n);
            if (line != nullptr && line->entry != nullptr && line->entry->unit_code == unit &&
                line->status == 0) {
                return line->value;
            }
        }
        return std::nullopt;
    }
    // The status of the channel's line in unit (nothing when no line has that unit).
    static std::optional<std::uint8_t> LineStatus(std::uint8_t unit) {
        for (std::uint32_t n = kChannel * 4u; n < kChannel * 4u + 4; ++n) {
            const DisplayLine* line = UI_DisplayLine_Get(n);
            if (line != nullptr && line->entry != nullptr && line->entry->unit_code == unit) {
                return line->status;
            }
        }
        return std::nullopt;
    }

    std::string Message() const {
        const std::u16string text = ElementText(WID_MSG_TEXT);
        const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(kChannel);
        return std::string(text.begin(), text.end()) + " (channel state " +
               std::to_string(CHANNEL_STATE[kChannel]) + ", connection " +
               std::to_string(runtime->connection_state) + ", detected type " +
               std::to_string(runtime->detected_type) + ")" + IdentityText();
    }
    static std::string IdentityText() {
        SensorMemIdentity identity{};
        const int read = SENSOR_MEM_ReadIdentity(kChannel, &identity);
        return " identity read " + std::to_string(read) + " class " +
               std::to_string(identity.class_byte) + " model '" + identity.model + "' serial '" +
               identity.serial + "' range " + std::to_string(identity.sub_range);
    }

    // What the user finds once the "Unknown Sensor" prompt is up: it stands for its 5 s time-out
    // untouched and closes by itself; then the home screen shows the channel held for the sensor
    // change, its lines without values ("----") and "Ch1 Change sensor" among the messages.
    void ExpectUnknownSensorAftermath() {
        constexpr int kPromptPasses = 500;  // the prompt's 5000 ms time-out
        EXPECT_FALSE(
            RunTicking([this] { return Top() != SCREEN_SENSOR_IDENT; }, kPromptPasses - 20))
            << "the prompt closed before its time-out";
        EXPECT_TRUE(RunTicking([this] { return Top() == SCREEN_HOME; }, 100))
            << "top 0x" << std::hex << Top() << " says " << Message();
        EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_SENSOR_CHANGE) & (1u << kChannel), 1u << kChannel);
        EXPECT_EQ(APP_ALARM_IsActive(kChannel * kAlarmRecordsPerChannel + kChangeSensorLocal), 1)
            << "no \"Change sensor\" message";
        for (std::uint32_t n = kChannel * 4u; n < kChannel * 4u + 4; ++n) {
            const DisplayLine* line = UI_DisplayLine_Get(n);
            if (line != nullptr && line->entry != nullptr) {
                EXPECT_NE(line->status, 0) << "line " << n << " shows a value";
            }
        }
    }

    static std::string Narrow(const std::u16string& text) { return {text.begin(), text.end()}; }

    static std::string Lines() {
        std::string text;
        for (std::uint32_t n = kChannel * 4u; n < kChannel * 4u + 4; ++n) {
            const DisplayLine* line = UI_DisplayLine_Get(n);
            if (line != nullptr && line->entry != nullptr) {
                text += " [unit " + std::to_string(line->entry->unit_code) + " status " +
                        std::to_string(line->status) + " " + std::to_string(line->value) + "]";
            }
        }
        return text;
    }

    std::unique_ptr<SondrixE2eBoard> board_;
    fs::path previous_folder_;
    CTabSheet sheet_;
    SimSensorPageSet pages_;
    CCDlg_SensorQDX* digital_ = nullptr;
};

}  // namespace e2e
