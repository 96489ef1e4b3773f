// What the sensor pages offer: the model catalogue (every digital sensor model and analog sensor
// kind with its image text), the mapping of a digital model to its sensor type, and the model the
// firmware's settings of a channel propose.
//
// A catalogue has one block per sensor page (block b serves page number b). Every block holds the
// same 31 rows (SensorModelRows) in the same order and differs only in the number inside the image
// file names, which is the block's page number: "PH_Vexon1927i" in block 3 is
// "PH_Vexon1927i_3.txt". A block or page number outside a catalogue's block count has no rows: it
// lists no names and gives the empty text.
//
// The program-wide catalogue has 6 blocks (the sensor-position capacity, the count the firmware
// holds before its set-up); a page that fills its list builds a temporary one with the
// sensor-position count it finds then (SimBuildPageCatalogue).
//
// Threads: catalogues and page selections are the dialog thread's. The tables are constant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t MODEL_KIND_DIGITAL = 1;
inline constexpr std::uint32_t MODEL_KIND_ANALOG = 2;

inline constexpr std::size_t SIM_MODEL_ROWS_USED = 31;  // rows per block
inline constexpr std::uint8_t SIM_MODEL_BLOCK_MAX = 6;  // blocks a catalogue can hold
inline constexpr std::size_t SIM_PAGE_SELECTION_COUNT = 50;

// One choice of a sensor page.
struct SensorModelRow {
    std::uint32_t kind_mask;        // MODEL_KIND_DIGITAL or MODEL_KIND_ANALOG
    std::string_view display_name;  // as the page lists it and the user picks it
    std::string_view image_base;    // image file name without "_<page>.txt"
};

inline constexpr std::array<SensorModelRow, SIM_MODEL_ROWS_USED> SensorModelRows = {{
    {MODEL_KIND_DIGITAL, "Vexon1927i", "PH_Vexon1927i"},
    {MODEL_KIND_DIGITAL, "Vexon6987i", "PH_Vexon6987i"},
    {MODEL_KIND_DIGITAL, "Vexon1477i", "PH_Vexon1477i"},
    {MODEL_KIND_DIGITAL, "Lumbra", "PH_Selvane3"},
    {MODEL_KIND_DIGITAL, "zOZOR97", "PH_QDX97"},
    {MODEL_KIND_DIGITAL, "zOVOVIDI97", "PHORP_QDX97"},
    {MODEL_KIND_DIGITAL, "Vexon2777i", "CO2_Vexon2777i"},
    {MODEL_KIND_DIGITAL, "Vexon6527i", "pNa_Vexon6527i"},
    {MODEL_KIND_DIGITAL, "Vexon8527i", "DO_Vexon8527i"},
    {MODEL_KIND_DIGITAL, "Vexon8027i G", "DO_Vexon8027i"},
    {MODEL_KIND_DIGITAL, "Vexon8077i", "DO_Vexon8077i"},
    {MODEL_KIND_DIGITAL, "Vexon3477i", "COND_Vexon3477i"},
    {MODEL_KIND_DIGITAL, "QRD947", "DO_QRD947"},
    {MODEL_KIND_DIGITAL, "SimVexon8277i", "O3_Vexon8277i"},
    {MODEL_KIND_DIGITAL, "clarO3", "O3_Vexon8297i"},
    {MODEL_KIND_DIGITAL, "Kondrix", "COND_RXLII"},
    {MODEL_KIND_DIGITAL, "KWV", "OptO2_KWV"},
    {MODEL_KIND_DIGITAL, "Vexon8037i", "OptO2_Vexon8037i"},
    {MODEL_KIND_DIGITAL, "Vexon8087i", "OptO2_Vexon8087i"},
    {MODEL_KIND_DIGITAL, "Vexon8587i", "OptO2_Vexon8587i"},
    {MODEL_KIND_DIGITAL, "Vexon2277i", "CO2hi_Vexon2277i"},
    {MODEL_KIND_DIGITAL, "1CH_TDL", "TDL_1CH"},
    {MODEL_KIND_DIGITAL, "2CH_TDL", "TDL_2CH"},
    {MODEL_KIND_ANALOG, "pH/ORP", "ANALOG"},
    {MODEL_KIND_ANALOG, "O2 Hi", "ANALOG"},
    {MODEL_KIND_ANALOG, "O2 Low", "ANALOG"},
    {MODEL_KIND_ANALOG, "O2 Trace", "ANALOG"},
    {MODEL_KIND_ANALOG, "Cond2e", "ANALOG"},
    {MODEL_KIND_ANALOG, "Cond4e", "ANALOG"},
    {MODEL_KIND_ANALOG, "CO2", "ANALOG"},
    {MODEL_KIND_ANALOG, "O3", "ANALOG"},
}};

// A catalogue: how many blocks it holds and how many rows of each are used. Rows are not copied;
// every block reads SensorModelRows.
struct SensorModelCatalogue {
    std::uint8_t block_count = 0;
    std::uint8_t used_rows = 0;
};

// Fills catalogue for blocks 0 .. block_count - 1 (at most SIM_MODEL_BLOCK_MAX) and sets its
// used-row count to 31.
void SimBuildSensorModelList(SensorModelCatalogue* catalogue, std::uint32_t block_count);

// A temporary catalogue with as many blocks as the firmware's sensor-position count holds now.
SensorModelCatalogue SimBuildPageCatalogue();

// The program-wide catalogue (6 blocks, built before any page exists).
const SensorModelCatalogue& SimProgramCatalogue();

// The image file name of block's first row whose display name equals display_name byte for byte,
// printed as "<image base>_<block>.txt"; the empty text when no row matches or block is outside
// catalogue.
std::string SimModelImageName(const SensorModelCatalogue& catalogue, std::uint32_t block,
                              std::string_view display_name);
// SimModelImageName in the program-wide catalogue, block = page.
std::string SimGetModelImageName(std::uint32_t page, std::string_view display_name);

// The display names of block's rows whose kind mask shares a bit with kind_mask, in row order,
// into *names (replaced) and their count into *count (optional). Result 1; 0 with no names for a
// block outside catalogue.
std::uint8_t SimListModelNames(const SensorModelCatalogue& catalogue, std::uint32_t block,
                               std::uint32_t kind_mask, std::vector<std::string_view>* names,
                               std::uint32_t* count);

// The model or kind name that page last acted on (empty at start and for a page number at or
// above 50); setting one for such a page does nothing.
const std::string& SimGetPageSelection(std::uint32_t page);
void SimSetPageSelection(std::uint32_t page, std::string_view name);

// ---- Digital models ---------------------------------------------------------------------------

// What choosing a digital model connects.
struct DigitalModelEntry {
    std::string_view display_name;
    std::uint8_t sensor_type;
    bool qdx97_mark;  // sets the page's Qdx97ModelFlag
};

inline constexpr std::array<DigitalModelEntry, 28> DigitalModelTable = {{
    {"Vexon1927i", 0, false},     {"Vexon6987i", 0, false},   {"Vexon6987i-T1", 0, false},
    {"Vexon1477i", 0, false},     {"Lumbra", 0, false},       {"zOZOR97", 0, true},
    {"zOVOVIDI97", 0, true},      {"Vexon8527i", 1, false},   {"Vexon8077i", 2, false},
    {"QRD947", 2, false},         {"Vexon8027i G", 3, false}, {"Kondrix", 5, false},
    {"Kondrix-P1", 5, false},     {"Vexon3477i", 8, false},   {"KWV", 12, false},
    {"Vexon8587i", 12, false},    {"Vexon8037i", 12, false},  {"Vexon8087i", 12, false},
    {"SimVexon8277i", 13, false}, {"clarO3", 13, false},      {"Vexon6527i", 14, false},
    {"Vexon8022i G", 15, false},  {"Vexon2777i", 16, false},  {"Vexon2777i-T1", 16, false},
    {"Vexon2777i-T2", 16, false}, {"Vexon2277i", 17, false},  {"1CH_TDL", 21, false},
    {"2CH_TDL", 21, false},
}};

// The entry of display_name (exact, case-sensitive), or nothing: choosing it connects nothing.
std::optional<DigitalModelEntry> SimFindDigitalModel(std::string_view display_name);

// ---- Proposed model ---------------------------------------------------------------------------

inline constexpr std::size_t SIM_MODEL_TEXT_SIZE = 17;  // PARAM_SENSOR_MODEL_TEXT element

// One row of the proposal rule: a channel of a listed sensor type keeps its stored model text
// when that is one of kept, else gets fallback.
struct DefaultModelRow {
    std::uint8_t first_type;  // the row serves first_type .. last_type
    std::uint8_t last_type;
    std::array<std::string_view, 6> kept;
    std::string_view fallback;
};

// Sensor type 21 has no row: its channel mode decides (SimDefaultDigitalModel).
inline constexpr std::array<DefaultModelRow, 15> DefaultModelRules = {{
    {0,
     0,
     {"Vexon6987i", "Vexon6987i-T1", "Vexon1477i", "Lumbra", "zOZOR97", "zOVOVIDI97"},
     "Vexon1927i"},
    {1, 1, {}, "Vexon8527i"},
    {2, 2, {"Vexon8077i"}, "QRD947"},
    {3, 3, {}, "Vexon8027i G"},
    {4, 4, {}, "2777TOCi"},
    {5, 6, {"Kondrix-P1"}, "Kondrix"},
    {7, 8, {}, "Vexon3477i"},
    {9, 11, {"Vadar Ared"}, ""},
    {12, 12, {"Vexon8587i", "KWV", "Vexon8087i"}, "Vexon8037i"},
    {13, 13, {"clarO3"}, "SimVexon8277i"},
    {14, 14, {}, "Vexon6527i"},
    {15, 15, {}, "Vexon8022i G"},
    {16, 16, {"Vexon2777i-T1", "Vexon2777i-T2"}, "Vexon2777i"},
    {17, 17, {}, "Vexon2277i"},
    {19, 19, {"Vexon5877/D1", "Vexon5877/D3"}, ""},
}};
inline constexpr std::string_view SIM_MODEL_WITHOUT_RULE = "Vexon1927i";

// The model text of the digital sensor last identified on channel: PARAM_SENSOR_MODEL_TEXT up to
// its first zero, at most 17 characters (empty when the store refuses the element).
std::string SimStoredModelText(std::uint8_t channel);

// The digital model that the firmware's settings of channel describe: its digital sensor type
// (PARAM_SENSOR_TYPE element channel x 2 + 1) picks a row of the rule, which keeps the stored
// model text or gives its fallback; type 21 gives "2CH_TDL" when PARAM_TDL_CHANNEL_MODE of the
// channel is not 0, else "1CH_TDL"; a type without a row gives "Vexon1927i". Parameters are read
// through APP_CONFDATA_GetParam. Dialog thread.
std::string SimDefaultDigitalModel(std::uint8_t channel);
