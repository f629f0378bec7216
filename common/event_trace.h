// event_trace.h: a plain-text record of the program's main events (start,
// check runs, the windows asked for, timers, shutdown) for automated runs. It
// is written only when the environment variable PIGEONWATCH_TRACE names a
// file; the program keeps no log otherwise.
#pragma once

// Appends one line (printf-style) with the time to the trace file, if any.
void TraceEvent(const char* format, ...);
