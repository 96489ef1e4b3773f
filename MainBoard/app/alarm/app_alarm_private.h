// Shared between the message list's files: the raise and clear of one record by number.
#pragma once

#include <cstdint>

// Raise: a record in state 0 or 3 becomes active with a new stamp. Clear: an active or
// acknowledged record becomes gone with a new stamp. Other states, and numbers outside the table,
// are left alone.
void APP_ALARM_Raise(std::uint16_t record);
void APP_ALARM_Clear(std::uint16_t record);

namespace app_alarm {

// Raise or clear local number local (1-164) of channel (0..1), by raise.
void SetChannelRecord(std::uint8_t channel, std::uint16_t local, bool raise);

}  // namespace app_alarm
