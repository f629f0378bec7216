// dialup_settings.cpp: reading and writing the dial-up values.
#include "app/settings/dialup_settings.h"

#include <cstdlib>

namespace {
StoreHandle g_store = nullptr;
// These defaults are no auto dial, hang up when finished, do not keep the line and no entry.
// LoadDialupSettings and ForgetDialupStore restore the same record.
DialupSettingsRecord g_dialup{0, 1, 0, nullptr};
}

StatusCode LoadDialupSettings(StoreHandle store)
{
    if (store == nullptr)
        return ST_BAD_ARGUMENT;
    // The old entry is freed before the reset, so reloading releases it. The read results are
    // ignored: a value that is absent keeps its default.
    free(g_dialup.DialUpEntry);
    g_dialup = DialupSettingsRecord{0, 1, 0, nullptr};
    g_store = store;
    ReadValue(store, nullptr, "UseAutoDial", &g_dialup.UseAutoDial, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "UseAutoHangUp", &g_dialup.UseAutoHangUp, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "DontHangUpIfNew", &g_dialup.DontHangUpIfNew, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "DialUP Entry", &g_dialup.DialUpEntry, nullptr, VK_PATH);
    return ST_OK;
}

DialupSettingsRecord* DialupSettings()
{
    return &g_dialup;
}

StatusCode SaveDialupSettings()
{
    if (g_store == nullptr)
        return ST_NOT_READY;
    WriteValue(g_store, nullptr, "UseAutoDial", &g_dialup.UseAutoDial, 1, VK_FLAG);
    WriteValue(g_store, nullptr, "UseAutoHangUp", &g_dialup.UseAutoHangUp, 1, VK_FLAG);
    WriteValue(g_store, nullptr, "DontHangUpIfNew", &g_dialup.DontHangUpIfNew, 1, VK_FLAG);
    if (g_dialup.DialUpEntry != nullptr && g_dialup.DialUpEntry[0] != '\0')
        return WriteValue(g_store, nullptr, "DialUP Entry", g_dialup.DialUpEntry, 0, VK_PATH);
    // This is reached only after the three flags are already written. A missing entry is refused
    // only for auto dial (1); mode 2 saves without an entry.
    return g_dialup.UseAutoDial == 1 ? ST_BAD_ARGUMENT : ST_OK;
}

void ForgetDialupStore()
{
    g_store = nullptr;
    free(g_dialup.DialUpEntry);
    g_dialup = DialupSettingsRecord{0, 1, 0, nullptr};
}
