// The periodic trigger of the main loop: once a second (soft-timer slot 49, run by the main loop)
// it starts the measurement update of the channels with fresh data and the output and control
// step.
#pragma once

// Posts PERIODIC_TRIGGER {PendingChannelMask} into ControllerTriggerQueue when the mask is not
// zero (the mask is left for the measurement update to clear), and always PERIODIC_TRIGGER into
// OutputUpdateQueue. Application task.
void APP_MAIN_PeriodicTrigger();
