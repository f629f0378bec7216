// program_help.cpp: the help file path, its owner window and its viewer.
#include "app/ui/program_help.h"

#include "common/fixed_text.h"

namespace {

char g_helpFile[MAX_PATH];
HWND g_owner;
HelpViewerFn g_viewer;

}  // namespace

void SetHelpFile(const char* path)
{
    CopyText(g_helpFile, sizeof g_helpFile, path ? path : "");
}

const char* HelpFile()
{
    return g_helpFile;
}

void SetHelpViewer(HelpViewerFn viewer)
{
    g_viewer = viewer;
}

void SetHelpOwner(HWND owner)
{
    g_owner = owner;
}

void ShowHelp(UINT command, ULONG_PTR data)
{
    if (g_helpFile[0] && g_viewer)
        g_viewer(g_owner, g_helpFile, command, data);
}
