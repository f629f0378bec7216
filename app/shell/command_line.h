// command_line.h: what the program's command line asks for.
#pragma once

enum CommandLineMode {
    RUN_NORMAL,
    RUN_UNINSTALL,  // "/uninstall", exact letter case
    RUN_DELORIG,    // "/delorig": the self-deleting copy's clean-up
};

struct CommandLineRequest {
    CommandLineMode mode;
    char profile[260];  // the text after "/profile:" (any letter case), trimmed; may be empty
};

void ParseCommandLine(const char* commandLine, CommandLineRequest* request);
