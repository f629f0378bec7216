// sha256.h: the SHA-256 message digest (FIPS 180-4). The program writes the
// digest of a server's whole certificate as its thumbprint: the value an
// account keeps for a certificate the user chose to trust.
#pragma once
#include <cstddef>
#include <cstdint>

struct Sha256Context {
    uint32_t state[8];
    uint64_t byteCount;
    uint8_t block[64];
};

void Sha256Init(Sha256Context* context);
void Sha256Update(Sha256Context* context, const void* data, size_t length);
void Sha256Final(Sha256Context* context, uint8_t digest[32]);

// The digest of data in one call.
void Sha256(const void* data, size_t length, uint8_t digest[32]);

// Writes a digest as 64 lowercase hexadecimal digits and a terminating NUL.
void Sha256ToHex(const uint8_t digest[32], char hex[65]);
