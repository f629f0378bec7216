// session_seams.cpp: the default collaborators of the POP3 session.
#include "app/engine/session_seams.h"

#include "app/engine/message_date.h"
#include "app/engine/message_file.h"
#include "common/header_value.h"

namespace {

// These stand in for absent collaborators. They produce no password, no filter action, no report,
// no preview and no setting, and they refuse every certificate.
StatusCode NoPassword(Account*, char** password)
{
    *password = nullptr;
    return ST_NOT_READY;
}

uint32_t NoFilter(void*, const char*) { return 0; }

void NoReturn(Account*, const char*) {}

void NoShow(Account*, const char*) {}

void DecodedHeaderValue(const char* headerText, const char* key, char* dst, uint32_t capacity)
{
    GetHeaderValue(headerText, key, dst, capacity);
}

StatusCode NoSettings(int, intptr_t* value)
{
    *value = 0;
    return ST_NOT_READY;
}

StatusCode NoTrust(Account*, const TlsCertificate*)
{
    return ST_CANCELLED;
}

// Aggregate initialisation is positional, so this order must follow the member order of
// SessionSeams.
constexpr SessionSeams kDefaults = {
    NoPassword, NoFilter, NoReturn, SaveMessageFile, NoShow, DecodedHeaderValue, ExtractMessageDate,
    NoSettings, NoTrust,
};

// One table is shared by the whole program. CurrentSessionSeams hands out a pointer to it, so a
// later SetSessionSeams changes what earlier callers see.
SessionSeams g_seams = kDefaults;

} // namespace

const SessionSeams* CurrentSessionSeams()
{
    return &g_seams;
}

void SetSessionSeams(const SessionSeams* seams)
{
    // The table is reset first, so a member left null in the new table does not keep an earlier
    // override.
    g_seams = kDefaults;
    if (seams == nullptr)
        return;
    if (seams->askPassword) g_seams.askPassword = seams->askPassword;
    if (seams->filterAction) g_seams.filterAction = seams->filterAction;
    if (seams->returnUserUnknown) g_seams.returnUserUnknown = seams->returnUserUnknown;
    if (seams->saveMessage) g_seams.saveMessage = seams->saveMessage;
    if (seams->showFiltered) g_seams.showFiltered = seams->showFiltered;
    if (seams->headerValue) g_seams.headerValue = seams->headerValue;
    if (seams->messageDate) g_seams.messageDate = seams->messageDate;
    if (seams->getSetting) g_seams.getSetting = seams->getSetting;
    if (seams->confirmCertificate) g_seams.confirmCertificate = seams->confirmCertificate;
}
