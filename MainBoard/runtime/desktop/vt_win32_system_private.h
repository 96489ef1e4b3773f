// The environment's module table, seen by the system module and its tests.
#pragma once

#include <cstddef>

namespace vantor {

// One module of the desktop port's environment. Modules start in table order and stop in reverse
// order. A module whose start cannot fail returns true.
struct EnvironmentModule {
    const char* name;
    bool (*initialize)();
    void (*finalize)();
    bool decides_result;  // its start's result is the environment's result
};

}  // namespace vantor

// Test back door: the environment uses rows[0..count) instead of its built-in table until called
// again; null rows select the built-in table. The rows must outlive their use. Start-up thread,
// while the environment is not started.
void VT_WIN32_SYSTEM_SetEnvironmentModules_i(const vantor::EnvironmentModule* rows,
                                             std::size_t count);
