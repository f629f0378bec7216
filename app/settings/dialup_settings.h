// dialup_settings.h: the dial-up values kept in the store key, read by the
// dial-up code through the record below.
#pragma once
#include "common/settings_store.h"
#include "common/status_code.h"

#include <cstdint>

struct DialupSettingsRecord {
    uint8_t UseAutoDial;      // 0 no dial-up, 1 auto dial, 2 check only while connected
    uint8_t UseAutoHangUp;    // hang up when finished (default 1)
    uint8_t DontHangUpIfNew;  // keep the line when there is new mail
    char* DialUpEntry;        // "DialUP Entry": the connection to use (owned; null when none)
};

// Remembers the store, sets the defaults and reads the four values.
// A null store: ST_BAD_ARGUMENT.
StatusCode LoadDialupSettings(StoreHandle store);
// The record (defaults while nothing is loaded).
DialupSettingsRecord* DialupSettings();
// Writes the three flags and, when set, the entry. Without an entry and with
// auto dial chosen: ST_BAD_ARGUMENT (the stored entry stays). No store: ST_NOT_READY.
StatusCode SaveDialupSettings();
// Forgets the store and releases the entry text (when the store is closed).
void ForgetDialupStore();
