// browser_stand_in.cpp: stands in for the web browser in tests that open
// the program's help: registered as the program for web addresses, it
// appends the command line it was started with (the address, after the
// program's own name) as one line to the file named by PW_BROWSER_LOG, and
// ends.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main()
{
    char log[MAX_PATH];
    if (GetEnvironmentVariableA("PW_BROWSER_LOG", log, sizeof log) == 0)
        return 2;
    const char* line = GetCommandLineA();
    // Past the program's own name, quoted or not.
    if (*line == '"') {
        const char* end = strchr(line + 1, '"');
        line = end ? end + 1 : line + strlen(line);
    } else {
        while (*line && *line != ' ')
            ++line;
    }
    while (*line == ' ')
        ++line;
    FILE* out = fopen(log, "ab");
    if (out == nullptr)
        return 3;
    fprintf(out, "%s\n", line);
    fclose(out);
    return 0;
}
