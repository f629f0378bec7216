// setup_main.cpp: the entry point of pwsetup.exe, the installer of
// Pigeonwatch. It shows its dialog and ends when the dialog ends.
#include "setup/setup_dialog.h"

#include <commctrl.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    InitCommonControls();
    RunSetupDialog(instance);
    return 0;
}
