// mime_parser.cpp: splits a raw message into body parts and attachments.
//
// The parse is one recursive walk over sections (a header block and, for a
// multipart, the parts found by searching its boundary key up to the end of
// the part that encloses it). It follows a few simple rules rather than the full grammar, so that
// malformed mail still shows something. Hostile mail is kept bounded:
// - nesting stops at kMaxMimeDepth, and a part that repeats an enclosing
//   boundary is taken as a leaf;
// - every section entered and every record made count toward kMaxMimeParts;
// - a part ends at the first delimiter line of any boundary being walked, not
//   only at its own boundary's (RFC 2046): a nested multipart that lacks its
//   next or closing delimiter ends where its enclosing part ends. So no byte
//   of the text belongs to two parts (but for the head part's whole-body
//   fallback, see PlainBody), and the header blocks and bodies found together
//   never exceed the text;
// - boundary keys are searched in an index of the delimiter lines, which keeps
//   the matches of every key searched, so parts that search the same key again
//   or search keys found nowhere cost no scan of the text;
// - the head part is scanned for uuencoded blocks once, and that scan
//   searches each end marker once; a block ends at its first "end" line and
//   holds no other "begin" line, so blocks never overlap either.
#include "app/mime/mime_message.h"

#include "app/mime/delimiter_index.h"
#include "app/mime/mime_search.h"
#include "common/fixed_text.h"
#include "common/header_field.h"
#include "common/text_search.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Trims blanks from [*start, *end).
void TrimSpan(const char* text, size_t* start, size_t* end)
{
    while (*start < *end && IsBlank(text[*start]))
        ++*start;
    while (*end > *start && IsBlank(text[*end - 1]))
        --*end;
}

// Where the next "\r\n\r\n" at or after from starts, or length.
size_t HeaderEnd(const char* text, size_t from, size_t length)
{
    size_t at = FindInRange(text, from, length, "\r\n\r\n", 4);
    return at == kNotFound ? length : at;
}

struct Classification {
    uint32_t kind;
    char contentType[128];
    bool hasName;
    size_t nameStart, nameEnd;  // the raw name in the text
};

// The media type, the kind and the file name of the header block at start
// (blockLength bytes, or the folded Content-Type value when 0).
Classification Classify(const char* text, size_t textLength, size_t start, size_t blockLength)
{
    Classification c = {};
    c.kind = KindNone;
    HeaderField ct = FindHeaderField(text + start, "\r\n\r\n", "\nContent-Type:", nullptr);
    if (!ct.found)
        return c;
    size_t valueStart = start + ct.valueOffset;
    size_t valueEnd = valueStart + ct.valueLength;
    size_t typeEnd = blockLength > 0 ? start + blockLength : valueEnd;
    if (typeEnd < valueStart)
        typeEnd = valueStart;
    if (typeEnd > textLength)
        typeEnd = textLength;
    size_t cut = FindInRange(text, valueStart, typeEnd, "\r\n", 2);
    if (cut != kNotFound)
        typeEnd = cut;
    const char* semicolon =
        static_cast<const char*>(memchr(text + valueStart, ';', typeEnd - valueStart));
    if (semicolon != nullptr)
        typeEnd = size_t(semicolon - text);
    size_t typeStart = valueStart;
    TrimSpan(text, &typeStart, &typeEnd);
    CopyTextN(c.contentType, sizeof c.contentType, text + typeStart, typeEnd - typeStart);

    if (EqualNoCase(c.contentType, "text/", 5))
        c.kind = EqualNoCase(c.contentType + 5, "html", 4) ? KindHtml : KindText;
    else if (EqualNoCase(c.contentType, "multipart/", 10))
        c.kind = KindMultipart;
    else
        c.kind = KindAttachment;

    size_t fieldEnd = valueEnd;
    size_t name = FindInRange(text, valueStart, valueEnd, "name=", 5);
    if (name != kNotFound) {
        name += 5;
    } else {
        HeaderField cd = FindHeaderField(text + start, "\r\n\r\n", "Content-Disposition:", nullptr);
        if (cd.found) {
            size_t cdStart = start + cd.valueOffset;
            fieldEnd = cdStart + cd.valueLength;
            name = FindInRange(text, cdStart, fieldEnd, "filename=", 9);
            if (name != kNotFound)
                name += 9;
        }
    }
    if (name == kNotFound)
        return c;
    c.kind = KindAttachment;
    size_t nameEnd = fieldEnd;
    cut = FindInRange(text, name, nameEnd, "\r\n", 2);
    if (cut != kNotFound)
        nameEnd = cut;
    semicolon = static_cast<const char*>(memchr(text + name, ';', nameEnd - name));
    if (semicolon != nullptr)
        nameEnd = size_t(semicolon - text);
    TrimSpan(text, &name, &nameEnd);
    if (name < nameEnd && text[name] == '"') {
        ++name;
        const char* quote = static_cast<const char*>(memchr(text + name, '"', nameEnd - name));
        if (quote != nullptr)
            nameEnd = size_t(quote - text);
    }
    c.hasName = true;
    c.nameStart = name;
    c.nameEnd = nameEnd;
    return c;
}

uint32_t EncodingOf(const char* text, size_t from, size_t to)
{
    size_t at = FindInRange(text, from, to, "\nContent-Transfer-Encoding:");
    if (at == kNotFound)
        return EncodingNone;
    at += 27;
    while (at < to && IsBlank(text[at]))
        ++at;
    if (FindInRange(text, at, to, "quoted-printable", 16) == at)
        return EncodingQuotedPrintable;
    if (FindInRange(text, at, to, "base64", 6) == at)
        return EncodingBase64;
    return EncodingNone;
}

// A boundary key ("\r\n--" and the boundary) and where it matches.
struct Boundary {
    char* key;
    size_t length;
    const DelimiterMatches* matches;
};

struct ParseState {
    MimeMessage* message;
    const char* text;
    size_t length;
    MimePart* partsTail;
    MimePart* attachmentsTail;
    bool headFilled;
    bool headScanned;
    uint32_t records;       // records made and sections that made none
    bool stopped;           // out of memory or out of records
    DelimiterIndex* delimiters;  // made at the first boundary search
    const Boundary* open[kMaxMimeDepth + 1];  // the boundaries being walked
    int depth;
};

void OutOfMemory(ParseState& s)
{
    s.stopped = true;
    s.message->parseStatus = ST_NO_MEMORY;
}

// Counts one more record or section toward kMaxMimeParts; false (and the
// parse stops) when the count is used up.
bool CountPart(ParseState& s)
{
    if (s.stopped)
        return false;
    if (s.records >= kMaxMimeParts) {
        s.stopped = true;
        return false;
    }
    ++s.records;
    return true;
}

MimePart* MakeRecord(ParseState& s)
{
    if (!CountPart(s))
        return nullptr;
    MimePart* part = NewMimePart(s.message);
    if (part == nullptr)
        OutOfMemory(s);
    return part;
}

// The first "\r\nend\r\n" at or after from, remembered so that a body with
// many "begin" lines is searched for it once.
struct EndMarkerCache {
    size_t searchedFrom = kNotFound;
    size_t found = kNotFound;
};

size_t NextEndMarker(ParseState& s, EndMarkerCache& cache, size_t from, size_t to)
{
    bool valid = cache.searchedFrom != kNotFound && cache.searchedFrom <= from &&
                 (cache.found == kNotFound || cache.found >= from);
    if (!valid) {
        cache.searchedFrom = from;
        cache.found = FindInRange(s.text, from, to, "\r\nend\r\n", 7);
    }
    return cache.found;
}

void UuencodeScan(ParseState& s, MimePart* record)
{
    const char* text = s.text;
    size_t bodyEnd = size_t(record->bodyOffset) + record->bodyLength;
    size_t pos = record->bodyOffset;
    bool first = true;
    EndMarkerCache cache;
    while (!s.stopped) {
        size_t begin = FindInRange(text, pos, bodyEnd, "\r\nbegin ", 8);
        if (begin == kNotFound)
            return;
        size_t after = begin + 8;
        pos = after;
        size_t end = NextEndMarker(s, cache, after, bodyEnd);
        if (end == kNotFound && bodyEnd >= 6) {
            size_t tail = FindInRange(text, bodyEnd - 6, bodyEnd, "\r\nend", 5);
            if (tail != kNotFound && tail >= after)
                end = tail;
        }
        if (end == kNotFound)
            continue;
        // A block ends at its first "end" line: a "begin" line that another
        // one follows before it starts no block, so blocks never overlap.
        if (FindInRange(text, after, end, "\r\nbegin ", 8) != kNotFound)
            continue;
        // "begin", an octal mode, a blank and a name on the rest of the line.
        size_t p = after;
        while (p < end && IsBlank(text[p]))
            ++p;
        size_t modeStart = p;
        while (p < end && text[p] >= '0' && text[p] <= '7')
            ++p;
        if (p == modeStart || p >= end || !IsBlank(text[p]))
            continue;
        size_t lineEnd = FindInRange(text, p, end, "\r\n", 2);
        if (lineEnd == kNotFound)
            continue;
        size_t nameStart = p, nameEnd = lineEnd;
        TrimSpan(text, &nameStart, &nameEnd);
        if (nameStart == nameEnd)
            continue;
        if (nameEnd - nameStart > 259)
            nameEnd = nameStart + 259;
        MimePart* part = MakeRecord(s);
        if (part == nullptr)
            return;
        part->fileName = static_cast<char*>(malloc(nameEnd - nameStart + 1));
        if (part->fileName == nullptr) {
            FreeMimePart(part);
            OutOfMemory(s);
            return;
        }
        memcpy(part->fileName, text + nameStart, nameEnd - nameStart);
        part->fileName[nameEnd - nameStart] = '\0';
        if (first) {
            record->bodyLength = uint32_t(begin - record->bodyOffset);
            first = false;
        }
        part->info.kind = KindAttachment;
        part->info.encoding = EncodingUuencode;
        part->bodyOffset = uint32_t(lineEnd + 2);
        part->bodyLength = uint32_t(end - (lineEnd + 2));
        part->next = s.message->attachments;
        s.message->attachments = part;
        if (s.attachmentsTail == nullptr)
            s.attachmentsTail = part;
        pos = end;
    }
}

void ScanHeadOnce(ParseState& s)
{
    if (s.headScanned || !s.headFilled)
        return;
    s.headScanned = true;
    UuencodeScan(s, s.message->parts);
}

// The fallback body of the head part: everything after the header up to the
// POP3 terminator. When the parts found were all attachments, their bodies lie
// inside it, so it is not scanned for uuencoded blocks: a block there would
// share its bytes with an attachment.
void PlainBody(ParseState& s)
{
    MimePart* head = s.message->parts;
    size_t blank = FindInRange(s.text, 0, s.length, "\r\n\r\n", 4);
    size_t start = blank == kNotFound ? s.length : blank + 4;
    size_t end = FindInRange(s.text, start, s.length, "\r\n.\r\n", 5);
    if (end == kNotFound)
        end = s.length;
    head->info = s.message->info;
    head->bodyOffset = uint32_t(start);
    head->bodyLength = uint32_t(end - start);
    s.headFilled = true;
    if (s.message->attachments != nullptr)
        s.headScanned = true;
    ScanHeadOnce(s);
}

// Appends part to the list that starts at *head and ends at *tail.
void AppendTail(MimePart** head, MimePart** tail, MimePart* part)
{
    if (*tail == nullptr)
        *head = part;
    else
        (*tail)->next = part;
    *tail = part;
}

// A delimiter line of one of the boundaries being walked.
struct Delimiter {
    size_t at;  // where its "\r\n--" starts, or kNotFound
    int depth;  // the boundary's place in ParseState::open
};

// The first delimiter line at or after from of any boundary being walked.
// Where keys of several boundaries match at one place, the longest one names
// the line: a boundary that begins with another one is a line of its own.
Delimiter NextDelimiterOfAny(const ParseState& s, size_t from)
{
    Delimiter next = {kNotFound, -1};
    for (int i = 0; i < s.depth; ++i) {
        const Boundary* b = s.open[i];
        size_t at = NextDelimiter(s.delimiters, b->matches, b->length, from);
        if (at == kNotFound)
            continue;
        if (at < next.at || (at == next.at && b->length > s.open[next.depth]->length))
            next = {at, i};
    }
    return next;
}

// A section without a boundary. Returns where the enclosing multipart goes on
// searching for its delimiters: where this body ended (kNotFound: the text).
size_t Leaf(ParseState& s, size_t offset, size_t length)
{
    const char* text = s.text;
    size_t sectionEnd = offset + length;
    if (sectionEnd + 4 >= s.length) {
        CountPart(s);
        return kNotFound;
    }
    Classification c = Classify(text, s.length, offset, length);

    MimePart* part = nullptr;
    bool isNew = true;
    if (c.kind != KindAttachment && !s.headFilled) {
        if (!CountPart(s))
            return kNotFound;
        part = s.message->parts;
        isNew = false;
    } else {
        part = MakeRecord(s);
        if (part == nullptr)
            return kNotFound;
    }
    if (c.hasName) {
        size_t n = c.nameEnd - c.nameStart;
        part->fileName = static_cast<char*>(malloc(n + 1));
        if (part->fileName == nullptr) {
            if (isNew)
                FreeMimePart(part);
            OutOfMemory(s);
            return kNotFound;
        }
        memcpy(part->fileName, text + c.nameStart, n);
        part->fileName[n] = '\0';
    }
    part->info.kind = c.kind;
    CopyText(part->info.contentType, sizeof part->info.contentType, c.contentType);
    size_t charset = FindInRange(text, offset, sectionEnd, "charset=", 8);
    if (charset != kNotFound) {
        part->info.charset = ReadCharsetParameter(text + charset + 8, text + sectionEnd,
                                                  part->info.charsetName, sizeof part->info.charsetName);
    } else {
        part->info.charset = s.message->info.charset;
        CopyText(part->info.charsetName, sizeof part->info.charsetName, s.message->info.charsetName);
    }
    uint32_t encoding = EncodingOf(text, offset, sectionEnd);
    part->info.encoding = encoding != EncodingNone ? encoding : s.message->info.encoding;
    part->headerOffset = uint32_t(offset);
    part->headerLength = uint32_t(length);
    size_t bodyStart = sectionEnd + 4;
    part->bodyOffset = uint32_t(bodyStart);

    // Inside a multipart the body ends at the next delimiter line of any
    // boundary being walked; a single-part message's at the POP3 terminator.
    size_t end = s.depth > 0 ? NextDelimiterOfAny(s, sectionEnd + 2).at
                             : FindInRange(text, sectionEnd + 2, s.length, "\r\n.\r\n", 5);
    if (end == kNotFound)
        part->bodyLength = uint32_t(s.length - bodyStart);
    else if (end < bodyStart)
        part->bodyLength = 0;
    else
        part->bodyLength = uint32_t(end - bodyStart);

    if (c.kind == KindAttachment) {
        AppendTail(&s.message->attachments, &s.attachmentsTail, part);
    } else {
        if (isNew)
            AppendTail(&s.message->parts, &s.partsTail, part);
        else
            s.headFilled = true;
        ScanHeadOnce(s);
    }
    return s.depth > 0 ? end : kNotFound;
}

// The boundary key ("\r\n--" and the boundary) of the block, in a new buffer,
// or null when the block declares none (or memory ran out).
char* BoundaryKey(ParseState& s, size_t offset, size_t length, size_t* keyLength)
{
    const char* text = s.text;
    size_t at = FindInRange(text, offset, offset + length, "boundary=", 9);
    if (at == kNotFound)
        return nullptr;
    size_t start = at + 9, end = start;
    while (end < s.length && text[end] != '\r' && text[end] != '\n')
        ++end;
    TrimSpan(text, &start, &end);
    if (end > start && text[end - 1] == ';')
        --end;
    if (end > start && text[start] == '"') {
        ++start;
        if (end > start && text[end - 1] == '"')
            --end;
    }
    if (end == start)
        return nullptr;
    size_t n = 4 + (end - start);
    char* key = static_cast<char*>(malloc(n + 1));
    if (key == nullptr) {
        OutOfMemory(s);
        return nullptr;
    }
    memcpy(key, "\r\n--", 4);
    memcpy(key + 4, text + start, end - start);
    key[n] = '\0';
    *keyLength = n;
    return key;
}

bool KeyInUse(const ParseState& s, const char* key, size_t keyLength)
{
    for (int i = 0; i < s.depth; ++i) {
        if (s.open[i]->length == keyLength && EqualNoCase(s.open[i]->key, key, keyLength))
            return true;
    }
    return false;
}

// Where the boundary matches; false (and the parse stops) when memory ran out.
bool FindMatches(ParseState& s, Boundary* boundary)
{
    if (s.delimiters == nullptr)
        s.delimiters = NewDelimiterIndex(s.text, s.length);
    if (s.delimiters != nullptr)
        boundary->matches = FindDelimiterMatches(s.delimiters, boundary->key, boundary->length);
    if (boundary->matches == nullptr) {
        OutOfMemory(s);
        return false;
    }
    return true;
}

size_t Section(ParseState& s, size_t offset, size_t length, bool top);

// The part whose header block starts at blockStart, just after its delimiter
// (so it begins with the rest of that line). The block ends at the first
// blank line before the next delimiter line; a part without one holds header
// lines only and makes nothing. Returns where the search for delimiters goes on.
size_t Part(ParseState& s, size_t blockStart)
{
    Delimiter next = NextDelimiterOfAny(s, blockStart);
    // A blank line that ends right where the next delimiter line starts
    // ("\r\n\r\n--") still counts: that part has an empty body.
    size_t searchEnd = next.at == kNotFound ? s.length : next.at + 2;
    size_t blank = FindInRange(s.text, blockStart, searchEnd, "\r\n\r\n", 4);
    if (blank == kNotFound) {
        CountPart(s);
        return next.at;
    }
    return Section(s, blockStart, blank - blockStart, false);
}

// Parses the section at offset (its header block, length bytes); a multipart
// walks its parts. Returns where the enclosing multipart goes on searching for
// its delimiters (kNotFound: nothing is left to search).
size_t Section(ParseState& s, size_t offset, size_t length, bool top)
{
    if (s.stopped)
        return kNotFound;
    Boundary boundary = {};
    if (s.depth < kMaxMimeDepth)
        boundary.key = BoundaryKey(s, offset, length, &boundary.length);
    if (boundary.key != nullptr && KeyInUse(s, boundary.key, boundary.length)) {
        free(boundary.key);
        boundary.key = nullptr;
    }
    if (boundary.key == nullptr)
        return Leaf(s, offset, length);
    if ((!top && !CountPart(s)) || !FindMatches(s, &boundary)) {
        free(boundary.key);
        return kNotFound;
    }
    s.open[s.depth++] = &boundary;
    size_t pos = offset + length;
    size_t resume = kNotFound;
    bool ended = false;  // by the closing delimiter or the end of the text
    while (!s.stopped) {
        Delimiter next = NextDelimiterOfAny(s, pos);
        if (next.at == kNotFound) {
            ended = true;
            break;
        }
        if (next.depth != s.depth - 1) {
            // An enclosing part's delimiter: this multipart ends with that part.
            resume = next.at;
            break;
        }
        size_t afterKey = next.at + boundary.length;
        // The closing delimiter ("--" after the boundary) ends the section:
        // what follows it belongs to the enclosing part.
        if (afterKey + 2 <= s.length && s.text[afterKey] == '-' && s.text[afterKey + 1] == '-') {
            resume = afterKey + 2;
            ended = true;
            break;
        }
        pos = Part(s, afterKey);
        if (pos == kNotFound || pos >= s.length) {
            ended = true;
            break;
        }
    }
    if (top && ended && !s.stopped && !s.headFilled && s.message->parts->next == nullptr)
        PlainBody(s);
    --s.depth;
    free(boundary.key);
    return resume;
}

void Parse(MimeMessage* message)
{
    ParseState s = {};
    s.message = message;
    s.text = message->text;
    s.length = message->length;
    s.partsTail = message->parts;

    Classification c = Classify(s.text, s.length, 0, 0);
    message->info.kind = c.kind;
    CopyText(message->info.contentType, sizeof message->info.contentType, c.contentType);
    message->info.charset =
        MessageCharset(s.text, message->info.charsetName, sizeof message->info.charsetName);
    message->info.encoding = EncodingOf(s.text, 0, HeaderEnd(s.text, 0, s.length));

    HeaderField ct = FindHeaderField(s.text, "\r\n\r\n", "\nContent-Type:", "\r\n\r\n");
    if (!ct.found) {
        PlainBody(s);
        return;
    }
    size_t sectionEnd = ct.valueOffset + ct.valueLength;
    Section(s, ct.keyOffset, sectionEnd - ct.keyOffset, true);
    FreeDelimiterIndex(s.delimiters);
}

} // namespace

MimePart* NewMimePart(MimeMessage* message)
{
    MimePart* part = static_cast<MimePart*>(calloc(1, sizeof(MimePart)));
    if (part != nullptr)
        part->owner = message;
    return part;
}

void FreeMimePart(MimePart* part)
{
    if (part == nullptr)
        return;
    free(part->fileName);
    free(part->data);
    free(part);
}

MimeMessage* ParseMessage(const char* text, size_t length)
{
    MimeMessage* message = static_cast<MimeMessage*>(calloc(1, sizeof(MimeMessage)));
    if (message == nullptr)
        return nullptr;
    message->parts = NewMimePart(message);
    if (message->parts == nullptr) {
        free(message);
        return nullptr;
    }
    if (text == nullptr)
        return message;
    if (length == 0)
        length = strlen(text);
    if (length == 0 || length >= 0xFFFFFFF0u)
        return message;
    message->text = static_cast<char*>(malloc(length + 1));
    if (message->text == nullptr) {
        ReleaseMessage(message);
        return nullptr;
    }
    memcpy(message->text, text, length);
    message->text[length] = '\0';
    message->length = uint32_t(length);
    Parse(message);
    return message;
}

void ReleaseMessage(MimeMessage* message)
{
    if (message == nullptr)
        return;
    MimePart* lists[2] = {message->parts, message->attachments};
    for (MimePart* list : lists) {
        while (list != nullptr) {
            MimePart* next = list->next;
            FreeMimePart(list);
            list = next;
        }
    }
    free(message->text);
    free(message);
}

const char* RawMessageText(const MimeMessage* message, uint32_t* length)
{
    if (length != nullptr)
        *length = message != nullptr ? message->length : 0;
    return message != nullptr ? message->text : nullptr;
}

MimePart* FindPart(const MimeMessage* message, uint32_t want)
{
    if (message == nullptr)
        return nullptr;
    uint32_t kind = want == WantPlainText ? KindText : want == WantHtmlText ? KindHtml : want;
    for (MimePart* p = message->parts; p != nullptr; p = p->next) {
        if (p->info.kind == kind)
            return p;
    }
    if (want != WantPlainText && want != WantHtmlText)
        return nullptr;
    uint32_t other = want == WantPlainText ? KindHtml : KindText;
    MimePart* lastOther = nullptr;
    MimePart* lastNone = nullptr;
    for (MimePart* p = message->parts; p != nullptr; p = p->next) {
        if (p->info.kind == other)
            lastOther = p;
        else if (p->info.kind == KindNone)
            lastNone = p;
    }
    return lastOther != nullptr ? lastOther : lastNone;
}

StatusCode GetPartInfo(const MimeMessage* message, uint32_t want, PartInfo* out)
{
    if (message == nullptr || out == nullptr)
        return ST_BAD_ARGUMENT;
    if (want == 0)
        return ST_OK;
    MimePart* part = FindPart(message, want);
    *out = part != nullptr ? part->info : message->info;
    return ST_OK;
}

uint32_t GetContentFlags(const MimeMessage* message)
{
    if (message == nullptr)
        return 0;
    uint32_t flags = 0;
    for (MimePart* p = message->parts; p != nullptr; p = p->next) {
        if (p->info.kind == KindHtml)
            flags |= ContentHasHtml;
        else if (p->info.kind == KindText)
            flags |= ContentHasText;
    }
    if (message->attachments != nullptr)
        flags |= ContentHasAttachments;
    return flags;
}

MimePart* NextAttachment(const MimeMessage* message, const MimePart* previous)
{
    if (previous != nullptr)
        return previous->next;
    return message != nullptr ? message->attachments : nullptr;
}
