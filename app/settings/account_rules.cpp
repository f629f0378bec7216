// account_rules.cpp: the account name rules and the control character test.
#include "app/settings/account_rules.h"

#include "app/engine/mail_records.h"

#include <cctype>
#include <cstring>

namespace {

// Compared without regard to case and only against a name of exactly its length, so
// "_glb_settings_" is reserved while "_GLB_SETTINGS_2" is not.
const char kGlobalRulesKey[] = "_GLB_SETTINGS_";
// These are the characters Windows refuses in file names. strpbrk finds any one of them anywhere
// in the name.
const char kForbidden[] = "\\/:*?\"<>|";

// Compares exactly length bytes, folding ASCII letters only. Callers first make sure the name has
// at least that many bytes before the first dot, so the loop never runs past the name's
// terminator.
bool SameNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, alone or before a dot: Windows
// opens the device instead of a folder of that name.
bool IsDeviceName(const char* name)
{
    // The stem is the text before the first dot, with trailing spaces cut off. For example, "nul
    // .txt" gives the stem "nul" of length 3, which matches NUL. "COM10" has a stem of 5, so it is
    // not a device name.
    size_t stem = strcspn(name, ".");
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kDevices) {
        if (stem == 3 && SameNoCase(name, device, 3))
            return true;
    }
    return stem == 4 && (SameNoCase(name, "COM", 3) || SameNoCase(name, "LPT", 3)) && name[3] >= '1' &&
           name[3] <= '9';
}

}  // namespace

bool HasControlCharacter(const char* text)
{
    if (text == nullptr)
        return false;
    // Bytes are read as unsigned, so bytes from 0x80 upward (non-ASCII text) never count as
    // control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        if (*p < 0x20 || *p == 0x7F)
            return true;
    }
    return false;
}

AccountNameProblem CheckAccountName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return NAME_EMPTY;
    const size_t length = strlen(name);
    // The length is in bytes: a 64-byte name passes and a 65-byte name is NAME_TOO_LONG.
    if (length > kAccountNameMax)
        return NAME_TOO_LONG;
    if (HasControlCharacter(name) || strpbrk(name, kForbidden) != nullptr)
        return NAME_BAD_CHARACTER;
    // The checks run in order: empty, then too long, then bad character, then reserved.
    // name[length - 1] is valid because the name is known to be non-empty. "Home." and ".." end in
    // a dot and are reserved.
    if ((length == sizeof kGlobalRulesKey - 1 && SameNoCase(name, kGlobalRulesKey, length)) ||
        name[length - 1] == '.' || IsDeviceName(name))
        return NAME_RESERVED;
    return NAME_OK;
}

namespace {

// proposed is the port put in the field; other is a second port that also counts as usual for that
// security.
struct UsualPorts {
    unsigned proposed;
    unsigned other;  // 0: none
};

// The usual ports of a security choice; {0, 0} for one not known.
UsualPorts Usual(bool outgoing, unsigned security)
{
    switch (security) {
    case SECURITY_NONE:
        return outgoing ? UsualPorts{25, 587} : UsualPorts{110, 0};
    case SECURITY_START_TLS:
        return outgoing ? UsualPorts{587, 25} : UsualPorts{110, 0};
    case SECURITY_TLS:
        return outgoing ? UsualPorts{465, 0} : UsualPorts{995, 0};
    default:
        return {0, 0};
    }
}

bool IsUsual(const UsualPorts& usual, unsigned port)
{
    // Port 0 is never usual, so a security this code does not know ({0, 0}) matches no port.
    return port != 0 && (port == usual.proposed || port == usual.other);
}

} // namespace

unsigned ProposedServerPort(bool outgoing, unsigned previous, unsigned chosen, unsigned port)
{
    UsualPorts before = Usual(outgoing, previous);
    UsualPorts after = Usual(outgoing, chosen);
    // Example, outgoing: switching from SECURITY_NONE to SECURITY_TLS with port 25 gives 465. The
    // same port 25 with SECURITY_START_TLS stays 25, because it is that choice's other port. A
    // port such as 2525 always stays as it is.
    if (after.proposed == 0 || !IsUsual(before, port) || IsUsual(after, port))
        return port;
    return after.proposed;
}
