// The two-point pH calibration of a digital pH sensor from the start, as the fixtures of every
// sensor board that plays it share it: an extended pH sensor on channel 0, started and running,
// the Calibrate Sensor screen by touch, and scenario S1 through the wizard (both points, the save
// into the sensor, or a cancel) as one body whatever board carries the sensor (e2e_sensor_board.h).
//
// Threads: the test's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e_sensor_board.h"
#include "e2e_system.h"

namespace e2e {

// An extended pH sensor (class 2, group 1, model 4 as the channel reads its installation
// values): class 1, version 8 with the option bit, installation values A 1, B 4, C 2 on page 29.
E2eSensorBoard::Image ExtendedPhImage();
// The S1 sensor's memory: ExtendedPhImage with the calibration limits (offset -60 to 60 mV, slope
// 80 to 110 %) and the isothermal pH 7.00 in its calibration log.
E2eSensorBoard::Image S1Image();

// A plain digital pH sensor (memory-page sensor of type 0 without installation data, so the
// channel computes pH and ORP itself): identity rows 0, 1, 2 and 5 as ExtendedPhImage's, its
// calibration record in layout A on page 16 with the redox potential (mV) and 25 degC, and the
// redox offset (mV) of its newest calibration-log entry.
E2eSensorBoard::Image PlainPhImage(float redox_mv, float redox_offset_mv);

// S1's buffers and the calibration they give, worked by hand: slope (0.0 - 176.9) mV / (7.00 -
// 4.01) = -59.164 mV/pH, offset at the isothermal pH 7.00 about 0 mV. The electrode potentials
// are an ideal electrode's at 25 degC (-59.16 mV/pH, 0 mV at pH 7), rounded to 0.1 mV.
inline constexpr float kS1MvAtPh700 = 0.0F;
inline constexpr float kS1MvAtPh401 = 176.9F;
inline constexpr float kS1Celsius = 25.0F;
inline constexpr float kS1Slope = (0.0F - 176.9F) / (7.00F - 4.01F);
inline constexpr float kS1Offset = 0.0F;

class PhTwoPointE2e : public E2eSystem {
  protected:
    using Image = E2eSensorBoard::Image;

    // The board that carries the sensor: the scripted board unless a fixture says otherwise.
    virtual E2eSensorBoard& Sensor();
    // Channel 0 set up for a digital pH sensor of this model and serial number (a known sensor),
    // the sensor on the board; started until the channel runs and the home screen is up.
    void StartDigitalPh(const Image& image = ExtendedPhImage());
    static std::uint8_t ContextByte(std::uint16_t n);
    static std::uint8_t SensorByte(std::uint16_t n);
    // On the calibration wizard: Next touched, then passes until the measuring page of point
    // ("Point1", "Point2") is up; false when it never came within 5 s.
    bool WizardNextToPoint(const std::u16string& point);

  private:
    std::unique_ptr<ScriptedE2eSensorBoard> scripted_;
};

class PhTwoPointWizardE2e : public PhTwoPointE2e {
  protected:
    using Params = std::vector<std::vector<std::uint8_t>>;

    // S1 through the wizard: the two points by touch in the pH 7.00 and 4.01 buffers give slope
    // 100.0 %, -59.2 mV/pH and zero point 7.00; Calibrate writes the changed pages into the
    // sensor while the box counts up, Done leaves for Calibrate Sensor and the hold ends 20 s
    // later. MAIN.bin keeps the channel's calibration parameters.
    void RunTwoPointSaved();
    // S1 cancelled on the second point: Cancel shows text 251 with Exit, Exit leaves for
    // Calibrate Sensor; the sensor's calibration is as before the run.
    void RunCancelledOnTheSecondPoint();

    // S1's start: the sensor with its limits in the pH 7.00 buffer at 25 degC, the channel
    // running, Calibrate Sensor by touch with Unit pH and Method 2-Point, Buffer Tab "HV-9" and
    // manual stability; Cal opens the wizard on the prompt of buffer 1.
    void OpenWizardInBuffer7();
    // Its two halves: the sensor in the pH 7.00 buffer and the channel running on the measurement
    // screen (S1's sensor unless another memory is given); then Calibrate Sensor and Cal, up to
    // the wizard's prompt of buffer 1.
    void StartInBuffer7(const Image& image = S1Image());
    void OpenWizardOnTheRunningSensor();
    // The sensor moved into another buffer at 25 degC (its potential in mV and pH), and rested
    // there until the calibration's ten-sample average follows it.
    void MoveToBuffer(float millivolts, float ph);
    // The measuring page of a point: its label, and the buffer recognised from the live value.
    void ExpectPoint(const char16_t* label, const char16_t* buffer);
    // Both points by touch up to the result page: Point1 in the pH 7.00 buffer, the sensor moved
    // into the pH 4.01 buffer at the prompt of buffer 2, Point2.
    void RunBothPoints();
    // S1 up to the result page and saved with one of its keys (WID_CAL_WIZARD_ADJUST: the new
    // calibration in use; WID_CAL_WIZARD_CALIBRATE: into the history only), Done, one second on
    // Calibrate Sensor. The sensor's newest history entry holds the new calibration.
    void SaveWith(std::uint32_t key);
    // The pH the channel computes from the electrode potential with the calibration in use (its
    // sensor floats 55 offset and 57 slope, the isothermal pH of its configuration):
    //   pH = isoPh + (E - offset) / slope x 298.15 / (T + 273.15)
    // with E in mV and T in degC; NaN without a slope.
    static float PhInUse(float millivolts, float celsius);
    // A sensor information float of channel 0 (of the calibration in use: 49 the slope, 51 the
    // offset, 48 the redox offset).
    static float Info(std::uint16_t n);
    // Calibrate Sensor by touch with Unit ORP and Method 1-Point, the reference (mV, digits)
    // typed on the keyboard's keys from the point's page, Enter, Adjust, Done: back on Calibrate
    // Sensor. The keyboard shows "mV ORP" beside its boxes (reference image
    // e2e_keyboard_orp_reference).
    void RunOrpOnePointAdjusted(const char16_t* reference_mv);
    // The same up to the point's Next with the reference typed: the calculation under way.
    void RunOrpOnePoint(const char16_t* reference_mv);
    // Measurement slot 2 of channel 0 set to ORP (unit 23), as the measurement set-up does.
    void MeasureOrpInSlot2();
    // The value of measurement slot slot of channel 0, as the home screen's value field holds it.
    static float SlotValue(std::uint8_t slot);
    // The pages the master wrote into the sensor with the requests from index first on.
    std::set<std::size_t> PagesWrittenSince(std::size_t first);
    static std::string Ascii(const std::u16string& text);
    static float SensorFloat(std::uint16_t n);
    static Params CalParams();
    static bool HeldForCalibration();

    Params params_before_;
    Image image_before_{};
};

}  // namespace e2e
