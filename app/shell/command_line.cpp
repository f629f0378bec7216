// command_line.cpp: reading the switches "/uninstall", "/delorig" and
// "/profile:" from the program's command line.
#include "app/shell/command_line.h"

#include "common/fixed_text.h"
#include "common/text_search.h"

#include <cstring>

// Checks the switches in a fixed order, so "/uninstall" wins over "/delorig", and either one means
// any "/profile:" is ignored.
void ParseCommandLine(const char* commandLine, CommandLineRequest* request)
{
    // The defaults are set first, so a null command line gives a normal run with an empty profile.
    request->mode = RUN_NORMAL;
    request->profile[0] = '\0';
    if (!commandLine)
        return;
    if (strstr(commandLine, "/uninstall")) {
        request->mode = RUN_UNINSTALL;
        return;
    }
    if (strstr(commandLine, "/delorig")) {
        request->mode = RUN_DELORIG;
        return;
    }
    static const char kProfile[] = "/profile:";
    const char* found = FindTextNoCase(commandLine, kProfile, nullptr);
    if (!found)
        return;
    // sizeof kProfile - 1 is 9, the switch's length without its terminator; everything after the
    // switch, to the end of the command line, is copied.
    CopyText(request->profile, sizeof request->profile, found + sizeof kProfile - 1);
    TrimBlanks(request->profile);
}
