// certificate_prompt.cpp: the certificate prompt (dialog IDD_CERTIFICATE).
#include "app/ui/certificate_prompt.h"

#include "app/resources/resource_ids.h"
#include "common/resource_text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Bundles the three arguments so that one pointer can reach WM_INITDIALOG through lParam. It lives
// on AskTrustCertificate's stack, which outlasts the modal dialog.
struct CertificateQuestion {
    const char* accountName;
    const char* serverName;
    const TlsCertificate* certificate;
};

// Reads a resource string into a fixed 512-character buffer. Fill also uses these strings as
// printf formats.
std::string Text(unsigned id)
{
    char text[512];
    LoadResourceText(id, text, sizeof text);
    return text;
}

// A UTC date of the certificate as the user's local date and time.
std::string LocalDate(const DateTime& date)
{
    SYSTEMTIME utc;
    // The memcpy below assumes that DateTime has SYSTEMTIME's size and field layout. This assert
    // checks only the size.
    static_assert(sizeof utc == sizeof date, "DateTime mirrors SYSTEMTIME");
    memcpy(&utc, &date, sizeof utc);
    FILETIME utcTime, localTime;
    SYSTEMTIME local;
    // A year of kNoDateYear marks an absent date. That, or any failed conversion, shows as "?".
    if (date.year == kNoDateYear || !SystemTimeToFileTime(&utc, &utcTime) ||
        !FileTimeToLocalFileTime(&utcTime, &localTime) || !FileTimeToSystemTime(&localTime, &local))
        return "?";
    // Both buffers start empty, so a failed format call leaves an empty part rather than garbage.
    char day[64] = "", time[64] = "";
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, day, sizeof day);
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, time, sizeof time);
    return std::string(day) + " " + time;
}

// The thumbprint in groups of four digits, easier to compare by eye.
std::string Grouped(const char* thumbprint)
{
    std::string grouped;
    // Puts a space before every fourth character except the first, so "0A1B2C3D4E" becomes "0A1B
    // 2C3D 4E".
    for (size_t i = 0; thumbprint[i] != '\0'; ++i) {
        if (i > 0 && i % 4 == 0)
            grouped += ' ';
        grouped += thumbprint[i];
    }
    return grouped;
}

void Fill(HWND dialog, const CertificateQuestion& question)
{
    const TlsCertificate& certificate = *question.certificate;
    const char* server = question.serverName != nullptr ? question.serverName : "";
    std::string reason = Text(TlsVerdictTextId(certificate.verdict));
    char line[1024];
    // The resource text is the format, and it takes two strings: the server, then the reason.
    // snprintf cuts the line at 1023 characters.
    snprintf(line, sizeof line, Text(IDS_CERT_PROMPT_REASON).c_str(), server, reason.c_str());
    SetDlgItemTextA(dialog, IDC_CERT_REASON, line);
    SetDlgItemTextA(dialog, IDC_CERT_ACCOUNT, question.accountName != nullptr ? question.accountName : "");
    SetDlgItemTextA(dialog, IDC_CERT_SERVER, server);
    SetDlgItemTextA(dialog, IDC_CERT_SUBJECT, certificate.subject);
    SetDlgItemTextA(dialog, IDC_CERT_ISSUER, certificate.issuer);
    // The two temporaries from LocalDate live until the end of the full expression, so their
    // c_str() stays valid during snprintf.
    snprintf(line, sizeof line, Text(IDS_CERT_VALIDITY).c_str(), LocalDate(certificate.validFrom).c_str(),
             LocalDate(certificate.validUntil).c_str());
    SetDlgItemTextA(dialog, IDC_CERT_VALIDITY, line);
    // The thumbprint is an edit, so that it can be copied; its text lines up
    // with the other values.
    SendDlgItemMessageA(dialog, IDC_CERT_THUMBPRINT, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    SetDlgItemTextA(dialog, IDC_CERT_THUMBPRINT, Grouped(certificate.thumbprint).c_str());
}

INT_PTR CALLBACK CertificateProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // lParam is the &question that AskTrustCertificate passed to DialogBoxParamA.
        Fill(dialog, *reinterpret_cast<const CertificateQuestion*>(lParam));
        HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_TRAY_IDLE));
        if (icon != nullptr)
            SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        // Without an owner nothing keeps the question in sight: it stays on
        // top, as the password prompt does.
        if (GetWindow(dialog, GW_OWNER) == nullptr)
            SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(dialog);
        // The safe answer has the focus: Enter does not trust by accident.
        SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        // FALSE keeps the dialog manager from moving the focus off the Cancel button set above.
        return FALSE;
    }
    case WM_COMMAND:
        // IDCANCEL also arrives for Escape and the close box. The ID becomes DialogBoxParamA's
        // return value.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

StatusCode AskTrustCertificate(HWND owner, const char* accountName, const char* serverName,
                               const TlsCertificate* certificate)
{
    if (certificate == nullptr)
        return ST_BAD_ARGUMENT;
    CertificateQuestion question{accountName, serverName, certificate};
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CERTIFICATE), owner,
                                     CertificateProc, reinterpret_cast<LPARAM>(&question));
    // DialogBoxParamA returns -1 or 0 only when the dialog fails. A dialog that runs always ends
    // with IDOK or IDCANCEL.
    if (result == -1 || result == 0)
        return ST_NO_MEMORY;
    return result == IDOK ? ST_OK : ST_CANCELLED;
}
