// account_rules.h: what the program accepts as an account's name and as the
// texts of an account's fields, and the port that goes with a server's
// security.
//
// An account's name names its registry key under the store key and its folder
// under the download root. A name with a backslash would nest keys (the
// account would vanish at the next start, and deleting "Home\Filters" would
// delete the rules of "Home"); "_GLB_SETTINGS_" is the key of the global
// rules; ".." or a colon would take the folder out of the download root; and
// Windows cannot make folders of device names, of names that end in a dot, or
// of names with the characters \ / : * ? " < > |. Texts that go into POP3 and
// SMTP commands and into message headers must not hold line breaks.
#pragma once
#include <cstddef>

// The longest account name accepted (in bytes).
constexpr size_t kAccountNameMax = 64;

enum AccountNameProblem {
    NAME_OK,
    NAME_EMPTY,
    NAME_TOO_LONG,        // more than kAccountNameMax characters
    NAME_BAD_CHARACTER,   // a control character or one of \ / : * ? " < > |
    NAME_RESERVED,        // "_GLB_SETTINGS_" in any letter case, a device
                          // name (CON, NUL, COM1, ... with or without an
                          // extension) or a name that ends in a dot
};

// Judges a name as it will be stored (already trimmed). Null counts as empty.
AccountNameProblem CheckAccountName(const char* name);

// True when text holds a byte below 0x20 (line breaks, tabs and the other
// control characters) or DEL (0x7F). Null holds none.
bool HasControlCharacter(const char* text);

// The port a server dialog shows once the user has switched the server's
// security (SECURITY_NONE, SECURITY_START_TLS, SECURITY_TLS) from previous
// to chosen; outgoing is the SMTP server, else the POP3 server. When the
// port field still holds a usual port of the previous choice that is not
// one of the chosen one's, the chosen one's usual port is proposed;
// otherwise the port stays as the user set it. Usual ports: POP3 110 without
// TLS and with STLS, 995 over TLS; SMTP 25 or 587 without TLS and with
// STARTTLS (25 proposed for none, 587 for STARTTLS), 465 over TLS. A
// security this program does not know has no usual port.
unsigned ProposedServerPort(bool outgoing, unsigned previous, unsigned chosen, unsigned port);
