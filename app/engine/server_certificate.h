// server_certificate.h: the check of the certificate a server showed in the
// TLS handshake, before anything of the login is sent.
//
// A certificate the account trusts (its SHA-256 thumbprint is the stored
// one) passes as it is. Any other is checked in full:
//   1. the chain to a trusted root (CertGetCertificateChain): any error
//      status of the chain fails it, not only the SSL policy's answer, which
//      under Wine passes a chain with a missing link;
//   2. the SSL policy with the server's name (CertVerifyCertificateChainPolicy,
//      CERT_CHAIN_POLICY_SSL): a certificate for another name fails;
//   3. its dates, against the system clock.
// When several fail, the verdict names the first of: not trusted, another
// host, expired (a certificate nobody vouches for says nothing about its
// name or dates).
#pragma once
#include "app/engine/tls_certificate.h"
#include "app/engine/tls_system.h"

// Fills *result from the server's certificate (its store holds what else the
// server sent of the chain) for the server name the connection was made to
// and the account's trusted thumbprint (null or empty: none).
void CheckServerCertificate(const TlsSystem* system, PCCERT_CONTEXT certificate, const char* serverName,
                            const char* trustedThumbprint, TlsCertificate* result);
