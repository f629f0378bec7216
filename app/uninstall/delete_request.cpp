// delete_request.cpp: the self-deleting copy's command line (see
// delete_request.h).
#include "app/uninstall/delete_request.h"

#include <cstdio>

const char kProgramFileName[] = "Pigeonwatch.exe";
const char kPluginFileName[] = "pwfilter.dll";

namespace {

// Only ASCII A to Z are lowered, so other bytes must match exactly.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

bool IsWholePath(const std::string& path)
{
    // The drive form needs more than the three characters "X:\", so a bare drive root is refused.
    // The network form needs two backslashes followed by something other than a third.
    const bool drive = path.size() > 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && path[2] == '\\';
    const bool network = path.size() > 4 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
    if (!drive && !network)
        return false;
    if (path.find_first_of("/*?\"<>|") != std::string::npos)
        return false;
    // No step may lead upwards: "..", or a name of dots only.
    size_t start = 0;
    // The loop runs while start <= size so that the step after the last backslash is checked too.
    // For "C:\a\..\b" the steps are "C:", "a" and then "..", which refuses the path. Empty steps
    // from doubled backslashes are skipped, and "..." counts as dots only.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string step = path.substr(start, end - start);
        if (!step.empty() && step.find_first_not_of('.') == std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

// The folder (with its backslash) and the file name of a whole path.
bool SplitPath(const std::string& path, std::string* folder, std::string* name)
{
    const size_t slash = path.rfind('\\');
    // Fails without a backslash or when the path ends in one. "C:\P\Pigeonwatch.exe" gives folder
    // "C:\P\" and name "Pigeonwatch.exe".
    if (slash == std::string::npos || slash + 1 >= path.size())
        return false;
    *folder = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
    return true;
}

bool ReadHandle(const std::string& text, uint64_t* value)
{
    // At most 19 digits keeps the number below the uint64_t maximum of about 1.8e19, so the sum
    // cannot overflow.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    uint64_t number = 0;
    for (char c : text)
        number = number * 10 + static_cast<uint64_t>(c - '0');
    *value = number;
    // "0" is stored but reported as no handle.
    return number != 0;
}

}  // namespace

std::string DeleteCommandLine(const std::string& copyPath, uint64_t processHandle, const std::string& program,
                              const std::string& plugin)
{
    char handle[24];
    // A 64-bit value has at most 20 decimal digits, which fits in 24 bytes with the terminator.
    snprintf(handle, sizeof handle, "%llu", static_cast<unsigned long long>(processHandle));
    // The quotes keep each path one argument for CommandLineArguments even when it holds blanks.
    return "\"" + copyPath + "\" /delorig " + handle + " \"" + program + "\" \"" + plugin + "\"";
}

std::vector<std::string> CommandLineArguments(const char* commandLine)
{
    std::vector<std::string> arguments;
    // A null line gives no arguments.
    const std::string line = commandLine ? commandLine : "";
    size_t at = 0;
    for (;;) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at >= line.size())
            break;
        std::string argument;
        bool quoted = false;
        // Inside quotes, blanks and tabs stay part of the argument.
        while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
            if (line[at] == '\\') {
                size_t slashes = 0;
                while (at < line.size() && line[at] == '\\') {
                    ++slashes;
                    ++at;
                }
                // With three backslashes and a quote, one backslash and a literal quote are added.
                // With two, one backslash is added and the quote is left for the next pass, which
                // toggles quoting.
                if (at < line.size() && line[at] == '"') {
                    // 2n backslashes and a quote: n backslashes and the quote
                    // opens or closes; 2n + 1: n backslashes and a plain quote.
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        argument += '"';
                        ++at;
                    }
                } else {
                    // Backslashes not followed by a quote stay as they are, so "C:\dir" keeps its
                    // backslash.
                    argument.append(slashes, '\\');
                }
            } else if (line[at] == '"') {
                quoted = !quoted;
                ++at;
            } else {
                argument += line[at++];
            }
        }
        // Pushed even when empty, so `""` gives an empty argument.
        arguments.push_back(argument);
    }
    return arguments;
}

DeleteRequest ReadDeleteRequest(const char* commandLine)
{
    DeleteRequest request{};
    const std::vector<std::string> arguments = CommandLineArguments(commandLine);
    // arguments[0] is the copy's own path; "/delorig" must follow it exactly, letter case
    // included.
    if (arguments.size() < 3 || arguments[1] != "/delorig")
        return request;
    // The handle is kept even when no files may be deleted, so the caller can still wait on it.
    request.hasHandle = ReadHandle(arguments[2], &request.processHandle);
    if (!request.hasHandle || arguments.size() < 5)
        return request;
    std::string programFolder, programName, pluginFolder, pluginName;
    const std::string& program = arguments[3];
    const std::string& plugin = arguments[4];
    if (!IsWholePath(program) || !IsWholePath(plugin) || !SplitPath(program, &programFolder, &programName) ||
        !SplitPath(plugin, &pluginFolder, &pluginName))
        return request;
    // Both names and the shared folder are compared without regard to letter case; a plug-in in
    // another folder is refused.
    if (!SameNoCase(programName, kProgramFileName) || !SameNoCase(pluginName, kPluginFileName) ||
        !SameNoCase(programFolder, pluginFolder))
        return request;
    // Set only once every check above has passed.
    request.deletesFiles = true;
    request.program = program;
    request.plugin = plugin;
    request.folder = programFolder;
    return request;
}
