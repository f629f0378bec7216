// dialog_helpers.cpp: numbers and texts read from dialog controls.
#include "app/ui/dialog_helpers.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "app/resources/resource_ids.h"
#include "common/message_box.h"

namespace {

// Parses an unsigned decimal number with optional blanks around it.
bool ParseUnsigned(const char* text, uint32_t* value)
{
    // Only leading blanks and tabs are skipped.
    while (*text == ' ' || *text == '\t')
        text++;
    // At least one digit is required, so "", "  " and "-5" all fail.
    if (*text < '0' || *text > '9')
        return false;
    // A 64-bit accumulator cannot overflow: the largest value before the check is 0xFFFFFFFF * 10
    // + 9. "4294967296" is rejected at its last digit.
    uint64_t number = 0;
    while (*text >= '0' && *text <= '9') {
        number = number * 10 + static_cast<uint64_t>(*text - '0');
        if (number > 0xFFFFFFFFu)
            return false;
        text++;
    }
    while (*text == ' ' || *text == '\t')
        text++;
    // Anything left after the trailing blanks fails, for example "12a" or "1 2".
    if (*text != '\0')
        return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

HWND ControlOf(void* dialog, int id)
{
    HWND window = static_cast<HWND>(dialog);
    // Id 0 stands for the dialog window itself.
    return id == 0 ? window : GetDlgItem(window, id);
}

}  // namespace

int GetInt(void* dialog, int id, uint32_t* value, uint32_t minimum, uint32_t maximum)
{
    char text[32];
    HWND control = ControlOf(dialog, id);
    int length = control != nullptr ? GetWindowTextLengthA(control) : 0;
    uint32_t number = 0;
    // Text of 31 or more characters is rejected before it is read, so a long number is never cut
    // short into a wrong value.
    bool ok = control != nullptr && length < static_cast<int>(sizeof text) - 1;
    if (ok) {
        GetWindowTextA(control, text, sizeof text);
        ok = ParseUnsigned(text, &number);
    }
    if (!ok) {
        ShowMessage(dialog, MB_OK, IDS_TITLE_ERROR, IDS_GETINT_BAD_VALUE);
        return -1;
    }
    // With no destination the call only validates the field and returns 0.
    if (value == nullptr)
        return 0;
    // Inverted limits, such as 10 and 5, store the number unclamped.
    if (minimum != 0 && maximum != 0 && minimum > maximum) {
        *value = number;
        return 0;
    }
    // With limits 1 and 65535, an input of 0 becomes 1 and 70000 becomes 65535.
    if (minimum != 0 && number < minimum)
        number = minimum;
    if (maximum != 0 && number > maximum)
        number = maximum;
    *value = number;
    return 0;
}

StatusCode GetTextAlloc(void* dialog, int id, char** text)
{
    if (text == nullptr)
        return ST_BAD_ARGUMENT;
    HWND control = ControlOf(dialog, id);
    int length = control != nullptr ? GetWindowTextLengthA(control) : 0;
    char* copy = nullptr;
    // With a length of 0 or no control, copy stays null; the old *text is still freed and replaced
    // by null.
    if (length > 0) {
        copy = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
        if (copy == nullptr)
            return ST_NO_MEMORY;
        int got = GetWindowTextA(control, copy, length + 1);
        // The text may be shorter than the reported length, so the copy is terminated at the count
        // actually read.
        copy[got > 0 ? got : 0] = '\0';
        if (copy[0] == '\0') {
            free(copy);
            copy = nullptr;
        }
    }
    // The old text is freed only after the new copy exists, so running out of memory leaves *text
    // as it was.
    free(*text);
    *text = copy;
    return ST_OK;
}

int TextEquals(void* dialog, int id, const char* text)
{
    char current[kControlTextMax + 1];
    current[0] = '\0';
    HWND control = ControlOf(dialog, id);
    if (control != nullptr)
        GetWindowTextA(control, current, sizeof current);
    // A missing control reads as empty, so it equals a null or "" text.
    return strcmp(current, text != nullptr ? text : "") == 0 ? 1 : 0;
}
