// Access rights: one word of right bits, all clear at start. No lock is taken.
#pragma once

#include <cstdint>

// Clears every right. Returns 0.
std::int32_t VT_ACCESS_Initialize();
// Set / clear the given bits.
void VT_ACCESS_EnableAccessright(std::uint16_t rights);
void VT_ACCESS_DisableAccessright(std::uint16_t rights);
// True when any of the given bits is set.
bool VT_ACCESS_IsAccessible(std::uint16_t rights);
// True when no right at all is set.
bool VT_ACCESS_IsNoneAccessible();
