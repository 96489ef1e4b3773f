// The transmitter firmware as a process of its own, without a window: see the runtime's command
// line (--help) for instances, start-up reason, restart and the front-end link.
#include "mea_controller.h"
#include "sensor_link.h"
#include "ui_services.h"
#include "vt_win32_main.h"

int main(int argc, char** argv) {
    UI_RegisterServices();
    SENSOR_LINK_RegisterServices();
    MEA_RegisterServices();
    return VT_WIN32_Main(argc, argv);
}
