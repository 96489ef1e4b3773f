/*
 * Keeps one copy of the installed upper-layer services and calls them with fallbacks. The user
 * name always comes back as exactly 8 characters, and the diagnostics set-up is skipped when its
 * entry is null.
 */
#include "sensor_services.h"

#include <cstring>

namespace {

SensorLinkServices g_services{};
constexpr char kAnonymousUser[] = "---";

}  // namespace

void SENSOR_LINK_SetServices(const SensorLinkServices* services) {
    // A null pointer installs a value-initialised set, so both entries become null and their
    // fallbacks apply.
    g_services = services != nullptr ? *services : SensorLinkServices{};
}

const SensorLinkServices& SENSOR_LINK_GetServices() {
    return g_services;
}

void SENSOR_LINK_UserName(char (&name)[SENSOR_USER_NAME_LENGTH + 1]) {
    char buffer[32] = {};
    if (g_services.user_name != nullptr) {
        g_services.user_name(buffer, sizeof buffer);
        // The provider gets 32 bytes, and the last one is forced to zero so that strlen below
        // stays inside the buffer.
        buffer[sizeof buffer - 1] = '\0';
    } else {
        std::memcpy(buffer, kAnonymousUser, sizeof kAnonymousUser);
    }
    std::size_t length = std::strlen(buffer);
    if (length > SENSOR_USER_NAME_LENGTH) {
        length = SENSOR_USER_NAME_LENGTH;
    }
    // Blanks go in first and the name over them, so "---" becomes "---" followed by five blanks.
    std::memset(name, ' ', SENSOR_USER_NAME_LENGTH);
    std::memcpy(name, buffer, length);
    name[SENSOR_USER_NAME_LENGTH] = '\0';
}

void SENSOR_LINK_SetupDiagnostics(std::uint8_t channel, std::uint8_t sensor_type) {
    if (g_services.setup_diagnostics != nullptr) {
        g_services.setup_diagnostics(channel, sensor_type);
    }
}
