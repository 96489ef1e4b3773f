/*
 * Provides the adaptive filter's entry for the start-up phase.
 */
#include "app_filter.h"

void APP_FILTER_Initialize() {}
