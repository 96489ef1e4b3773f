// The sensor link's registration: what the layers below need from it.
#pragma once

// Installs the board-message family codecs (SensorMessageFamilyTable) and the job builders
// (SensorJobBuilderTable) into the board-link master's seams, and fills the sensor link's entries
// of AppMainServices: clear_reported_identities (the three reported board identities) and
// reset_message_decoders (the codecs' per-channel transaction memories), and for the channel
// start-up clear_sensor_dirty_flags (SENSOR_MEM_ClearDirty) and clear_sensor_refresh_pending
// (SensorRefreshPending), and for the settings screens' save wait sensor_refresh_pending; the
// other entries are kept. Also fills the sensor link's start-up step
// handlers (SENSOR_SEQ_RegisterHandlers). Before the firmware starts, from the thread that starts
// it; tests.
void SENSOR_LINK_RegisterServices();
