// The raw-value editors: the grid, control ids and spin stepping, the builders' label lists, and
// the readers' records byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim_editors.h"

namespace {

class SimEditors : public ::testing::Test {
  protected:
    void SetUp() override {
        SimResetEditorsForTest();
        SimSetEditorListener([this](const SimEditorEvent& event) { events_.push_back(event); });
    }
    void TearDown() override { SimResetEditorsForTest(); }

    static std::vector<std::string> EditNames(int page) {
        std::vector<std::string> names;
        for (int slot = 1; slot <= SimEditorCount(page, EDITOR_KIND_EDIT); ++slot) {
            names.push_back(SimEditorCell(page, EDITOR_KIND_EDIT, slot)->name);
        }
        return names;
    }

    std::vector<SimEditorEvent> events_;
};

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

float FloatAt(const std::uint8_t* record, std::size_t offset) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(record[offset + i]) << (8 * i);
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Page 3 is built for the analog type and then probed: the grid rows and columns, the window
// rectangles, the control ids and how a spin id maps back to one editor.
TEST_F(SimEditors, GridPlacesThreeCellsARowWithTheirIds) {
    ASSERT_TRUE(SimBuildEditors(SIM_SENSOR_TYPE_ANALOG, "", 3));
    // Worked by hand from the first rectangles, the 140-pixel column step and the row steps.
    const struct {
        // Which list the cell belongs to (edit, label or spin). It is checked against the cell's
        // own kind field.
        std::uint8_t kind;
        // The slot is counted from 1, as SimEditorCell takes it.
        int slot;
        SimCellRect rect;
    } cases[] = {
        {EDITOR_KIND_EDIT, 4, {190, 90, 260, 105}}, {EDITOR_KIND_LABEL, 4, {190, 68, 260, 81}},
        {EDITOR_KIND_SPIN, 4, {265, 90, 290, 105}}, {EDITOR_KIND_EDIT, 2, {330, 45, 400, 60}},
        {EDITOR_KIND_EDIT, 1, {190, 45, 260, 60}},  {EDITOR_KIND_LABEL, 3, {470, 25, 540, 38}},
        {EDITOR_KIND_SPIN, 6, {545, 90, 570, 105}}, {EDITOR_KIND_LABEL, 6, {470, 68, 540, 81}},
    };
    // Each row of the table was worked by hand. Edit slot 2 lies 140 to the right of slot 1 (190
    // to 330). Slot 4 opens row two 45 lower (45 to 90). Label slot 4 is 43 below label slot 3 (25
    // to 68). A spin cell starts 5 pixels right of its edit box (260 to 265) and is 25 wide.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " slot " << c.slot);
        const DynCtrlSet* cell = SimEditorCell(3, c.kind, c.slot);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->rect, c.rect);
        EXPECT_EQ(cell->kind, c.kind);
    }
    // The seventh slot starts the third row: edit rows 45 apart, label rows 43.
    EXPECT_EQ(SimEditorCellRect(EDITOR_KIND_EDIT, 7), (SimCellRect{190, 135, 260, 150}));
    EXPECT_EQ(SimEditorCellRect(EDITOR_KIND_LABEL, 7), (SimCellRect{190, 111, 260, 124}));

    // The edit box's window grows by 2 pixels on every side; label and spin lie on their place.
    const DynCtrlSet* edit = SimEditorCell(3, EDITOR_KIND_EDIT, 4);
    // For the edit box, 188,88 is the rectangle's corner moved 2 up and left. The width is
    // 260-190+4 = 74 and the height 105-90+4 = 19. The spin window keeps its rectangle: 290-265 =
    // 25 wide, 105-90 = 15 high.
    EXPECT_EQ(SimEditorWindowRect(EDITOR_KIND_EDIT, edit->rect), (SimWindowRect{188, 88, 74, 19}));
    EXPECT_EQ(SimEditorWindowRect(EDITOR_KIND_SPIN, SimEditorCell(3, EDITOR_KIND_SPIN, 4)->rect),
              (SimWindowRect{265, 90, 25, 15}));

    // An id is the kind's base plus the page in bits 8-11 plus the slot in the low byte. Here
    // 0x9000 + 0x300 + 0x05 = 0x9305. The label base is 0x10000 and the spin base 0x11000.
    EXPECT_EQ(SimEditorControlId(EDITOR_KIND_EDIT, 3, 5), 0x9305u);
    EXPECT_EQ(SimEditorControlId(EDITOR_KIND_LABEL, 3, 5), 0x10305u);
    EXPECT_EQ(SimEditorControlId(EDITOR_KIND_SPIN, 3, 5), 0x11305u);
    // The spin id leads back to page 3, editor 5 and nothing else.
    ASSERT_TRUE(SimSpinEditor(0x11305, -1));
    // Only slot 5 may change. Stepping its empty text with -1 gives "0.01", the same as the
    // empty-text case in the stepping table.
    for (int slot = 1; slot <= 6; ++slot) {
        EXPECT_EQ(SimGetEditorText(3, slot), slot == 5 ? "0.01" : "") << slot;
    }
}

// A spin step is sized from the text as it stands before the step. So "1.00K" stepped down lands
// on "990.00", while "999.99" stepped up becomes "1.00K".
TEST_F(SimEditors, SpinStepsFromTheValueBeforeStepping) {
    ASSERT_TRUE(SimBuildEditors(7, "", 2));
    // This is the spin id of page 2, slot 1. Slot 2 must never be touched by it.
    const std::uint32_t spin = SimEditorControlId(EDITOR_KIND_SPIN, 2, 1);
    // Texts worked with an independent float32 script. Up is a negative delta.
    const struct {
        const char* text;
        int delta;
        const char* stepped;
    } cases[] = {
        {"999.99", -1, "1.00K"}, {"1.00K", 1, "990.00"}, {"", -1, "0.01"},     {"", 1, "-0.01"},
        {"-5000", -1, "-5.00K"}, {"2M", -1, "2.01M"},    {"1.5K", 1, "1.49K"}, {"abc", 0, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" delta " << c.delta);
        // The text is set before the events are cleared, so only the event from the spin's own
        // write is counted.
        ASSERT_TRUE(SimSetEditorText(2, 1, c.text));
        events_.clear();
        // Even the zero delta and the text "abc" return true. The step is accepted, but with delta
        // 0 nothing is written.
        EXPECT_TRUE(SimSpinEditor(spin, c.delta));
        EXPECT_EQ(SimGetEditorText(2, 1), c.stepped);
        EXPECT_EQ(SimGetEditorText(2, 2), "");
        // A written text is told to the window; a zero delta writes nothing.
        EXPECT_EQ(events_.size(), c.delta == 0 ? 0u : 1u);
    }
}

// Out-of-range pages and slots are given to the spin, write and build entry points. None of them
// may write text or send an event.
TEST_F(SimEditors, PageAndSlotFromOutsideAreChecked) {
    ASSERT_TRUE(SimBuildEditors(12, "", 5));  // six editors on the last page
    // A marker in the last valid slot. Every rejected call below must leave it as "7".
    ASSERT_TRUE(SimSetEditorText(5, 6, "7"));
    events_.clear();
    // Spin ids: page 6-15 in bits 8-11, slot 0, slot above the count, an id below the spin base.
    const std::uint32_t ids[] = {0x11601, 0x11F01, 0x11500, 0x11507, 0x115FF, 0x10501, 0x9501};
    for (const std::uint32_t id : ids) {
        EXPECT_FALSE(SimSpinEditor(id, -1)) << std::hex << id;
    }
    const struct {
        int page;
        int slot;
    } writes[] = {{6, 1}, {-1, 1}, {5, 0}, {5, 7}, {0, 1}, {5, -1}};
    for (const auto& w : writes) {
        EXPECT_FALSE(SimSetEditorText(w.page, w.slot, "9")) << w.page << ' ' << w.slot;
    }
    EXPECT_TRUE(events_.empty());
    for (int slot = 1; slot <= 6; ++slot) {
        EXPECT_EQ(SimGetEditorText(5, slot), slot == 6 ? "7" : "") << slot;
    }
    // Page 6 is outside the pages. The build fails, no flag is set and the clear reports 0.
    EXPECT_FALSE(SimBuildEditors(0, "zOZOR97", 6));
    EXPECT_EQ(SimGetQdx97ModelFlag(6), 0u);
    EXPECT_EQ(SimClearEditors(6), 0);
}

// Each sensor type's builder is checked: the label names it gives its edit, label and spin lists,
// and whether it sets the page's model flag.
TEST_F(SimEditors, BuildersGiveEachTypeItsLabels) {
    const std::vector<std::string> ph = {"Volts(mV)", "ORP(mV)", "Temp(oC)", "Rg(Mohm)",
                                         "Rr(Kohm)",  "Uglass",  "PH"};
    // The pH list without its final "PH" label, which only some model strings add.
    const std::vector<std::string> ph_plain(ph.begin(), ph.end() - 1);
    const std::vector<std::string> amps = {"Amps(nA)", "Temp(oC)"};
    const struct {
        std::uint8_t type;
        const char* model;
        std::vector<std::string> labels;
        std::uint32_t flag;
    } cases[] = {
        {0, "Lumbra", ph, 0},
        {0, "zOZOR97", ph, 1},
        {0, "zOVOVIDI97", ph, 1},
        {0, "Vexon1927i", ph_plain, 0},
        {0, "zozor97", ph_plain, 0},  // compared byte for byte
        {0, "", ph_plain, 0},
        {1, "", amps, 0},
        {2, "", amps, 0},
        {3, "", amps, 0},
        {13, "", amps, 0},
        {15, "", amps, 0},
        {5, "", {"Res(ohm)", "Temp(ohm)"}, 0},
        {6, "", {"Res(ohm)", "Temp(ohm)"}, 0},
        {7, "", {"Res(ohm)", "Temp(oC)"}, 0},
        {8, "", {"Res(ohm)", "Temp(oC)"}, 0},
        {12, "", {"%air", "%O2", "O2(ppm)", "O2 gas", "%O2G", "Temp(oC)"}, 0},
        {14,
         "zOZOR97",
         {"Volts(mV)", "ORP(mV)", "Temp(oC)", "pNaRg(Mohm)", "Rg(Mohm)", "Uglass"},
         0},
        {16, "", {"Volts(mV)", "Temp(oC)", "Rg(Mohm)", "Rr(Kohm)"}, 0},
        {17, "", {"mbar", "g/L", "V/V", "Temp(oC)", "Ramp_Raw(mV)"}, 0},
        {21,
         "",
         {"Gas1(ppm)", "Gas1(%V)", "Gas2(ppm)", "Gas2(%V)", "NSL", "%Trm", "Temp(oC)", "hPa"},
         0},
        {253, "", {"Volts(mV)", "Temp(ohm)", "Rg(Mohm)", "Rr(Kohm)", "Amps(nA)", "Res(ohm)"}, 0},
    };
    // Each case starts from empty editors and builds page 1. The three lists must then carry the
    // same names in the same slot order.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " \"" << c.model << '"');
        SimResetEditorsForTest();
        ASSERT_TRUE(SimBuildEditors(c.type, c.model, 1));
        EXPECT_EQ(EditNames(1), c.labels);
        const int count = static_cast<int>(c.labels.size());
        for (const std::uint8_t kind : {EDITOR_KIND_LABEL, EDITOR_KIND_SPIN}) {
            ASSERT_EQ(SimEditorCount(1, kind), count);
            for (int slot = 1; slot <= count; ++slot) {
                EXPECT_EQ(SimEditorCell(1, kind, slot)->name, c.labels[slot - 1u]);
            }
        }
        // Of the listed model strings, only the "zOZOR97" and "zOVOVIDI97" cases with type 0 set
        // the flag to 1. "Lumbra" adds the "PH" label but leaves the flag at 0.
        EXPECT_EQ(SimGetQdx97ModelFlag(1), c.flag);
    }
    // No builder: nothing created.
    for (const std::uint8_t type : {4, 9, 10, 11, 18, 19, 20, 22, 252, 254, 255}) {
        // These types have no builder, so the build fails and creates nothing. The flag also stays
        // 0, even with the model string that sets it for type 0.
        SimResetEditorsForTest();
        EXPECT_FALSE(SimBuildEditors(type, "zOZOR97", 1)) << int{type};
        EXPECT_EQ(SimEditorCount(1, EDITOR_KIND_EDIT), 0);
        EXPECT_EQ(SimEditorCount(1, EDITOR_KIND_LABEL), 0);
        EXPECT_EQ(SimEditorCount(1, EDITOR_KIND_SPIN), 0);
        EXPECT_EQ(SimGetQdx97ModelFlag(1), 0u);
    }
}

// The model flag is per page. A build sets it only on the page it builds.
TEST_F(SimEditors, BuildingMarksOnlyThePageBeingBuilt) {
    // Another digital page was pushed last; building page 3 marks page 3 and leaves page 1.
    SimSetQdx97ModelFlag(1, 0);
    ASSERT_TRUE(SimBuildEditors(0, "zOZOR97", 3));
    // Every page up to SIM_PAGE_MAX is checked, so a stray flag on any other page would show.
    for (int page = 0; page < SIM_PAGE_MAX; ++page) {
        EXPECT_EQ(SimGetQdx97ModelFlag(page), page == 3 ? 1u : 0u) << page;
    }
    // The builder never clears a flag.
    ASSERT_EQ(SimClearEditors(3), 1);
    // This model string gives flag 0 in the builder table. Even so, the page keeps the 1 it
    // already had, and clearing the editors does not reset it either.
    ASSERT_TRUE(SimBuildEditors(0, "Vexon1927i", 3));
    EXPECT_EQ(SimGetQdx97ModelFlag(3), 1u);
}

// Building and clearing page 1 is followed through the listener events, then rebuilt with a
// smaller set and filled up to the list limit.
TEST_F(SimEditors, ClearingAndRebuildingEndsWithTheNewSet) {
    ASSERT_TRUE(SimBuildEditors(0, "zOZOR97", 1));
    ASSERT_TRUE(SimSetEditorText(1, 1, "12"));
    // Edit cells, then label cells, then spin cells, each in label order.
    ASSERT_EQ(events_.size(), 22u);
    EXPECT_EQ(events_[0].kind, EDITOR_KIND_EDIT);
    EXPECT_EQ(events_[7].kind, EDITOR_KIND_LABEL);
    EXPECT_EQ(events_[7].slot, 1);
    EXPECT_EQ(events_[20].kind, EDITOR_KIND_SPIN);
    EXPECT_EQ(events_[20].slot, 7);
    events_.clear();

    ASSERT_EQ(SimClearEditors(1), 1);
    // The destructions follow the same order: index i is kind EDIT + i / 7 and slot i % 7 + 1. For
    // example, i = 9 is kind EDIT + 1, slot 3.
    ASSERT_EQ(events_.size(), 21u);
    for (std::size_t i = 0; i < events_.size(); ++i) {
        EXPECT_EQ(events_[i].change, SimEditorChange::kDestroyed);
        EXPECT_EQ(events_[i].kind, EDITOR_KIND_EDIT + i / 7);
        EXPECT_EQ(events_[i].slot, static_cast<int>(i % 7) + 1);
    }
    // Type 12 has six labels, so each list counts 6 and the old slot 7 is gone.
    ASSERT_TRUE(SimBuildEditors(12, "", 1));
    for (const std::uint8_t kind : {EDITOR_KIND_EDIT, EDITOR_KIND_LABEL, EDITOR_KIND_SPIN}) {
        EXPECT_EQ(SimEditorCount(1, kind), 6);
    }
    EXPECT_EQ(SimGetEditorText(1, 1), "");  // a new edit box is empty
    EXPECT_EQ(SimEditorCell(1, EDITOR_KIND_EDIT, 7), nullptr);
    // Without clearing, a build adds to the page, up to the 12 slots of each list.
    ASSERT_TRUE(SimBuildEditors(12, "", 1));
    ASSERT_TRUE(SimBuildEditors(12, "", 1));
    for (const std::uint8_t kind : {EDITOR_KIND_EDIT, EDITOR_KIND_LABEL, EDITOR_KIND_SPIN}) {
        EXPECT_EQ(SimEditorCount(1, kind), SIM_EDITOR_SLOTS);
    }
    // A full edit list refuses another control and returns 0. A button on page 0 is refused as
    // well.
    EXPECT_EQ(SimAddEditorControl(EDITOR_KIND_EDIT, "x", 1), 0);
    EXPECT_EQ(SimAddEditorControl(EDITOR_KIND_BUTTON, "x", 0), 0);
}

// The analog reader is fed the initial values first, then two edited ones.
TEST_F(SimEditors, AnalogReaderFallsBackToItsInitialValues) {
    ASSERT_TRUE(SimBuildEditors(SIM_SENSOR_TYPE_ANALOG, "", 0));
    std::array<std::uint8_t, SIM_RAW_SIZE_ANALOG> record;
    // 0xEE marks every byte the reader is not meant to write.
    record.fill(0xEE);
    // Digital page flag 0: the analog reader, whatever type the page has.
    SimPageSensorType[0] = 9;
    ASSERT_EQ(SimReadEditors(record, 0, 0), 1);
    // Expected bytes from an independent float32 script.
    const struct {
        std::size_t offset;
        const char* bytes;
    } fields[] = {
        {0, "00 00 48 43"},  {8, "00 40 89 44"},  {16, "00 00 20 41"},
        {24, "00 00 a0 41"}, {32, "00 00 c8 c2"}, {40, "00 00 c8 42"},
    };
    // The analog record is six 8-byte fields. Each has a 4-byte float at its offset, a status byte
    // after it that is set to 0, and three padding bytes.
    for (const auto& f : fields) {
        EXPECT_EQ(Hex(record.data() + f.offset, 4), f.bytes) << f.offset;
        EXPECT_EQ(record[f.offset + 4], 0) << "status after " << f.offset;
        // The padding is no field: left as it was.
        EXPECT_EQ(Hex(record.data() + f.offset + 5, 3), "ee ee ee") << f.offset;
    }
    // Editor 2 feeds offset 8 and editor 5 offset 32. "1.5K" is read as 1500, and the "mV" after
    // 12 is dropped. Offset 0 keeps its initial 200.
    ASSERT_TRUE(SimSetEditorText(0, 2, "1.5K"));
    ASSERT_TRUE(SimSetEditorText(0, 5, "12mV"));
    ASSERT_EQ(SimReadEditors(record, 0, 0), 1);
    EXPECT_EQ(FloatAt(record.data(), 8), 1500.0f);
    EXPECT_EQ(FloatAt(record.data(), 32), 12.0f);
    EXPECT_EQ(FloatAt(record.data(), 0), 200.0f);
}

// A field is found by the edit's label, not by its slot. "Rg(Mohm)" sits at 12 for type 0 but at
// 16 for type 14, where 12 holds "pNaRg(Mohm)".
TEST_F(SimEditors, ReadersPlaceEachLabelAtItsOffset) {
    const struct {
        std::uint8_t type;
        const char* label;
        std::size_t offset;
    } cases[] = {
        {0, "Volts(mV)", 0},     {0, "Temp(oC)", 4},       {0, "ORP(mV)", 8},
        {0, "Rg(Mohm)", 12},     {0, "Rr(Kohm)", 16},      {0, "PH", 40},
        {14, "pNaRg(Mohm)", 12}, {14, "Rg(Mohm)", 16},     {16, "Rg(Mohm)", 12},
        {16, "Rr(Kohm)", 16},    {1, "Temp(oC)", 8},       {13, "Amps(nA)", 0},
        {15, "Temp(oC)", 8},     {5, "Temp(ohm)", 4},      {7, "Temp(oC)", 4},
        {12, "%O2G", 16},        {12, "Temp(oC)", 20},     {17, "g/L", 0},
        {17, "mbar", 8},         {17, "Ramp_Raw(mV)", 12}, {17, "Temp(oC)", 16},
        {21, "Gas2(ppm)", 4},    {21, "Gas1(%V)", 8},      {21, "hPa", 24},
        {21, "Temp(oC)", 28},
    };
    // Each case makes one edit holding "2.5K" on page 2. The record is cut to the type's raw size,
    // so the reader sees exactly its layout's length and must put 2500 at the listed offset.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type} << ' ' << c.label);
        SimResetEditorsForTest();
        ASSERT_EQ(SimAddEditorControl(EDITOR_KIND_EDIT, c.label, 2), 1);
        ASSERT_TRUE(SimSetEditorText(2, 1, "2.5K"));
        SimPageSensorType[2] = c.type;
        std::array<std::uint8_t, SIM_RAW_SIZE_PH> record{};
        ASSERT_EQ(SimReadEditors(std::span(record).first(SimRawRecordSize(c.type)), 1, 2), 1);
        EXPECT_EQ(FloatAt(record.data(), c.offset), 2500.0f);
    }
}

TEST_F(SimEditors, ReadersResetOnlyTheirResettableFields) {
    // SimAddEditorControl returns the new cell's slot, so these five cells are slots 1 to 5 of
    // page 1.
    ASSERT_EQ(SimAddEditorControl(EDITOR_KIND_EDIT, "Rg(Mohm)", 1), 1);
    ASSERT_EQ(SimAddEditorControl(EDITOR_KIND_EDIT, "Temp(oC)", 1), 2);
    ASSERT_EQ(SimAddEditorControl(EDITOR_KIND_EDIT, "Temp(oC)", 1), 3);
    ASSERT_EQ(SimAddEditorControl(EDITOR_KIND_EDIT, "", 1), 4);
    ASSERT_EQ(SimAddEditorControl(EDITOR_KIND_EDIT, "Uglass", 1), 5);

    // An emptied "Rg(Mohm)": type 14 keeps the last value read, type 0 falls back to 0.
    for (const std::uint8_t type : {14, 0}) {
        SCOPED_TRACE(int{type});
        SimPageSensorType[1] = type;
        std::array<std::uint8_t, SIM_RAW_SIZE_PH> record{};
        ASSERT_TRUE(SimSetEditorText(1, 1, "50"));
        ASSERT_EQ(SimReadEditors(record, 1, 1), 1);
        // Offsets as in the offset table: for type 14 the Rg field is at 16, for type 0 at 12.
        const std::size_t rg = type == 14 ? 16 : 12;
        EXPECT_EQ(FloatAt(record.data(), rg), 50.0f);
        ASSERT_TRUE(SimSetEditorText(1, 1, ""));
        ASSERT_EQ(SimReadEditors(record, 1, 1), 1);
        // The record is not refilled between the two reads, so a kept value shows as 50 and a
        // reset one as 0.
        EXPECT_EQ(FloatAt(record.data(), rg), type == 14 ? 50.0f : 0.0f);
    }

    // Two cells of one name: the later wins. A cell without a name and "Uglass" store nothing.
    SimPageSensorType[1] = 0;
    // Slots 2 and 3 both carry "Temp(oC)". Slot 3 is read later, so its 30 ends up at offset 4.
    ASSERT_TRUE(SimSetEditorText(1, 2, "10"));
    ASSERT_TRUE(SimSetEditorText(1, 3, "30"));
    ASSERT_TRUE(SimSetEditorText(1, 4, "77"));
    ASSERT_TRUE(SimSetEditorText(1, 5, "88"));
    std::array<std::uint8_t, SIM_RAW_SIZE_PH> record;
    // 0x11 marks the bytes that no field writes.
    record.fill(0x11);
    ASSERT_EQ(SimReadEditors(record, 1, 1), 1);
    EXPECT_EQ(FloatAt(record.data(), 4), 30.0f);
    EXPECT_EQ(Hex(record.data() + 20, 4), "11 11 11 11");                        // no field
    EXPECT_EQ(Hex(record.data() + 52, 11), "11 00 00 00 00 00 00 00 00 00 11");  // status 1-9

    // Fixed initial values: 1013.0 at 24 of type 12, 0.5 at 24 of type 16 (float32 script).
    const struct {
        std::uint8_t type;
        const char* bytes;
    } fixed[] = {{12, "00 40 7d 44"}, {16, "00 00 00 3f"}};
    // These fields are written from fixed values even though no edit on the page is named for
    // them.
    for (const auto& f : fixed) {
        SimPageSensorType[1] = f.type;
        record.fill(0x11);
        ASSERT_EQ(SimReadEditors(record, 1, 1), 1);
        EXPECT_EQ(Hex(record.data() + 24, 4), f.bytes) << int{f.type};
    }
}

// Types without a reader, too-small records and out-of-range pages must all leave every byte of
// the record as it was.
TEST_F(SimEditors, TypesWithoutAReaderLeaveTheRecordAlone) {
    ASSERT_TRUE(SimBuildEditors(SIM_SENSOR_TYPE_ANALOG, "", 4));
    ASSERT_TRUE(SimSetEditorText(4, 1, "5"));
    std::array<std::uint8_t, SIM_RAW_SIZE_PH> record;
    // Each byte gets i*7+3, so any stray write differs from the copy taken before.
    for (std::size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    const auto before = record;
    // For each of these types the read returns 0, and SimRawRecordSize reports 0 for it.
    for (const std::uint8_t type : {9, 4, 10, 11, 18, 19, 20, 255}) {
        SimPageSensorType[4] = type;
        EXPECT_EQ(SimReadEditors(record, 1, 4), 0) << int{type};
        EXPECT_EQ(SimRawRecordSize(type), 0u);
    }
    // A record smaller than the layout, or a page above 5, is not touched either.
    SimPageSensorType[4] = SIM_SENSOR_TYPE_ANALOG;
    // A span one byte shorter than the analog layout is refused, and so is page 6. Both return 0.
    EXPECT_EQ(SimReadEditors(std::span(record).first(SIM_RAW_SIZE_ANALOG - 1), 1, 4), 0);
    EXPECT_EQ(SimReadEditors(record, 0, 6), 0);
    EXPECT_EQ(record, before);

    const struct {
        std::uint8_t type;
        std::size_t size;
    } sizes[] = {{0, 96}, {14, 96}, {16, 96}, {1, 28}, {2, 28},  {3, 28},  {15, 28}, {13, 24},
                 {5, 16}, {6, 16},  {7, 16},  {8, 16}, {12, 36}, {17, 36}, {21, 52}, {253, 48}};
    // These sizes are the layout lengths the readers need. The offsets test cuts its spans to
    // them.
    for (const auto& s : sizes) {
        EXPECT_EQ(SimRawRecordSize(s.type), s.size) << int{s.type};
    }
}

}  // namespace
