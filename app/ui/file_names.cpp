// file_names.cpp: suggested names and extension completion for saved files.
#include "app/ui/file_names.h"

#include <cstring>

#include "common/fixed_text.h"
#include "common/text_search.h"

namespace {

bool IsForbidden(char c)
{
    // strchr also finds the terminator of the set, so '\0' must be excluded or it would count as
    // forbidden.
    return c != '\0' && strchr("\\/:*?<>|", c) != nullptr;
}

}  // namespace

void SuggestFileName(const char* text, char separator, char* dst, size_t capacity)
{
    if (dst == nullptr || capacity == 0)
        return;
    char source[kSuggestionSourceMax + 1];
    // Copying into the fixed buffer cuts the text to 259 characters, which also bounds the writes
    // into kept.
    CopyText(source, sizeof source, text);
    const char* start = source;
    if (separator != '\0') {
        // Only the first separator counts: "Inbox|Week|1" with '|' keeps "Week|1", and the | is
        // then removed.
        const char* found = strchr(source, separator);
        if (found != nullptr)
            start = found + 1;
    }
    char kept[kSuggestionSourceMax + 1];
    size_t length = 0;
    // Characters are removed before trimming, so " :x" becomes " x" and then "x".
    for (const char* p = start; *p != '\0'; p++) {
        if (!IsForbidden(*p))
            kept[length++] = *p;
    }
    kept[length] = '\0';
    TrimBlanks(kept);
    CopyText(dst, capacity, kept);
}

const char* FileExtension(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* name = path;
    for (const char* p = path; *p != '\0'; p++) {
        // ':' ends a component too, so "C:file" has the name "file"; a dot in a folder name, as in
        // "dir.d\file", gives no extension.
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    }
    const char* dot = strrchr(name, '.');
    // A trailing dot, as in "name.", counts as no extension.
    return dot != nullptr && dot[1] != '\0' ? dot + 1 : nullptr;
}

bool CompleteFileName(char* path, size_t capacity, const char* extension,
                      bool (*isRegistered)(const char* extension))
{
    // Without a wanted extension the path stays as it is and counts as complete.
    if (path == nullptr || extension == nullptr || extension[0] == '\0')
        return true;
    const char* current = FileExtension(path);
    if (current != nullptr) {
        size_t length = strlen(current);
        // Lengths are compared first so that "htm" does not match "html" by prefix.
        if (length == strlen(extension) && EqualNoCase(current, extension, length))
            return true;
        if (isRegistered != nullptr && isRegistered(current))
            return true;
    }
    size_t used = strlen(path);
    // Room is needed for the dot and the terminator: "notes" with "txt" needs 5 + 1 + 3 + 1 = 10
    // bytes.
    size_t needed = used + 1 + strlen(extension) + 1;
    if (needed > capacity)
        return false;
    path[used] = '.';
    strcpy(path + used + 1, extension);
    return true;
}
