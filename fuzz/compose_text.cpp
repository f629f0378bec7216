// compose_text.cpp: the compose window's text rules: what an opened file
// holds, the address pieces of a To field, the rows the address book picker
// writes back, line ends and the quoting of a reply.
//
// Checks: an opened file's header ends at its first empty line and holds
// only field lines; a field's pieces are trimmed, hold an at sign, stand in
// the field, and are the plain split when the field has no double quote;
// rows made from any name read back whole from the field they are written
// into; quoting marks every line and takes nothing away; line ends become
// CR LF without anything else changing.
#include "app/send/compose_rules.h"
#include "fuzz/fuzz_check.h"

#include <string>
#include <vector>

namespace {

void CheckOpenedFile(const std::string& input)
{
    const std::string text = WithCrlf(input.c_str());
    const OpenedFile file = ReadOpenedFile(text.c_str());
    if (!file.hasHeader) {
        FUZZ_CHECK(!file.draft && !file.mime && file.bodyOffset == 0);
        return;
    }
    // The header ends at the first empty line, which is not the first line.
    FUZZ_CHECK(file.bodyOffset >= 4 && file.bodyOffset <= text.size());
    FUZZ_CHECK(text.compare(file.bodyOffset - 4, 4, "\r\n\r\n") == 0);
    FUZZ_CHECK(text.find("\r\n\r\n") == file.bodyOffset - 4);
    FUZZ_CHECK(text.compare(0, 2, "\r\n") != 0);
    // Every line of it is a field or the folded rest of one.
    size_t line = 0;
    while (line < file.bodyOffset - 2) {
        const size_t end = text.find("\r\n", line);
        if (text[line] != ' ' && text[line] != '\t') {
            const size_t colon = text.find(':', line);
            FUZZ_CHECK(colon != std::string::npos && colon < end && colon > line);
            for (size_t i = line; i < colon; ++i)
                FUZZ_CHECK(text[i] > ' ' && text[i] < 127);
        } else {
            FUZZ_CHECK(line > 0);
        }
        line = end + 2;
    }
}

std::vector<std::string> PlainSplit(const std::string& field)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= field.size(); ++i) {
        if (i < field.size() && field[i] != ',' && field[i] != ';')
            continue;
        std::string piece = field.substr(start, i - start);
        const size_t first = piece.find_first_not_of(" \t");
        const size_t last = piece.find_last_not_of(" \t");
        piece = first == std::string::npos ? "" : piece.substr(first, last - first + 1);
        if (piece.find('@') != std::string::npos)
            pieces.push_back(piece);
        start = i + 1;
    }
    return pieces;
}

void CheckAddressField(const std::string& field)
{
    const std::vector<std::string> pieces = AddressFieldPieces(field.c_str());
    for (const std::string& piece : pieces) {
        FUZZ_CHECK(piece.find('@') != std::string::npos);
        FUZZ_CHECK(piece.front() != ' ' && piece.front() != '\t' && piece.back() != ' ' && piece.back() != '\t');
        FUZZ_CHECK(field.find(piece) != std::string::npos);
    }
    if (field.find('"') == std::string::npos)
        FUZZ_CHECK(pieces == PlainSplit(field));
}

// Rows made of names taken from the input (any bytes) and plain addresses
// read back from the field they are joined into.
void CheckRows(const std::string& input, InputChoices& choice)
{
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < input.size() && rows.size() < 6) {
        const size_t length = choice.Below(12);
        const std::string name = input.substr(at, length);
        at += length;
        const std::string address = "user" + std::to_string(rows.size()) + "@example.org";
        rows.push_back(AddressRow(name.c_str(), address.c_str()));
        FUZZ_CHECK(rows.back().size() >= address.size() + 2);
    }
    // Each row begins with a double quote or "<" and ends with ">".
    FUZZ_CHECK(AddressFieldPieces(JoinAddressRows(rows).c_str()) == rows);
}

void CheckLineEnds(const std::string& input)
{
    const std::string crlf = WithCrlf(input.c_str());
    for (size_t i = 0; i < crlf.size(); ++i) {
        if (crlf[i] == '\n')
            FUZZ_CHECK(i > 0 && crlf[i - 1] == '\r');
    }
    // Taking out the CR put before each bare LF gives the text back.
    const std::string text = input.c_str();
    for (size_t i = 0, j = 0; i < text.size(); ++i, ++j) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            FUZZ_CHECK(crlf[j] == '\r');
            ++j;
        }
        FUZZ_CHECK(j < crlf.size() && crlf[j] == text[i]);
    }
    FUZZ_CHECK(crlf.size() >= text.size());
    const std::string quoted = QuotedReply(input.c_str());
    FUZZ_CHECK(quoted.compare(0, 2, "> ") == 0);
    std::string unquoted = quoted.substr(2);
    for (size_t at = unquoted.find("\n> "); at != std::string::npos; at = unquoted.find("\n> ", at + 1))
        unquoted.erase(at + 1, 2);
    FUZZ_CHECK(unquoted == crlf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = InputText(data, size);
    InputChoices choice(data, size);
    CheckOpenedFile(input);
    CheckAddressField(input.c_str());
    CheckRows(input, choice);
    CheckLineEnds(input);
    return 0;
}
