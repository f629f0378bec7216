// mime_composer.cpp: builds outgoing MIME messages from a text and files.
#include "app/mime/mime_composer.h"

#include "common/fixed_text.h"
#include "common/mime_charset.h"
#include "common/mime_codecs.h"
#include "common/small_random.h"
#include "common/text_search.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Header lines longer than this are cut.
constexpr size_t kLineSize = 1024;

// Callers check that the sink and its sendLine are set before the first Send, so this only passes
// the sink's context along with the line.
StatusCode Send(const LineSink* sink, const char* line)
{
    return sink->sendLine(sink->context, line);
}

// Reads the whole file into a new buffer; false when it cannot be read or is empty.
bool ReadWholeFile(const char* path, unsigned char** bytes, size_t* size)
{
    // Binary mode keeps the byte count from ftell equal to what fread returns.
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    bool ok = false;
    unsigned char* buffer = nullptr;
    size_t length = 0;
    // The size comes from seeking to the end; end > 0 turns away both empty files and an ftell
    // failure (-1), and the seek back to the start must succeed before reading.
    if (fseek(file, 0, SEEK_END) == 0) {
        long end = ftell(file);
        if (end > 0 && fseek(file, 0, SEEK_SET) == 0) {
            length = size_t(end);
            buffer = static_cast<unsigned char*>(malloc(length));
            // A short read counts as failure, so a partly read file is never attached.
            ok = buffer != nullptr && fread(buffer, 1, length, file) == length;
        }
    }
    fclose(file);
    // On any failure the buffer, possibly null, is freed and *bytes and *size stay untouched.
    if (!ok) {
        free(buffer);
        return false;
    }
    *bytes = buffer;
    *size = length;
    return true;
}

} // namespace

// A nonzero seed gives the same boundary on every call, while seed 0 seeds from the clock.
void MakeBoundary(char* out, size_t capacity, unsigned seed)
{
    // rand() is too narrow on some systems for the ranges of the numbers.
    SmallRandom random = seed != 0 ? SmallRandom{seed} : SmallRandom::Seeded(uint32_t(time(nullptr)));
    if (random.state == 0)
        random.state = 1;
    char letters[3];
    for (char& letter : letters)
        letter = char(random.From('A', 25));
    unsigned a = random.From(17821, 82178);
    unsigned b = random.From(10000, 89999);
    unsigned c = random.From(90000, 9999);
    // The three numbers are joined without separators, so the boundary's length depends on how
    // many digits each one has.
    snprintf(out, capacity, "boundary_%c%c%c%u%u%u", letters[0], letters[1], letters[2], a, b, c);
}

MimeMessage* NewComposedMessage()
{
    // calloc leaves attachments and text null and attachmentsNumbered false.
    MimeMessage* message = static_cast<MimeMessage*>(calloc(1, sizeof(MimeMessage)));
    if (message == nullptr)
        return nullptr;
    message->parts = NewMimePart(message);
    if (message->parts == nullptr) {
        free(message);
        return nullptr;
    }
    return message;
}

void ReleaseComposedMessage(MimeMessage* message)
{
    // Composed and parsed messages share one release, which frees both lists with each record's
    // fileName and data.
    ReleaseMessage(message);
}

StatusCode SetComposedText(MimeMessage* message, const char* text, const PartInfo* info)
{
    if (message == nullptr || text == nullptr || message->parts == nullptr)
        return ST_BAD_ARGUMENT;
    // The copy is made before the old text is freed, so a failed allocation leaves the head part
    // as it was.
    char* copy = DuplicateText(text);
    if (copy == nullptr)
        return ST_NO_MEMORY;
    MimePart* head = message->parts;
    free(head->data);
    head->data = copy;
    if (info != nullptr)
        head->info = *info;
    else
        head->info = PartInfo{};
    // These are forced whatever info says, so WritePart always takes the text path for the head
    // part.
    head->info.kind = KindText;
    head->info.encoding = EncodingNone;
    return ST_OK;
}

StatusCode AddAttachment(MimeMessage* message, const void* bytes, size_t size, const char* path,
                         MimePart** record)
{
    if (record != nullptr)
        *record = nullptr;
    // Bytes with size 0 count as absent, and the file at path is read instead.
    bool haveBytes = bytes != nullptr && size > 0;
    if (message == nullptr || (!haveBytes && path == nullptr))
        return ST_BAD_ARGUMENT;
    unsigned char* fileBytes = nullptr;
    if (!haveBytes) {
        // This overwrites size with the file's length.
        if (!ReadWholeFile(path, &fileBytes, &size))
            return ST_SERVER_ERROR;
        bytes = fileBytes;
    }
    StatusCode result = ST_OK;
    MimePart* part = NewMimePart(message);
    if (part == nullptr) {
        result = ST_NO_MEMORY;
    } else if (path != nullptr && (part->fileName = DuplicateText(path)) == nullptr) {
        result = ST_NO_MEMORY;
    } else if ((part->data = Base64Encode(bytes, ptrdiff_t(size))) == nullptr) {
        result = ST_SERVER_ERROR;
    }
    // The file buffer goes on every path, because only the encoded copy is kept.
    free(fileBytes);
    if (result != ST_OK) {
        // The part is not linked yet, so freeing it is enough, and a null part is ignored.
        FreeMimePart(part);
        return result;
    }
    part->info.kind = KindAttachment;
    part->info.encoding = EncodingBase64;
    // Prepending puts the newest attachment first, and clearing the flag makes AttachmentPosition
    // renumber the list.
    part->next = message->attachments;
    message->attachments = part;
    message->attachmentsNumbered = false;
    if (record != nullptr)
        *record = part;
    return ST_OK;
}

StatusCode RemoveAttachment(MimePart* record)
{
    if (record == nullptr || record->owner == nullptr)
        return ST_BAD_ARGUMENT;
    // Walking the links lets the first record be unlinked without a special case.
    for (MimePart** link = &record->owner->attachments; *link != nullptr; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->owner->attachmentsNumbered = false;
            FreeMimePart(record);
            return ST_OK;
        }
    }
    // A record not in the attachment list, such as a head part, is left alone and not freed.
    return ST_BAD_ARGUMENT;
}

bool HasAttachments(const MimeMessage* message)
{
    return message != nullptr && message->attachments != nullptr;
}

StatusCode WritePart(const LineSink* sink, const PartInfo* info, const char* name, const char* data,
                     const char* boundary)
{
    if (sink == nullptr || sink->sendLine == nullptr || info == nullptr)
        return ST_BAD_ARGUMENT;
    char line[kLineSize];
    StatusCode result = ST_OK;
    // A null boundary means a single-part message with no delimiter line.
    if (boundary != nullptr) {
        snprintf(line, sizeof line, "--%s", boundary);
        result = Send(sink, line);
    }
    if (info->kind == KindAttachment) {
        // An attachment without data sends only its delimiter line.
        if (data == nullptr)
            return result;
        // The file name and its extension, without the folder.
        char file[256] = "";
        char extension[256] = "";
        if (name != nullptr) {
            // Only the last component is used: "C:\mail\photo.JPG" gives file "photo" and
            // extension ".JPG", and "a.tar.gz" gives "a.tar" and ".gz".
            const char* base = name;
            for (const char* p = name; *p != '\0'; ++p) {
                if (*p == '\\' || *p == '/')
                    base = p + 1;
            }
            const char* dot = strrchr(base, '.');
            size_t baseLength = dot != nullptr ? size_t(dot - base) : strlen(base);
            CopyTextN(file, sizeof file, base, baseLength);
            if (dot != nullptr)
                CopyText(extension, sizeof extension, dot);
        }
        const char* type = "application/octet-stream";
        const char* ext = extension[0] == '.' ? extension + 1 : extension;
        // A count of 4 reaches the terminator of "jpg", so "jpgx" stays octet-stream while "JPG"
        // still matches.
        if (EqualNoCase(ext, "jpg", 4))
            type = "image/jpeg";
        else if (EqualNoCase(ext, "gif", 4))
            type = "image/gif";
        else if (EqualNoCase(ext, "zip", 4))
            type = "application/zip";
        snprintf(line, sizeof line, "Content-type: %s; name=\"%s%s\"", type, file, extension);
        // The status of each line but the last is ignored.
        Send(sink, line);
        Send(sink, "Content-transfer-encoding:base64");
        snprintf(line, sizeof line, "Content-disposition: attachment; filename=\"%s%s\"", file, extension);
        Send(sink, line);
        Send(sink, "");
        Send(sink, data);
        return Send(sink, "");
    }
    Send(sink, "Content-Type: text/plain;");
    // A charset line is written only for declared charsets other than UTF-8, as a folded
    // continuation of Content-Type.
    if (info->charset != CharsetNone && info->charset != CharsetUtf8) {
        snprintf(line, sizeof line, "\tcharset=\"%s\"", info->charsetName);
        Send(sink, line);
    }
    Send(sink, "Content-Transfer-Encoding: 8bit");
    result = Send(sink, "");
    if (data == nullptr)
        return result;
    // The display text is in Windows-1251 and is converted back to KOI8-R before sending; without
    // memory the body is skipped and the header's status comes back.
    if (info->charset == CharsetKoi8r) {
        size_t n = strlen(data);
        char* converted = static_cast<char*>(malloc(n + 1));
        if (converted == nullptr)
            return result;
        Windows1251ToKoi8r(converted, n + 1, data, ptrdiff_t(n));
        result = Send(sink, converted);
        free(converted);
        return result;
    }
    return Send(sink, data);
}

StatusCode WriteMimeBody(const MimeMessage* message, const LineSink* sink)
{
    if (message == nullptr || sink == nullptr || sink->sendLine == nullptr || message->parts == nullptr)
        return ST_BAD_ARGUMENT;
    char boundary[64];
    // Each call makes a new clock-seeded boundary.
    MakeBoundary(boundary, sizeof boundary, 0);
    Send(sink, "MIME-Version: 1.0");
    const MimePart* head = message->parts;
    // Without attachments there is no multipart header and no delimiter line.
    if (message->attachments == nullptr) {
        WritePart(sink, &head->info, nullptr, head->data, nullptr);
        return ST_OK;
    }
    char line[kLineSize];
    snprintf(line, sizeof line, "Content-type: multipart/mixed; boundary=\"%s\"", boundary);
    Send(sink, line);
    Send(sink, "");
    WritePart(sink, &head->info, nullptr, head->data, boundary);
    // Attachments go out in list order, the one added last first.
    for (const MimePart* a = message->attachments; a != nullptr; a = a->next)
        WritePart(sink, &a->info, a->fileName, a->data, boundary);
    // The closing delimiter adds "--" after the boundary.
    snprintf(line, sizeof line, "--%s--", boundary);
    Send(sink, line);
    return ST_OK;
}
