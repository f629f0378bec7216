// tls_system.h: the system's TLS, loaded at run time: SSPI with the
// SChannel package from secur32 and the certificate functions of crypt32,
// and one set of client credentials for TLS 1.2 or newer.
//
// Neither library is linked, so that the program starts on systems that do
// not have them (Windows 95 and 98 without the directory services client)
// and works there without TLS. The credentials ask for the newest protocols
// the system offers: SCH_CREDENTIALS with every protocol older than TLS 1.2
// disabled where the system knows that form (Windows 10 1809 and later),
// else SCHANNEL_CRED with TLS 1.2 alone. A system whose SChannel knows
// neither (Windows XP and older) cannot make TLS connections here.
//
// Everything is loaded on first use and kept for the life of the program;
// the credentials serve every connection of every thread, which also lets
// SChannel resume a session with a server it saw before.
#pragma once
#define SECURITY_WIN32
#include <windows.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
#include <sspi.h>

struct TlsSystem {
    PSecurityFunctionTableA sspi;
    CredHandle credentials;
    // crypt32
    decltype(&CertGetCertificateChain) getCertificateChain;
    decltype(&CertVerifyCertificateChainPolicy) verifyChainPolicy;
    decltype(&CertFreeCertificateChain) freeCertificateChain;
    decltype(&CertFreeCertificateContext) freeCertificateContext;
    decltype(&CertNameToStrA) nameToString;
};

// The system's TLS, or null when it cannot make TLS 1.2 connections (a
// library or function missing, or no credentials for TLS 1.2). Any thread.
const TlsSystem* TlsSystemGet();

// For tests, standing in for systems without TLS 1.2.
struct TlsSystemSeams {
    // The library that holds SSPI; null: "secur32.dll". A name that does not
    // load stands for a system without SSPI.
    const char* securityLibrary;
    // Called instead of the system's AcquireCredentialsHandleA when set: one
    // that refuses (SEC_E_ALGORITHM_MISMATCH) stands for an SChannel that
    // knows no TLS 1.2.
    ACQUIRE_CREDENTIALS_HANDLE_FN_A acquireCredentials;
};
// Replaces the seams (null: the system's own) and forgets what was loaded,
// so that the next use loads again. Only while no connection uses TLS.
void SetTlsSystemSeams(const TlsSystemSeams* seams);
