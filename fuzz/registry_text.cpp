// registry_text.cpp: the lines of a registry dump (profile files), read as
// the import reads them, and value lines formatted here and read back.
//
// Checks: every line of the input, split and trimmed as the import does, is
// read without harm, and what a value line gives is well formed (text
// terminated, a 32-bit number of four bytes, a byte block as long as its
// line says); each value read is formatted again and reads back the same;
// values and key lines made from the input's bytes read back exactly.
#include "app/settings/registry_text_format.h"
#include "common/text_search.h"
#include "fuzz/fuzz_check.h"

#include <cstring>

namespace {

struct Value {
    std::string name;
    RegTextType type;
    std::string data;
};

// Formats a value line and reads it back (without its CR LF).
bool RoundTrip(const Value& in, Value* out)
{
    RegTextBuffer buffer = {};
    AppendValueLine(&buffer, in.name.c_str(), in.type, reinterpret_cast<const uint8_t*>(in.data.data()),
                    in.data.size());
    FUZZ_CHECK(!buffer.failed && buffer.length >= 2);
    FUZZ_CHECK(memcmp(buffer.data + buffer.length - 2, "\r\n", 2) == 0);
    buffer.data[buffer.length - 2] = '\0';
    RegValue value = {};
    bool ok = ParseValueLine(buffer.data, &value);
    if (ok) {
        out->name = value.name;
        out->type = value.type;
        out->data.assign(reinterpret_cast<const char*>(value.data), value.size);
        RegValueFree(&value);
    }
    RegTextFree(&buffer);
    return ok;
}

void CheckValueLine(const char* line)
{
    RegValue value = {};
    if (!ParseValueLine(line, &value)) {
        FUZZ_CHECK(value.name == nullptr && value.data == nullptr);
        return;
    }
    FUZZ_CHECK(value.name != nullptr && value.data != nullptr);
    Value read = {value.name, value.type, std::string(reinterpret_cast<const char*>(value.data), value.size)};
    switch (value.type) {
    case RT_TEXT:
        FUZZ_CHECK(value.size >= 1 && value.data[value.size - 1] == '\0');
        FUZZ_CHECK(strlen(reinterpret_cast<const char*>(value.data)) == value.size - 1);
        read.data.resize(value.size - 1);
        break;
    case RT_DWORD:
        FUZZ_CHECK(value.size == 4);
        break;
    case RT_BINARY:
        break;
    default:
        FUZZ_CHECK(!"a value line reads as text, a number or a byte block");
    }
    RegValueFree(&value);
    Value again;
    FUZZ_CHECK(RoundTrip(read, &again));
    FUZZ_CHECK(again.name == read.name && again.type == read.type);
    if (read.type == RT_TEXT)
        FUZZ_CHECK(again.data == read.data + '\0');
    else
        FUZZ_CHECK(again.data == read.data);
}

void CheckKeyLine(const char* line)
{
    int root = -1;
    const char* path = nullptr;
    size_t pathLength = 0;
    if (!ParseKeyLine(line, &root, &path, &pathLength))
        return;
    FUZZ_CHECK(root >= 0 && root < 4);
    FUZZ_CHECK(path > line && path + pathLength < line + strlen(line) + 1 && path[pathLength] == ']');
    PathWithin(path, pathLength, "Software\\Brindor\\Pigeonwatch");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input = InputText(data, size);
    const char* text = input.c_str();
    CheckDumpHeader(text, "<PIGEONWATCH6>", "HKEY_CURRENT_USER", "Software\\Brindor\\Pigeonwatch");
    CheckDumpHeader(text, nullptr, "HKEY_CURRENT_USER", nullptr);
    CheckDumpHeader(text, nullptr, nullptr, nullptr);

    // The lines as the import splits them: at CR LF, blanks trimmed.
    size_t length = strlen(text);
    for (size_t start = 0; start <= length;) {
        const char* end = strstr(text + start, "\r\n");
        size_t stop = end != nullptr ? size_t(end - text) : length;
        std::string line(text + start, stop - start);
        TrimBlanks(&line[0]);
        line.resize(strlen(line.c_str()));
        if (!line.empty() && line[0] == '[')
            CheckKeyLine(line.c_str());
        else if (!line.empty() && line[0] == '"')
            CheckValueLine(line.c_str());
        start = stop + 2;
    }

    // Values and key lines made from the input's bytes.
    InputChoices choice(data, size);
    size_t split = choice.Below(uint32_t(length) + 1);
    Value made = {std::string(text, split), RT_TEXT, std::string(text + split, length - split)};
    Value back;
    FUZZ_CHECK(RoundTrip(made, &back));
    FUZZ_CHECK(back.name == made.name && back.type == RT_TEXT && back.data == made.data + '\0');
    made.data.assign(reinterpret_cast<const char*>(data), size);  // bytes, NULs included
    made.type = RT_BINARY;
    FUZZ_CHECK(RoundTrip(made, &back));
    FUZZ_CHECK(back.name == made.name && back.type == RT_BINARY && back.data == made.data);
    if (size >= 4) {
        made.data.assign(reinterpret_cast<const char*>(data + size - 4), 4);
        made.type = RT_DWORD;
        FUZZ_CHECK(RoundTrip(made, &back));
        FUZZ_CHECK(back.type == RT_DWORD && back.data == made.data);
    }

    RegTextBuffer buffer = {};
    std::string path(text + split, length - split);
    int chosen = int(choice.Below(4));
    AppendKeyLine(&buffer, kRegRootNames[chosen], path.c_str());
    FUZZ_CHECK(!buffer.failed);
    buffer.data[buffer.length - 2] = '\0';
    int root = -1;
    const char* parsedPath = nullptr;
    size_t pathLength = 0;
    FUZZ_CHECK(ParseKeyLine(buffer.data, &root, &parsedPath, &pathLength));
    FUZZ_CHECK(root == chosen && std::string(parsedPath, pathLength) == path);
    RegTextFree(&buffer);
    return 0;
}
