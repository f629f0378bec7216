// mail_records.h: the account, its mailbox and the message entries in it.
//
// An Account owns its Mailbox, which owns its entries. Entries move through the
// states below over the checks of the account:
//
//   (new on the server)  -> MSG_NEW, or MSG_UNREAD when the filter asks for no notice
//   MailboxPrepare       keep-removed: 0 -> 1; otherwise 0,1 -> 4 (5 while the result
//                        window is open), 2 -> 5
//   MailboxConfirm       0,1,5 -> 2; 4 -> 1
//   MailboxMarkAllRead   0,1,2 -> 2; 4 -> 5
//   user marks / unmarks 0,1,2,4,5 -> 3; 3 -> 2
//   MailboxRecount       after a successful check 3,4,5 are removed
#pragma once
#include "app/engine/named_list.h"
#include "common/date_time.h"
#include "common/status_code.h"

#include <cstdint>

enum : uint32_t {
    MSG_NEW = 0,
    MSG_UNREAD = 1,
    MSG_READ = 2,
    MSG_DELETE = 3,
    MSG_UNCONFIRMED_UNREAD = 4,
    MSG_UNCONFIRMED_READ = 5,
};

enum : uint32_t {
    SCHED_IDLE = 555,
    SCHED_WAITING = 556,
    SCHED_QUEUED = 557,
    SCHED_CHECKED = 558,
};

// Account::ChkSecurity and Account::SendSecurity.
enum : uint32_t {
    SECURITY_NONE = 0,
    SECURITY_START_TLS = 1,  // POP3 STLS (RFC 2595), SMTP STARTTLS (RFC 3207)
    SECURITY_TLS = 2,        // TLS right after connecting
};

enum : uint32_t {
    RESULT_OK = 0,
    RESULT_RESTORED = 1,
    RESULT_NONE = 2,
    RESULT_ERROR = 3,
};

struct MessageEntry {
    char Uidl[129];
    char From[129];
    char ReplyTo[129];
    char To[257];
    char Subject[129];
    char SizeText[24];
    uint32_t Size;
    DateTime Date;
    uint32_t State;
};

struct MailboxCounterSet {
    uint32_t NewCount;     // entries in state 0
    uint32_t UnreadCount;  // state 1
    uint32_t OldCount;     // every other kept entry
    uint32_t TotalSize;    // sum of Size over the counted entries
};

struct MailboxIndex;

// Entries in the order they were added. The counters describe the last recount.
struct Mailbox {
    NamedList* entries;
    MailboxCounterSet counters;
    MailboxIndex* index;  // id lookup and per-check notes; private to mailbox.cpp
};

struct Account {
    // Persistent fields, in the order the store keeps them.
    char* FullUserName;
    char* Email;
    char* ReplyAdr;
    char* ChkServer;
    uint32_t ChkPort;      // 110 when stored as 0
    uint32_t ChkTmout;     // seconds; 30 when stored as 0
    char* ChkLogin;
    char* ChkPswd;
    uint8_t ChkSecured;    // APOP when the server offers it
    uint32_t ChkPswdType;  // 0 save, 1 ask once, 2 ask each time
    char* SendServer;
    uint32_t SendPort;
    uint32_t SendTmout;
    char* SendLogin;
    char* SendPswd;
    uint8_t SendSecured;   // 0 none, 1 own login, 2 the incoming server's login
    uint32_t SendPswdType;
    uint8_t DontCleanOldMsgs;
    uint8_t CheckIt;
    uint8_t UseSchedule;
    uint32_t ChkTime;      // minutes; 1 when stored as 0
    uint16_t Schedule[25]; // word 0 every hour; word 1 + h hour h; bit k minute 5k
    char* MailClnt;
    char* NewMailSnd;
    char* DownloadDir;
    // Encryption of each server's connection: 0 none, 1 TLS started in the
    // conversation (POP3 STLS, SMTP STARTTLS), 2 TLS from the start (POP3
    // over TLS, SMTP over TLS). The trusted certificate is the SHA-256
    // thumbprint (hexadecimal) of the one certificate the user chose to trust
    // for that server of this account even where its check fails.
    uint32_t ChkSecurity;
    char* ChkTrustedCert;
    uint32_t SendSecurity;
    char* SendTrustedCert;

    // Run-time fields, never stored.
    void* FilterContext;
    struct Mailbox* Mailbox;
    DateTime TimerStart;
    DateTime LastCheck;
    uint32_t SchedState;
    uint32_t CheckResult;
    char StatusText[96];
};

// A new account record: all zero except the defaults of a new account
// (ports 110 and 25, timeouts 30, interval 1 minute, included in checks).
Account* AccountCreate();
// Frees the account's texts and mailbox, then the record. Null is ignored.
void AccountRelease(Account* account);

// Mailbox operations. Each accepts a null mailbox and then does nothing,
// returns null or ST_BAD_ARGUMENT.
StatusCode MailboxAdd(Mailbox** mailbox, const MessageEntry* entry);
StatusCode MailboxRemoveAt(Mailbox* mailbox, uint32_t index);
MessageEntry* MailboxEntryAt(const Mailbox* mailbox, uint32_t index);
MessageEntry* MailboxFindByUidl(Mailbox* mailbox, const char* uidl, int32_t* index);
MessageEntry* MailboxConfirm(Mailbox* mailbox, MessageEntry* entry);
MessageEntry* MailboxConfirm(Mailbox* mailbox, uint32_t index);
void MailboxPrepare(Mailbox* mailbox, bool keepRemoved, bool windowOpen);
void MailboxRecount(Mailbox* mailbox, StatusCode checkResult);
void MailboxMarkAllRead(Mailbox* mailbox);
MailboxCounterSet* MailboxCounters(Mailbox* mailbox);
uint32_t MailboxCount(const Mailbox* mailbox);
void MailboxDestroy(Mailbox** mailbox);

// As MailboxMarkAllRead, but entries found by the check that has just ended
// (MSG_NEW) stay new: for an acknowledgement the user gave while that check
// ran, which covered only the messages known before it.
void MailboxMarkEarlierRead(Mailbox* mailbox);

// Number of entries whose Uidl equals uidl exactly.
uint32_t MailboxCountUidl(Mailbox* mailbox, const char* uidl);

// Keeps the entry's deletion mark through the next recount even after a
// successful check: used when the check could not tell which message on the
// server the mark meant. The note is dropped by the recount.
void MailboxHoldMark(Mailbox* mailbox, const MessageEntry* entry);

// Brings the counters up to date as a recount does, but removes nothing:
// entries in states 3, 4 and 5 count as old.
void MailboxTally(Mailbox* mailbox);

// Removes, in one pass and keeping the order of the rest, every entry for
// which drop(entry, context) is true.
void MailboxRemoveIf(Mailbox* mailbox, bool (*drop)(MessageEntry* entry, void* context), void* context);
