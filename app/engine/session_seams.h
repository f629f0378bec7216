// session_seams.h: what the POP3 session asks of the rest of the program.
//
// The session reaches the password prompt, header decoding, message dates,
// message files, the filter plug-in, the "User unknown" report, the preview
// window and the global settings through this table, so that each can be
// supplied by its own module (or by a test) without the session knowing it.
// The defaults decode header values, read message dates and save message
// files with the program's own modules; the others behave as if the
// collaborator were not there.
#pragma once
#include "app/engine/mail_records.h"
#include "app/engine/tls_certificate.h"
#include "common/status_code.h"

#include <cstdint>

struct SessionSeams {
    // Asks for the account's password. ST_OK with a new text (free() it),
    // ST_CANCELLED, ST_NOT_READY (nothing entered) or ST_NO_MEMORY.
    // Default: ST_NOT_READY.
    StatusCode (*askPassword)(Account* account, char** password);

    // The filter action word for a new message. Default: 0 (no action).
    uint32_t (*filterAction)(void* filterContext, const char* headerText);

    // Returns the message to its sender as undeliverable. Default: nothing.
    void (*returnUserUnknown)(Account* account, const char* messageText);

    // Saves a retrieved reply as a message file: 0 saved, 1 no download
    // folder, ST_SERVER_ERROR folder not accessible, ST_FILE_ERROR not created.
    // Default: SaveMessageFile.
    StatusCode (*saveMessage)(Account* account, const char* id, bool partial, bool quiet,
                              const char* replyText);

    // Shows a message in the preview window and returns when it is shown.
    // Default: nothing.
    void (*showFiltered)(Account* account, const char* messageText);

    // The value of a header field, decoded for display, into dst.
    // Default: GetHeaderValue.
    void (*headerValue)(const char* headerText, const char* key, char* dst, uint32_t capacity);

    // The date of a message in local time (year 65535: none).
    // Default: ExtractMessageDate.
    void (*messageDate)(const char* messageText, DateTime* date);

    // A global setting by number. Default: ST_NOT_READY (the session then uses
    // 10 lines to download and no proxy).
    StatusCode (*getSetting)(int number, intptr_t* value);

    // The incoming server's certificate failed its check (certificate->verdict
    // says why) in a check the user asked for: asks the user whether to trust
    // exactly this certificate for the account. ST_OK when the user trusts it
    // (the account then stores its thumbprint as ChkTrustedCert), ST_CANCELLED
    // when not, ST_NO_MEMORY. Default: ST_CANCELLED, nobody is asked.
    StatusCode (*confirmCertificate)(Account* account, const TlsCertificate* certificate);
};

// The table in effect; starts as the defaults.
const SessionSeams* CurrentSessionSeams();
// Replaces the table; null members take their defaults. Null restores all defaults.
void SetSessionSeams(const SessionSeams* seams);
