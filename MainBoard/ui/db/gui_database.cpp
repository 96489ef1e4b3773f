/*
 * Holds the UiDatabase every reader uses and looks records, variables and fonts up in it. A null
 * selection falls back to UiMainDatabase, and variable or font numbers outside their table fall
 * back to entry 0.
 */
#include "gui_database.h"

namespace {

const UiDatabase* g_database = &UiMainDatabase;

}  // namespace

void GUI_SetDatabase(const UiDatabase* database) {
    g_database = database != nullptr ? database : &UiMainDatabase;
}

const UiDatabase& GUI_GetDatabase() {
    return *g_database;
}

const std::uint8_t* GUI_GetRecord(std::uint16_t record_id) {
    const UiDatabase& db = *g_database;
    if (record_id >= db.record_count) {
        return nullptr;
    }
    return db.record_bytes + db.record_offsets[record_id];
}

const UiVariable& GUI_GetVariable(std::uint16_t index) {
    const UiDatabase& db = *g_database;
    return db.variables[index < db.variable_count ? index : 0];
}

const FontRecord* GUI_GetFont(std::uint16_t number) {
    const UiDatabase& db = *g_database;
    return db.fonts[number < db.font_count ? number : 0];
}
