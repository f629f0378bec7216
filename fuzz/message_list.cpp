// message_list.cpp: the stored line of a message entry (one per entry of an
// account's message list), read from any text and formatted then read back.
//
// Checks: reading never overruns a field and leaves every text terminated
// within its width; a size other than 0 gives its "%.1fKB" text; and an entry
// whose texts hold no ";" (which could form a marker) is formatted and read
// back field for field, the millisecond excepted (it is not stored).
#include "app/settings/message_list_format.h"
#include "fuzz/fuzz_check.h"

#include <cstring>

namespace {

template <size_t N>
void CheckTerminated(const char (&field)[N])
{
    FUZZ_CHECK(memchr(field, '\0', N) != nullptr);
}

// Copies the input's bytes from *at into field, no ";" and no NUL, at most
// width characters (what the reader keeps of the field); moves *at past what
// it took.
template <size_t N>
void TakeText(const uint8_t* data, size_t size, size_t* at, size_t want, size_t width, char (&field)[N])
{
    size_t n = 0;
    while (*at < size && n < want && n < width && n < N - 1) {
        char c = char(data[(*at)++]);
        if (c != ';' && c != '\0')
            field[n++] = c;
    }
    field[n] = '\0';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input = InputText(data, size);
    InputChoices choice(data, size);
    MessageEntry entry;
    bool ok = ParseMessageLine("uidl", input.c_str(), &entry);
    CheckTerminated(entry.Uidl);
    CheckTerminated(entry.From);
    CheckTerminated(entry.ReplyTo);
    CheckTerminated(entry.To);
    CheckTerminated(entry.Subject);
    CheckTerminated(entry.SizeText);
    if (ok && entry.Size != 0) {
        char expected[24];
        snprintf(expected, sizeof expected, "%.1fKB", entry.Size / 1024.0);
        FUZZ_CHECK(strcmp(entry.SizeText, expected) == 0);
    }

    // An entry made of the input's bytes, formatted and read back.
    MessageEntry made = {};
    size_t at = 0;
    TakeText(data, size, &at, choice.Below(140), 128, made.Uidl);
    TakeText(data, size, &at, choice.Below(140), 127, made.From);
    TakeText(data, size, &at, choice.Below(140), 127, made.ReplyTo);
    TakeText(data, size, &at, choice.Below(270), 255, made.To);
    TakeText(data, size, &at, choice.Below(140), 127, made.Subject);
    made.Size = choice.Below(4) == 0 ? 0 : uint32_t(choice.Below(0xFFFFFFFFu)) * (choice.Below(2) + 1);
    uint16_t* fields[] = {&made.Date.year, &made.Date.month,  &made.Date.dayOfWeek, &made.Date.day,
                          &made.Date.hour, &made.Date.minute, &made.Date.second,    &made.Date.millisecond};
    for (uint16_t* field : fields)
        *field = uint16_t(choice.Below(65536));
    made.State = choice.Below(3) == 0 ? choice.Below(0xFFFFFFFFu) : choice.Below(6);
    if (made.Size == 0)
        snprintf(made.SizeText, sizeof made.SizeText, "0");

    char line[kMessageLineCapacity];
    size_t length = FormatMessageLine(&made, line, sizeof line);
    FUZZ_CHECK(length == strlen(line) && length < sizeof line - 1);
    MessageEntry back;
    FUZZ_CHECK(ParseMessageLine(made.Uidl, line, &back));
    made.Date.millisecond = 0;
    if (made.Size != 0)
        snprintf(made.SizeText, sizeof made.SizeText, "%.1fKB", made.Size / 1024.0);
    FUZZ_CHECK(strcmp(back.Uidl, made.Uidl) == 0 && strcmp(back.From, made.From) == 0 &&
               strcmp(back.ReplyTo, made.ReplyTo) == 0 && strcmp(back.To, made.To) == 0 &&
               strcmp(back.Subject, made.Subject) == 0 && strcmp(back.SizeText, made.SizeText) == 0);
    FUZZ_CHECK(back.Size == made.Size && back.State == made.State);
    FUZZ_CHECK(memcmp(&back.Date, &made.Date, sizeof made.Date) == 0);
    return 0;
}
