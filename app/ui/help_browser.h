// help_browser.h: the program's help viewer: the user's web browser, opened
// on the HTML help file at the requested topic.
#pragma once
#include <windows.h>

// The viewer of program_help.h: HELP_CONTEXT opens the topic's anchor,
// HELP_CONTENTS (and any other request but HELP_QUIT) the contents; a help
// file that is missing is reported over owner.
void OpenHelpInBrowser(HWND owner, const char* helpFile, UINT command, ULONG_PTR data);
