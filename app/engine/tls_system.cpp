// tls_system.cpp: loading SSPI and crypt32 at run time, and the client
// credentials for TLS 1.2 or newer.
#include "app/engine/tls_system.h"

#include "common/event_trace.h"

#include <mutex>

namespace {

std::mutex g_lock;
bool g_loaded = false;  // a load was tried; g_system says how it went
TlsSystem g_system;
const TlsSystem* g_available = nullptr;
TlsSystemSeams g_seams = {};

template <typename Function>
bool Resolve(HMODULE library, const char* name, Function* function)
{
    *function = library != nullptr ? reinterpret_cast<Function>(
                                         reinterpret_cast<void (*)()>(GetProcAddress(library, name)))
                                   : nullptr;
    return *function != nullptr;
}

bool LoadCrypt32(TlsSystem* system)
{
    HMODULE crypt32 = LoadLibraryA("crypt32.dll");
    return Resolve(crypt32, "CertGetCertificateChain", &system->getCertificateChain) &&
           Resolve(crypt32, "CertVerifyCertificateChainPolicy", &system->verifyChainPolicy) &&
           Resolve(crypt32, "CertFreeCertificateChain", &system->freeCertificateChain) &&
           Resolve(crypt32, "CertFreeCertificateContext", &system->freeCertificateContext) &&
           Resolve(crypt32, "CertNameToStrA", &system->nameToString);
}

bool LoadSspi(TlsSystem* system)
{
    HMODULE secur32 = LoadLibraryA(g_seams.securityLibrary != nullptr ? g_seams.securityLibrary : "secur32.dll");
    INIT_SECURITY_INTERFACE_A init = nullptr;
    if (!Resolve(secur32, "InitSecurityInterfaceA", &init))
        return false;
    system->sspi = init();
    PSecurityFunctionTableA table = system->sspi;
    return table != nullptr && table->AcquireCredentialsHandleA != nullptr &&
           table->InitializeSecurityContextA != nullptr && table->DeleteSecurityContext != nullptr &&
           table->QueryContextAttributesA != nullptr && table->EncryptMessage != nullptr &&
           table->DecryptMessage != nullptr && table->FreeContextBuffer != nullptr &&
           table->ApplyControlToken != nullptr;
}

// The server's certificate is checked by the program itself after the
// handshake (server_certificate.h), so SChannel must not check it (or ask
// for a client certificate) on its own.
constexpr DWORD kCredentialFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;

// SCH_CREDENTIALS and TLS_PARAMETERS, laid out as the SChannel
// documentation gives them (mingw declares them only with the blocklist
// interface). The pointers to unused lists (ALPN ids, disabled algorithms)
// stay null.
struct TlsParametersRecord {
    DWORD cAlpnIds;
    void* rgstrAlpnIds;
    DWORD grbitDisabledProtocols;
    DWORD cDisabledCrypto;
    void* pDisabledCrypto;
    DWORD dwFlags;
};

struct SchCredentialsRecord {
    DWORD dwVersion;
    DWORD dwCredFormat;
    DWORD cCreds;
    PCCERT_CONTEXT* paCred;
    HCERTSTORE hRootStore;
    DWORD cMappers;
    void** aphMappers;
    DWORD dwSessionLifespan;
    DWORD dwFlags;
    DWORD cTlsParameters;
    TlsParametersRecord* pTlsParameters;
};

// Every client protocol older than TLS 1.2: SSL 2 and 3, TLS 1.0 and 1.1.
constexpr DWORD kOlderProtocols =
    SP_PROT_SSL2_CLIENT | SP_PROT_SSL3_CLIENT | SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT;

SECURITY_STATUS Acquire(TlsSystem* system, void* authData)
{
    ACQUIRE_CREDENTIALS_HANDLE_FN_A acquire = g_seams.acquireCredentials != nullptr
                                                  ? g_seams.acquireCredentials
                                                  : system->sspi->AcquireCredentialsHandleA;
    TimeStamp expiry;
    return acquire(nullptr, const_cast<SEC_CHAR*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND, nullptr, authData,
                   nullptr, nullptr, &system->credentials, &expiry);
}

bool AcquireCredentials(TlsSystem* system)
{
    // The current form: the system offers its newest protocols, none older
    // than TLS 1.2.
    TlsParametersRecord parameters = {};
    parameters.grbitDisabledProtocols = kOlderProtocols;
    SchCredentialsRecord current = {};
    current.dwVersion = SCH_CREDENTIALS_VERSION;
    current.dwFlags = kCredentialFlags;
    current.cTlsParameters = 1;
    current.pTlsParameters = &parameters;
    SECURITY_STATUS status = Acquire(system, &current);
    if (status == SEC_E_OK) {
        TraceEvent("tls credentials: SCH_CREDENTIALS");
        return true;
    }
    // The older form, which systems before Windows 10 1809 know: TLS 1.2.
    SCHANNEL_CRED older = {};
    older.dwVersion = SCHANNEL_CRED_VERSION;
    older.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    older.dwFlags = kCredentialFlags;
    SECURITY_STATUS olderStatus = Acquire(system, &older);
    if (olderStatus == SEC_E_OK) {
        TraceEvent("tls credentials: SCHANNEL_CRED with TLS 1.2 (SCH_CREDENTIALS: 0x%08lx)",
                   static_cast<unsigned long>(status));
        return true;
    }
    TraceEvent("tls credentials refused: 0x%08lx, 0x%08lx", static_cast<unsigned long>(status),
               static_cast<unsigned long>(olderStatus));
    return false;
}

} // namespace

const TlsSystem* TlsSystemGet()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_loaded) {
        g_loaded = true;
        g_system = TlsSystem();
        if (LoadSspi(&g_system) && LoadCrypt32(&g_system) && AcquireCredentials(&g_system))
            g_available = &g_system;
    }
    return g_available;
}

void SetTlsSystemSeams(const TlsSystemSeams* seams)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_available != nullptr)
        g_system.sspi->FreeCredentialsHandle(&g_system.credentials);
    g_available = nullptr;
    g_loaded = false;
    g_seams = seams != nullptr ? *seams : TlsSystemSeams();
}
