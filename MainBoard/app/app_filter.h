// Adaptive moving-average filter: per channel and measurement rings of recent samples (filter
// sets A and B for the measurements, set C for single slots) from which averages, trends and the
// stability of a reading are taken.
//
// Threads: application task and the start-up before it; no lock.
#pragma once

// Start values: every ring of filter sets A and B empty (no samples, class and counters 0).
// Start-up.
void APP_FILTER_Initialize();
