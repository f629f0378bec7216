// mime_dump.cpp: prints what the parser finds in a message file and the
// digests of what the decoders make of it, for comparison with an independent
// decoder (scripts/mime-corpus-check).
//
//   pw_mime_dump FILE...
//
// One line per record: "<file> <list> <index> <kind> <encoding> <bytes> <md5>
// <body offset> <body length>", list being "part" or "attachment"; bytes and
// md5 are "-" for records the decoders do not decode. Then
// "<file> header <key> <value>" for a few fields.
#include "app/mime/message_text.h"
#include "app/mime/mime_message.h"
#include "common/header_value.h"
#include "common/md5.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool ReadFile(const char* path, std::string* data)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        data->append(buffer, n);
    fclose(file);
    return true;
}

std::string Md5Hex(const unsigned char* bytes, size_t n)
{
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, bytes, n);
    unsigned char digest[16];
    Md5Final(&context, digest);
    std::string hex;
    char two[3];
    for (unsigned char b : digest) {
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

void DumpList(const char* file, const char* list, MimePart* first)
{
    int index = 0;
    for (MimePart* p = first; p != nullptr; p = p->next, ++index) {
        unsigned char* bytes = nullptr;
        size_t count = 0;
        if (DecodeAttachment(p, &bytes, &count) == ST_OK) {
            printf("%s %s %d %u %u %zu %s %u %u\n", file, list, index, unsigned(p->info.kind),
                   unsigned(p->info.encoding), count, Md5Hex(bytes, count).c_str(), unsigned(p->bodyOffset),
                   unsigned(p->bodyLength));
            free(bytes);
        } else {
            printf("%s %s %d %u %u - - %u %u\n", file, list, index, unsigned(p->info.kind),
                   unsigned(p->info.encoding), unsigned(p->bodyOffset), unsigned(p->bodyLength));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        std::string data;
        if (!ReadFile(argv[i], &data)) {
            fprintf(stderr, "cannot read %s\n", argv[i]);
            ++failures;
            continue;
        }
        MimeMessage* message = ParseMessage(data.data(), data.size());
        if (message == nullptr || message->parseStatus != ST_OK) {
            fprintf(stderr, "%s: parse failed\n", argv[i]);
            ++failures;
            ReleaseMessage(message);
            continue;
        }
        DumpList(argv[i], "part", message->parts);
        DumpList(argv[i], "attachment", message->attachments);
        for (const char* key : {"\nSubject:", "\nFrom:", "\nTo:"}) {
            char value[512];
            if (GetMessageHeaderValue(message, key, value, sizeof value) == ST_OK) {
                for (char* c = value; *c != '\0'; ++c) {
                    if ((unsigned char)*c < 0x20)
                        *c = ' ';
                }
                printf("%s header %s %s\n", argv[i], key + 1, value);
            }
        }
        ReleaseMessage(message);
    }
    return failures == 0 ? 0 : 1;
}
