/*
 * Holds the installed posting entry in an atomic pointer and forwards each post to it.
 */
#include "app_alarm.h"

#include <atomic>

namespace {

std::atomic<AlarmPostFunction> g_post_hook{nullptr};

}  // namespace

void APP_ALARM_SetPostHook(AlarmPostFunction hook) {
    g_post_hook.store(hook);
}

std::uint8_t AlarmPostHook(std::uint32_t code, std::uintptr_t argument) {
    const AlarmPostFunction hook = g_post_hook.load();
    if (hook == nullptr) {
        return 0;
    }
    // The command lives on the stack only for this call.
    const AlarmCommand command{.code = code, .argument = argument};
    return hook(&command);
}
