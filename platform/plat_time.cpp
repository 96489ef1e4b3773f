/*
 * Loads the time zone by calling the C library's tzset, which reads TZ.
 */
#include "plat_time.h"

#include <time.h>

namespace plat {

void LoadTimeZone() {
    tzset();
}

}  // namespace plat
