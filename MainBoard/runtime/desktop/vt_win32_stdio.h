// The console of the simulated device: one output stream and one input stream, each behind a lock,
// so that lines of tasks and interrupt threads do not interleave. One module under three prefixes:
// VT_WIN32_STDIO_ sets the console up, VT_WIN32_STDOUT_ writes, VT_WIN32_STDIN_ reads. They share
// the set-up and the lock pattern, and each alone would be a handful of lines.
//
// Each lock is the kernel lock (RTOS_OSAL_WIN32_DisableIRQ, so a task is never stopped by an
// interrupt in the middle of a line) plus a section of its own. Interrupt threads print through
// the same lock, only outside interrupt context. Writing and reading do not lock by themselves:
// a caller that prints several pieces as one block, or reads a file stream that other threads
// read too, holds the lock around them.
//
// Standard input on a terminal is read key by key without echo (the terminal is switched on first
// use and switched back by VT_WIN32_STDIO_FinalizeModule and VT_WIN32_Exit). Standard input that
// is not a terminal is never waited for.
#pragma once

#include <cstddef>
#include <cstdio>

// Selects the standard streams. Start-up thread, before other threads print or read.
void VT_WIN32_STDIO_InitializeModule();
// Gives the terminal its settings back. The locks stay (a thread may still wait in one).
void VT_WIN32_STDIO_FinalizeModule();

// The output stream; standard output unless another stream was selected. Any thread.
std::FILE* VT_WIN32_STDOUT_GetOutputFile();
// Selects the output stream (stays the caller's); none selects standard output. Any thread.
void VT_WIN32_STDOUT_SetOutputFile(std::FILE* stream);
// Write one character or a text (none: nothing) to the output stream and flush it, so that the
// console is up to date even when it is a pipe. A task writes as a blocking call: while a pipe
// is not drained, other tasks and interrupts go on (unless the writer holds the output lock,
// whose kernel lock keeps them out). Then a switch point for the calling task (no effect while
// it holds the output lock or the kernel lock). Any thread.
void VT_WIN32_STDOUT_PutChar(char character);
void VT_WIN32_STDOUT_PutString(const char* text);
// The output lock: Acquire takes the kernel lock, then the output section; Release gives them
// back in reverse order (a switch point when the kernel lock count reaches 0). Nested use is
// allowed. ModifyLock(true) acquires, ModifyLock(false) releases. Any thread outside interrupt
// context.
void VT_WIN32_STDOUT_AcquireLock();
void VT_WIN32_STDOUT_ReleaseLock();
void VT_WIN32_STDOUT_ModifyLock(bool take);

// The input stream; standard input unless another stream was selected. Any thread.
std::FILE* VT_WIN32_STDIN_GetInputFile();
// Selects the input stream (stays the caller's); none selects standard input. Any thread.
void VT_WIN32_STDIN_SetInputFile(std::FILE* stream);
// Characters waiting. Standard input: 1 when a key (or byte) is waiting, else 0. Another stream:
// the bytes from its read position to its end (0 when it cannot seek). Never waits.
std::size_t VT_WIN32_STDIN_GetCharAvailableCount();
// One character (1..255; a 0 byte reads as 0 too); 0 at end of input and when none can be read.
// Standard input on a terminal waits for a key, giving up the run token meanwhile (check the
// count first to avoid that); standard input that is not a terminal and other streams never wait.
int VT_WIN32_STDIN_GetChar();
// The input lock, as the output lock.
void VT_WIN32_STDIN_AcquireLock();
void VT_WIN32_STDIN_ReleaseLock();
void VT_WIN32_STDIN_ModifyLock(bool take);

// For VT_WIN32_Exit: true while the console is set up (between InitializeModule and
// FinalizeModule), reads standard input, and that is a terminal, so a user can press a key.
bool VT_WIN32_STDIN_IsInteractiveConsole_i();
// For VT_WIN32_Exit: gives the terminal its settings back. Any thread.
void VT_WIN32_STDIN_RestoreConsole_i();
// For VT_WIN32_Exit: leaves the output and input sections as far as the calling thread holds
// them, however deeply nested (the kernel-lock levels go with the run token).
void VT_WIN32_STDIO_LeaveLocksForExit_i();

namespace vantor {

// The output lock for one block.
class StdoutLock {
  public:
    StdoutLock() { VT_WIN32_STDOUT_AcquireLock(); }
    ~StdoutLock() { VT_WIN32_STDOUT_ReleaseLock(); }
    StdoutLock(const StdoutLock&) = delete;
    StdoutLock& operator=(const StdoutLock&) = delete;
};

// The input lock for one block.
class StdinLock {
  public:
    StdinLock() { VT_WIN32_STDIN_AcquireLock(); }
    ~StdinLock() { VT_WIN32_STDIN_ReleaseLock(); }
    StdinLock(const StdinLock&) = delete;
    StdinLock& operator=(const StdinLock&) = delete;
};

}  // namespace vantor
