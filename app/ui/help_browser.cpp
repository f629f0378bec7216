// help_browser.cpp: opening the help file in the web browser at a topic.
//
// The shell opens a file, not a file with an anchor, so the browser is
// started with the help file's file: URL: the program that opens web
// addresses ("http"), else the one that opens the help file. Without
// either, the file is opened as a document, at its top.
#include "app/ui/help_browser.h"

#include "app/resources/resource_ids.h"
#include "app/ui/help_address.h"
#include "common/event_trace.h"
#include "common/message_box.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <string>

namespace {

// The path's text in UTF-8, as a URL carries it.
std::string Utf8Path(const char* path)
{
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) == 0)
        return path;
    char utf8[4 * MAX_PATH];
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr) == 0)
        return path;
    return utf8;
}

// The program that shows web pages.
std::string Browser(const char* helpFile)
{
    char program[MAX_PATH] = "";
    DWORD size = sizeof program;
    if (SUCCEEDED(AssocQueryStringA(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, "http", "open", program, &size)) &&
        program[0] != '\0')
        return program;
    if (reinterpret_cast<INT_PTR>(FindExecutableA(helpFile, nullptr, program)) > 32 && program[0] != '\0')
        return program;
    return "";
}

}  // namespace

void OpenHelpInBrowser(HWND owner, const char* helpFile, UINT command, ULONG_PTR data)
{
    if (command == HELP_QUIT || helpFile == nullptr || helpFile[0] == '\0')
        return;
    if (GetFileAttributesA(helpFile) == INVALID_FILE_ATTRIBUTES) {
        ShowMessage(owner, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_PIGEONWATCH, IDS_HELP_MISSING, helpFile);
        return;
    }
    const std::string anchor =
        command == HELP_CONTEXT ? HelpTopicAnchor(static_cast<unsigned long>(data)) : kHelpContentsAnchor;
    const std::string browser = Browser(helpFile);
    TraceEvent("help %s at %s with %s", helpFile, anchor.c_str(), browser.empty() ? "the shell" : browser.c_str());
    if (browser.empty()) {
        ShellExecuteA(owner, "open", helpFile, nullptr, nullptr, SW_SHOWNORMAL);
        return;
    }
    const std::string url = "\"" + HelpFileUrl(Utf8Path(helpFile), anchor) + "\"";
    ShellExecuteA(owner, "open", browser.c_str(), url.c_str(), nullptr, SW_SHOWNORMAL);
}
