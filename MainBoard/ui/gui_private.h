// What the graphics engine's files share among themselves and with their tests. Display lock held.
#pragma once

#include <cstdint>

namespace gui {

// Start-up state of the drawing part: context, clip, page window, dirty spans, a white frame.
void ResetDrawing();
// Start-up state of the touch part: no area, no corner, calibration invalid.
void ResetTouch();

// Set by every write into the frame buffer; read and cleared by the display mirror.
void MarkDrawn();
bool TakeDrawn();

// Integer square root by Newton's method (floor(sqrt(a)); 0 for a <= 0), as the curve scans
// compute it.
std::int32_t NewtonSqrt(std::int32_t a);

}  // namespace gui
