#include "sensor_link.h"

#include "app_link.h"
#include "app_main.h"
#include "sensor_job.h"
#include "sensor_msg.h"

void SENSOR_LINK_RegisterServices() {
    APP_LINK_SetCodecs(&SensorMessageFamilyTable);
    APP_LINK_SetBuilders(&SensorJobBuilderTable);

    AppMainServices services = APP_MAIN_GetServices();
    services.clear_reported_identities = SENSOR_MSG_ClearReportedIdentities;
    services.reset_message_decoders = SENSOR_MSG_ResetDecoders;
    APP_MAIN_SetServices(&services);
}
