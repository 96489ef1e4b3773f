/*
 * Shared helpers of the end-to-end pH calibration tests: they build sensor memory images, start
 * channel 0 on a digital pH sensor, drive the calibration wizard by touch and check what a save or
 * a cancel left in the sensor and in MAIN.bin. PutSensorInBuffer writes live floats into the
 * scripted board, the channel's cyclic read and averaging bring them into sensor floats, and
 * SensorFloat, PhInUse and Info read the results back. Order matters: StartInBuffer7 comes first,
 * then OpenWizardOnTheRunningSensor snapshots params_before_ and image_before_, which
 * RunTwoPointSaved and RunCancelledOnTheSecondPoint compare against. Sensor() creates its wrapper
 * once, so every helper sees the same board and request log.
 */
#include "ph_two_point_s1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <string_view>
#include <utility>

#include "app_channel.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_queue.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_text.h"
#include "screen_test.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "wizard_pattern.h"

namespace e2e {

namespace {

// ExtendedPhImage and PlainPhImage write this model text into the image, and StartDigitalPh writes
// it to parameter 394, so the configured model and the sensor's own model agree.
constexpr char kPhModel[] = "PHX-4000-12A";
constexpr char kPhSerial[] = "A000000042";  // serial number 42 on page 29
constexpr std::uint16_t kParamSensorModel = 394;
constexpr std::uint16_t kParamSensorSerial = 393;

// A log field sits at SensorMapPhLog[header rows + field]: for example, the isothermal pH is row 4
// + 15 = 19.
constexpr std::size_t kPhLogHeaderRows = 4;
constexpr std::size_t kPhLogIsoPhField = 15;
constexpr std::size_t kPhLogRedoxOffsetField = 16;
// A plain sensor's calibration record (layout A): row 2 the redox potential, row 5 the
// temperature.
constexpr std::size_t kPlainRedoxRow = 2;
constexpr std::size_t kPlainTemperatureRow = 5;
// The unit code that MeasureOrpInSlot2 writes into measurement slot 2.
constexpr std::uint32_t kUnitOrp = 23;

// The sensor in a buffer: the live values of an extended pH sensor on page 64, float bit
// patterns the sensor keeps up to date: row 0 the electrode potential (mV), row 2 the sensor's own
// pH, row 3 the temperature (degC). The channel's cyclic read takes them into sensor floats 31, 35
// and 10, and the measurement averages them into 32, 36 and 11.
constexpr std::size_t kLiveRows[] = {0, 2, 3};
// Returns the field's first byte in the flat image as page * 32 + bit_position / 8; for example, a
// field on page 64 at bit 64 starts at byte 2048 + 8 = 2056.
std::size_t LiveOffset(std::size_t row) {
    const SensorFieldDescriptor& field = SensorMapPhCalB[row];
    return field.page * std::size_t{32} + field.bit_position / 8;
}
// True for each of the four bytes of any of the three live floats. The cancel check skips these
// bytes because they follow the buffer rather than the calibration.
bool IsLiveByte(std::size_t at) {
    return std::any_of(std::begin(kLiveRows), std::end(kLiveRows), [at](std::size_t row) {
        return at >= LiveOffset(row) && at < LiveOffset(row) + sizeof(float);
    });
}
// Encodes each float's bit pattern with the sensor map's own field layout into a zeroed scratch
// image, then hands only the four bytes at the field's offset to the board as live bytes, so no
// other byte of the board is touched. Because it ASSERTs, callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
void PutSensorInBuffer(E2eSensorBoard& board, float millivolts, float ph, float celsius) {
    const float values[] = {millivolts, ph, celsius};
    for (std::size_t k = 0; k < std::size(kLiveRows); ++k) {
        const std::size_t row = kLiveRows[k];
        const float value = values[k];
        const SensorFieldDescriptor& field = SensorMapPhCalB[row];
        E2eSensorBoard::Image scratch{};
        ASSERT_EQ(SENSOR_IMAGE_PutInteger(scratch.data(), scratch.size(), field,
                                          std::bit_cast<std::uint32_t>(value)),
                  1);
        const std::size_t at = LiveOffset(row);
        // Copies bytes [at, at + 4), so the float must start on the byte that LiveOffset computes.
        board.SetLiveBytes(
            at, E2eSensorBoard::Bytes(scratch.begin() + at, scratch.begin() + at + sizeof value));
    }
}

// Electrode potentials of an ideal electrode at 25 degC (-59.16 mV/pH, 0 mV at pH 7), in mV.
constexpr float kMvAtPh700 = 0.0F;
constexpr float kMvAtPh401 = 176.9F;  // (4.01 - 7.00) * -59.16, rounded to 0.1 mV
constexpr float kCelsius = 25.0F;
// The calibration takes the average of the last ten one-second samples: the sensor rests in a
// new buffer this long before Next.
constexpr std::uint32_t kSettleMs = 15000;
constexpr std::size_t kPageBytes = 32;
// The whole image split into 32-byte pages; the page loops and the page-of-byte arithmetic below
// rely on this width.
constexpr std::size_t kPages = test_support::ScriptedSensorBoard::kImageBytes / kPageBytes;
// The sensor's calibration state byte (page 64 byte 30, sensor byte 75): bit 0x10 while the
// sensor still processes a calibration written into it.
constexpr std::size_t kCalStateAt = 64 * kPageBytes + 30;
// StartInBuffer7 registers this bit with SetProcessedBits on the state byte, before the channel
// starts.
constexpr std::uint8_t kCalStateWriting = 0x10;
// Board message 201 (write a page) as the scripted board receives it: {4-byte header, count,
// page, 32 bytes}.
constexpr std::uint16_t kMsgWritePage = 201;
// Header bytes 0 to 3 and the count at byte 4 put the page number at byte 5. PagesWrittenSince
// reads the message id big-endian from bytes 1 and 2.
constexpr std::size_t kRequestPageAt = 5;
// The result page's offset in mV.
constexpr std::uint32_t kWidOffsetMv = 12484;
// Parameters of a channel's sensor calibration in MAIN.bin: an analog sensor's; a digital sensor
// keeps its calibration in its own memory.
constexpr std::uint32_t kFirstCalParam = 146;
// Inclusive, so CalParams returns 11 entries, 146 through 156.
constexpr std::uint32_t kLastCalParam = 156;

// Sensor information items: the newest of the four history entries, where a save shifts the new
// calibration in.
constexpr std::uint16_t kNewestHistorySlope = 133;
constexpr std::uint16_t kNewestHistoryOffset = 135;

}  // namespace

// Starts from an all-zero image and fills identity rows 0, 1, 2, 5 and 9 and install page rows 0,
// 1, 2 and 8. Row 8 gets 42, the serial number that kPhSerial carries. A failed put is recorded as
// a non-fatal failure and the image is still returned.
E2eSensorBoard::Image ExtendedPhImage() {
    E2eSensorBoard::Image image{};
    const auto put = [&image](const SensorFieldDescriptor& row, std::uint64_t value) {
        EXPECT_EQ(SENSOR_IMAGE_PutInteger(image.data(), image.size(), row, value), 1);
    };
    put(SensorMapIdentity[0], 1);
    put(SensorMapIdentity[2], 4242);
    put(SensorMapIdentity[5], 8);
    put(SensorMapIdentity[9], 1);
    EXPECT_EQ(SENSOR_IMAGE_PutText(image.data(), image.size(), SensorMapIdentity[1], kPhModel), 1);
    put(SensorMapInstallPage[0], 1);
    put(SensorMapInstallPage[1], 4);
    put(SensorMapInstallPage[2], 2);
    put(SensorMapInstallPage[8], 42);
    return image;
}

// Unlike ExtendedPhImage, this writes neither identity row 9 nor any install page row. It fills
// the layout A redox and temperature rows, with temperature kS1Celsius, plus the log's redox
// offset field.
E2eSensorBoard::Image PlainPhImage(float redox_mv, float redox_offset_mv) {
    E2eSensorBoard::Image image{};
    const auto put = [&image](const SensorFieldDescriptor& row, std::uint64_t value) {
        EXPECT_EQ(SENSOR_IMAGE_PutInteger(image.data(), image.size(), row, value), 1);
    };
    put(SensorMapIdentity[0], 1);
    put(SensorMapIdentity[2], 4242);
    put(SensorMapIdentity[5], 8);
    EXPECT_EQ(SENSOR_IMAGE_PutText(image.data(), image.size(), SensorMapIdentity[1], kPhModel), 1);
    const auto put_float = [&image](const SensorFieldDescriptor& row, float value) {
        EXPECT_EQ(SENSOR_IMAGE_PutFloat(image.data(), image.size(), row, value), 1);
    };
    put_float(SensorMapPhCalA[kPlainRedoxRow], redox_mv);
    put_float(SensorMapPhCalA[kPlainTemperatureRow], kS1Celsius);
    put_float(SensorMapPhLog[kPhLogHeaderRows + kPhLogRedoxOffsetField], redox_offset_mv);
    return image;
}

E2eSensorBoard::Image S1Image() {
    E2eSensorBoard::Image image = ExtendedPhImage();
    const float limits[] = {-60.0F, 60.0F, 80.0F, 110.0F};
    for (std::size_t row = 0; row < std::size(limits); ++row) {
        EXPECT_EQ(
            SENSOR_IMAGE_PutFloat(image.data(), image.size(), SensorMapPhPage30[row], limits[row]),
            1);
    }
    EXPECT_EQ(SENSOR_IMAGE_PutFloat(image.data(), image.size(),
                                    SensorMapPhLog[kPhLogHeaderRows + kPhLogIsoPhField], 7.0F),
              1);
    return image;
}

// Created on first use around Board() and kept for the fixture's life, so Requests() accumulates
// across every step of a test.
E2eSensorBoard& PhTwoPointE2e::Sensor() {
    if (!scripted_) {
        scripted_ = std::make_unique<ScriptedE2eSensorBoard>(Board());
    }
    return *scripted_;
}

// The image is set before Start so the sensor is there when the program comes up. The channel
// config and the model and serial parameters are then written to match that image. The zeroed
// buffers and strncpy with size - 1 keep a terminating zero, and the whole buffer is passed. The
// wait of up to 6 s ends only when channel 0 runs and the home screen is on top.
void PhTwoPointE2e::StartDigitalPh(const Image& image) {
    Sensor().SetImage(image);
    Start();
    ChannelConfig config{};
    ASSERT_EQ(APP_CHANNEL_GetConfig(0, &config), 1);
    config.sensor_mode = 1;
    config.sensor_type_digital = 0;
    ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
    char model[17] = {};
    char serial[16] = {};
    std::strncpy(model, kPhModel, sizeof model - 1);
    std::strncpy(serial, kPhSerial, sizeof serial - 1);
    ASSERT_EQ(APP_CONFDATA_SetParam(kParamSensorModel, 0, model, sizeof model), 1);
    ASSERT_EQ(APP_CONFDATA_SetParam(kParamSensorSerial, 0, serial, sizeof serial), 1);
    ASSERT_TRUE(RunUntil(
        [this] { return CHANNEL_STATE[0] == CHANNEL_STATE_RUNNING && Top() == SCREEN_HOME; },
        6000));
}

// APP_DATA_Get's result is ignored, so a read that writes nothing returns 0.
std::uint8_t PhTwoPointE2e::ContextByte(std::uint16_t n) {
    std::uint8_t value = 0;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n), 0, &value, 1);
    return value;
}

std::uint8_t PhTwoPointE2e::SensorByte(std::uint16_t n) {
    std::uint8_t value = 0;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n), 0, &value, 1);
    return value;
}

// requests_before_save is taken after both points, so PagesWrittenSince sees only writes from Next
// onward.
void PhTwoPointWizardE2e::RunTwoPointSaved() {
    ASSERT_NO_FATAL_FAILURE(OpenWizardInBuffer7());
    ASSERT_NO_FATAL_FAILURE(RunBothPoints());
    const std::size_t requests_before_save = Sensor().Requests().size();
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_CALIBRATE); }, 1000));
    // Worked by hand: slope (0.0 - 176.9) mV / (7.00 - 4.01) = -59.164 mV/pH, 100.0 % of
    // -59.16. The offset is taken at the sensor's isothermal pH, 7.0002 as its log field stores
    // 7.00 (steps of 0.0011 pH from -2): 0.0 - 59.164 * 0.0002 = -0.012 mV, printed "-0.0" as
    // "%.1f" prints it.
    EXPECT_EQ(ElementText(WID_WIZ_E77), u"100.0");
    EXPECT_EQ(ElementText(WID_WIZ_E79), u"-59.2");
    EXPECT_EQ(ElementText(WID_WIZ_E82), u"7.00");
    EXPECT_EQ(ElementText(kWidOffsetMv), u"-0.0");
    ExpectFrame("e2e_ph_two_point_result");

    // The box: 0 % first, the share of the pages written (90 % at most) while job 39 runs, then
    // 100 % and the success page.
    std::vector<std::u16string> shown;
    // Each poll while the progress element shows and Cancel is not yet "Done" records its text if
    // it ends in "%" and differs from the last one kept. Repeats of one value collapse, so the
    // checks below see each step once: at least three values, starting at 0%, ending at 100%,
    // strictly rising, and all but the last at most 90.
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CALIBRATE));
    ASSERT_TRUE(RunUntil(
        [&] {
            if (ElementShown(WID_CAL_WIZARD_PROGRESS) && Top() == SCREEN_CAL_WIZARD &&
                ItemText(WID_CAL_WIZARD_CANCEL) != u"Done") {
                const std::u16string percent = ElementText(WID_CAL_WIZARD_PROGRESS);
                if (percent.ends_with(u"%") && (shown.empty() || shown.back() != percent)) {
                    shown.push_back(percent);
                }
            }
            return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done";
        },
        3000));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Calibration Saved Successfully! Re-install sensor.");
    ASSERT_GE(shown.size(), 3U);
    EXPECT_EQ(shown.front(), u"0%");
    EXPECT_EQ(shown.back(), u"100%");
    int last = -1;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const int percent = std::stoi(Ascii(shown[k]));
        EXPECT_GT(percent, last) << "step " << k;
        if (k + 1 < shown.size()) {
            EXPECT_LE(percent, 90) << "step " << k;
        }
        last = percent;
    }

    // Job 39 wrote pages into the sensor: only those changed, checked pages with their check
    // bytes right; every other page is as before the run.
    const std::set<std::size_t> written = PagesWrittenSince(requests_before_save);
    // Pages are compared 32 bytes at a time against the snapshot from
    // OpenWizardOnTheRunningSensor. Page 64, which holds the state byte at 2078 / 32 = 64, must
    // change, and std::includes on the two sorted sets demands that every changed page was
    // written.
    EXPECT_FALSE(written.empty());
    Image after = Sensor().GetImage();
    std::set<std::size_t> changed;
    for (std::size_t page = 0; page < kPages; ++page) {
        if (!std::equal(image_before_.begin() + page * kPageBytes,
                        image_before_.begin() + (page + 1) * kPageBytes,
                        after.begin() + page * kPageBytes)) {
            changed.insert(page);
        }
    }
    EXPECT_TRUE(changed.contains(kCalStateAt / kPageBytes)) << "no calibration written";
    EXPECT_TRUE(std::includes(written.begin(), written.end(), changed.begin(), changed.end()))
        << "a page changed that the save did not write";
    // Sealing a copy recomputes the check bytes; if the copy still equals the sensor's image,
    // every page already carried correct check bytes.
    Image sealed = after;
    SENSOR_IMAGE_Seal(sealed.data(), sealed.size());
    EXPECT_EQ(sealed, after) << "a written page fails its check";

    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    RunMs(1000);
    EXPECT_EQ(CalActive[0], 0);
    EXPECT_EQ(SensorByte(77), 1);
    EXPECT_EQ(SensorByte(75), 15);
    EXPECT_EQ(Sensor().GetImage()[kCalStateAt], 15) << "leaving wrote no state into the sensor";
    // Timed from leaving the wizard: the hold is checked at about 1 s, again at about 19 s, and
    // must be gone by about 21 s.
    EXPECT_TRUE(HeldForCalibration());
    RunMs(18000);
    EXPECT_TRUE(HeldForCalibration()) << "released before 20 s";
    RunMs(2000);
    EXPECT_FALSE(HeldForCalibration()) << "still held 20 s after Done";

    // A digital sensor's calibration lives in its own memory, so the analog calibration parameters
    // must match the snapshot, both live and after Restart reloads them.
    EXPECT_EQ(CalParams(), params_before_);
    Restart();
    EXPECT_EQ(CalParams(), params_before_) << "as MAIN.bin holds them";
}

void PhTwoPointWizardE2e::RunCancelledOnTheSecondPoint() {
    ASSERT_NO_FATAL_FAILURE(OpenWizardInBuffer7());
    // Taken before the points, unlike in RunTwoPointSaved, so a write made during measuring also
    // counts. Only page 64, the state byte's page, may appear.
    const std::size_t requests_at_start = Sensor().Requests().size();
    ASSERT_NO_FATAL_FAILURE(RunBothPoints());
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil(
        [this] {
            return ElementText(WID_WIZ_MESSAGE) == u"Calibration not performed. Re-install sensor.";
        },
        500));
    EXPECT_EQ(ItemText(WID_CAL_WIZARD_CANCEL), u"Exit");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    RunMs(2000);
    EXPECT_EQ(CalActive[0], 0);
    EXPECT_EQ(SensorByte(75), 15);

    const std::set<std::size_t> written = PagesWrittenSince(requests_at_start);
    EXPECT_TRUE(written.empty() || written == std::set<std::size_t>{kCalStateAt / kPageBytes})
        << "pages beyond the calibration state's were written";
    // Page 64 carries the live values (they follow the buffer) and the state byte; the rest of
    // the sensor's memory is as before the run.
    const Image after = Sensor().GetImage();
    EXPECT_EQ(after[kCalStateAt], 15);
    for (std::size_t k = 0; k < after.size(); ++k) {
        if (!IsLiveByte(k) && k != kCalStateAt) {
            EXPECT_EQ(image_before_[k], after[k])
                << "page " << k / kPageBytes << " byte " << k % kPageBytes;
        }
    }

    // Calibrate Sensor after the wizard shows its rows as before it (the wizard's items share
    // their texts and state bytes and empty them as they go), and the CAL menu after Calibrate
    // Sensor looks as a fresh open draws it.
    struct Row {
        std::uint32_t item;
        const char16_t* text;
    };
    const Row rows[] = {{WID_CAL_CHANNEL_ROW, u"CHAN_1"}, {WID_CAL_UNIT_ROW, u"pH"},
                        {WID_CAL_METHOD_ROW, u"2-Point"}, {WID_CAL_OPTIONS_ROW, u"Options"},
                        {WID_CAL_VERIFY_KEY, u"Verify"},  {WID_CAL_CAL_KEY, u"Cal"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        EXPECT_TRUE(ItemShown(row.item));
        EXPECT_EQ(ItemText(row.item), row.text);
    }
    // fresh_menu is drawn on the CAL menu's first open after leaving Calibrate Sensor. Calibrate
    // Sensor is then opened and left again, and the menu drawn then must match that frame.
    Post({EVT_BACK, 1, 3, 0});
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_MENU, 0, 0});
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CAL_MENU);
    const std::vector<std::uint8_t> fresh_menu = ShownFrame();
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(200);
    Post({EVT_BACK, 1, 3, 0});
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CAL_MENU);
    EXPECT_TRUE(test_support::FramesMatch("e2e_cal_menu_after_cal_sensor", fresh_menu.data(),
                                          ShownFrame().data()));
}

// Live values go in before StartDigitalPh so the first cyclic read already sees buffer 7. The wait
// of up to 1 s ends once averaged float 32 is exactly 0 mV and averaged temperature float 11 is
// above 24.9.
void PhTwoPointWizardE2e::StartInBuffer7(const Image& image) {
    ASSERT_NO_FATAL_FAILURE(PutSensorInBuffer(Sensor(), kMvAtPh700, 7.0F, kCelsius));
    Sensor().SetProcessedBits(kCalStateAt, kCalStateWriting);
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh(image));
    ASSERT_TRUE(
        RunUntil([] { return SensorFloat(32) == kMvAtPh700 && SensorFloat(11) > 24.9F; }, 1000));
}

void PhTwoPointWizardE2e::OpenWizardInBuffer7() {
    ASSERT_NO_FATAL_FAILURE(StartInBuffer7());
    OpenWizardOnTheRunningSensor();
}

// Both snapshots must be taken before Cal is touched: everything after may write the sensor.
void PhTwoPointWizardE2e::OpenWizardOnTheRunningSensor() {
    params_before_ = CalParams();
    image_before_ = Sensor().GetImage();
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"pH");
    ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
    ASSERT_TRUE(Choose(u"2-Point"));
    ASSERT_NO_FATAL_FAILURE(ChooseBufferTable(u"HV-9"));
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Press 'Next' when sensor is in buffer 1.");
}

// Waits kSettleMs so the ten one-second samples averaged into float 32 all come from the new
// buffer, then requires that average within 0.01 mV of the input.
void PhTwoPointWizardE2e::MoveToBuffer(float millivolts, float ph) {
    ASSERT_NO_FATAL_FAILURE(PutSensorInBuffer(Sensor(), millivolts, ph, kCelsius));
    RunMs(kSettleMs);
    ASSERT_NEAR(SensorFloat(32), millivolts, 0.01F);
}

// Fails fatally if the label never appears within 500 ms. A wrong reference text is recorded
// without stopping the test.
void PhTwoPointWizardE2e::ExpectPoint(const char16_t* label, const char16_t* buffer) {
    ASSERT_TRUE(RunUntil([&] { return ElementText(WID_WIZ_E76) == label; }, 500))
        << "no " << Ascii(label);
    EXPECT_EQ(ElementText(WID_WIZ_E78), u"pH");
    EXPECT_TRUE(RunUntil([&] { return ElementText(WID_CAL_WIZARD_REFERENCE) == buffer; }, 500))
        << "buffer shown: " << Ascii(ElementText(WID_CAL_WIZARD_REFERENCE));
}

// Begins on the buffer 1 prompt. Point1 is measured in whatever buffer is live, buffer 7 after
// StartInBuffer7. It ends on the Point2 page, where the next Next leads to the result page or, in
// the three-point test, to the buffer 3 prompt.
void PhTwoPointWizardE2e::RunBothPoints() {
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point1", u"7.00"));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunUntil(
        [this] {
            return ElementText(WID_WIZ_MESSAGE) == u"Press 'Next' when sensor is in buffer 2.";
        },
        500));
    ASSERT_NO_FATAL_FAILURE(MoveToBuffer(kMvAtPh401, 4.01F));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point2", u"4.01"));
}

// key is the result page's save button that the test touches. The newest history entry must then
// hold the S1 slope within 0.01 and the offset within 0.05.
void PhTwoPointWizardE2e::SaveWith(std::uint32_t key) {
    ASSERT_NO_FATAL_FAILURE(OpenWizardInBuffer7());
    ASSERT_NO_FATAL_FAILURE(RunBothPoints());
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunUntil([this, key] { return ItemShown(key); }, 1000));
    ASSERT_TRUE(Touch(key));
    ASSERT_TRUE(RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    RunMs(1000);
    EXPECT_NEAR(Info(kNewestHistorySlope), kS1Slope, 0.01F);
    EXPECT_NEAR(Info(kNewestHistoryOffset), kS1Offset, 0.05F);
}

// Returns a bool so callers can ASSERT on it. If Touch fails, && skips the wait.
bool PhTwoPointE2e::WizardNextToPoint(const std::u16string& point) {
    return Touch(WID_CAL_WIZARD_NEXT) &&
           RunUntil([this, &point] { return ElementText(WID_WIZ_E76) == point; }, 500);
}

void PhTwoPointWizardE2e::RunOrpOnePointAdjusted(const char16_t* reference_mv) {
    ASSERT_NO_FATAL_FAILURE(RunOrpOnePoint(reference_mv));
    ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
    ASSERT_TRUE(RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Calibration Saved Successfully! Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
}

// Choosing ORP as the unit must switch the method to 1-Point. The reference is typed on the
// keyboard screen, and the final Next leaves the wizard on the result step, where
// RunOrpOnePointAdjusted waits for Adjust.
void PhTwoPointWizardE2e::RunOrpOnePoint(const char16_t* reference_mv) {
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_UNIT_ROW));
    ASSERT_TRUE(Choose(u"ORP"));
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    ASSERT_TRUE(WizardNextToPoint(u"Point1"));
    ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    // The unit beside the boxes reads whole, on the boxes' row.
    EXPECT_EQ(std::u16string(UiVar_keyboard_unit_text), u"mV ORP");
    ExpectFrame("e2e_keyboard_orp_reference");
    // Typed on the number layout's keys (touch area 5 + key index), then Enter.
    for (const char16_t* c = reference_mv; *c != 0; ++c) {
        // The dots stand in for non-digit keys, so a digit's index equals its key index. For
        // example, "25" touches area 5 + 1 = 6, then 5 + 6 = 11. A '.' is refused because find
        // would land on a placeholder.
        const std::size_t key = std::u16string_view(u"123..456..7890").find(*c);
        ASSERT_TRUE(*c != u'.' && key != std::u16string_view::npos) << "digits only";
        ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(5 + key)));
    }
    // Touch area 19, key index 14 past the layout string, is Enter.
    ASSERT_TRUE(TouchAt(5 + 14));
    RunMs(300);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
}

// The unit and its changed flag are stored before CONFIG_CHANGED is queued, so both are in place
// when the event is taken off the queue.
void PhTwoPointWizardE2e::MeasureOrpInSlot2() {
    const std::uint8_t changed = 1;
    APP_DATA_Set(MEA_ITEM_UNIT | 2, 0, &kUnitOrp, sizeof kUnitOrp);
    APP_DATA_Set(MEA_ITEM_UNIT_CHANGED | 2, 0, &changed, sizeof changed);
    APP_QUEUE_Put(&ControllerConfigQueue, AppEvent{.code = CONFIG_CHANGED});
}

float PhTwoPointWizardE2e::SlotValue(std::uint8_t slot) {
    float value = 0.0F;
    APP_DATA_Get(MEA_ITEM_VALUE | slot, 0, &value, sizeof value);
    return value;
}

// pH = iso + (mV - offset) / slope * 298.15 / (T + 273.15), with slope in float 57, offset in
// float 55 and iso pH in config float 0. Example: slope -59.16, offset 0, iso 7.00, 176.9 mV at 25
// degC gives 7.00 - 2.990 = 4.010. A zero slope returns NaN, so EXPECT_NEAR fails instead of
// dividing by zero.
float PhTwoPointWizardE2e::PhInUse(float millivolts, float celsius) {
    const float slope = SensorFloat(57);
    if (slope == 0.0F) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const float iso_ph = APP_DATA_GetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0, 0);
    return iso_ph + (millivolts - SensorFloat(55)) / slope * 298.15F / (celsius + 273.15F);
}

float PhTwoPointWizardE2e::Info(std::uint16_t n) {
    return APP_DATA_GetItem<float>(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n, 0);
}

// Copies the request log once and keeps requests from index first on that are longer than five
// bytes and carry message 201. The id is read big-endian from bytes 1 and 2, and the page from
// byte 5.
std::set<std::size_t> PhTwoPointWizardE2e::PagesWrittenSince(std::size_t first) {
    std::set<std::size_t> pages;
    const std::vector<E2eSensorBoard::Bytes> requests = Sensor().Requests();
    for (std::size_t k = first; k < requests.size(); ++k) {
        const E2eSensorBoard::Bytes& request = requests[k];
        if (request.size() > kRequestPageAt && (request[1] << 8 | request[2]) == kMsgWritePage) {
            pages.insert(request[kRequestPageAt]);
        }
    }
    return pages;
}

// Converts each UTF-16 unit to one char; intended for ASCII text in failure messages and
// std::stoi, since non-ASCII units come out mangled.
std::string PhTwoPointWizardE2e::Ascii(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

float PhTwoPointWizardE2e::SensorFloat(std::uint16_t n) {
    return APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, n, 0);
}

// Each parameter is read into a zeroed 256-byte buffer, and the whole buffer is compared, padding
// included.
PhTwoPointWizardE2e::Params PhTwoPointWizardE2e::CalParams() {
    Params params;
    for (std::uint32_t id = kFirstCalParam; id <= kLastCalParam; ++id) {
        std::vector<std::uint8_t> value(256, 0);
        APP_CONFDATA_GetParam(id, 0, value.data(), value.size());
        params.push_back(value);
    }
    return params;
}

// Tests only bit 0x01 of the calibration hold mask.
bool PhTwoPointWizardE2e::HeldForCalibration() {
    return (APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & 0x01U) != 0;
}

}  // namespace e2e
