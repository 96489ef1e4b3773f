#include "vt_extint.h"

namespace {

void NoExternalInterrupts();

}  // namespace

void VT_EXTINT_Initialize() {
    NoExternalInterrupts();
}

void VT_EXTINT_Disable() {
    NoExternalInterrupts();
}

namespace {

// The one body of both calls: the desktop has no line to set up or switch off.
void NoExternalInterrupts() {}

}  // namespace
