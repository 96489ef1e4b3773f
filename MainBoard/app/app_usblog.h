// Sensor diagnostic file download: a file read from a sensor chunk by chunk and written to the
// USB stick through "ApplMain_USBFS_Task".
//
// Threads: application task and the start-up before it; no lock.
#pragma once

// Start values: no download (state 0), no request outstanding, status and counts 0. Start-up.
void APP_USBLOG_Initialize();
