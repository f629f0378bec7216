// check_events.h: how the check engine reports to the rest of the program.
//
// The engine knows no window. It reaches the program through the private
// window messages below, sent or posted to the main window whose handle it is
// given at start-up, and through one sink of events that the shell fills in
// (tray icon and tip, progress window, sound, mail client, flashing) and that
// runs nothing when left empty. Each event says on which thread it comes.
#pragma once
#include "app/check/notice_rules.h"
#include "app/engine/mail_records.h"

#include <windows.h>

// The program's private window messages. The check thread sends
// UM_NOTIFYNEWMAIL and UM_SHOWFILTERED to the main window and waits for them,
// posts UM_SHOWRESULT to it, and sends UM_ACCOUNTUPDATED to the result window
// (the window registered with SetResultWindow) after each account, once the
// account's outcome is in its mailbox.
enum : UINT {
    UM_SHOWRESULT = WM_USER + 101,      // open the result window
    UM_NOTIFYNEWMAIL = WM_USER + 102,   // wParam: new and unread messages
    UM_QUIT = WM_USER + 103,            // shut down
    UM_REBUILDTREE = WM_USER + 104,     // rebuild the tray menu (and the result window's tree)
    UM_ACCOUNTUPDATED = WM_USER + 105,  // to the result window; lParam: the Account
    UM_SHOWFILTERED = WM_USER + 106,    // wParam: account name; lParam: message text
};

// What the progress texts name.
enum CheckText {
    CHECK_TEXT_TITLE,   // the account being checked, or "Stopping..."
    CHECK_TEXT_STATUS,  // the session's current step
};

struct CheckEventSink {
    // --- on the check thread ---

    // A progress text (the progress window's two lines and the tray tip).
    void (*progress)(CheckText which, const char* text);
    // New mail: the account's own sound (account), or the default sound once
    // after the run (null). A synchronous sound holds the check thread.
    void (*playSound)(Account* account);
    // NewMailVisual 3: starts the account's mail client; true when it started.
    bool (*startMailClient)(Account* account);

    // --- on the user-interface thread ---

    // A run begins: the flashing stops, the checking animation starts, and a
    // run over queued accounts (checkMode) enables "Cancel check".
    void (*runStarted)(bool checkMode);
    // An account's outcome is in its mailbox, status text and counters.
    void (*accountChecked)(Account* account);
    // The sessions are over and the mailboxes final: the animation stops; the
    // summary over all accounts gives the tray icon and tip.
    void (*runTotals)(const TraySummary& summary);
    // The run has ended and announced new mail as the notice says (the
    // engine has posted UM_SHOWRESULT and sent UM_NOTIFYNEWMAIL itself); for a
    // run over queued accounts "Cancel check" is disabled again and, with
    // notice.flash, the icon starts flashing.
    void (*runEnded)(bool checkMode, const RunNotice& notice);
    // New mail was acknowledged (AcknowledgeNewMail) outside a run: for all
    // accounts (null) the flashing stops and the tray is renewed.
    void (*mailAcknowledged)(Account* account);
    // The progress window: modeless (no owner; hide enabled) for a run in the
    // background, modal over owner while a single message is fetched. The
    // modal one returns 1 when the user left it with "&Hide". closeProgress
    // takes it away at the end of a run.
    int (*showProgress)(HWND owner, bool hideEnabled);
    void (*closeProgress)();
};

// Replaces the sink; null members (or a null sink) do nothing.
void SetCheckEventSink(const CheckEventSink* sink);
const CheckEventSink& CheckEvents();
