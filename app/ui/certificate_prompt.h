// certificate_prompt.h: the question whether to trust, for one account, the
// certificate of a server that failed its check.
//
// The prompt shows why the certificate failed ("certificate not trusted",
// "certificate is for another host", "certificate expired"), the server,
// and the certificate's subject, issuer, validity and SHA-256 thumbprint,
// and offers to trust exactly this certificate for this account. What the
// answer leads to is the caller's: on "Trust this certificate" it stores the
// thumbprint in the account (TrustAccountCertificate, app/settings) and goes
// on; on "Don't trust" its connection fails with the verdict's text.
//
// It may be shown on any thread, which runs the dialog's message loop until
// it ends: the check thread (no owner), or a send's user-interface thread
// (over the send progress dialog, which the send thread asks to show it).
// With an owner it is modal over it; without, it stays on top of every
// window and comes to the foreground, as the password prompt does.
#pragma once
#include "app/engine/tls_certificate.h"
#include "common/status_code.h"

#include <windows.h>

// ST_OK when the user trusts the certificate, ST_CANCELLED when not ("Don't
// trust", Escape, the close box), ST_NO_MEMORY when the dialog could not be
// shown; ST_BAD_ARGUMENT without a certificate.
StatusCode AskTrustCertificate(HWND owner, const char* accountName, const char* serverName,
                               const TlsCertificate* certificate);
