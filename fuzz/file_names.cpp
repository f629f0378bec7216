// file_names.cpp: the file name rules: the safe name an attachment is saved
// under, the name a save dialog suggests for a text, and the extension a
// chosen name is completed with.
//
// Checks: a safe name never leaves the folder, never names a device and
// holds no ".." or character Windows refuses, at any capacity, and making it
// safe again changes nothing; a suggestion holds none of the characters it
// drops and no blank at its ends; completion keeps a name that has the
// extension and otherwise appends it, or reports that it does not fit.
#include "app/mime/message_text.h"
#include "app/ui/file_names.h"
#include "common/text_search.h"
#include "fuzz/fuzz_check.h"

#include <cstring>

namespace {

void CheckSafeName(const char* name)
{
    for (size_t capacity : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(6), size_t(9), size_t(260)}) {
        char* out = static_cast<char*>(malloc(capacity));
        size_t n = SafeFileName(name, out, capacity);
        FUZZ_CHECK(n == strlen(out) && n < capacity);
        FUZZ_CHECK(strstr(out, "..") == nullptr);
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = (unsigned char)out[i];
            FUZZ_CHECK(c >= 0x20 && c != 0x7F && strchr("\\/:*?\"<>|", c) == nullptr);
        }
        if (n > 0) {
            FUZZ_CHECK(out[0] != ' ' && out[n - 1] != ' ' && out[n - 1] != '.');
            FUZZ_CHECK(!IsDeviceStem(out));
            // A safe name is its own safe name.
            char* again = static_cast<char*>(malloc(capacity));
            FUZZ_CHECK(SafeFileName(out, again, capacity) == n && strcmp(again, out) == 0);
            free(again);
        }
        free(out);
    }
}

void CheckSuggestion(const char* text, char separator)
{
    for (size_t capacity : {size_t(1), size_t(5), size_t(260)}) {
        char* out = static_cast<char*>(malloc(capacity));
        SuggestFileName(text, separator, out, capacity);
        size_t n = strlen(out);
        FUZZ_CHECK(n < capacity);
        FUZZ_CHECK(strpbrk(out, "\\/:*?<>|") == nullptr);
        if (capacity == 260 && n > 0)
            FUZZ_CHECK(out[0] != ' ' && out[0] != '\t' && out[n - 1] != ' ' && out[n - 1] != '\t');
        free(out);
    }
}

bool RegisteredTxt(const char* extension) { return EqualNoCase(extension, "txt", 4); }

void CheckCompletion(const char* name, InputChoices& choice)
{
    static const char* const kExtensions[] = {"eml", "txt", "pwpf", "htm"};
    const char* extension = kExtensions[choice.Below(4)];
    size_t used = strlen(name);
    size_t capacity = used + 1 + choice.Below(8);
    char* path = static_cast<char*>(malloc(capacity));
    memcpy(path, name, used + 1);
    const char* current = FileExtension(name);
    bool keep = current != nullptr &&
                ((strlen(current) == strlen(extension) && EqualNoCase(current, extension, strlen(current))) ||
                 RegisteredTxt(current));
    bool fits = used + 1 + strlen(extension) + 1 <= capacity;
    bool ok = CompleteFileName(path, capacity, extension, RegisteredTxt);
    FUZZ_CHECK(ok == (keep || fits));
    if (keep || !fits) {
        FUZZ_CHECK(strcmp(path, name) == 0);
    } else {
        FUZZ_CHECK(strncmp(path, name, used) == 0 && path[used] == '.' && strcmp(path + used + 1, extension) == 0);
        const char* now = FileExtension(path);
        FUZZ_CHECK(now != nullptr && strcmp(now, extension) == 0);
    }
    free(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input = InputText(data, size);
    const char* name = input.c_str();
    InputChoices choice(data, size);
    CheckSafeName(name);
    CheckSuggestion(name, '\0');
    CheckSuggestion(name, ':');
    CheckCompletion(name, choice);
    return 0;
}
