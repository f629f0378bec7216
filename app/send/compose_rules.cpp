// compose_rules.cpp: subject prefixes, quoting, the draft header, reading an
// opened file, header field checks and the picker's address rows.
#include "app/send/compose_rules.h"

#include "common/text_search.h"

#include <cstring>

namespace {

// The fields that tell a mail's header from text that merely has a colon in
// its first line.
const char* const kMailFields[] = {
    "From",       "To",          "Cc",           "Bcc",          "Subject",     "Date",
    "Reply-To",   "Sender",      "Message-ID",   "MIME-Version", "Content-Type", "Content-Transfer-Encoding",
    "Received",   "Return-Path", "X-Unsent",     "In-Reply-To",  "References",   "X-Mailer",
};

bool SameName(const char* name, size_t length, const char* wanted)
{
    // Lengths are compared first, so a two-letter name such as "To" cannot match a one-character
    // field name "T" or a longer name starting with it.
    return strlen(wanted) == length && EqualNoCase(name, wanted, length);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text)
{
    // Only spaces and tabs are trimmed, not line breaks.
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

std::string WithCrlf(const char* text)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (const char* p = text; *p != '\0'; ++p) {
        // Only a "\n" without a "\r" before it gets one, so "a\nb\r\nc" becomes "a\r\nb\r\nc". The
        // p == text test keeps p[-1] inside the string.
        if (*p == '\n' && (p == text || p[-1] != '\r'))
            out += '\r';
        out += *p;
    }
    return out;
}

std::string LeadingHeaderBlock(const char* raw, size_t length)
{
    // The block always begins with a line break. raw is searched as a terminated string. The block
    // ends after the first empty line, or takes all length bytes when raw has none.
    std::string block = "\r\n";
    if (raw != nullptr) {
        const char* end = strstr(raw, "\r\n\r\n");
        block.append(raw, end != nullptr ? static_cast<size_t>(end - raw) + 4 : length);
    }
    return block;
}

std::string QuotedReply(const char* text)
{
    const std::string lines = WithCrlf(text);
    // "> " goes before the first line and after every line break, so "a\nb" becomes "> a\r\n> b",
    // and a text ending in a line break ends with a bare "> ".
    std::string out = "> ";
    out.reserve(lines.size() + lines.size() / 16 + 2);
    for (char c : lines) {
        out += c;
        if (c == '\n')
            out += "> ";
    }
    return out;
}

std::string PrefixedSubject(const char* subject, const char* prefix)
{
    const std::string text = subject != nullptr ? subject : "";
    const size_t n = prefix != nullptr ? strlen(prefix) : 0;
    // The prefix test ignores case, so "RE: hi" keeps its form when the prefix is "Re: ". A null
    // or empty prefix leaves the subject as it is.
    if (n == 0 || (text.size() >= n && EqualNoCase(text.c_str(), prefix, n)))
        return text;
    return prefix + text;
}

std::string DraftHeader(const char* to, const char* cc, const char* bcc, const char* subject)
{
    auto text = [](const char* field) { return std::string(field != nullptr ? field : ""); };
    std::string header = "From:\r\nTo: " + text(to);
    // CC and BCC lines appear only when they are filled in; From, To and Subject are always
    // written, even when empty.
    if (cc != nullptr && cc[0] != '\0')
        header += "\r\nCC: " + text(cc);
    if (bcc != nullptr && bcc[0] != '\0')
        header += "\r\nBCC: " + text(bcc);
    header += "\r\nSubject: " + text(subject);
    // X-Unsent: 1 is what ReadOpenedFile later reports as a draft, and the empty line ends the
    // header.
    header += "\r\nX-Unsent: 1\r\n\r\n";
    return header;
}

OpenedFile ReadOpenedFile(const char* text)
{
    const OpenedFile none{};
    if (text == nullptr)
        return none;
    OpenedFile found{};
    bool mailField = false;
    bool first = true;
    for (const char* line = text;;) {
        // Lines must end in CRLF; a text without an empty CRLF line has no header.
        const char* end = strstr(line, "\r\n");
        if (end == nullptr)
            return none;  // no empty line ends a header
        if (end == line) {
            // An empty first line, or a header made only of unknown fields, means the text is
            // plain, not a mail. For example "Subject: x\r\n\r\nbody" gives bodyOffset 14.
            if (first || !mailField)
                return none;
            found.hasHeader = true;
            found.bodyOffset = static_cast<size_t>(end + 2 - text);
            return found;
        }
        // A line that starts with a blank continues the field before it and is accepted without
        // further checks.
        if (IsBlank(*line)) {
            if (first)
                return none;  // a folded line needs a field before it
        } else {
            // A field name is printable ASCII other than the colon, then a colon.
            const char* colon = line;
            while (colon < end && *colon > ' ' && *colon < 127 && *colon != ':')
                ++colon;
            // "Hello world: x" fails here, because the space stops the scan before the colon.
            if (colon == line || colon == end || *colon != ':')
                return none;
            const size_t length = static_cast<size_t>(colon - line);
            // Flags are combined with ||, so repeated or later fields never clear what an earlier
            // line set.
            for (const char* field : kMailFields)
                mailField = mailField || SameName(line, length, field);
            found.draft = found.draft || SameName(line, length, "X-Unsent");
            found.mime = found.mime || SameName(line, length, "Content-Type");
        }
        first = false;
        line = end + 2;
    }
}

bool HasHeaderControlCharacter(const char* text)
{
    if (text == nullptr)
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        // A tab is allowed; a CR or LF would start a new header line, and other control characters
        // are refused too.
        if ((*p < 0x20 && *p != '\t') || *p == 0x7F)
            return true;
    }
    return false;
}

std::vector<std::string> AddressFieldPieces(const char* field)
{
    std::vector<std::string> pieces;
    if (field == nullptr)
        return pieces;
    std::string piece;
    bool quoted = false;
    // Each piece is trimmed of blanks and kept only if it holds an "@", so in "\"Doe, J\" <j@x>,
    // bob" the first piece is kept and "bob" is dropped.
    auto finish = [&] {
        const std::string trimmed = Trimmed(piece);
        if (trimmed.find('@') != std::string::npos)
            pieces.push_back(trimmed);
        piece.clear();
    };
    for (const char* p = field; *p != '\0'; ++p) {
        // Inside quotes a backslash and the character after it are copied together, so an escaped
        // quote neither ends the quotes nor is lost.
        if (quoted && *p == '\\' && p[1] != '\0') {
            piece += *p++;
            piece += *p;
            continue;
        }
        if (*p == '"')
            quoted = !quoted;
        // Commas and semicolons split only outside quotes; an unbalanced quote keeps the rest of
        // the field as one piece.
        if (!quoted && (*p == ',' || *p == ';')) {
            finish();
            continue;
        }
        piece += *p;
    }
    finish();
    return pieces;
}

std::string AddressRow(const char* name, const char* address)
{
    // Without a name the row is just "<address>".
    const std::string bracketed = std::string("<") + (address != nullptr ? address : "") + ">";
    if (name == nullptr || name[0] == '\0')
        return bracketed;
    std::string row = "\"";
    for (const char* p = name; *p != '\0'; ++p) {
        // Quotes and backslashes in the name are escaped, so A "B" becomes "A \"B\"" <a@x>.
        if (*p == '"' || *p == '\\')
            row += '\\';
        row += *p;
    }
    return row + "\" " + bracketed;
}

std::string JoinAddressRows(const std::vector<std::string>& rows)
{
    std::string field;
    for (const std::string& row : rows) {
        // Empty rows are skipped, so the field never gets ", , " or a leading comma.
        if (row.empty())
            continue;
        if (!field.empty())
            field += ", ";
        field += row;
    }
    return field;
}
