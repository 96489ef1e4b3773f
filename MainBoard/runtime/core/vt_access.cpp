/*
 * Holds the rights in one file-local word shared by all callers; since IsAccessible tests for
 * overlap, asking for 0x0003 succeeds when either bit 0 or bit 1 is set.
 */
#include "vt_access.h"

namespace {

std::uint16_t g_rights = 0;

}  // namespace

std::int32_t VT_ACCESS_Initialize() {
    g_rights = 0;
    return 0;
}

void VT_ACCESS_EnableAccessright(std::uint16_t rights) {
    g_rights = static_cast<std::uint16_t>(g_rights | rights);
}

void VT_ACCESS_DisableAccessright(std::uint16_t rights) {
    g_rights = static_cast<std::uint16_t>(g_rights & ~rights);
}

bool VT_ACCESS_IsAccessible(std::uint16_t rights) {
    return (g_rights & rights) != 0;
}

bool VT_ACCESS_IsNoneAccessible() {
    return g_rights == 0;
}
