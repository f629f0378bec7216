// tls_stand_ins.h: what the tests put in place of the system's TLS
// (SetTlsSystemSeams, app/engine/tls_system.h) to stand for a system that
// cannot make TLS 1.2 connections.
#pragma once
#include "app/engine/tls_system.h"

// AcquireCredentialsHandle of an SChannel that knows no TLS 1.2.
inline SECURITY_STATUS WINAPI RefuseTls12(SEC_CHAR*, SEC_CHAR*, ULONG, void*, void*, SEC_GET_KEY_FN, void*,
                                          PCredHandle, PTimeStamp)
{
    return SEC_E_ALGORITHM_MISMATCH;
}
