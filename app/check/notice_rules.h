// notice_rules.h: how a check run tells the user about new mail, and what the
// tray icon and its tip say about all accounts.
//
// Plain decisions over counters and settings; the check thread and the tray
// code carry them out.
#pragma once
#include "app/engine/mail_records.h"
#include "app/resources/resource_ids.h"

#include <cstdint>

// Tray icon pictures: the icon resources' own ids.
enum : uint32_t {
    TRAY_ICON_IDLE = IDI_TRAY_IDLE,
    TRAY_ICON_CHECKING = IDI_TRAY_CHECKING,
    TRAY_ICON_NEW = IDI_TRAY_NEW,
    TRAY_ICON_FAILED = IDI_TRAY_FAILED,
    TRAY_ICON_OLD = IDI_TRAY_OLD,
    TRAY_ICON_FLASH = IDI_TRAY_FLASH,
    TRAY_ICON_DISABLED = IDI_TRAY_DISABLED,
};

// NewMailVisual values.
enum : intptr_t {
    VISUAL_NONE = 0,
    VISUAL_RESULT_WINDOW = 1,
    VISUAL_NOTIFICATION = 2,
    VISUAL_MAIL_CLIENT = 3,
    VISUAL_FLASH = 4,
};

struct TraySummary {
    uint32_t newChecked;     // new entries of accounts checked in the last run (state 558)
    uint32_t unreadChecked;  // unread entries of those accounts
    uint32_t other;          // new and unread entries of every other account
    uint32_t old;            // every other kept entry
    uint32_t failed;         // included accounts whose last check failed
    uint32_t icon;           // the picture the summary calls for
};

// Sums the mailbox counters of the accounts and picks the icon: new mail,
// else a failed check, else old mail only, else the idle picture.
TraySummary SummarizeAccounts(Account* const* accounts, uint32_t count);

// What one account's finished check asks for (check mode only).
struct AccountNotice {
    bool playOwnSound;      // the account has its own sound: play it now
    bool playDefaultSound;  // remember to play the default sound once after the run
    bool startClient;       // start the account's mail client (NewMailVisual 3)
};

AccountNotice DecideAccountNotice(const Account* account, intptr_t newMailVisual,
                                  bool notifyOnlyOnce, bool remindLater);

struct RunNotice {
    bool showResult;        // post UM_SHOWRESULT
    bool notify;            // send UM_NOTIFYNEWMAIL with notifyCount
    uint32_t notifyCount;
    bool clearRemindLater;
    bool flash;             // start the flashing icon
    bool saveProfile;       // new mail arrived: write the profile file
};

struct RunFacts {
    intptr_t newMailVisual;
    bool notifyOnlyOnce;
    bool remindLater;
    bool clientFailed;      // NewMailVisual 3 and a mail client did not start
    bool resultWindowOpen;
};

// The end of a run over queued accounts.
RunNotice DecideRunNotice(const TraySummary& totals, const RunFacts& facts);
