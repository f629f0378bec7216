// smtp_text.h: the parts of the SMTP client (RFC 5321, AUTH of RFC 4954)
// that are text alone: reading replies, choosing the authentication, the
// recipient list, what may go into a command or a header line, the Date
// header, and the DATA section's dot-stuffing. No Windows API here; the
// session itself (smtp_session.h) puts them on a connection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

// Authentication methods a server announces in its EHLO reply.
enum : uint32_t {
    AuthCramMd5 = 1,
    AuthLogin = 2,
    AuthPlain = 4,
};

// The methods named on the continuation lines ("250-AUTH ...") of an EHLO
// reply, letter case ignored. An AUTH keyword on the final line ("250 AUTH")
// is not looked at.
uint32_t ParseAuthMethods(const char* reply);

// Whether an EHLO reply lists the extension (RFC 5321, 4.1.1.1): a line after
// the first (which names the server) whose keyword, after the code and its
// separator, is the name, letter case ignored ("250-STARTTLS", "250 STARTTLS").
bool EhloOffers(const char* reply, const char* name);

// True when there was no error (0) and the reply has at least 5 characters,
// a space or hyphen as its fourth and 1, 2 or 3 as its first.
bool IsPositiveReply(int error, const char* reply);

// The server's words of a refusal: the reply from its fifth character on,
// its last line break dropped, when the reply has at least 5 characters and
// a space or hyphen as its fourth. False (out emptied) for any other reply.
bool RefusalWords(const char* reply, char* out, size_t capacity);

// Walks a recipient list as typed: tokens are separated by "<", ">", ",",
// ";", blanks and tabs, and a token is an address when it holds an at sign
// and no double quote. Returns the next address after *cursor (its start and
// length) and moves the cursor past it; false when none is left.
bool NextRecipient(const char** cursor, const char** address, size_t* length);

// Whether text may go into an SMTP command or a header line: no CR, LF or
// other control character (DEL included) but the tab. Null counts as empty.
bool IsSafeHeaderText(const char* text);

// The Date header value for the given local time and its offset from UTC in
// minutes (daylight saving time counted): "Tue, 04 Mar 2003 09:05:07 +0530"
// with English names, "+0000" for UTC itself. Cut to the capacity.
void FormatDateText(const struct tm& local, int offsetMinutes, char* out, size_t capacity);

// The current local time as a Date header value (the C library's local time
// zone, TZ included).
void FormatDateHeader(char* out, size_t capacity);

// The DATA section's writer (RFC 5321, 4.5.2): every line that begins with a
// "." gets one more in front, a line starting after CR LF or after a bare LF
// (and at the start of the data). What is written is gathered into large
// pieces for the connection; the first failure of the sink is kept and
// everything after it is dropped.
struct DataWriter {
    // Sends length bytes; returns 0 or a socket error number.
    int (*sink)(void* context, const char* data, uint32_t length);
    void* context;
    char* buffer;
    uint32_t used;
    uint32_t capacity;
    bool atLineStart;
    int error;
};

// Prepares a writer with a buffer of capacity bytes (at least 1). False when
// memory ran out.
bool DataWriterOpen(DataWriter* writer, int (*sink)(void*, const char*, uint32_t), void* context,
                    uint32_t capacity);
// Frees the buffer (what was not flushed is dropped).
void DataWriterClose(DataWriter* writer);
// Writes text, dot-stuffed.
void DataWrite(DataWriter* writer, const char* text, size_t length);
// Writes text as it is (the end of the data).
void DataWriteRaw(DataWriter* writer, const char* text, size_t length);
// Sends what is gathered; returns the writer's error (0 when all went out).
int DataFlush(DataWriter* writer);
