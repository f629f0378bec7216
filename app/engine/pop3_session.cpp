// pop3_session.cpp: one POP3 session (RFC 1939) against an account's server.
//
// With the account's security set, the session first makes the connection
// encrypted: TLS right after connecting (POP3 over TLS), or STLS after the
// greeting (RFC 2595), which the server must list in its CAPA reply (a
// server without CAPA is asked for STLS all the same). Before anything of
// the login is sent the server's certificate must pass its check, or the
// user must trust it on being asked, which only happens in a check the user
// asked for. A server that does not offer or refuses STLS ends the session
// before the login: never a fall-back to a clear connection.
//
// A check logs in (APOP or USER/PASS), lists the server's messages with UIDL
// (or LIST and the Message-ID headers when the server has no UIDL), reconciles
// the listing with the account's mailbox, deletes the messages the user marked
// and builds an entry for every message it has not seen before, after asking
// the filter what to do with it. A retrieval fetches one message by its id.
//
// Replies are read by the shared reply reader into two reusable buffers: the
// command buffer holds the listing while the walk over it uses the message
// buffer for everything else. Every reply has a bound on its length, so that
// a server that never ends one cannot take all memory.
//
// The session's state lives in one record. Its connection belongs to the
// check thread, which creates it for each session and releases it at the
// session's end; SessionAbort reaches it only under the record's lock and
// only aborts it (NetAbort), so that it never closes a socket or touches a
// record that the check thread is about to reuse or free.
//
// Entries whose messages were deleted leave the mailbox only once the QUIT is
// sent, since the server carries out a DELE only then: a session that ends
// early leaves them marked, and the next check deletes them again.
//
// For the same reason the messages a filter returns to their senders are
// reported only after the session's QUIT was accepted: a message returned and
// deleted by a session that failed later is still on the server, and would
// otherwise be reported again by every check that finds it. A message whose
// report was not sent leaves the mailbox again, so that the next check finds
// it new and returns it then.
#include "app/engine/pop3_session.h"

#include "app/engine/net_connection.h"
#include "app/engine/reply_reader.h"
#include "app/engine/session_seams.h"
#include "app/resources/resource_ids.h"
#include "common/fixed_text.h"
#include "common/header_field.h"
#include "common/md5.h"
#include "common/resource_text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kKeepMessageBuffer = 65536;
constexpr size_t kCommandLine = 260;    // command, blank, argument, CR LF, NUL
constexpr size_t kMaxMessageNumber = 99;

// Setting numbers the session reads.
constexpr int kSettingProxyServer = 3;
constexpr int kSettingProxyParam = 4;
constexpr int kSettingLinesToDownload = 18;

// How long a reply may grow before the session gives up on the server. A
// status line (the greeting too) has 64 KB. A listing has 1 KB for each
// message that STAT announced (a UIDL line is a number, a blank and an id of
// at most 70 characters) and 64 KB more. A message (TOP, RETR) has 256 MB:
// far beyond what mail servers accept, yet within what a 32-bit program can
// hold beside the rest of its memory, since its buffer grows no further.
constexpr uint32_t kLineLimit = 65536;
constexpr uint32_t kListingBytesPerMessage = 1024;
constexpr uint32_t kMessageLimit = 256u << 20;

// What a reply is: how it ends and how long it may grow.
struct ReplyKind {
    ReplyEnd end;
    uint32_t limit;
};
constexpr ReplyKind kStatusLine = {REPLY_POP3_LINE, kLineLimit};
constexpr ReplyKind kCapabilities = {REPLY_POP3_LINES, kLineLimit};
constexpr ReplyKind kMessageText = {REPLY_POP3_LINES, kMessageLimit};

ReplyKind Listing(uint32_t count)
{
    uint64_t limit = uint64_t(count) * kListingBytesPerMessage + kLineLimit;
    return {REPLY_POP3_LINES, uint32_t(std::min<uint64_t>(limit, kMessageLimit))};
}

// A growable receive buffer and its capacity, as NetReceiveOnce grows them.
struct ReplyBuffer {
    char* data = nullptr;
    uint32_t capacity = 0;
};

// Everything a session keeps between its steps. One instance serves the
// program, since sessions run one at a time.
struct SessionState {
    // The running session's connection (null between sessions) and the
    // account's timeout. The check thread changes the connection only under
    // connectionLock, which SessionAbort holds while it aborts it.
    ReplyReader reader = {nullptr, 30};
    std::mutex connectionLock;
    // Kept for the life of the program.
    ReplyBuffer command;
    // Given back after a session that grew it past kKeepMessageBuffer.
    ReplyBuffer message;
    // The header text of a message while its retrieval reuses the message buffer.
    std::string headerCopy;
    // The outcome, which SessionAbort may change from another thread, and its
    // text.
    std::atomic<StatusCode> status{ST_OK};
    char statusText[96] = "";
};

SessionState g_session;

bool IsAbort(StatusCode code) { return code == ST_CANCELLED || code == ST_SKIPPED; }

std::string Text(unsigned id)
{
    char text[256];
    LoadResourceText(id, text, sizeof text);
    return text;
}

void Report(SessionProgressFn progress, unsigned id)
{
    if (progress == nullptr)
        return;
    std::string text = Text(id);
    if (!text.empty())
        progress(text.c_str(), 0);
}

// A per-message progress text. Its format is loaded once per session, since
// the walk reports every message of the listing.
struct CountFormat {
    unsigned id;
    char text[128];
    bool loaded;
};

void ReportCount(SessionProgressFn progress, CountFormat* format, uint32_t i, uint32_t count)
{
    if (progress == nullptr)
        return;
    if (!format->loaded) {
        LoadResourceText(format->id, format->text, int(sizeof format->text));
        format->loaded = true;
    }
    if (format->text[0] == '\0')
        return;
    char text[256];
    snprintf(text, sizeof text, format->text, int(i), int(count));
    progress(text, 0);
}

// Loads a text of the string table into the status text. It allocates
// nothing, so that it also works when memory has run out.
void SetStatusTextOf(SessionState& session, unsigned id)
{
    LoadResourceText(id, session.statusText, int(sizeof session.statusText));
}

void SetStatusText(SessionState& session, const char* text)
{
    char* status = session.statusText;
    CopyText(status, sizeof session.statusText, text);
    // A server's text may end in its line break; the status shows one line.
    size_t length = strlen(status);
    while (length > 0 && (status[length - 1] == '\r' || status[length - 1] == '\n'))
        status[--length] = '\0';
}

// Closes the connection without QUIT (so the server carries out no DELE) and
// records the failure, unless the user has already cancelled or skipped.
StatusCode RecordFailure(SessionState& session, StatusCode code, const char* text)
{
    NetClose(session.reader.connection);
    StatusCode current = session.status.load();
    for (;;) {
        if (IsAbort(current)) {
            SetStatusTextOf(session, IDS_STATUS_CANCELED);
            return current;
        }
        if (session.status.compare_exchange_weak(current, code))
            break;
    }
    if (text != nullptr)
        SetStatusText(session, text);
    else if (code == ST_NO_MEMORY)
        SetStatusTextOf(session, IDS_STATUS_NO_MEMORY);
    else if (IsAbort(code))
        SetStatusTextOf(session, IDS_STATUS_CANCELED);
    else
        SetStatusTextOf(session, IDS_STATUS_UNKNOWN_ERROR);
    return code;
}

// A failed send or receive; a reply too long for its bound has a text of its
// own.
StatusCode RecordSocketFailure(SessionState& session, int error)
{
    return RecordFailure(session, ST_SERVER_ERROR, ReplyErrorText(error));
}

// A cancel or skip that came while no connection was there to abort (before
// the session's connection existed, or while the session was busy elsewhere)
// ends the session at its next step.
bool Aborted(const SessionState& session)
{
    return IsAbort(session.status.load());
}

// Makes the session's connection reachable for SessionAbort, or (null) no
// longer reachable, so that it can be released.
void PublishConnection(SessionState& session, NetConnection* connection)
{
    std::lock_guard<std::mutex> hold(session.connectionLock);
    session.reader.connection = connection;
}

// The text of a reply after "+OK" or "-ERR" and one character.
const char* ReplyText(const char* reply, uint32_t length, uint32_t skip)
{
    return reply + (length < skip ? length : skip);
}

// Where a command's reply goes: a growable buffer and its capacity.
struct Buffer {
    char** data;
    uint32_t* capacity;
};

Buffer Into(ReplyBuffer& buffer) { return {&buffer.data, &buffer.capacity}; }

// Sends one command and reads its reply into buffer. On "+OK", *text points
// at the reply's text. A refusal is recorded (cut at its first line break)
// when fatal, else ST_SERVER_REFUSED is returned and nothing recorded.
StatusCode Command(SessionState& session, const char* command, const char* argument, ReplyKind kind,
                   bool fatal, Buffer buffer, const char** text = nullptr)
{
    char line[kCommandLine];
    int length = (argument != nullptr && argument[0] != '\0')
                     ? snprintf(line, sizeof line, "%s %s\r\n", command, argument)
                     : snprintf(line, sizeof line, "%s\r\n", command);
    if (length < 0 || size_t(length) >= sizeof line)
        return RecordFailure(session, ST_BAD_ARGUMENT, Text(IDS_STATUS_LOGIN_TOO_LONG).c_str());
    if (Aborted(session))
        return RecordFailure(session, session.status.load(), nullptr);

    int error = NetSend(session.reader.connection, line, uint32_t(length));
    uint32_t replyLength = 0;
    if (error == 0)
        error = ReadReply(session.reader, buffer.data, buffer.capacity, kind.end, kind.limit, &replyLength);
    if (error != 0)
        return RecordSocketFailure(session, error);

    const char* reply = *buffer.data;
    if (strncmp(reply, "+OK", 3) == 0) {
        if (text != nullptr)
            *text = ReplyText(reply, replyLength, 4);
        return ST_OK;
    }
    if (!fatal)
        return ST_SERVER_REFUSED;
    std::string refusal = strncmp(reply, "-ERR", 4) == 0 ? std::string(ReplyText(reply, replyLength, 5))
                                                         : Text(IDS_STATUS_UNKNOWN_POP3);
    size_t lf = refusal.find('\n');
    if (lf != std::string::npos)
        refusal.resize(lf);
    return RecordFailure(session, ST_SERVER_ERROR, refusal.c_str());
}

bool HasLineBreak(const char* text)
{
    return text != nullptr && strpbrk(text, "\r\n") != nullptr;
}

size_t Length(const char* text) { return text != nullptr ? strlen(text) : 0; }

// Everything one session keeps while it walks the listing.
struct Walk {
    SessionState* session;
    CheckRequest* request;
    Account* account;
    Mailbox** mailbox;  // the mailbox reconciled: the request's copy, else the account's own
    SessionProgressFn progress;
    const SessionSeams* seams;
    uint32_t linesToDownload;
    bool hasUidl;
    // Without UIDL, ids come from Message-ID headers and may repeat: marked
    // entries are deleted only after the walk, and only when their id names
    // exactly one message on the server and one entry in the mailbox.
    std::unordered_map<std::string, uint32_t> serverIdCount;
    struct PendingDelete {
        std::string number;
        std::string id;
        MessageEntry* entry;
    };
    std::vector<PendingDelete> pendingDeletes;
    bool marksKept = false;
    // Entries whose messages the server was told to delete.
    std::vector<MessageEntry*> deleted;
    CountFormat processFormat;
    CountFormat retrieveFormat;
    // Messages to return to their senders once the QUIT is accepted: the
    // header text, and the entry listed for the message (null when none).
    struct PendingReport {
        std::string headerText;
        MessageEntry* entry;
    };
    std::vector<PendingReport> reports;
};

StatusCode Login(Walk& walk, const char* greeting)
{
    SessionState& session = *walk.session;
    Account* account = walk.account;
    Report(walk.progress, IDS_POP3_AUTHORIZING);

    // The greeting lives in the command buffer, which the login reuses.
    std::string timestamp;
    const char* open = strchr(greeting, '<');
    if (account->ChkSecured && open != nullptr) {
        const char* close = strchr(open, '>');
        if (close != nullptr)
            timestamp.assign(open, size_t(close - open + 1));
    }

    char* password = nullptr;
    bool ownPassword = false;
    uint32_t type = account->ChkPswdType;
    if (type == 0 || (type == 1 && account->ChkPswd != nullptr)) {
        password = account->ChkPswd;
    } else if (type == 1 || type == 2) {
        char* answer = nullptr;
        StatusCode asked = walk.seams->askPassword(account, &answer);
        if (asked != ST_OK) {
            free(answer);
            if (asked == ST_NOT_READY)
                return RecordFailure(session, ST_NOT_READY, Text(IDS_STATUS_NO_PASSWORD).c_str());
            return RecordFailure(session, asked, nullptr);
        }
        if (type == 1) {
            free(account->ChkPswd);
            account->ChkPswd = answer;
            password = answer;
        } else {
            password = answer;
            ownPassword = true;
        }
    }
    // A password asked for this session alone is discarded however the login
    // ends, running out of memory included.
    struct Discard {
        char** password;
        bool* own;
        ~Discard()
        {
            if (*own)
                free(*password);
        }
    } discardOnExit{&password, &ownPassword};

    // A line break would end the command early and let the rest of the value
    // run as commands of its own; a value too long for a command line would be
    // cut. Both are refused before anything of the login is sent.
    const char* login = account->ChkLogin != nullptr ? account->ChkLogin : "";
    size_t loginRoom = timestamp.empty() ? kCommandLine - 8 : kCommandLine - 8 - 33;
    StatusCode result = ST_OK;
    if (HasLineBreak(login) || HasLineBreak(password))
        result = RecordFailure(session, ST_BAD_ARGUMENT, Text(IDS_STATUS_LOGIN_LINE_BREAK).c_str());
    else if (Length(login) > loginRoom || Length(password) > kCommandLine - 8)
        result = RecordFailure(session, ST_BAD_ARGUMENT, Text(IDS_STATUS_LOGIN_TOO_LONG).c_str());

    if (result == ST_OK && !timestamp.empty()) {
        Md5Context context;
        uint8_t digest[16];
        char hex[33];
        Md5Init(&context);
        Md5Update(&context, timestamp.data(), timestamp.size());
        Md5Update(&context, password != nullptr ? password : "", Length(password));
        Md5Final(&context, digest);
        Md5ToHex(digest, hex);
        std::string argument = std::string(login) + " " + hex;
        result = Command(session, "APOP", argument.c_str(), kStatusLine, true, Into(session.command));
    } else if (result == ST_OK) {
        result = Command(session, "USER", login, kStatusLine, true, Into(session.command));
        if (result == ST_OK)
            result = Command(session, "PASS", password, kStatusLine, true, Into(session.command));
    }

    if (result != ST_OK) {
        if ((type == 1 || type == 2) && password != nullptr) {
            if (password == account->ChkPswd)
                password = nullptr;
            free(account->ChkPswd);
            account->ChkPswd = nullptr;
        }
        return result;
    }
    return ST_OK;
}

// Reads the size out of a LIST reply's text ("2 5120").
void FillSize(MessageEntry* entry, const char* text)
{
    entry->SizeText[0] = '\0';
    entry->Size = 0;
    const char* blank = strchr(text, ' ');
    if (blank == nullptr)
        return;
    const char* digits = blank + 1;
    size_t n = 0;
    uint64_t size = 0;
    while (n < sizeof entry->SizeText - 1 && digits[n] >= '0' && digits[n] <= '9') {
        size = size * 10 + uint64_t(digits[n] - '0');
        if (size > UINT32_MAX)
            size = UINT32_MAX;
        ++n;
    }
    CopyTextN(entry->SizeText, sizeof entry->SizeText, digits, n);
    entry->Size = uint32_t(size);
    if (entry->Size != 0)
        snprintf(entry->SizeText, sizeof entry->SizeText, "%.1fKB", entry->Size / 1024.0);
}

bool SaveFailed(StatusCode saved)
{
    return saved == 1 || saved == ST_SERVER_ERROR || saved == ST_FILE_ERROR;
}

// A message the mailbox does not know yet: ask the filter, act, list it.
StatusCode NewMessage(Walk& walk, uint32_t i, uint32_t count, const char* number, const char* id)
{
    SessionState& session = *walk.session;
    Account* account = walk.account;
    ReportCount(walk.progress, &walk.retrieveFormat, i, count);
    std::string topArgument = std::string(number) + " 0";
    if (walk.hasUidl) {
        StatusCode result =
            Command(session, "TOP", topArgument.c_str(), kMessageText, true, Into(session.message));
        if (result != ST_OK)
            return result;
    }
    const char* header = ReplyText(session.message.data, uint32_t(strlen(session.message.data)), 4);

    uint32_t action = walk.seams->filterAction(account->FilterContext, header);
    if (action & FILTER_RETURN)
        walk.reports.push_back({header, nullptr});
    if (action & FILTER_SAVE)
        action |= FILTER_RETRIEVE;

    bool retrieved = false;
    const char* messageText = header;
    if (action & (FILTER_RETRIEVE | FILTER_RETRIEVE_TOP)) {
        // The retrieval reuses the message buffer, which may move: keep the
        // header text, which the entry is built from, in a copy of its own.
        session.headerCopy.assign(header);
        header = session.headerCopy.c_str();
        StatusCode result;
        if (action & FILTER_RETRIEVE_TOP) {
            std::string argument = std::string(number) + " " + std::to_string(walk.linesToDownload);
            result = Command(session, "TOP", argument.c_str(), kMessageText, true, Into(session.message));
        } else {
            result = Command(session, "RETR", number, kMessageText, true, Into(session.message));
        }
        if (result != ST_OK)
            return result;
        bool save = !(action & FILTER_DELETE) || (action & FILTER_SAVE);
        if (save) {
            StatusCode saved = walk.seams->saveMessage(account, id, (action & FILTER_RETRIEVE_TOP) != 0,
                                                        true, session.message.data);
            if (SaveFailed(saved)) {
                if (action & FILTER_SAVE)
                    return RecordFailure(session, ST_SERVER_ERROR,
                                         Text(IDS_STATUS_FILTER_SAVE_FAILED).c_str());
            } else if (saved != ST_OK) {
                return RecordFailure(session, saved, nullptr);
            }
        }
        retrieved = true;
        messageText = ReplyText(session.message.data, uint32_t(strlen(session.message.data)), 4);
    }

    if (action & FILTER_SHOW)
        walk.seams->showFiltered(account, messageText);

    if (!(action & FILTER_DELETE) || retrieved) {
        MessageEntry entry = {};
        CopyText(entry.Uidl, sizeof entry.Uidl, id);
        walk.seams->headerValue(header, "\nFROM:", entry.From, sizeof entry.From);
        walk.seams->headerValue(header, "\nREPLY-TO:", entry.ReplyTo, sizeof entry.ReplyTo);
        walk.seams->headerValue(header, "\nTO:", entry.To, sizeof entry.To);
        walk.seams->headerValue(header, "\nSUBJECT:", entry.Subject, sizeof entry.Subject);
        walk.seams->messageDate(header, &entry.Date);
        const char* listed = nullptr;
        StatusCode result =
            Command(session, "LIST", number, kStatusLine, true, Into(session.message), &listed);
        if (result != ST_OK)
            return result;
        FillSize(&entry, listed);
        entry.State = (action & FILTER_NO_NOTIFY) ? MSG_UNREAD : MSG_NEW;
        result = MailboxAdd(walk.mailbox, &entry);
        if (result != ST_OK)
            return RecordFailure(session, result, nullptr);
        if (action & FILTER_RETURN)
            walk.reports.back().entry = MailboxEntryAt(*walk.mailbox, MailboxCount(*walk.mailbox) - 1);
    }

    if (action & FILTER_DELETE)
        return Command(session, "DELE", number, kStatusLine, true, Into(session.message));
    return ST_OK;
}

StatusCode RetrieveTarget(Walk& walk, const char* number, const char* id)
{
    SessionState& session = *walk.session;
    CheckRequest* request = walk.request;
    Report(walk.progress, IDS_POP3_RETRIEVING);
    Buffer target = {&request->Buffer, &request->BufferSize};
    bool top = (request->Flags & REQ_RETRIEVE_TOP) != 0;
    StatusCode result;
    if (top) {
        std::string argument = std::string(number) + " " + std::to_string(request->Lines);
        result = Command(session, "TOP", argument.c_str(), kMessageText, true, target);
    } else {
        result = Command(session, "RETR", number, kMessageText, true, target);
    }
    if (result != ST_OK || (request->Flags & REQ_NO_SAVE))
        return result;
    StatusCode saved = walk.seams->saveMessage(walk.account, id, top, false, request->Buffer);
    if (saved != ST_OK && !SaveFailed(saved))
        return RecordFailure(session, saved, nullptr);
    return ST_OK;
}

// Deletes the marked entries found during a walk without UIDL, where the id
// is unambiguous. Other marks stay for the user to see: a pending one whose id
// names several messages or entries, and a marked entry that the walk did not
// reach because an earlier entry has the same id.
StatusCode DeletePending(Walk& walk)
{
    SessionState& session = *walk.session;
    Mailbox* mailbox = *walk.mailbox;
    for (const Walk::PendingDelete& pending : walk.pendingDeletes) {
        bool unique = walk.serverIdCount[pending.id] == 1 &&
                      MailboxCountUidl(mailbox, pending.id.c_str()) == 1;
        if (!unique) {
            MailboxHoldMark(mailbox, pending.entry);
            walk.marksKept = true;
            continue;
        }
        StatusCode result =
            Command(session, "DELE", pending.number.c_str(), kStatusLine, true, Into(session.message));
        if (result != ST_OK)
            return result;
        walk.deleted.push_back(pending.entry);
    }
    uint32_t count = MailboxCount(mailbox);
    for (uint32_t i = 0; i < count; ++i) {
        MessageEntry* entry = MailboxEntryAt(mailbox, i);
        if (entry->State != MSG_DELETE || walk.serverIdCount.find(entry->Uidl) == walk.serverIdCount.end())
            continue;
        if (MailboxCountUidl(mailbox, entry->Uidl) > 1) {
            MailboxHoldMark(mailbox, entry);
            walk.marksKept = true;
        }
    }
    return ST_OK;
}

// Reads the reply to QUIT: true when the server accepted it (and so carried
// out the session's DELE commands).
bool QuitAccepted(SessionState& session)
{
    uint32_t length = 0;
    int error = ReadReply(session.reader, &session.command.data, &session.command.capacity, kStatusLine.end,
                          kStatusLine.limit, &length);
    return error == 0 && strncmp(session.command.data, "+OK", 3) == 0;
}

// Returns the messages of the session to their senders.
void SendReports(Walk& walk)
{
    for (const Walk::PendingReport& report : walk.reports)
        walk.seams->returnUserUnknown(walk.account, report.headerText.c_str());
    walk.reports.clear();
}

// Reports that were not sent: their messages' entries leave the mailbox.
void ForgetUnreported(Walk& walk)
{
    if (walk.reports.empty())
        return;
    auto unreported = [](MessageEntry* entry, void* context) {
        for (const Walk::PendingReport& report : *static_cast<std::vector<Walk::PendingReport>*>(context)) {
            if (report.entry == entry)
                return true;
        }
        return false;
    };
    MailboxRemoveIf(*walk.mailbox, unreported, &walk.reports);
    walk.reports.clear();
}

// Takes the entries of deleted messages out of the mailbox, from the last
// position to the first so that no position moves before it is used.
void RemoveDeleted(Walk& walk)
{
    if (walk.deleted.empty())
        return;
    Mailbox* mailbox = *walk.mailbox;
    std::sort(walk.deleted.begin(), walk.deleted.end());
    for (uint32_t i = MailboxCount(mailbox); i-- > 0;) {
        if (std::binary_search(walk.deleted.begin(), walk.deleted.end(), MailboxEntryAt(mailbox, i)))
            MailboxRemoveAt(mailbox, i);
    }
    walk.deleted.clear();
}

StatusCode WalkListing(Walk& walk, const char* listing, uint32_t count)
{
    SessionState& session = *walk.session;
    bool retrieval = walk.request->Flags != 0;
    Account* account = walk.account;
    const char* line = listing;
    for (uint32_t i = 1; i <= count; ++i) {
        // The listing ends at its terminating "." line or at anything that is
        // not a message number.
        if (*line < '0' || *line > '9')
            break;
        ReportCount(walk.progress, &walk.processFormat, i, count);

        const char* lineEnd = strchr(line, '\n');
        if (lineEnd == nullptr)
            lineEnd = line + strlen(line);
        const char* blank = static_cast<const char*>(memchr(line, ' ', size_t(lineEnd - line)));
        size_t numberLength = blank != nullptr ? size_t(blank - line) : 0;
        bool digits = numberLength > 0 && numberLength <= kMaxMessageNumber;
        for (size_t k = 0; digits && k < numberLength; ++k)
            digits = line[k] >= '0' && line[k] <= '9';
        if (!digits)
            return RecordFailure(session, ST_SERVER_ERROR, Text(IDS_STATUS_BAD_LISTING).c_str());
        std::string number(line, numberLength);

        char id[129];
        if (walk.hasUidl) {
            const char* idEnd = lineEnd;
            if (idEnd > blank + 1 && idEnd[-1] == '\r')
                --idEnd;
            CopyTextN(id, sizeof id, blank + 1, size_t(idEnd - (blank + 1)));
        } else {
            std::string argument = number + " 0";
            StatusCode result =
                Command(session, "TOP", argument.c_str(), kMessageText, true, Into(session.message));
            if (result != ST_OK)
                return result;
            char* messageId = GetUnfoldedHeader(session.message.data, "\nMESSAGE-ID:");
            if (messageId != nullptr)
                CopyText(id, 128, messageId);
            else
                CopyText(id, sizeof id, " ");
            free(messageId);
            ++walk.serverIdCount[id];
        }

        if (retrieval) {
            if (strncmp(id, walk.request->TargetUidl != nullptr ? walk.request->TargetUidl : "", 128) == 0)
                return RetrieveTarget(walk, number.c_str(), id);
        } else {
            MessageEntry* known = MailboxFindByUidl(*walk.mailbox, id, nullptr);
            if (known != nullptr && known->State == MSG_DELETE) {
                if (walk.hasUidl) {
                    StatusCode result =
                        Command(session, "DELE", number.c_str(), kStatusLine, true, Into(session.message));
                    if (result != ST_OK)
                        return result;
                    walk.deleted.push_back(known);
                } else {
                    walk.pendingDeletes.push_back({number, id, known});
                }
            } else if (known != nullptr) {
                if (!account->DontCleanOldMsgs)
                    MailboxConfirm(*walk.mailbox, known);
            } else {
                StatusCode result = NewMessage(walk, i, count, number.c_str(), id);
                if (result != ST_OK)
                    return result;
            }
        }

        const char* next = strchr(line, '\n');
        if (next == nullptr)
            break;
        line = next + 1;
    }
    if (!retrieval && !walk.hasUidl)
        return DeletePending(walk);
    return ST_OK;
}

// Starts TLS on the session's connection and lets the login go on only
// when the server's certificate passes, or when the user, asked in a check
// of their own, trusts it for the account.
StatusCode StartTls(Walk& walk)
{
    SessionState& session = *walk.session;
    Account* account = walk.account;
    Report(walk.progress, IDS_TLS_STARTING);
    TlsCertificate certificate;
    int error = NetStartTls(session.reader.connection, account->ChkServer, account->ChkTrustedCert,
                            session.reader.timeoutSeconds, &certificate);
    if (error != 0)
        return RecordFailure(session, error == 10060 ? ST_TIMEOUT : ST_SERVER_ERROR, NetErrorText(error));
    if (Aborted(session))
        return RecordFailure(session, session.status.load(), nullptr);
    if (TlsVerdictPasses(certificate.verdict))
        return ST_OK;
    if (walk.request->UserAsked) {
        StatusCode answer = walk.seams->confirmCertificate(account, &certificate);
        if (answer == ST_OK)
            return Aborted(session) ? RecordFailure(session, session.status.load(), nullptr) : ST_OK;
        if (answer == ST_NO_MEMORY)
            return RecordFailure(session, ST_NO_MEMORY, nullptr);
    }
    return RecordFailure(session, ST_SERVER_ERROR, Text(TlsVerdictTextId(certificate.verdict)).c_str());
}

// Whether a CAPA reply's text lists the capability (a line that starts with
// its name, in any letter case).
bool ListsCapability(const char* text, const char* name)
{
    size_t length = strlen(name);
    for (const char* line = strchr(text, '\n'); line != nullptr; line = strchr(line, '\n')) {
        ++line;
        size_t same = 0;
        while (same < length && tolower(static_cast<unsigned char>(line[same])) ==
                                    tolower(static_cast<unsigned char>(name[same])))
            ++same;
        if (same == length &&
            (line[length] == '\r' || line[length] == '\n' || line[length] == ' ' || line[length] == '\0'))
            return true;
    }
    return false;
}

// STLS (RFC 2595) after the greeting, then TLS.
StatusCode StartTlsByCommand(Walk& walk)
{
    SessionState& session = *walk.session;
    const char* text = nullptr;
    StatusCode result = Command(session, "CAPA", nullptr, kCapabilities, false, Into(session.command), &text);
    if (result == ST_OK && !ListsCapability(text, "STLS"))
        return RecordFailure(session, ST_SERVER_ERROR, Text(IDS_STATUS_STLS_NOT_OFFERED).c_str());
    if (result != ST_OK && result != ST_SERVER_REFUSED)
        return result;
    result = Command(session, "STLS", nullptr, kStatusLine, false, Into(session.command));
    if (result == ST_SERVER_REFUSED)
        return RecordFailure(session, ST_SERVER_ERROR, Text(IDS_STATUS_STLS_REFUSED).c_str());
    if (result != ST_OK)
        return result;
    return StartTls(walk);
}

StatusCode RunSession(Walk& walk)
{
    SessionState& session = *walk.session;
    Account* account = walk.account;
    const SessionSeams* seams = walk.seams;

    intptr_t proxyServer = 0;
    intptr_t proxyParam = 0x05000438;
    if (seams->getSetting(kSettingProxyServer, &proxyServer) != ST_OK)
        proxyServer = 0;
    if (seams->getSetting(kSettingProxyParam, &proxyParam) != ST_OK)
        proxyParam = 0x05000438;

    // An account that wants TLS fails before it connects when TLS cannot be
    // had, or when its setting is one this program does not know.
    uint32_t security = account->ChkSecurity;
    int unusable = NetSecurityAvailable(security);
    if (unusable != 0)
        return RecordFailure(session, ST_SERVER_ERROR, NetErrorText(unusable));

    // The connect has the account's timeout as its time limit too.
    int error = NetConnect(session.reader.connection, account->ChkServer, uint16_t(account->ChkPort),
                           reinterpret_cast<const char*>(proxyServer), uint32_t(proxyParam),
                           session.reader.timeoutSeconds, walk.progress, 0);
    if (error != 0)
        return RecordFailure(session, error == 10060 ? ST_TIMEOUT : ST_SERVER_ERROR,
                             NetConnectErrorText(error));
    if (Aborted(session))
        return RecordFailure(session, session.status.load(), nullptr);
    if (security == SECURITY_TLS) {
        StatusCode started = StartTls(walk);
        if (started != ST_OK)
            return started;
    }
    uint32_t length = 0;
    error = ReadReply(session.reader, &session.command.data, &session.command.capacity, kStatusLine.end,
                      kStatusLine.limit, &length);
    if (error != 0)
        return RecordFailure(session, error == 10060 ? ST_TIMEOUT : ST_SERVER_ERROR, ReplyErrorText(error));

    const char* reply = session.command.data;
    if (strncmp(reply, "+OK", 3) != 0) {
        std::string text = strncmp(reply, "-ERR", 4) == 0 ? std::string(ReplyText(reply, length, 5))
                                                          : Text(IDS_STATUS_UNKNOWN_POP3);
        return RecordFailure(session, ST_SERVER_ERROR, text.c_str());
    }
    std::string greeting = ReplyText(reply, length, 4);
    if (security == SECURITY_START_TLS) {
        StatusCode started = StartTlsByCommand(walk);
        if (started != ST_OK)
            return started;
    }
    StatusCode result = Login(walk, greeting.c_str());
    if (result != ST_OK)
        return result;

    Report(walk.progress, IDS_POP3_CHECKING);
    const char* text = nullptr;
    result = Command(session, "STAT", nullptr, kStatusLine, true, Into(session.command), &text);
    if (result != ST_OK)
        return result;
    uint64_t count = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        count = count * 10 + uint64_t(*p - '0') > UINT32_MAX ? UINT32_MAX : count * 10 + uint64_t(*p - '0');
    if (count == 0)
        return ST_OK;

    walk.hasUidl = true;
    result = Command(session, "UIDL", nullptr, Listing(uint32_t(count)), false, Into(session.command), &text);
    if (result == ST_SERVER_REFUSED) {
        walk.hasUidl = false;
        result =
            Command(session, "LIST", nullptr, Listing(uint32_t(count)), true, Into(session.command), &text);
    }
    if (result != ST_OK)
        return result;
    const char* listing = strchr(text, '\n');
    if (listing == nullptr)
        return RecordFailure(session, ST_SERVER_ERROR, nullptr);
    return WalkListing(walk, listing + 1, uint32_t(count));
}

} // namespace

void SessionRunBegin()
{
    g_session.status.store(ST_OK);
    g_session.statusText[0] = '\0';
    NetStartup();
}

void SessionRunEnd()
{
    NetCleanup();
}

StatusCode Pop3Session(CheckRequest* request, SessionProgressFn progress)
{
    SessionState& session = g_session;
    const SessionSeams* seams = CurrentSessionSeams();
    intptr_t lines = 10;
    if (seams->getSetting(kSettingLinesToDownload, &lines) != ST_OK)
        lines = 10;
    if (request == nullptr || request->Account == nullptr)
        return ST_NOT_READY;

    // A cancel ends the whole run; a skip only the session it hit.
    StatusCode previous = session.status.load();
    do {
        if (previous == ST_CANCELLED)
            return RecordFailure(session, ST_CANCELLED, nullptr);
    } while (!session.status.compare_exchange_weak(previous, ST_OK));
    session.statusText[0] = '\0';

    NetConnection* connection = NetConnectionCreate();
    if (connection == nullptr)
        return RecordFailure(session, ST_NO_MEMORY, nullptr);
    PublishConnection(session, connection);
    session.reader.timeoutSeconds = request->Account->ChkTmout != 0 ? request->Account->ChkTmout : 30;

    Mailbox** mailbox = request->WorkMailbox != nullptr ? request->WorkMailbox : &request->Account->Mailbox;
    Walk walk{&session, request, request->Account, mailbox, progress, seams, uint32_t(lines), true, {}, {}, false, {},
              {IDS_POP3_PROCESS_MESSAGE, "", false}, {IDS_POP3_RETRIEVE_MESSAGE, "", false}, {}};

    // Running out of memory anywhere in the session (a reply's copy, a text,
    // a collaborator) ends it like any other failure, without QUIT.
    StatusCode result;
    try {
        result = RunSession(walk);
        if (result == ST_OK && session.status.load() == ST_OK) {
            Report(progress, IDS_POP3_DISCONNECTING);
            // The reply to QUIT is waited for only when reports depend on it.
            bool accepted = NetSend(connection, "QUIT\r\n", 6) == 0;
            if (accepted && !walk.reports.empty())
                accepted = QuitAccepted(session);
            NetClose(connection);
            if (accepted) {
                RemoveDeleted(walk);
                SendReports(walk);
            }
        }
    } catch (const std::bad_alloc&) {
        result = RecordFailure(session, ST_NO_MEMORY, nullptr);
    }
    ForgetUnreported(walk);

    // Out of SessionAbort's reach before it is freed.
    PublishConnection(session, nullptr);
    NetConnectionRelease(connection);

    if (session.message.capacity > kKeepMessageBuffer) {
        free(session.message.data);
        session.message = ReplyBuffer();
    }
    std::string().swap(session.headerCopy);
    if (result != ST_OK)
        return result;
    // Cancelled after the last command: the run still ends.
    StatusCode current = session.status.load();
    do {
        if (IsAbort(current))
            return RecordFailure(session, current, nullptr);
    } while (!session.status.compare_exchange_weak(current, ST_OK));
    if (walk.marksKept)
        SetStatusTextOf(session, IDS_STATUS_MARKS_KEPT);
    else
        session.statusText[0] = '\0';
    return ST_OK;
}

void SessionAbort(StatusCode code)
{
    if (!IsAbort(code))
        return;
    g_session.status.store(code);
    // The check thread closes the socket and frees the connection itself.
    std::lock_guard<std::mutex> hold(g_session.connectionLock);
    NetAbort(g_session.reader.connection);
}

StatusCode SessionStatusText(char* dst, uint32_t size)
{
    StatusCode status = g_session.status.load();
    const int capacity = size > INT32_MAX ? INT32_MAX : int(size);
    if (IsAbort(status))
        LoadResourceText(IDS_STATUS_CANCELED, dst, capacity);
    else if (status == ST_OK && g_session.statusText[0] == '\0')
        LoadResourceText(IDS_STATUS_NO_ERRORS, dst, capacity);
    else
        CopyText(dst, size, g_session.statusText);
    return status;
}
