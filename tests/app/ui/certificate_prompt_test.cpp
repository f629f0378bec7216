// The certificate prompt, shown on a thread of its own as the check thread
// shows it (no owner) and as a send thread shows it (owned by a window of
// another thread that keeps its message loop running): what it shows of the
// certificate, and what each answer returns.
#include "app/ui/certificate_prompt.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "app/resources/resource_ids.h"
#include "common/fixed_text.h"
#include "support/dialog_driver.h"

namespace {

TlsCertificate SampleCertificate()
{
    TlsCertificate certificate{};
    certificate.verdict = TLS_CERT_NOT_TRUSTED;
    CopyText(certificate.thumbprint, sizeof certificate.thumbprint,
             "5d0c9a1e77aa01ff00112233445566778899aabbccddeeff0123456789abcdef");
    CopyText(certificate.subject, sizeof certificate.subject, "CN=mail.example.org, O=Example");
    CopyText(certificate.issuer, sizeof certificate.issuer, "CN=Example Private CA, O=Example");
    certificate.validFrom = {2024, 3, 0, 15, 12, 0, 0, 0};
    certificate.validUntil = {2029, 3, 0, 15, 12, 0, 0, 0};
    return certificate;
}

// A window of another thread, which runs its message loop until the window
// goes: the compose window, whose thread waits in the send's modal progress
// dialog.
class OwnerThread {
public:
    OwnerThread()
        : thread_([this] {
              window_ = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
              SetEvent(ready_);
              MSG message;
              while (IsWindow(window_) && GetMessageA(&message, nullptr, 0, 0) > 0)
                  DispatchMessageA(&message);
          })
    {
        WaitForSingleObject(ready_, 10000);
    }
    ~OwnerThread()
    {
        PostMessageA(window_, WM_CLOSE, 0, 0);
        thread_.Join();
        CloseHandle(ready_);
    }
    HWND Window() const { return window_; }

private:
    HANDLE ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HWND window_ = nullptr;
    DialogThread thread_;
};

TEST(CertificatePrompt, ShowsTheCertificateAndReturnsTheAnswer)
{
    const struct {
        bool owned;
        int command;  // IDOK "&Trust this certificate", IDCANCEL "&Don't trust", 0 the close box
        StatusCode result;
    } cases[] = {
        {false, IDOK, ST_OK},
        {false, IDCANCEL, ST_CANCELLED},
        {false, 0, ST_CANCELLED},
        {true, IDOK, ST_OK},
        {true, IDCANCEL, ST_CANCELLED},
    };
    const TlsCertificate certificate = SampleCertificate();
    OwnerThread owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.owned ? "owned" : "without owner") + ", command " + std::to_string(c.command));
        HWND ownerWindow = c.owned ? owner.Window() : nullptr;
        StatusCode result = 0xFFFFFFFF;
        DialogThread thread([&] { result = AskTrustCertificate(ownerWindow, "Work mail", "pop.example.org", &certificate); });
        HWND dialog = thread.WaitForWindow("Pigeonwatch: Server Certificate");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(GetText(dialog, IDC_CERT_REASON),
                  "The certificate of the server pop.example.org failed its check: certificate not trusted.");
        EXPECT_EQ(GetText(dialog, IDC_CERT_ACCOUNT), "Work mail");
        EXPECT_EQ(GetText(dialog, IDC_CERT_SERVER), "pop.example.org");
        EXPECT_EQ(GetText(dialog, IDC_CERT_SUBJECT), "CN=mail.example.org, O=Example");
        EXPECT_EQ(GetText(dialog, IDC_CERT_ISSUER), "CN=Example Private CA, O=Example");
        std::string validity = GetText(dialog, IDC_CERT_VALIDITY);
        EXPECT_NE(validity.find("2024"), std::string::npos) << validity;
        EXPECT_NE(validity.find("2029"), std::string::npos) << validity;
        EXPECT_EQ(GetText(dialog, IDC_CERT_THUMBPRINT),
                  "5d0c 9a1e 77aa 01ff 0011 2233 4455 6677 8899 aabb ccdd eeff 0123 4567 89ab cdef");
        // Enter does not trust: "Don't trust" is the default button.
        EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDCANCEL);
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), ownerWindow);
        if (c.owned) {
            EXPECT_FALSE(IsWindowEnabled(ownerWindow)) << "modal over its owner";
        } else {
            EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "on top without an owner";
        }
        if (c.command != 0)
            Click(dialog, c.command);
        else
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_TRUE(thread.Join());
        EXPECT_EQ(result, c.result);
        if (c.owned) {
            EXPECT_TRUE(IsWindowEnabled(ownerWindow));
        }
    }
    EXPECT_EQ(AskTrustCertificate(nullptr, "a", "b", nullptr), ST_BAD_ARGUMENT);
}

} // namespace
