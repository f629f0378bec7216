// uninstall.h: the program removes itself: its settings' registry entries,
// its help, its shortcuts and at last its program file and plug-in, which a
// temporary copy of the program deletes once this process has ended. The
// active profile is saved first; profile files stay where they are.
#pragma once
#include <windows.h>

// Asks (over owner) whether to remove the program: full for the
// "/uninstall" start (the question speaks of every component), not full for
// the Settings dialog's button. On Yes: a Pigeonwatch that runs in another
// process is asked to quit and awaited (full only), the check timers stop,
// the active profile is saved and closed, the uninstall entry, the start on
// logon and the default profile's value are removed (the Brindor key too
// when nothing else is in it), then the help, the files of earlier versions
// and the shortcuts; and the temporary copy is started. Returns 1 when it
// went ahead (the caller then quits the program), 0 when the user declined.
int Uninstall(bool full, HWND owner);

// The temporary copy's part, started with "/delorig": signals the
// uninstalling process that it runs, waits for that process to end, deletes
// the program and the plug-in its command line names, and then their
// folder when nothing else is in it. Returns the process's exit code (0).
int FinishDeletion(const char* commandLine);
