// shell_trace.h: a plain-text record of the shell's main events (start,
// check runs, the Settings dialog at start-up, timers, shutdown) for automated
// runs. It is written only when the environment variable PIGEONWATCH_TRACE
// names a file; the program keeps no log otherwise.
#pragma once

// Appends one line (printf-style) with the time to the trace file, if any.
void ShellTrace(const char* format, ...);
