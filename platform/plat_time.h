// Local time of the host.
#pragma once

namespace plat {

// Takes the time-zone setting of the process environment (TZ) for local-time conversions.
void LoadTimeZone();

}  // namespace plat
