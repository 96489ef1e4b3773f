/*
 * Fans the periodic tick into two queues: the controller trigger only when channels are pending,
 * and the output update every time.
 */
#include "app_main_trigger.h"

#include "app_queue.h"

void APP_MAIN_PeriodicTrigger() {
    if (PendingChannelMask != 0) {
        APP_QUEUE_Put(&ControllerTriggerQueue,
                      AppEvent{.code = PERIODIC_TRIGGER, .argument1 = PendingChannelMask});
    }
    APP_QUEUE_Put(&OutputUpdateQueue, AppEvent{.code = PERIODIC_TRIGGER});
}
