// status_code.h: the status every function of the program returns.
// The numbers are stored nowhere but are part of the plug-in interface, so
// they are never renumbered.
#pragma once
#include <cstdint>

using StatusCode = uint32_t;

enum : StatusCode {
    ST_OK = 0x00000000,
    ST_FAILED = 0xF0000000,          // a registry or file system call failed
    ST_NO_MEMORY = 0xF0000001,
    ST_NOT_READY = 0xF0000002,       // settings not loaded, account missing, no password
    ST_BAD_ARGUMENT = 0xF0000003,
    ST_NOT_FOUND = 0xF0000006,
    ST_EMPTY_NAME = 0xF0000007,
    ST_EXISTS = 0xF0000008,          // name present; a check is already running
    ST_CANCELLED = 0xF0000009,
    ST_SKIPPED = 0xF000000A,
    ST_BAD_ENCODING = 0xF000000B,
    ST_FILE_ERROR = 0xF000000C,
    ST_TIMEOUT = 0xF000000D,         // the mail server did not answer while connecting
    ST_SERVER_ERROR = 0xF000F000,
    ST_SERVER_REFUSED = 0xF000F001,  // negative reply the caller handles itself
};
