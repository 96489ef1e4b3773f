#include "app_usblog.h"

void APP_USBLOG_Initialize() {}
