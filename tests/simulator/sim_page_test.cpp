// The sensor pages' own behaviour against a stand-in library that records its calls: the analog
// page's kind name, first connection and kind follow-up; the digital page's model list and
// selection handler; the values shown from a slot (images built with the firmware's codec) and
// the command sensors' start values.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_topology.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sim_catalogue.h"
#include "sim_connect.h"
#include "sim_editors.h"
#include "sim_images.h"
#include "sim_library.h"
#include "sim_number.h"
#include "sim_page_set.h"
#include "sim_pages.h"

namespace {

struct ConnectCall {
    std::uint8_t connect;
    std::string file;
    std::uint8_t page;
};
std::vector<ConnectCall> g_connects;

// It ignores its first argument and always returns 1, so every connect attempt looks accepted to
// the pages.
std::uint8_t FakeConnect(std::uint8_t, std::uint8_t connect, const char* file, std::uint8_t page) {
    g_connects.push_back({connect, file, page});
    return 1;
}
// Input data is discarded, and the start handle is always null: the pages under test need neither.
void FakeSetInput(std::uint8_t, int, const void*, const std::uint8_t*, int) {}
void* FakeStart(std::uint8_t*) {
    return nullptr;
}

// The test expects the firmware plan to yield exactly two pages, the analog one at index 0 and the
// digital one at index 1, both for channel 0.
constexpr std::uint8_t kChannel = 0;
constexpr int kAnalogPage = 0;
constexpr int kDigitalPage = 1;

// Edit editors are numbered from 1 up to their count, so an empty result means the page has no
// edit editors.
std::vector<std::string> EditorTexts(int page) {
    std::vector<std::string> texts;
    for (int slot = 1; slot <= SimEditorCount(page, EDITOR_KIND_EDIT); ++slot)
        texts.push_back(SimGetEditorText(page, slot));
    return texts;
}

// Exact-text linear search that returns the first match, or -1 when absent. Tests use it to prove
// an item appears nowhere earlier.
int IndexOf(const CColorPickerCB& list, std::string_view text) {
    for (int index = 0; index < list.GetCount(); ++index) {
        if (list.GetText(index) == text)
            return index;
    }
    return -1;
}

class SimSensorPages : public ::testing::Test {
  protected:
    // The order matters. Editor, connection and selection state are reset first. Sensor memory is
    // initialised and the image slots are registered and zeroed. The board is set up and the
    // configuration image is initialised before channel config and types are written. The fake
    // library is installed before the connection is registered and the pages are made on the
    // sheet.
    void SetUp() override {
        SimResetEditorsForTest();
        SimResetConnectionForTest();
        for (std::uint32_t page = 0; page < SIM_PAGE_MAX; ++page)
            SimSetPageSelection(page, "");
        SENSOR_MEM_Initialize();
        SimRegisterImageSlots();
        // Zeroed slots mean every shown value starts from an empty image.
        for (std::uint8_t s = 0; s < SIM_IMAGE_SLOT_COUNT; ++s)
            std::fill(SimImageSlot(s).begin(), SimImageSlot(s).end(), 0);
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        SetSelector(1);
        APP_CHANNEL_SetConnectionState(kChannel, CHANNEL_CONNECTION_NONE);
        // g_connects is a global, so it is cleared for each test.
        g_connects.clear();
        // Value-initialised, so any entry not assigned below stays null.
        SimLibraryEntries fake{};
        fake.start_handle = &FakeStart;
        fake.connect_sensor = &FakeConnect;
        fake.set_input_data = &FakeSetInput;
        SimSetLibraryEntries(&fake);
        SimRegisterSensorConnection();
        SimAddPlannedPages(SimPlanFirmwarePages(), sheet_);
        ASSERT_EQ(sheet_.count(), 2);
        pages_.Make(sheet_);
        analog_ = pages_.Analog(kAnalogPage);
        digital_ = pages_.Digital(kDigitalPage);
        ASSERT_NE(analog_, nullptr);
        ASSERT_NE(digital_, nullptr);
    }
    // The fake entries and the edit handler are removed, so later tests cannot call into this
    // fixture.
    void TearDown() override {
        SimSetLibraryEntries(nullptr);
        SimSetEditCtrlHandler(nullptr);
        SimResetEditorsForTest();
    }
    // Writes the channel config with both sensor types 0 and the given mode; SetUp uses mode 1.
    static void SetSelector(std::uint8_t mode) {
        ChannelConfig config{.label = "Ch1",
                             .sensor_type_analog = 0,
                             .sensor_type_digital = 0,
                             .sensor_mode = mode,
                             .option = 0};
        ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
    }
    // The analog type goes to parameter index channel*2 and the digital type to channel*2+1; for
    // channel 0 these are 0 and 1. The model text is padded with NULs to the parameter's fixed
    // size.
    static void SetTypes(std::uint8_t analog, std::uint8_t digital, std::string model = "") {
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_SENSOR_TYPE, kChannel * 2u, &analog, 1), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_SENSOR_TYPE, kChannel * 2u + 1, &digital, 1), 1);
        model.resize(SIM_MODEL_TEXT_SIZE, '\0');
        ASSERT_EQ(
            APP_CONFDATA_SetParam(PARAM_SENSOR_MODEL_TEXT, kChannel, model.data(), model.size()),
            1);
    }
    // Picks by index, as a user would, and fails the test if the text is not in the list.
    void Choose(std::string_view text) {
        const int index = IndexOf(digital_->list(), text);
        ASSERT_GE(index, 0) << text;
        digital_->Choose(index);
    }
    std::string Selected() const { return digital_->list().GetText(digital_->list().GetCurSel()); }

    CTabSheet sheet_;
    SimSensorPageSet pages_;
    // Both point into pages_ and are valid only after SetUp.
    CCDlg_SensorAnalog* analog_ = nullptr;
    CCDlg_SensorQDX* digital_ = nullptr;
};

// ---- Analog page
// ---------------------------------------------------------------------------------

TEST_F(SimSensorPages, AnalogKindNamesFollowTheConfiguredType) {
    struct Case {
        std::uint8_t type;
        const char* name;
    };
    // Only types 1, 2, 3, 7, 8, 13 and 16 have their own name; any other type, such as 0, 5 or 21,
    // falls back to "pH/ORP".
    const Case kCases[] = {{1, "O2 Hi"},  {2, "O2 Low"}, {3, "O2 Trace"}, {7, "Cond2e"},
                           {8, "Cond4e"}, {13, "O3"},    {16, "CO2"},     {0, "pH/ORP"},
                           {5, "pH/ORP"}, {21, "pH/ORP"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.type});
        SetTypes(c.type, 0);
        EXPECT_EQ(SimAnalogKindName(kChannel), c.name);
    }
}

TEST_F(SimSensorPages, AnalogPageConnectsOnceAndItsKindFollowsTheFirmware) {
    SetTypes(0, 0);
    // Before the first series change the item is a single space.
    EXPECT_EQ(analog_->item(), " ");
    analog_->OnSensorSeriesChange();
    EXPECT_EQ(analog_->item(), "pH/ORP");
    EXPECT_EQ(SimEditorCount(kAnalogPage, EDITOR_KIND_EDIT), 6);
    EXPECT_EQ(SimPageSensorType[kAnalogPage], SIM_SENSOR_TYPE_ANALOG);
    ASSERT_EQ(g_connects.size(), 1u);
    // The first change connects exactly once with connect flag 1, the analog file name and this
    // page.
    EXPECT_EQ(g_connects[0].connect, 1);
    EXPECT_EQ(g_connects[0].file, "ANALOG_0.txt");
    EXPECT_EQ(g_connects[0].page, kAnalogPage);
    EXPECT_EQ(SimGetPageSelection(kAnalogPage), "pH/ORP");

    // The same text again: nothing.
    analog_->OnSensorSeriesChange();
    // Choosing the text already selected neither reconnects nor rebuilds the editors.
    EXPECT_EQ(g_connects.size(), 1u);
    EXPECT_EQ(SimEditorCount(kAnalogPage, EDITOR_KIND_EDIT), 6);

    // The firmware's analog type becomes 7: the next tick shows it, nothing else changes.
    SetTypes(7, 0);
    // A tick copies the firmware's new type into the item and the selection text, without
    // reconnecting or touching the editors.
    pages_.Tick(sheet_);
    EXPECT_EQ(analog_->item(), "Cond2e");
    EXPECT_EQ(analog_->selection_text(), "Cond2e");
    EXPECT_EQ(SimEditorCount(kAnalogPage, EDITOR_KIND_EDIT), 6);
    EXPECT_EQ(g_connects.size(), 1u);
    // Choosing it only records it.
    analog_->OnSensorSeriesChange();
    EXPECT_EQ(SimGetPageSelection(kAnalogPage), "Cond2e");
    EXPECT_EQ(g_connects.size(), 1u);
}

// ---- Digital page
// --------------------------------------------------------------------------------

TEST_F(SimSensorPages, ModelListPrefixSearchIgnoresCaseWrapsAndFindsNothingForAnEmptyText) {
    // The full list is "Disconnect" followed by every digital model.
    digital_->FillSensorList();
    const CColorPickerCB& list = digital_->list();
    ASSERT_EQ(list.GetCount(), 24);  // "Disconnect" and the 23 digital models
    struct Case {
        const char* prefix;
        const char* found;  // null: none
    };
    const Case kCases[] = {
        {"kwv", "KWV"},
        {"vexon80", "Vexon8027i G"},  // before "Vexon8077i" in the list
        {"disc", "Disconnect"},       // wraps round to item 0
        {"", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.prefix);
        // The search starts at item 0 and ignores case. An empty prefix matches nothing, so it
        // gives -1.
        const int index = list.FindStringPrefix(0, c.prefix);
        if (c.found == nullptr) {
            EXPECT_EQ(index, -1);
        } else {
            EXPECT_EQ(list.GetText(index), c.found);
        }
    }
}

TEST_F(SimSensorPages, BlankItemConnectsTheProposedModelAndOnlyItStaysSelectable) {
    SetTypes(0, 12, "KWV");
    // With a proposed model the list holds only that model until the series change.
    EXPECT_EQ(digital_->list().GetCount(), 1);
    digital_->OnSensorSeriesChange();
    ASSERT_EQ(g_connects.size(), 1u);
    EXPECT_EQ(g_connects[0].connect, 1);
    // The proposal for digital type 12 with model "KWV" connects the file for that model on the
    // digital page.
    EXPECT_EQ(g_connects[0].file, "OptO2_KWV_1.txt");
    EXPECT_EQ(g_connects[0].page, kDigitalPage);
    EXPECT_EQ(digital_->state(), SimDigitalState::kConnected);
    EXPECT_EQ(digital_->no_model_flag(), 0u);
    EXPECT_TRUE(digital_->notes_hidden());

    CColorPickerCB& list = digital_->list();
    ASSERT_EQ(list.GetCount(), 24);
    EXPECT_EQ(Selected(), "KWV");
    EXPECT_EQ(list.GetText(list.GetCurSel() + 1), "Disconnect");
    EXPECT_EQ(IndexOf(list, "Disconnect"), list.GetCurSel() + 1);  // only there
    // StateOf gives 1 for a selectable item and 0 for a grey one. After connecting, only the
    // connected model and "Disconnect" are selectable.
    for (int index = 0; index < list.GetCount(); ++index) {
        const std::string text = list.GetText(index);
        EXPECT_EQ(list.StateOf(text), text == "KWV" || text == "Disconnect" ? 1 : 0) << text;
    }
    // A command sensor's start values.
    EXPECT_EQ(EditorTexts(kDigitalPage),
              (std::vector<std::string>{"100.00", "20.95", "8.26", "209.50K", "20.95", "25.00"}));
}

// With no proposal the series change selects "Vexon1927i". A grey pick then restores that
// selection: no connect call, and the page selection, type and editors stay as they were.
TEST_F(SimSensorPages, GreyPickWhileConnectedPutsTheSelectionBack) {
    SetTypes(0, 0);
    digital_->OnSensorSeriesChange();
    ASSERT_EQ(Selected(), "Vexon1927i");
    const std::size_t calls = g_connects.size();
    const std::vector<std::string> editors = EditorTexts(kDigitalPage);
    Choose("KWV");
    EXPECT_EQ(Selected(), "Vexon1927i");
    EXPECT_EQ(g_connects.size(), calls);
    EXPECT_EQ(SimGetPageSelection(kDigitalPage), "Vexon1927i");
    EXPECT_EQ(SimPageSensorType[kDigitalPage], 0);
    EXPECT_EQ(EditorTexts(kDigitalPage), editors);
}

// After "Disconnect", with the channel state UNSUPPORTED, the list starts with "Disconnect" and
// every entry is selectable. Two ticks keep it so, and picking a model connects with one call.
TEST_F(SimSensorPages, DisconnectLeavesEveryModelSelectableWhateverTheChannelState) {
    SetTypes(0, 0);
    digital_->OnSensorSeriesChange();
    // The firmware never accepted the sensor (an unknown one): the list must still be usable
    // after "Disconnect", on the next ticks too, and another model connects at once.
    APP_CHANNEL_SetConnectionState(kChannel, CHANNEL_CONNECTION_UNSUPPORTED);
    Choose("Disconnect");
    EXPECT_EQ(digital_->state(), SimDigitalState::kDisconnected);
    CColorPickerCB& list = digital_->list();
    EXPECT_EQ(list.GetText(0), "Disconnect");
    for (int index = 0; index < list.GetCount(); ++index)
        EXPECT_EQ(list.StateOf(list.GetText(index)), 1) << list.GetText(index);
    pages_.Tick(sheet_);
    pages_.Tick(sheet_);
    const std::size_t calls = g_connects.size();
    Choose("KWV");
    EXPECT_EQ(digital_->state(), SimDigitalState::kConnected);
    ASSERT_EQ(g_connects.size(), calls + 1);
    EXPECT_EQ(g_connects.back().connect, 1);
    EXPECT_EQ(SimGetPageSelection(kDigitalPage), "KWV");
}

TEST_F(SimSensorPages, Qdx97ModelMarksThePageAndDisconnectUndoesAll) {
    SetTypes(0, 0);
    digital_->OnSensorSeriesChange();
    Choose("Disconnect");
    Choose("zOZOR97");
    EXPECT_EQ(Selected(), "zOZOR97");
    // The zOZOR97 model builds seven edit editors and sets the page's Qdx97 flag.
    EXPECT_EQ(SimEditorCount(kDigitalPage, EDITOR_KIND_EDIT), 7);
    EXPECT_EQ(SimGetQdx97ModelFlag(kDigitalPage), 1u);
    ASSERT_FALSE(g_connects.empty());
    EXPECT_EQ(g_connects.back().connect, 1);
    EXPECT_EQ(g_connects.back().file, "PH_QDX97_1.txt");

    const std::size_t calls = g_connects.size();
    // Disconnecting clears the flag, removes every edit and label editor, and calls the library
    // once with connect 0 and an empty file name.
    Choose("Disconnect");
    EXPECT_EQ(SimGetQdx97ModelFlag(kDigitalPage), 0u);
    EXPECT_EQ(SimEditorCount(kDigitalPage, EDITOR_KIND_EDIT), 0);
    EXPECT_EQ(SimEditorCount(kDigitalPage, EDITOR_KIND_LABEL), 0);
    ASSERT_EQ(g_connects.size(), calls + 1);
    EXPECT_EQ(g_connects.back().connect, 0);
    EXPECT_EQ(g_connects.back().file, "");
    EXPECT_EQ(SimPageSensorType[kDigitalPage], 0);  // kept after the disconnection

    // A second "Disconnect" calls nothing.
    Choose("Disconnect");
    // Already disconnected, so no further library call.
    EXPECT_EQ(g_connects.size(), calls + 1);
    EXPECT_EQ(digital_->state(), SimDigitalState::kDisconnected);
}

// A proposal without a table entry looks connected but connects nothing; an empty proposal
// selects no model (every text begins with the empty one).
TEST_F(SimSensorPages, ProposalsWithoutAModelConnectNothing) {
    // Types 4, 9 and 19 have no table entry. A fresh page object is built for each case after the
    // editors, selection and call log are reset, because it shares the digital page index.
    for (const std::uint8_t type : {4, 9, 19}) {
        SCOPED_TRACE(int{type});
        SimResetEditorsForTest();
        SimSetPageSelection(kDigitalPage, "");
        g_connects.clear();
        SetTypes(0, type);
        CCDlg_SensorQDX page(kChannel, kDigitalPage);
        page.OnInitDialog();
        page.OnSensorSeriesChange();
        CColorPickerCB& list = page.list();
        // Shown as connected, but nothing is selected: only "Disconnect" at item 0 is enabled, no
        // editors exist and the library is never called.
        EXPECT_EQ(page.state(), SimDigitalState::kConnected);
        EXPECT_EQ(list.GetCurSel(), -1);
        EXPECT_EQ(IndexOf(list, "Disconnect"), 0);
        for (int index = 1; index < list.GetCount(); ++index)
            EXPECT_EQ(list.StateOf(list.GetText(index)), 0) << list.GetText(index);
        EXPECT_EQ(SimEditorCount(kDigitalPage, EDITOR_KIND_EDIT), 0);
        EXPECT_TRUE(g_connects.empty());
        EXPECT_EQ(SimPageSensorType[kDigitalPage], SIM_SENSOR_TYPE_NONE);

        // Picking "Disconnect" only changes the page's state; there is no connection to end, so
        // the library is not called.
        page.Choose(0);
        EXPECT_TRUE(g_connects.empty());
        EXPECT_EQ(page.state(), SimDigitalState::kDisconnected);
    }
}

// ---- Shown values ----------------------------------------------------------------------------

class SimShownValues : public SimSensorPages {
  protected:
    // Put, PutI and PutT encode a float, an integer or a text into slot 0 with the firmware's
    // codec, at the place the descriptor row gives. Each must return 1.
    void Put(const SensorFieldDescriptor& row, float value) {
        const auto slot = SimImageSlot(0);
        ASSERT_EQ(SENSOR_IMAGE_PutFloat(slot.data(), slot.size(), row, value), 1);
    }
    void PutI(const SensorFieldDescriptor& row, std::uint64_t value) {
        const auto slot = SimImageSlot(0);
        ASSERT_EQ(SENSOR_IMAGE_PutInteger(slot.data(), slot.size(), row, value), 1);
    }
    void PutT(const SensorFieldDescriptor& row, const char* text) {
        const auto slot = SimImageSlot(0);
        ASSERT_EQ(SENSOR_IMAGE_PutText(slot.data(), slot.size(), row, text), 1);
    }
    // Sets the digital page's type, which decides how SimShowSensorValues reads the slot, and
    // builds the editors for that type and model.
    void Page(std::uint8_t type, const char* model = "") {
        SimPageSensorType[kDigitalPage] = type;
        ASSERT_TRUE(SimBuildEditors(type, model, kDigitalPage));
    }
};

TEST_F(SimShownValues, AmperometricAndConductivityValuesComeFromTheSlot) {
    // The firmware's own channel type says oxygen in gas, which reads another slope row: the
    // page's type decides what the shown values are read as.
    SENSOR_MEM_SetChannelType(0, 15);
    PutI(SensorMapO2Cal[10], 1);
    Put(SensorMapO2Cal[0], 50000.0f);  // 1/1000 nA
    Put(SensorMapO2Cal[5], 25.0f);
    Page(1);
    // Slope 50000 times 0.001 shows as "50.00", and the second row's 25 shows as "25.00".
    EXPECT_EQ(SimShowSensorValues(0, 1, kDigitalPage), 1);
    EXPECT_EQ(EditorTexts(kDigitalPage), (std::vector<std::string>{"50.00", "25.00"}));
    // After the call the simulated-image redirection is off again, and the channel type written
    // before it is unchanged.
    EXPECT_EQ(SENSOR_MEM_GetUseSimImage(), 0);  // the redirection ends with the call
    EXPECT_EQ(SENSOR_MEM_GetChannelType(0), 15);

    SimResetEditorsForTest();
    std::fill(SimImageSlot(0).begin(), SimImageSlot(0).end(), 0);
    // The conductivity value is shown without the 0.001 factor: 1500 is formatted as "1.50K".
    Put(SensorMapCondCal[0], 1500.0f);
    Put(SensorMapCondCal[1], 25.0f);
    Page(7);
    EXPECT_EQ(SimShowSensorValues(0, 7, kDigitalPage), 1);
    EXPECT_EQ(EditorTexts(kDigitalPage), (std::vector<std::string>{"1.50K", "25.00"}));
}

// Identity rows give class 1 (pH) and the model text "Lumbra". Editor 1 always shows the voltage,
// while editor 7 shows the pH value only when identity row 9 is 1; otherwise it stays empty.
TEST_F(SimShownValues, PhValueOfLumbraOnlyWithTheOptionBit) {
    for (const std::uint8_t option : {0, 1}) {
        SCOPED_TRACE(int{option});
        SimResetEditorsForTest();
        std::fill(SimImageSlot(0).begin(), SimImageSlot(0).end(), 0);
        PutI(SensorMapIdentity[0], 1);  // class 1: pH
        PutI(SensorMapIdentity[2], 1234);
        PutT(SensorMapIdentity[1], "Lumbra");
        PutI(SensorMapIdentity[9], option);
        Put(SensorMapPhCalA[4], 100.0f);  // value 1, "Volts(mV)"
        Put(SensorMapPhCalA[7], 7.0f);    // value 8, "PH"
        Page(0, "Lumbra");
        ASSERT_EQ(SimEditorCount(kDigitalPage, EDITOR_KIND_EDIT), 7);
        SimShowSensorValues(0, 0, kDigitalPage);
        EXPECT_EQ(SimGetEditorText(kDigitalPage, 1), "100.00");
        EXPECT_EQ(SimGetEditorText(kDigitalPage, 7), option == 1 ? "7.00" : "");
    }
}

// Each ozone class reads its slope from its own layout's row, and both scale it by 0.001. Class
// 18: 1000000 gives 1000, shown "1.00K". Class 14: 40000 gives "40.00".
TEST_F(SimShownValues, OzoneClassesDecodeByTheirOwnLayouts) {
    struct Case {
        std::uint8_t sensor_class;
        const SensorFieldDescriptor* slope_row;
        float slope;  // 1/1000 nA
    };
    const Case kCases[] = {
        {18, &SensorMapO3CalClass18[0], 1000000.0f},
        {14, &SensorMapO3Cal[0], 40000.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.sensor_class});
        SimResetEditorsForTest();
        SimResetConnectionForTest();
        std::fill(SimImageSlot(0).begin(), SimImageSlot(0).end(), 0);
        PutI(SensorMapIdentity[0], c.sensor_class);
        PutI(SensorMapO3Cal[8], 1);
        Put(*c.slope_row, c.slope);
        Put(SensorMapO3Cal[3], 25.0f);
        Page(13);
        EXPECT_EQ(SimShowSensorValues(0, 13, kDigitalPage), 1);
        // The class byte decoded from slot 0's identity rows is the one written by PutI.
        EXPECT_EQ(SimSlotIdentity(0).class_byte, c.sensor_class);
        EXPECT_EQ(EditorTexts(kDigitalPage),
                  (std::vector<std::string>{SimFormatScaledValue(c.slope * 0.001f), "25.00"}));
    }
}

// SimSetPageDefaults returns 1 even for type 1, which has no defaults and leaves its two editors
// empty. The texts pass through the scaled formatter, so type 12's 209500 shows as "209.50K".
TEST_F(SimShownValues, CommandSensorsStartWithTheirDefaults) {
    struct Case {
        std::uint8_t type;
        std::vector<std::string> texts;
    };
    const Case kCases[] = {
        {5, {"1.00K", "1.10K"}},
        {12, {"100.00", "20.95", "8.26", "209.50K", "20.95", "25.00"}},
        {17, {"1.00K", "20.00", "20.00", "25.00", "20.00"}},
        {21, {"181.36K", "18.14", "0.00", "0.00", "0.00", "2.40", "23.00", "1.01K"}},
        {1, {"", ""}},  // no defaults
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.type});
        SimResetEditorsForTest();
        Page(c.type);
        EXPECT_EQ(SimSetPageDefaults(c.type, kDigitalPage), 1);
        EXPECT_EQ(EditorTexts(kDigitalPage), c.texts);
    }
}

}  // namespace
