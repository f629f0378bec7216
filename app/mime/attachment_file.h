// attachment_file.h: decoded attachments and bodies written to files.
//
// Files are created or cut to zero length, in binary mode, readable and
// writable by the owner only.
#pragma once
#include "app/mime/mime_message.h"
#include "common/status_code.h"

#include <cstddef>

// The file forms of the decoders: decode length bytes of text (0 or less: to
// the terminator) into the file at path. Return the number of bytes written,
// or -1 for a missing input, a file that cannot be created or a failed write.
long Base64DecodeToFile(const char* text, ptrdiff_t length, const char* path);
long QuotedPrintableDecodeToFile(const char* text, ptrdiff_t length, const char* path);
long UuDecodeToFile(const char* text, ptrdiff_t length, const char* path);

// Writes the record's decoded bytes (base64, quoted-printable, uuencode) or,
// for another encoding, its body as it is, to the file at path.
// ST_OK, ST_BAD_ARGUMENT, ST_FILE_ERROR (the file could not be created or
// written; a partial file is removed), ST_NO_MEMORY.
StatusCode SaveAttachment(const MimePart* record, const char* path);

// Saves the record in folder under its attachment name (GetAttachmentName,
// always a bare file name). The full path comes back in path when given.
StatusCode SaveAttachmentInFolder(MimePart* record, const char* folder, char* path, size_t capacity);
