/*
 * Holds the service code, built from a compiled-in byte list, and one process-wide counter of
 * failed password checks guarded by a single mutex. Locked and Failed only add the current kernel
 * tick to the At variants.
 */
#include "ui_login.h"

#include <cstring>
#include <mutex>

#include "rtos_osal_win32.h"
#include "ui_login_service_code_bytes.h"

namespace {

constexpr char kServiceCode[] = {CORVANE_SERVICE_CODE_BYTES '\0'};
static_assert(sizeof(kServiceCode) >= 2 && sizeof(kServiceCode) <= UI_LOGIN_SERVICE_CODE_MAX + 1,
              "the service code has 1-8 characters");

struct Throttle {
    std::mutex mutex;
    std::uint8_t failures = 0;
    std::uint32_t last_failure_ms = 0;
};

Throttle& GetThrottle() {
    static Throttle throttle;
    return throttle;
}

}  // namespace

const char* UI_Login_ServiceCode() {
    return kServiceCode;
}

std::uint8_t UI_Login_IsServiceCode(const char* typed) {
    if (typed == nullptr) {
        return 0;
    }
    // Comparing up to nine characters also compares the code's terminating NUL, so a longer typed
    // text that begins with the code does not match.
    return std::strncmp(typed, kServiceCode, UI_LOGIN_SERVICE_CODE_MAX + 1) == 0 ? 1 : 0;
}

void UI_Login_Wipe(void* buffer, std::size_t size) {
    // Volatile stores keep the zeroing from being dropped as dead writes.
    volatile auto* bytes = static_cast<volatile unsigned char*>(buffer);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = 0;
    }
}

std::uint8_t UI_LoginThrottle_LockedAt(std::uint32_t now_ms) {
    Throttle& throttle = GetThrottle();
    std::lock_guard<std::mutex> lock(throttle.mutex);
    if (throttle.failures < UI_LOGIN_THROTTLE_FAILURES) {
        return 0;
    }
    // Unsigned subtraction keeps the difference right across a tick wrap: last 0xFFFFFF00 and now
    // 0x100 give 512 ms.
    return now_ms - throttle.last_failure_ms < UI_LOGIN_THROTTLE_WAIT_MS ? 1 : 0;
}

void UI_LoginThrottle_FailedAt(std::uint32_t now_ms) {
    Throttle& throttle = GetThrottle();
    std::lock_guard<std::mutex> lock(throttle.mutex);
    // The count saturates so that the 256th failure does not wrap it to zero and unlock.
    if (throttle.failures < 255) {
        ++throttle.failures;
    }
    throttle.last_failure_ms = now_ms;
}

std::uint8_t UI_LoginThrottle_Failures() {
    Throttle& throttle = GetThrottle();
    std::lock_guard<std::mutex> lock(throttle.mutex);
    return throttle.failures;
}

void UI_LoginThrottle_Succeeded() {
    Throttle& throttle = GetThrottle();
    std::lock_guard<std::mutex> lock(throttle.mutex);
    throttle.failures = 0;
    throttle.last_failure_ms = 0;
}

std::uint8_t UI_LoginThrottle_Locked() {
    return UI_LoginThrottle_LockedAt(RTOS_OSAL_WIN32_OSGetTickValue());
}

void UI_LoginThrottle_Failed() {
    UI_LoginThrottle_FailedAt(RTOS_OSAL_WIN32_OSGetTickValue());
}
