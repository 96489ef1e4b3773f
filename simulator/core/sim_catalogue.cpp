/*
 * Implements the sensor-page model catalogue on top of the constant tables. A catalogue records
 * only a block count and a used-row count, and every lookup reads SensorModelRows through it,
 * returning nothing for a block at or above the count. Image names join a row's image base and the
 * block number, and model lists filter the rows by kind mask. Per-page selections live in a fixed
 * array of strings. The proposed digital model for a channel comes from parameters read through
 * APP_CONFDATA_GetParam, matched against DefaultModelRules.
 */
#include "sim_catalogue.h"

#include <algorithm>
#include <charconv>

#include "app_confdata.h"
#include "app_topology.h"
#include "sensor_type.h"

// Each block serves one sensor position, so the catalogue's block capacity must equal the
// firmware's position maximum.
static_assert(SIM_MODEL_BLOCK_MAX == APP_CHANNEL_POSITION_MAX);

namespace {

// Built before any page exists, with the sensor-position capacity (the firmware has not set its
// count then).
constexpr SensorModelCatalogue kProgramCatalogue{.block_count = SIM_MODEL_BLOCK_MAX,
                                                 .used_rows = SIM_MODEL_ROWS_USED};

// Starts as empty strings, one per page. SimGetPageSelection hands out references into this array.
std::array<std::string, SIM_PAGE_SELECTION_COUNT> g_page_selection;
// Returned by reference for out-of-range pages, so it needs static storage that outlives every
// caller's use.
const std::string kNoSelection;

bool HoldsBlock(const SensorModelCatalogue& catalogue, std::uint32_t block) {
    return block < catalogue.block_count;
}

// Clamps used_rows to the table size, so no used_rows value can index past SensorModelRows.
std::size_t UsedRows(const SensorModelCatalogue& catalogue) {
    return std::min<std::size_t>(catalogue.used_rows, SensorModelRows.size());
}

// value starts as absent, and that is what comes back whenever GetParam does not write it. The
// return of GetParam is not checked here.
std::uint8_t ReadByteParam(std::uint32_t id, std::uint32_t element, std::uint8_t absent) {
    std::uint8_t value = absent;
    APP_CONFDATA_GetParam(id, element, &value, sizeof value);
    return value;
}

}  // namespace

void SimBuildSensorModelList(SensorModelCatalogue* catalogue, std::uint32_t block_count) {
    // The count is cut to 6 before the narrowing cast. For example, 300 gives 6, not 300 mod 256 =
    // 44.
    catalogue->block_count =
        static_cast<std::uint8_t>(std::min<std::uint32_t>(block_count, SIM_MODEL_BLOCK_MAX));
    catalogue->used_rows = static_cast<std::uint8_t>(SIM_MODEL_ROWS_USED);
}

SensorModelCatalogue SimBuildPageCatalogue() {
    SensorModelCatalogue catalogue;
    SimBuildSensorModelList(&catalogue, APP_CHANNEL_GetCounts().SensorPositionCount);
    return catalogue;
}

const SensorModelCatalogue& SimProgramCatalogue() {
    return kProgramCatalogue;
}

std::string SimModelImageName(const SensorModelCatalogue& catalogue, std::uint32_t block,
                              std::string_view display_name) {
    if (!HoldsBlock(catalogue, block)) {
        return {};
    }
    for (std::size_t row = 0; row < UsedRows(catalogue); ++row) {
        if (SensorModelRows[row].display_name != display_name) {
            continue;
        }
        // Twelve characters hold any 32-bit value in decimal (at most 10 digits), so to_chars has
        // room. For example, block 5 and "Lumbra" give "PH_Selvane3_5.txt".
        std::array<char, 12> number{};
        const auto printed = std::to_chars(number.data(), number.data() + number.size(), block);
        std::string name(SensorModelRows[row].image_base);
        name += '_';
        name.append(number.data(), printed.ptr);
        name += ".txt";
        return name;
    }
    return {};
}

std::string SimGetModelImageName(std::uint32_t page, std::string_view display_name) {
    return SimModelImageName(SimProgramCatalogue(), page, display_name);
}

std::uint8_t SimListModelNames(const SensorModelCatalogue& catalogue, std::uint32_t block,
                               std::uint32_t kind_mask, std::vector<std::string_view>* names,
                               std::uint32_t* count) {
    names->clear();
    const bool held = HoldsBlock(catalogue, block);
    if (held) {
        // Rows are scanned in table order, so a kind_mask holding both bits lists the 23 digital
        // names before the 8 analog ones.
        for (std::size_t row = 0; row < UsedRows(catalogue); ++row) {
            if ((SensorModelRows[row].kind_mask & kind_mask) != 0) {
                names->push_back(SensorModelRows[row].display_name);
            }
        }
    }
    if (count != nullptr) {
        *count = static_cast<std::uint32_t>(names->size());
    }
    return held ? 1 : 0;
}

const std::string& SimGetPageSelection(std::uint32_t page) {
    return page < g_page_selection.size() ? g_page_selection[page] : kNoSelection;
}

void SimSetPageSelection(std::uint32_t page, std::string_view name) {
    if (page < g_page_selection.size()) {
        g_page_selection[page] = name;
    }
}

// Linear scan of the table; the first exact match wins.
std::optional<DigitalModelEntry> SimFindDigitalModel(std::string_view display_name) {
    for (const DigitalModelEntry& entry : DigitalModelTable) {
        if (entry.display_name == display_name) {
            return entry;
        }
    }
    return std::nullopt;
}

std::string SimStoredModelText(std::uint8_t channel) {
    // Zero-filled, so find stops at the first zero. An element filled to all 17 bytes has no zero,
    // and find returns text.end(), giving 17 characters.
    std::array<char, SIM_MODEL_TEXT_SIZE> text{};
    // A zero result counts as a refusal and gives the empty text.
    if (APP_CONFDATA_GetParam(PARAM_SENSOR_MODEL_TEXT, channel, text.data(), text.size()) == 0) {
        return {};
    }
    const auto end = std::find(text.begin(), text.end(), '\0');
    return std::string(text.begin(), end);
}

std::string SimDefaultDigitalModel(std::uint8_t channel) {
    // Element channel*2+1 holds the digital type; for example, channel 2 reads element 5. 0xFF,
    // kept when the read does not write the value, lies in no rule's range and ends at
    // SIM_MODEL_WITHOUT_RULE.
    const std::uint8_t type =
        ReadByteParam(PARAM_SENSOR_TYPE, static_cast<std::uint32_t>(channel) * 2 + 1, 0xFF);
    if (type == SENSOR_TYPE_TDL) {
        return ReadByteParam(PARAM_TDL_CHANNEL_MODE, channel, 0) != 0 ? "2CH_TDL" : "1CH_TDL";
    }
    // The first row whose inclusive range holds the type decides. For example, type 6 falls in
    // 5..6: it keeps "Kondrix-P1" when that is stored, else gives "Kondrix".
    for (const DefaultModelRow& rule : DefaultModelRules) {
        if (type < rule.first_type || type > rule.last_type) {
            continue;
        }
        // Read only once a row matches, so a type without a row never reads the model-text
        // parameter.
        const std::string stored = SimStoredModelText(channel);
        for (const std::string_view kept : rule.kept) {
            // Empty kept entries fill the unused array places. They are skipped so that an empty
            // stored text never counts as kept.
            if (!kept.empty() && kept == stored) {
                return stored;
            }
        }
        // The fallback may itself be empty, as it is for types 9..11 and 19.
        return std::string(rule.fallback);
    }
    return std::string(SIM_MODEL_WITHOUT_RULE);
}
