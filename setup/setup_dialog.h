// setup_dialog.h: the installer's main dialog ("Pigeonwatch Installation")
// with its licence dialog.
#pragma once
#include <windows.h>

// Shows the main dialog modally without an owner; returns when it ends
// (installed, cancelled or closed).
void RunSetupDialog(HINSTANCE instance);
