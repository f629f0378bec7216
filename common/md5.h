// md5.h: MD5 message digest (RFC 1321) and HMAC-MD5 (RFC 2104).
// Used for APOP logins and CRAM-MD5 authorization.
#pragma once
#include <cstddef>
#include <cstdint>

struct Md5Context {
    uint32_t state[4];
    uint64_t bitCount;
    uint8_t block[64];
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* data, size_t length);
void Md5Final(Md5Context* context, uint8_t digest[16]);

// Writes a digest as 32 lowercase hexadecimal digits and a terminating NUL.
void Md5ToHex(const uint8_t digest[16], char hex[33]);

// HMAC-MD5 over 64-byte blocks; a key longer than 64 bytes is replaced by its digest.
void HmacMd5(const void* key, size_t keyLength, const void* data, size_t dataLength,
             uint8_t digest[16]);
