// What every settings screen that waits for its sensors does before the save question's wait:
// mark the channels whose sensors are to take the new settings, and ask the link to tell when
// they have.
//
// The mark is the sensor link's refresh byte of the channel (SensorRefreshPending); the marker job
// of the channel's sensor clears it once the link has worked off the jobs queued before it. The
// question of the toolkit (UI_Dialog_AskYesNoCancel) waits until no channel's byte is set, at most
// 30 ticks.
//
// Thread: application task (the UI step), like the sensor link's board step; no lock.
#pragma once

#include <cstdint>

// For every channel that is ready (APP_CHANNEL_IsReady: running, sensor accepted, no channel
// event waiting): sets its refresh byte and requests its marker job (APP_CHANNEL_RequestMarkerJob).
// A refused request (request ring full, admission) clears the byte again, so that the wait does
// not hang on a job that never comes. Channels that are not ready are left as they are. Returns
// the number of channels left marked.
std::uint8_t UI_SaveWait_MarkReadyChannels();
