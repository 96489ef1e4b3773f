// The sensor type codes moved to common/sensor_type.h, which every layer includes; this name is
// kept only for code written against it and forwards there.
#pragma once

#include "sensor_type.h"
