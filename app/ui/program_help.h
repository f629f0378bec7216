// program_help.h: the program's help file and the viewer that shows it.
//
// Every window's F1 and "Help" command go through ShowHelp with a help
// command and topic (the IDH_ numbers of resource_ids.h). The help file is
// the HTML page beside the program; the shell gives it its viewer, the web
// browser (help_browser.h). Without a viewer help does nothing.
#pragma once
#include <windows.h>

// The help file's full path; empty (the default) means no help.
void SetHelpFile(const char* path);
const char* HelpFile();

// The help viewer (owner, help file, command, data); null: none.
using HelpViewerFn = void (*)(HWND owner, const char* helpFile, UINT command, ULONG_PTR data);
void SetHelpViewer(HelpViewerFn viewer);

// Shows help (HELP_CONTENTS, HELP_CONTEXT with a topic, HELP_QUIT) for the
// program's help file, owned by the main window set here; nothing without a
// help file or a viewer.
void SetHelpOwner(HWND owner);
void ShowHelp(UINT command, ULONG_PTR data);
