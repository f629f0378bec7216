// compose_rules.h: the text rules of the compose window and of the address
// book picker: subject prefixes, quoting a reply, the draft file's header and
// reading an opened file, header fields fit to send, and the address rows the
// picker shows and writes back. No Windows API here.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The text with every bare line feed turned into CR LF, as a multi-line edit
// control needs it. Null gives an empty text.
std::string WithCrlf(const char* text);

// The header block at the start of a message (length bytes of raw, up to
// and with the empty line that ends it, or all of it), with a line break put
// in front: a key such as "\nFrom:" then finds the first field too.
std::string LeadingHeaderBlock(const char* raw, size_t length);

// A reply's quoted text: "> " in front of every line, the empty ones and the
// last one included, lines ending in CR LF. Null gives "> ".
std::string QuotedReply(const char* text);

// The subject with prefix in front ("RE: ", "FW: "), unless it already begins
// with prefix (ASCII letters compared without regard to case). Null subject
// counts as empty.
std::string PrefixedSubject(const char* subject, const char* prefix);

// The header a saved draft begins with: an empty From line, To, CC and BCC
// (each only when not empty), Subject, "X-Unsent: 1" and the empty line that
// ends the header. Null fields count as empty.
std::string DraftHeader(const char* to, const char* cc, const char* bcc, const char* subject);

// What a file opened in the compose window holds, judged on its text with CR
// LF line ends. A file begins with a header block only when every line before
// its first empty line is a header field (or the folded rest of one) and one
// of them is a field mail carries (From, To, Subject, Date, X-Unsent...): a
// plain text file whose first line happens to hold a colon keeps that line.
struct OpenedFile {
    bool hasHeader;     // the text begins with a header block
    bool draft;         // the header holds an "X-Unsent:" field
    bool mime;          // the header holds a "Content-Type:" field
    size_t bodyOffset;  // where the text after the header begins (0 without one)
};
OpenedFile ReadOpenedFile(const char* text);

// True when a header field's text holds a control character other than TAB
// (a line break would end the field and start another, or end the command it
// is sent in). Null holds none.
bool HasHeaderControlCharacter(const char* text);

// The addresses typed into a To, CC or BCC field, in field order: the pieces
// between commas and semicolons that hold an at sign, trimmed of blanks and
// tabs. Commas and semicolons inside double quotes (a display name such as
// "Smith, Ann") do not split.
std::vector<std::string> AddressFieldPieces(const char* field);

// The row the picker shows for a name and an address: "\"name\" <address>",
// or "<address>" when the name is empty. A double quote or a backslash in the
// name is written with a backslash in front, so that the name stays one
// quoted text.
std::string AddressRow(const char* name, const char* address);

// The field text of a list: its non-empty rows in order, separated by ", ".
std::string JoinAddressRows(const std::vector<std::string>& rows);
