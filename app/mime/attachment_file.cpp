// attachment_file.cpp: writing decoded attachments to files.
#include "app/mime/attachment_file.h"

#include "app/mime/message_text.h"
#include "app/mime/uu_decode.h"
#include "common/fixed_text.h"
#include "common/mime_codecs.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Writes n bytes to a new file; false (and no file left behind) on failure.
bool WriteNewFile(const char* path, const void* bytes, size_t n)
{
    // An existing file at path is cut to zero length, so a failed save leaves nothing of the old
    // file behind either.
    int fd = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return false;
    const char* p = static_cast<const char*>(bytes);
    bool ok = true;
    while (n > 0) {
        // _write takes an unsigned count, so a large buffer goes out in pieces of at most
        // 0x10000000 bytes; 0x25000000 bytes take three calls of 0x10000000, 0x10000000 and
        // 0x05000000. A short write only advances p by what was written.
        unsigned chunk = n > 0x10000000u ? 0x10000000u : unsigned(n);
        int written = _write(fd, p, chunk);
        // A write of zero bytes counts as failure too, since the loop would otherwise never end.
        if (written <= 0) {
            ok = false;
            break;
        }
        p += written;
        n -= size_t(written);
    }
    // A failing close also fails the save, and the file is then removed like a partial one.
    if (_close(fd) != 0)
        ok = false;
    if (!ok)
        _unlink(path);
    return ok;
}

using DecodeInto = size_t (*)(const char*, size_t, unsigned char*);

long DecodeToFile(DecodeInto decode, const char* text, ptrdiff_t length, const char* path)
{
    if (text == nullptr || path == nullptr)
        return -1;
    size_t n = length > 0 ? size_t(length) : strlen(text);
    // One byte more than the text, so empty text still asks malloc for one byte.
    unsigned char* buffer = static_cast<unsigned char*>(malloc(n + 1));
    if (buffer == nullptr)
        return -1;
    // The decoder returns how many bytes it produced, and only those are written and reported.
    size_t written = decode(text, n, buffer);
    bool ok = WriteNewFile(path, buffer, written);
    free(buffer);
    return ok ? long(written) : -1;
}

} // namespace

long Base64DecodeToFile(const char* text, ptrdiff_t length, const char* path)
{
    return DecodeToFile(Base64DecodeInto, text, length, path);
}

long QuotedPrintableDecodeToFile(const char* text, ptrdiff_t length, const char* path)
{
    // Empty quoted-printable text (length 0 or less and a terminator at once) is refused with -1
    // here; the base64 and uuencode forms go on and write an empty file.
    if (text == nullptr || (length <= 0 && text[0] == '\0'))
        return -1;
    return DecodeToFile(QuotedPrintableDecodeInto, text, length, path);
}

long UuDecodeToFile(const char* text, ptrdiff_t length, const char* path)
{
    return DecodeToFile(UuDecodeInto, text, length, path);
}

StatusCode SaveAttachment(const MimePart* record, const char* path)
{
    if (record == nullptr || path == nullptr || record->owner == nullptr)
        return ST_BAD_ARGUMENT;
    const MimeMessage* message = record->owner;
    unsigned char* bytes = nullptr;
    size_t count = 0;
    StatusCode result = DecodeAttachment(record, &bytes, &count);
    // ST_BAD_ENCODING means an encoding the decoders do not handle, so the body is written as it
    // stands in the message text.
    if (result == ST_BAD_ENCODING) {
        // The sum is taken in 64 bits so that it cannot wrap before it is compared with the
        // message's length.
        if (message->text == nullptr || uint64_t(record->bodyOffset) + record->bodyLength > message->length)
            return ST_BAD_ARGUMENT;
        return WriteNewFile(path, message->text + record->bodyOffset, record->bodyLength) ? ST_OK
                                                                                          : ST_FILE_ERROR;
    }
    if (result != ST_OK)
        return result;
    // On success DecodeAttachment hands over bytes, which are freed here after the write.
    result = WriteNewFile(path, bytes, count) ? ST_OK : ST_FILE_ERROR;
    free(bytes);
    return result;
}

StatusCode SaveAttachmentInFolder(MimePart* record, const char* folder, char* path, size_t capacity)
{
    if (record == nullptr || folder == nullptr)
        return ST_BAD_ARGUMENT;
    char name[260];
    if (GetAttachmentName(record, name, sizeof name) == nullptr)
        return ST_BAD_ARGUMENT;
    size_t folderLength = strlen(folder);
    bool slash = folderLength > 0 && (folder[folderLength - 1] == '\\' || folder[folderLength - 1] == '/');
    // Room for one separator and the terminator. With folder "C:\mail" and name "a.txt" the path
    // is "C:\mail\a.txt"; with "C:\mail\" no separator is added, and an empty folder gives just
    // "a.txt".
    size_t size = folderLength + 1 + strlen(name) + 1;
    char* full = static_cast<char*>(malloc(size));
    if (full == nullptr)
        return ST_NO_MEMORY;
    snprintf(full, size, "%s%s%s", folder, slash || folderLength == 0 ? "" : "\\", name);
    StatusCode result = SaveAttachment(record, full);
    // The path is given back even when the save failed.
    if (path != nullptr)
        CopyText(path, capacity, full);
    free(full);
    return result;
}
