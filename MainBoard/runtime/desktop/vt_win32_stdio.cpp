#include "vt_win32_stdio.h"

#include <atomic>

#include "plat_console.h"
#include "plat_sync.h"
#include "rtos_osal_win32.h"

namespace {

// None stands for the standard stream, which always exists.
std::atomic<std::FILE*> g_output{nullptr};
std::atomic<std::FILE*> g_input{nullptr};
std::atomic<bool> g_set_up{false};
plat::CriticalSection g_output_section;
plat::CriticalSection g_input_section;

std::FILE* Output();
std::FILE* Input();
void AcquireLock(plat::CriticalSection& section);
void ReleaseLock(plat::CriticalSection& section);
bool StandardInputIsTerminal();
std::size_t BytesLeftInStream(std::FILE* stream);

}  // namespace

void VT_WIN32_STDIO_InitializeModule() {
    g_output.store(nullptr);
    g_input.store(nullptr);
    g_set_up.store(true);
}

void VT_WIN32_STDIO_FinalizeModule() {
    g_set_up.store(false);
    plat::RestoreConsoleInput();
}

std::FILE* VT_WIN32_STDOUT_GetOutputFile() {
    return Output();
}

void VT_WIN32_STDOUT_SetOutputFile(std::FILE* stream) {
    g_output.store(stream);
}

// Writes as a blocking call: a console that is not drained (a full pipe) stops only the writer,
// not every task and the tick.
void VT_WIN32_STDOUT_PutChar(char character) {
    std::FILE* output = Output();
    RTOS_OSAL_WIN32_BlockingCall([output, character] {
        std::fputc(static_cast<unsigned char>(character), output);
        std::fflush(output);
    });
    RTOS_OSAL_WIN32_PreemptionPoint();
}

void VT_WIN32_STDOUT_PutString(const char* text) {
    if (text == nullptr) {
        return;
    }
    std::FILE* output = Output();
    RTOS_OSAL_WIN32_BlockingCall([output, text] {
        std::fputs(text, output);
        std::fflush(output);
    });
    RTOS_OSAL_WIN32_PreemptionPoint();
}

void VT_WIN32_STDOUT_AcquireLock() {
    AcquireLock(g_output_section);
}

void VT_WIN32_STDOUT_ReleaseLock() {
    ReleaseLock(g_output_section);
}

void VT_WIN32_STDOUT_ModifyLock(bool take) {
    take ? VT_WIN32_STDOUT_AcquireLock() : VT_WIN32_STDOUT_ReleaseLock();
}

std::FILE* VT_WIN32_STDIN_GetInputFile() {
    return Input();
}

void VT_WIN32_STDIN_SetInputFile(std::FILE* stream) {
    g_input.store(stream);
}

std::size_t VT_WIN32_STDIN_GetCharAvailableCount() {
    std::FILE* input = Input();
    if (input != stdin) {
        return BytesLeftInStream(input);
    }
    StandardInputIsTerminal();  // switches a terminal to key-at-a-time input
    return plat::ConsoleBytesWaiting(plat::kStandardInput) > 0 ? 1 : 0;
}

int VT_WIN32_STDIN_GetChar() {
    std::FILE* input = Input();
    if (input != stdin) {
        const int character = std::fgetc(input);
        return character == EOF ? 0 : character;
    }
    int byte = -1;
    if (StandardInputIsTerminal()) {
        byte = RTOS_OSAL_WIN32_BlockingCall(
            [] { return plat::ReadConsoleByte(plat::kStandardInput, true); });
    } else {
        byte = plat::ReadConsoleByte(plat::kStandardInput, false);
    }
    return byte < 0 ? 0 : byte;
}

void VT_WIN32_STDIN_AcquireLock() {
    AcquireLock(g_input_section);
}

void VT_WIN32_STDIN_ReleaseLock() {
    ReleaseLock(g_input_section);
}

void VT_WIN32_STDIN_ModifyLock(bool take) {
    take ? VT_WIN32_STDIN_AcquireLock() : VT_WIN32_STDIN_ReleaseLock();
}

bool VT_WIN32_STDIN_IsInteractiveConsole_i() {
    return g_set_up.load() && Input() == stdin && plat::IsTerminal(plat::kStandardInput);
}

void VT_WIN32_STDIN_RestoreConsole_i() {
    plat::RestoreConsoleInput();
}

void VT_WIN32_STDIO_LeaveLocksForExit_i() {
    for (plat::CriticalSection* section : {&g_output_section, &g_input_section}) {
        while (section->IsOwnedByCurrentThread()) {
            section->Leave();
        }
    }
}

namespace {

std::FILE* Output() {
    std::FILE* output = g_output.load();
    return output != nullptr ? output : stdout;
}

std::FILE* Input() {
    std::FILE* input = g_input.load();
    return input != nullptr ? input : stdin;
}

void AcquireLock(plat::CriticalSection& section) {
    RTOS_OSAL_WIN32_DisableIRQ();
    section.Enter();
}

// Releasing a lock the caller does not hold changes nothing.
void ReleaseLock(plat::CriticalSection& section) {
    if (!section.IsOwnedByCurrentThread()) {
        return;
    }
    section.Leave();
    RTOS_OSAL_WIN32_EnableIRQ();
}

// True when standard input is a terminal; it is then switched to key-at-a-time input, once.
bool StandardInputIsTerminal() {
    if (!plat::IsTerminal(plat::kStandardInput)) {
        return false;
    }
    plat::EnterRawConsoleInput(plat::kStandardInput);
    return true;
}

// Bytes from the read position to the end, found by seeking there and back to the read position
// (never to the start: that would make the next character the first one again).
std::size_t BytesLeftInStream(std::FILE* stream) {
    const long position = std::ftell(stream);
    if (position < 0 || std::fseek(stream, 0, SEEK_END) != 0) {
        return 0;
    }
    const long end = std::ftell(stream);
    std::fseek(stream, position, SEEK_SET);
    return end > position ? static_cast<std::size_t>(end - position) : 0;
}

}  // namespace
