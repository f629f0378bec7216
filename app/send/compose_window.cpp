// compose_window.cpp: the compose window: opening it for a new message, a
// reply or a forward, its fields and attachments, sending, drafts, its
// commands and its resizing layout.
#include "app/send/compose_window.h"

#include "app/check/check_events.h"
#include "app/mime/message_text.h"
#include "app/mime/mime_composer.h"
#include "app/mime/mime_message.h"
#include "app/resources/resource_ids.h"
#include "app/send/address_book.h"
#include "app/send/compose_rules.h"
#include "app/send/send_job.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/ui/about_box.h"
#include "app/ui/dialog_helpers.h"
#include "app/ui/menu_loop.h"
#include "app/ui/message_font.h"
#include "app/ui/message_rows.h"
#include "app/ui/pickers.h"
#include "app/ui/profiles_dialog.h"
#include "app/ui/program_help.h"
#include "app/ui/server_dialogs.h"
#include "app/ui/window_placement.h"
#include "app/ui/window_seams.h"
#include "common/header_value.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/window_front.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

// Help topic opened by the Help command for this window and by F1 (WM_HELP).
constexpr ULONG_PTR kSendingHelpTopic = 0x20600;
constexpr size_t kSubjectCapacity = 128;  // decoded subjects: 127 characters
constexpr size_t kAddressCapacity = 256;  // Reply-To, From, To, CC, BCC: 255
constexpr int kTextMinHeight = 48;        // pixels of text the window keeps at its smallest

// The settings that keep the window's position and size between sessions; StorePlacement writes
// them on close and PlaceFromSettings reads them at start.
const PlacementSettings kPlacement = {SETTING_COMP_X, SETTING_COMP_Y, SETTING_COMP_W, SETTING_COMP_H,
                                      SETTING_COMP_S};

// How each control follows the window's size: the two groups share the width
// in halves; the fields stretch with their group; the controls of the right
// group move with it; the attachment list and the text take the whole width,
// the text the height left; the buttons keep to the bottom corners.
enum class Anchor {
    LeftGroup,
    RightGroup,
    LeftStretch,
    RightMove,
    RightStretch,
    FullWidth,
    Text,
    BottomLeft,
    BottomRight,
};
// One control of the dialog template and how it follows the window's size. kPlaced is indexed in
// step with ComposeState::initial.
struct Placed {
    int id;
    Anchor anchor;
};
const Placed kPlaced[] = {
    {IDC_COMPOSE_FROM_GROUP, Anchor::LeftGroup},     {IDC_COMPOSE_ACCOUNT, Anchor::LeftStretch},
    {IDC_COMPOSE_NAME, Anchor::LeftStretch},         {IDC_COMPOSE_EMAIL, Anchor::LeftStretch},
    {IDC_COMPOSE_SERVER, Anchor::LeftStretch},       {IDC_COMPOSE_TO_GROUP, Anchor::RightGroup},
    {IDC_COMPOSE_TO_BUTTON, Anchor::RightMove},      {IDC_COMPOSE_CC_BUTTON, Anchor::RightMove},
    {IDC_COMPOSE_BCC_BUTTON, Anchor::RightMove},     {IDC_COMPOSE_SUBJECT_LABEL, Anchor::RightMove},
    {IDC_COMPOSE_TO, Anchor::RightStretch},          {IDC_COMPOSE_CC, Anchor::RightStretch},
    {IDC_COMPOSE_BCC, Anchor::RightStretch},         {IDC_COMPOSE_SUBJECT, Anchor::RightStretch},
    {IDC_COMPOSE_ATTACHMENTS, Anchor::FullWidth},    {IDC_COMPOSE_TEXT, Anchor::Text},
    {IDC_COMPOSE_ATTACH, Anchor::BottomLeft},        {IDC_COMPOSE_SEND, Anchor::BottomRight},
    {IDC_COMPOSE_CLOSE, Anchor::BottomRight},
};
// Element count of kPlaced. It sizes the initial array and the DeferWindowPos batch.
constexpr size_t kPlacedCount = sizeof kPlaced / sizeof kPlaced[0];

// The fields that go into the message's header and the SMTP commands, with
// the names the window shows for them.
struct HeaderFieldName {
    int id;
    unsigned labelId;
};
// Checked in this order by FieldWithControlCharacter, so the first bad field in this order is the
// one named to the user. The message text is not listed, so its line breaks are allowed.
const HeaderFieldName kHeaderFields[] = {
    {IDC_COMPOSE_NAME, IDS_COMPOSE_FIELD_NAME}, {IDC_COMPOSE_EMAIL, IDS_COMPOSE_FIELD_EMAIL},
    {IDC_COMPOSE_SERVER, IDS_COMPOSE_FIELD_SERVER}, {IDC_COMPOSE_TO, IDS_COMPOSE_FIELD_TO},
    {IDC_COMPOSE_CC, IDS_COMPOSE_FIELD_CC}, {IDC_COMPOSE_BCC, IDS_COMPOSE_FIELD_BCC},
    {IDC_COMPOSE_SUBJECT, IDS_COMPOSE_FIELD_SUBJECT},
};

// Per-window record. OpenComposeWindow allocates it, WM_INITDIALOG stores it in DWLP_USER, and
// WM_DESTROY deletes it. The layout fields stay zero until MeasureLayout runs.
struct ComposeState {
    PartInfo info{};               // declared by the text part when sent
    MimeMessage* composed = nullptr;  // the attachments, and the text at each send
    // Nonzero after a successful send; from then on Send asks before sending the same message
    // again.
    uint32_t sentOnce = 0;
    bool listShown = false;        // the attachment list is shown
    bool sendLeftRunning = false;  // the program quit during a send: its thread may still read composed
    // The layout as the template made it, in client pixels.
    RECT initial[kPlacedCount]{};
    // Client size of the template as first created; Layout measures every offset from the right
    // and bottom edges against these.
    int clientWidth = 0;
    int clientHeight = 0;
    int labelTop = 0;              // where the text begins while no file is attached
    int comboHeight = 0;           // the account list with its drop-down part
    // The template's window size is also the smallest the user can drag it to (WM_GETMINMAXINFO).
    int minWidth = 0;
    int minHeight = 0;
};

// Null before WM_INITDIALOG stores the record and after WM_DESTROY clears it; callers that may run
// then check for null.
ComposeState* State(HWND dialog)
{
    return reinterpret_cast<ComposeState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The buffer holds length + 1 bytes for the terminating null, then shrinks to what GetWindowTextA
// copied, so a failed read gives an empty string.
std::string ControlText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(control, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// Resource strings longer than the 255 characters this buffer holds are cut off by
// LoadResourceText's size argument.
std::string ResourceText(unsigned id)
{
    char text[256];
    LoadResourceText(id, text, sizeof text);
    return text;
}

void ShowError(HWND dialog, unsigned textId)
{
    ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, textId);
}

// Heap texts of the window's fields, freed with the record.
struct FieldTexts {
    // One slot per index of the enum in MakeJob (8). The destructor frees every slot, so each
    // early return in MakeJob releases the texts already fetched.
    char* values[8] = {};
    ~FieldTexts()
    {
        for (char* value : values)
            free(value);
    }
};

// --- layout ----------------------------------------------------------------

const RECT& Initial(const ComposeState* state, int id)
{
    // Linear search of kPlaced. An id not in the table gives the last entry's rect, because the
    // loop stops at the last index.
    size_t i = 0;
    while (i + 1 < kPlacedCount && kPlaced[i].id != id)
        ++i;
    return state->initial[i];
}

// Places every control for a client area of width by height, working from the template rects saved
// by MeasureLayout. Example: with the From group at left 8 and right 200 and the To group at left
// 208, the gap is 8; at width 600, half = (600 - 16 - 8) / 2 = 288. The left group ends at 296,
// the right group spans 304 to 592, and right-hand controls shift by dx = 96.
void Layout(HWND dialog, int width, int height)
{
    ComposeState* state = State(dialog);
    // WM_SIZE can arrive before MeasureLayout has filled the record; clientWidth 0 marks that case
    // and nothing is moved.
    if (state == nullptr || state->clientWidth == 0)
        return;
    const RECT* initial = state->initial;
    const RECT& fromGroup = Initial(state, IDC_COMPOSE_FROM_GROUP);
    const RECT& toGroup = Initial(state, IDC_COMPOSE_TO_GROUP);
    // The left margin is reused as the right margin, so both groups sit symmetric in the window.
    const int margin = fromGroup.left;
    const int gap = toGroup.left - fromGroup.right;
    const int half = (width - 2 * margin - gap) / 2;
    const int leftGroupRight = margin + half;
    const int rightGroupLeft = leftGroupRight + gap;
    const int rightGroupRight = width - margin;
    const int dx = rightGroupLeft - toGroup.left;
    const bool listShown = state->listShown;

    // All controls are moved in one batch so they repaint once. If a DeferWindowPos call fails it
    // returns null, and the remaining moves and EndDeferWindowPos are skipped.
    HDWP batch = BeginDeferWindowPos(static_cast<int>(kPlacedCount));
    for (size_t i = 0; i < kPlacedCount; ++i) {
        const RECT& r = initial[i];
        RECT to = r;
        switch (kPlaced[i].anchor) {
        case Anchor::LeftGroup:
            to.right = leftGroupRight;
            break;
        case Anchor::RightGroup:
            to.left = rightGroupLeft;
            to.right = rightGroupRight;
            break;
        case Anchor::LeftStretch:
            // Keeps the distance the field had from its group's right edge in the template.
            to.right = leftGroupRight - (fromGroup.right - r.right);
            break;
        case Anchor::RightMove:
            to.left = r.left + dx;
            to.right = r.right + dx;
            break;
        case Anchor::RightStretch:
            to.left = r.left + dx;
            to.right = rightGroupRight - (toGroup.right - r.right);
            break;
        case Anchor::FullWidth:
            to.right = width - (state->clientWidth - r.right);
            break;
        case Anchor::Text:
            // With no attachments, the text moves up to where the attachment label starts, taking
            // the space of the hidden list.
            to.top = listShown ? r.top : state->labelTop;
            to.right = width - (state->clientWidth - r.right);
            to.bottom = height - (state->clientHeight - r.bottom);
            break;
        case Anchor::BottomLeft:
            to.top = height - (state->clientHeight - r.top);
            to.bottom = to.top + (r.bottom - r.top);
            break;
        case Anchor::BottomRight:
            to.left = width - (state->clientWidth - r.left);
            to.right = to.left + (r.right - r.left);
            to.top = height - (state->clientHeight - r.top);
            to.bottom = to.top + (r.bottom - r.top);
            break;
        }
        // A drop-down list's height is that of its list part too.
        const int toHeight = kPlaced[i].id == IDC_COMPOSE_ACCOUNT ? state->comboHeight : to.bottom - to.top;
        if (batch != nullptr)
            batch = DeferWindowPos(batch, GetDlgItem(dialog, kPlaced[i].id), nullptr, to.left, to.top,
                                   to.right - to.left, toHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (batch != nullptr)
        EndDeferWindowPos(batch);
    // Erases the whole client area, since group boxes and labels lying under moved controls would
    // otherwise keep old pixels.
    InvalidateRect(dialog, nullptr, TRUE);
}

// Must run once, before the saved placement resizes the window, because it records the template
// geometry that Layout scales from.
void MeasureLayout(HWND dialog)
{
    ComposeState* state = State(dialog);
    RECT client;
    GetClientRect(dialog, &client);
    state->clientWidth = client.right;
    state->clientHeight = client.bottom;
    for (size_t i = 0; i < kPlacedCount; ++i)
        state->initial[i] = DialogItemRect(dialog, kPlaced[i].id);
    state->labelTop = DialogItemRect(dialog, IDC_COMPOSE_ATTACHMENT_LABEL).top;
    RECT dropped{};
    // The rect of the dropped-down list; its height is added to the combo's own so the moved combo
    // can still open its list.
    SendDlgItemMessageA(dialog, IDC_COMPOSE_ACCOUNT, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    const RECT combo = DialogItemRect(dialog, IDC_COMPOSE_ACCOUNT);
    state->comboHeight = (combo.bottom - combo.top) + (dropped.bottom - dropped.top);
    RECT window;
    GetWindowRect(dialog, &window);
    const RECT text = DialogItemRect(dialog, IDC_COMPOSE_TEXT);
    state->minWidth = window.right - window.left;
    // Minimum window height = non-client height + space above the text + 48 pixels of text + the
    // space below the text. Example: a frame 30 pixels taller than its client area, text top 200
    // and 40 pixels below the text give 30 + 200 + 48 + 40 = 318.
    state->minHeight = (window.bottom - window.top) - client.bottom + text.top + kTextMinHeight +
                       (client.bottom - text.bottom);
}

void RefreshLayout(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    Layout(dialog, client.right, client.bottom);
}

// The single place that shows or hides the attachment list. It records the state first because
// Layout reads listShown to place the text.
void ShowAttachments(HWND dialog, bool shown)
{
    State(dialog)->listShown = shown;
    const int show = shown ? SW_SHOW : SW_HIDE;
    ShowWindow(GetDlgItem(dialog, IDC_COMPOSE_ATTACHMENT_LABEL), show);
    ShowWindow(GetDlgItem(dialog, IDC_COMPOSE_ATTACHMENTS), show);
    RefreshLayout(dialog);
}

// --- accounts ----------------------------------------------------------------

std::string SelectedAccountName(HWND dialog)
{
    // Empty when nothing is selected or the item's length cannot be read, so callers treat an
    // empty name as no account.
    HWND combo = GetDlgItem(dialog, IDC_COMPOSE_ACCOUNT);
    const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR)
        return "";
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, at, 0);
    if (length == CB_ERR)
        return "";
    std::string name(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(&name[0]));
    // The buffer was sized with one spare byte for the null; this drops it and anything after an
    // early null.
    name.resize(strlen(name.c_str()));
    return name;
}

// Copies the selected account's name, address and send server into the editable fields. An account
// that is not found, or a value that is missing, shows as empty text.
void ShowAccountFields(HWND dialog)
{
    const std::string name = SelectedAccountName(dialog);
    const Account* account = name.empty() ? nullptr : FindAccount(name.c_str());
    SetDlgItemTextA(dialog, IDC_COMPOSE_NAME, account != nullptr && account->FullUserName ? account->FullUserName : "");
    SetDlgItemTextA(dialog, IDC_COMPOSE_EMAIL, account != nullptr && account->Email ? account->Email : "");
    SetDlgItemTextA(dialog, IDC_COMPOSE_SERVER, account != nullptr && account->SendServer ? account->SendServer : "");
}

// Lists the accounts and selects the one named: by the beginning of its name
// (exact false) or by its whole name, else the first.
void FillAccounts(HWND dialog, const char* wanted, bool exact)
{
    HWND combo = GetDlgItem(dialog, IDC_COMPOSE_ACCOUNT);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (uint32_t i = 0; i < AccountCount(); ++i) {
        // Only an add that fails reports the error and stops. The accounts already added stay, so
        // the list may be partial.
        const LRESULT added = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AccountName(AccountAt(i))));
        if (added == CB_ERR || added == CB_ERRSPACE) {
            ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_COMPOSE_COMBO_FAILED,
                        static_cast<int>(GetLastError()));
            break;
        }
    }
    LRESULT at = CB_ERR;
    // Index -1 makes the search start from the top of the list. CB_FINDSTRING matches a prefix
    // without regard to case; CB_FINDSTRINGEXACT matches the whole name.
    if (wanted != nullptr && wanted[0] != '\0')
        at = SendMessageA(combo, exact ? CB_FINDSTRINGEXACT : CB_FINDSTRING, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(wanted));
    // No match, or no wanted name, selects index 0, the first account.
    SendMessageA(combo, CB_SETCURSEL, at != CB_ERR ? at : 0, 0);
}

// After the Settings or Profiles dialog: the accounts anew, the chosen one
// kept; when it is gone, the first with its fields.
void RebuildAccounts(HWND dialog)
{
    // The name is taken before FillAccounts empties the list, then compared after. Only a changed
    // selection reloads the fields, so edits the user made to them survive when the account is
    // still there.
    const std::string before = SelectedAccountName(dialog);
    FillAccounts(dialog, before.c_str(), true);
    if (SelectedAccountName(dialog) != before)
        ShowAccountFields(dialog);
}

// --- filling the window ----------------------------------------------------

void SetText(HWND dialog, const std::string& text)
{
    // Clears the modified flag, so text put in by the program does not count as a change when
    // MayClose asks about saving.
    HWND edit = GetDlgItem(dialog, IDC_COMPOSE_TEXT);
    SetWindowTextA(edit, text.c_str());
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
}

// The keys start with a line feed and match only at a line start, which is why header text comes
// through LeadingHeaderBlock. The value is cut to capacity - 1 characters.
std::string HeaderValue(const std::string& header, const char* key, size_t capacity)
{
    std::string value(capacity, '\0');
    GetHeaderValue(header.c_str(), key, &value[0], capacity);
    value.resize(strlen(value.c_str()));
    return value;
}

std::string MessageHeader(const MimeMessage* message)
{
    uint32_t length = 0;
    const char* raw = RawMessageText(message, &length);
    return LeadingHeaderBlock(raw, length);
}

// The header fields of a message replied to (reply) or of an opened draft.
void FillHeaderFields(HWND dialog, const std::string& header, bool reply)
{
    // For a reply, the subject gets the reply prefix unless it already starts with it. Example:
    // with prefix "RE: ", "Hello" becomes "RE: Hello" while "re: Hello" stays as it is.
    const std::string subject = HeaderValue(header, "\nSUBJECT:", kSubjectCapacity);
    SetDlgItemTextA(dialog, IDC_COMPOSE_SUBJECT,
                    reply ? PrefixedSubject(subject.c_str(), ResourceText(IDS_COMPOSE_REPLY_PREFIX).c_str()).c_str()
                          : subject.c_str());
    if (reply) {
        // Answers go to Reply-To when the message has one, else to From.
        std::string to = HeaderValue(header, "\nREPLY-TO:", kAddressCapacity);
        if (to.empty())
            to = HeaderValue(header, "\nFROM:", kAddressCapacity);
        SetDlgItemTextA(dialog, IDC_COMPOSE_TO, to.c_str());
    } else {
        // A draft restores its own To and BCC. A reply leaves BCC empty, and CC is copied in both
        // cases.
        SetDlgItemTextA(dialog, IDC_COMPOSE_BCC, HeaderValue(header, "\nBCC:", kAddressCapacity).c_str());
        SetDlgItemTextA(dialog, IDC_COMPOSE_TO, HeaderValue(header, "\nTO:", kAddressCapacity).c_str());
    }
    SetDlgItemTextA(dialog, IDC_COMPOSE_CC, HeaderValue(header, "\nCC:", kAddressCapacity).c_str());
}

// The text of the part chosen by want (quoted for a reply) with its info.
void TakeText(HWND dialog, const MimeMessage* message, uint32_t want, bool quote)
{
    // The info is reset before GetPartInfo, so a failed lookup leaves empty info rather than that
    // of an earlier message. Send later passes this info to SetComposedText.
    ComposeState* state = State(dialog);
    state->info = PartInfo{};
    GetPartInfo(message, want, &state->info);
    char* text = nullptr;
    const bool got = GetMessageText(message, want, &text, nullptr) == ST_OK;
    // A part that cannot be read gives empty text: "> " when quoting, nothing otherwise.
    SetText(dialog, quote ? QuotedReply(got ? text : "") : WithCrlf(got ? text : ""));
    free(text);
}

// The row's lParam holds the composed message's part, so deleting the row can remove the matching
// attachment. Returns false after telling the user when the row could not be inserted.
bool AddAttachmentRow(HWND dialog, const char* name, MimePart* record)
{
    HWND list = GetDlgItem(dialog, IDC_COMPOSE_ATTACHMENTS);
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<char*>(name);
    item.lParam = reinterpret_cast<LPARAM>(record);
    if (ListView_InsertItem(list, &item) >= 0)
        return true;
    ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM, static_cast<int>(GetLastError()));
    return false;
}

// A forward: the subject with "FW: ", the plain text unquoted, and every
// attachment that can be decoded attached again under its name.
void FillForward(HWND dialog, const MimeMessage* message)
{
    ComposeState* state = State(dialog);
    const std::string subject = HeaderValue(MessageHeader(message), "\nSUBJECT:", kSubjectCapacity);
    SetDlgItemTextA(dialog, IDC_COMPOSE_SUBJECT,
                    PrefixedSubject(subject.c_str(), ResourceText(IDS_COMPOSE_FORWARD_PREFIX).c_str()).c_str());
    TakeText(dialog, message, WantPlainText, false);
    for (MimePart* part = NextAttachment(message, nullptr); part != nullptr; part = NextAttachment(message, part)) {
        unsigned char* bytes = nullptr;
        size_t count = 0;
        char name[MAX_PATH];
        // An empty attachment is left out: with no bytes the composer would
        // read a file of that name instead.
        if (DecodeAttachment(part, &bytes, &count) == ST_OK && count > 0 &&
            GetAttachmentName(part, name, sizeof name) != nullptr) {
            // When the row cannot be shown, the attachment is taken out again so the list and the
            // composed message hold the same parts.
            MimePart* record = nullptr;
            if (AddAttachment(state->composed, bytes, count, name, &record) == ST_OK &&
                !AddAttachmentRow(dialog, name, record))
                RemoveAttachment(record);
        }
        // Frees the decoded bytes on every pass, whether or not the attachment was kept.
        free(bytes);
    }
    ShowAttachments(dialog, HasAttachments(state->composed));
}

// Fills the subject and recipient from the list entry. An empty Reply-To falls back to From.
void FillReplyToEntry(HWND dialog, const MessageEntry* entry)
{
    const std::string prefix = ResourceText(IDS_COMPOSE_REPLY_PREFIX);
    SetDlgItemTextA(dialog, IDC_COMPOSE_SUBJECT, PrefixedSubject(entry->Subject, prefix.c_str()).c_str());
    SetDlgItemTextA(dialog, IDC_COMPOSE_TO, entry->ReplyTo[0] != '\0' ? entry->ReplyTo : entry->From);
}

// A reply from the preview: its header fields unless the entry gave them,
// its text quoted, and the address it was delivered to as the sender's.
void FillReplyToMessage(HWND dialog, const MimeMessage* message, int wantCode, bool headerFields)
{
    const std::string header = MessageHeader(message);
    if (headerFields)
        FillHeaderFields(dialog, header, true);
    // Any code other than the HTML request takes the plain text.
    const uint32_t want = wantCode == WantHtmlText ? WantHtmlText : WantPlainText;
    TakeText(dialog, message, want, true);
    // Envelope-To is the address the message was delivered to; when present it replaces the
    // account's address in the Email field.
    const std::string envelopeTo = HeaderValue(header, "\nENVELOPE-TO:", kSubjectCapacity);
    if (!envelopeTo.empty())
        SetDlgItemTextA(dialog, IDC_COMPOSE_EMAIL, envelopeTo.c_str());
}

// --- attachments -------------------------------------------------------------

void Attach(HWND dialog)
{
    // Null bytes with count 0 make AddAttachment read the file at path. The path itself is the
    // row's name in the list.
    ComposeState* state = State(dialog);
    const std::string title = ResourceText(IDS_COMPOSE_OPEN_TITLE);
    char path[MAX_PATH] = "";
    if (PickFile(dialog, 0, path, sizeof path, title.c_str(), "*")) {
        MimePart* record = nullptr;
        const StatusCode added = AddAttachment(state->composed, nullptr, 0, path, &record);
        if (added == ST_NO_MEMORY)
            ShowError(dialog, IDS_STATUS_NO_MEMORY);
        else if (added != ST_OK)
            ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_COMPOSE_FILE_UNREADABLE, path);
        else if (!AddAttachmentRow(dialog, path, record))
            RemoveAttachment(record);
    }
    // Runs after a cancelled pick too, so the list's visibility always matches whether the message
    // has attachments.
    ShowAttachments(dialog, HasAttachments(State(dialog)->composed));
}

// Called on the Delete key in the attachment list. It removes the part from the composed message
// and then the row.
void DeleteSelectedAttachment(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_COMPOSE_ATTACHMENTS);
    const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (row < 0)
        return;
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!ListView_GetItem(list, &item))
        return;
    RemoveAttachment(reinterpret_cast<MimePart*>(item.lParam));
    ListView_DeleteItem(list, row);
    const int count = ListView_GetItemCount(list);
    if (count == 0) {
        ShowAttachments(dialog, false);
        return;
    }
    // Selection stays at the same position, or moves to the new last row. Example: with 3 rows,
    // deleting row 2 selects row 1, while deleting row 0 selects the new row 0.
    const int next = row < count ? row : count - 1;
    ListView_SetItemState(list, next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// --- drafts ------------------------------------------------------------------

StatusCode SaveDraft(HWND dialog)
{
    // The To, CC, BCC and Subject fields become a header that ReadOpenedFile recognises later as a
    // draft through its X-Unsent field.
    const std::string header =
        DraftHeader(ControlText(dialog, IDC_COMPOSE_TO).c_str(), ControlText(dialog, IDC_COMPOSE_CC).c_str(),
                    ControlText(dialog, IDC_COMPOSE_BCC).c_str(), ControlText(dialog, IDC_COMPOSE_SUBJECT).c_str());
    const StatusCode saved = SaveTextAs(dialog, IDC_COMPOSE_SUBJECT, 0, IDC_COMPOSE_TEXT, header.c_str());
    // Only a saved draft clears the modified flag, so a failed or cancelled save still makes
    // closing ask again.
    if (saved == ST_OK)
        SendDlgItemMessageA(dialog, IDC_COMPOSE_TEXT, EM_SETMODIFY, FALSE, 0);
    return saved;
}

bool ReadFileBytes(const char* path, std::string* bytes)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    // Files of 0x40000000 bytes (1 GiB) or more are refused, as is a file whose size cannot be
    // read.
    bool read = GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000;
    if (read) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        DWORD done = 0;
        const DWORD size = static_cast<DWORD>(bytes->size());
        // An empty file reads as success without calling ReadFile. Otherwise every byte must
        // arrive.
        read = size == 0 || (ReadFile(file, &(*bytes)[0], size, &done, nullptr) && done == size);
    }
    CloseHandle(file);
    return read;
}

// Opens a text file: a draft gives back its fields and its text as it was
// typed; a mail gives its plain text; any other file is the text whole.
void OpenFile(HWND dialog)
{
    const std::string title = ResourceText(IDS_COMPOSE_OPEN_TITLE);
    char path[MAX_PATH] = "";
    if (!PickFile(dialog, 0, path, sizeof path, title.c_str(), "txt"))
        return;
    std::string bytes;
    if (!ReadFileBytes(path, &bytes)) {
        ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_COMPOSE_FILE_UNREADABLE, path);
        return;
    }
    // Line ends become CR LF first, because both ReadOpenedFile and the edit control work on that
    // form, and bodyOffset counts in it.
    const std::string text = WithCrlf(bytes.c_str());
    const OpenedFile file = ReadOpenedFile(text.c_str());
    ComposeState* state = State(dialog);
    // A file that is not a mail goes into the text whole, and the part info is cleared.
    if (!file.hasHeader) {
        state->info = PartInfo{};
        SetText(dialog, text);
        return;
    }
    MimeMessage* message = ParseMessage(text.c_str(), text.size());
    if (message == nullptr) {
        ShowError(dialog, IDS_STATUS_NO_MEMORY);
        return;
    }
    // Only a draft restores its address and subject fields; an ordinary mail opened here keeps the
    // fields the user typed.
    if (file.draft)
        FillHeaderFields(dialog, MessageHeader(message), false);
    if (file.draft && !file.mime) {
        // The program's own draft: the text after the header, as it was typed
        // (a line holding a single dot included).
        state->info = PartInfo{};
        GetPartInfo(message, WantPlainText, &state->info);
        SetText(dialog, text.substr(file.bodyOffset));
    } else {
        // A MIME draft or any other mail gives its decoded plain text instead.
        TakeText(dialog, message, WantPlainText, false);
    }
    ReleaseMessage(message);
}

// --- sending -----------------------------------------------------------------

// True when the program is quitting: a modal loop ended for its sake.
bool QuitPosted()
{
    // PM_NOREMOVE leaves the WM_QUIT in the queue for the main loop to end the program.
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// The first header field that holds a control character; null when none.
const HeaderFieldName* FieldWithControlCharacter(HWND dialog)
{
    for (const HeaderFieldName& field : kHeaderFields) {
        if (HasHeaderControlCharacter(ControlText(dialog, field.id).c_str()))
            return &field;
    }
    return nullptr;
}

void ShowSendFailure(HWND dialog, StatusCode status)
{
    // ST_NOT_READY is reported as a missing password. Any other code is shown as a number in the
    // not-sent text.
    if (status == ST_NO_MEMORY)
        ShowError(dialog, IDS_STATUS_NO_MEMORY);
    else if (status == ST_NOT_READY)
        ShowError(dialog, IDS_STATUS_NO_PASSWORD);
    else
        ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_COMPOSE_NOT_SENT, status);
}

// The job for the window's fields, ready to send; null after telling why not
// (nothing is said when the user cancelled the password prompt).
SendJob* MakeJob(HWND dialog)
{
    // Indices into ids and FieldTexts::values; kServer is last, so the loop reads all eight
    // fields.
    enum { kSubject, kText, kTo, kCc, kBcc, kName, kEmail, kServer };
    const int ids[] = {IDC_COMPOSE_SUBJECT, IDC_COMPOSE_TEXT, IDC_COMPOSE_TO, IDC_COMPOSE_CC,
                       IDC_COMPOSE_BCC, IDC_COMPOSE_NAME, IDC_COMPOSE_EMAIL, IDC_COMPOSE_SERVER};
    FieldTexts fields;
    for (int i = 0; i <= kServer; ++i) {
        if (GetTextAlloc(dialog, ids[i], &fields.values[i]) != ST_OK) {
            ShowError(dialog, IDS_STATUS_NO_MEMORY);
            return nullptr;
        }
    }
    // The checks below treat a null value as a field with no text.
    char** f = fields.values;
    const std::string accountName = SelectedAccountName(dialog);
    Account* account = accountName.empty() ? nullptr : FindAccount(accountName.c_str());
    unsigned refusal = 0;
    // Refusals are tested in this order, so only the first reason is shown: no account, then no
    // server, then neither subject nor text, then no recipient.
    if (account == nullptr)
        refusal = IDS_CANT_GET_ACCOUNT;
    else if (f[kServer] == nullptr)
        refusal = IDS_COMPOSE_NO_SERVER;
    else if (f[kSubject] == nullptr && f[kText] == nullptr)
        refusal = IDS_COMPOSE_NOTHING_TO_SEND;
    else if (f[kTo] == nullptr && f[kCc] == nullptr && f[kBcc] == nullptr)
        refusal = IDS_COMPOSE_NO_RECIPIENTS;
    if (refusal != 0) {
        ShowError(dialog, refusal);
        return nullptr;
    }
    // Runs after the refusals, so a control character is reported only for an otherwise sendable
    // message.
    if (const HeaderFieldName* field = FieldWithControlCharacter(dialog)) {
        ShowControlCharacterMessage(dialog, field->labelId);
        return nullptr;
    }

    SendJob* job = NewSendJob();
    if (job == nullptr) {
        ShowError(dialog, IDS_STATUS_NO_MEMORY);
        return nullptr;
    }
    job->mode = SendModeComposed;
    StatusCode status = FillSendAccount(job, account, dialog, true);
    // The Server field is what is used, whatever the account says.
    const std::pair<char**, const char*> texts[] = {
        {&job->server, f[kServer]}, {&job->replyTo, account->ReplyAdr}, {&job->subject, f[kSubject]},
        {&job->to, f[kTo]},         {&job->cc, f[kCc]},                 {&job->bcc, f[kBcc]},
        {&job->fromName, f[kName]}, {&job->fromAddress, f[kEmail]},
    };
    // Each copy runs only while everything before it succeeded, so the first failure's status is
    // the one kept and reported.
    for (const auto& text : texts) {
        if (status == ST_OK)
            status = SetJobText(text.first, text.second);
    }
    ComposeState* state = State(dialog);
    job->message = state->composed;
    // The text typed is put into the composed message at every send, with the part info taken when
    // the window was filled.
    if (status == ST_OK)
        status = SetComposedText(state->composed, f[kText] != nullptr ? f[kText] : "", &state->info);
    if (status != ST_OK) {
        // ST_CANCELLED means the user cancelled the password prompt, so the job is released
        // without a message.
        if (status != ST_CANCELLED)
            ShowSendFailure(dialog, status);
        ReleaseSendJob(job);
        return nullptr;
    }
    return job;
}

void Send(HWND dialog)
{
    ComposeState* state = State(dialog);
    // After one successful send, the user is asked before sending again; any answer but Yes stops
    // here.
    if (state->sentOnce != 0 && ShowMessage(dialog, MB_YESNO | MB_ICONQUESTION, IDS_TITLE_PIGEONWATCH,
                                            IDS_COMPOSE_SEND_AGAIN_QUESTION) != IDYES)
        return;
    SendJob* job = MakeJob(dialog);
    if (job == nullptr)
        return;
    // Blocks in a modal wait until the send ends, or until a quit ends the wait.
    const StatusCode sent = SendAndWait(dialog, job);
    if (QuitPosted()) {
        // The program is ending and the send may still run on its thread,
        // which then holds the job and reads the composed message to the end:
        // the message stays until the program has ended.
        state->sendLeftRunning = true;
        // Only the window's hold on the job is released here; sendLeftRunning stops WM_DESTROY
        // from freeing the composed message.
        ReleaseSendJob(job);
        return;
    }
    if (sent == ST_OK) {
        SetDlgItemTextA(dialog, IDC_COMPOSE_SEND, ResourceText(IDS_COMPOSE_SEND_AGAIN).c_str());
        state->sentOnce = 1;
        ShowMessage(dialog, MB_OK | MB_ICONINFORMATION, IDS_TITLE_PIGEONWATCH, IDS_COMPOSE_SENT);
    } else if (job->errorText[0] != '\0') {
        ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_SHELL_PLAIN_TEXT, job->errorText);
    } else {
        ShowSendFailure(dialog, sent);
    }
    ReleaseSendJob(job);
}

// --- closing -----------------------------------------------------------------

// Asks to save a changed text when ConfirmReplySave is set; false keeps the
// window open (the user cancelled, or the draft was not saved).
bool MayClose(HWND dialog)
{
    HWND text = GetDlgItem(dialog, IDC_COMPOSE_TEXT);
    intptr_t confirm = 0;
    // Closing goes ahead without a question when the text is empty, unchanged since it was set or
    // saved, when the setting cannot be read, or when the setting is off.
    if (GetWindowTextLengthA(text) == 0 || SendMessageA(text, EM_GETMODIFY, 0, 0) == 0 ||
        GetSetting(SETTING_CONFIRM_REPLY_SAVE, &confirm) != ST_OK || confirm == 0)
        return true;
    const int answer =
        ShowMessage(dialog, MB_YESNOCANCEL | MB_ICONQUESTION, IDS_TITLE_PIGEONWATCH, IDS_COMPOSE_SAVE_QUESTION);
    if (answer == IDNO)
        return true;
    // Yes closes only after a successful save; Cancel or a failed save keeps the window open.
    return answer == IDYES && SaveDraft(dialog) == ST_OK;
}

void CloseCompose(HWND dialog)
{
    if (!MayClose(dialog))
        return;
    // The placement is stored before the window is destroyed, while its position can still be
    // read.
    StorePlacement(dialog, kPlacement);
    DestroyWindow(dialog);
}

// --- commands ----------------------------------------------------------------

void SelectAllOfFocus()
{
    // Only an edit control gets select-all; the class name is compared without regard to case.
    HWND focus = GetFocus();
    char className[16] = "";
    if (focus != nullptr && GetClassNameA(focus, className, sizeof className) > 0 &&
        lstrcmpiA(className, "Edit") == 0)
        SendMessageA(focus, EM_SETSEL, 0, -1);
}

void OnCommand(HWND dialog, UINT id, UINT code)
{
    switch (id) {
    case IDC_COMPOSE_ACCOUNT:
        if (code == CBN_SELCHANGE)
            ShowAccountFields(dialog);
        break;
    case IDC_COMPOSE_SEND:
        Send(dialog);
        break;
    case IDC_COMPOSE_ATTACH:
        Attach(dialog);
        break;
    case IDC_COMPOSE_TO_BUTTON:
    case IDC_COMPOSE_CC_BUTTON:
    case IDC_COMPOSE_BCC_BUTTON:
        // All three buttons open the same picker, which is given the three field ids to read and
        // write back.
        OpenAddressBook(dialog, IDC_COMPOSE_TO, IDC_COMPOSE_CC, IDC_COMPOSE_BCC);
        break;
    case IDM_OPEN:
        OpenFile(dialog);
        break;
    case IDM_SAVE_AS:
        SaveDraft(dialog);
        break;
    case IDM_SETTINGS:
        Seams().showSettingsDialog(dialog);
        break;
    case IDM_PROFILES:
        // The flags are handed on to the profiles dialog as they stand.
        Seams().openProfilesDialog(dialog, PROFILES_BUSY_SETTINGS | PROFILES_BUSY_PROFILES);
        break;
    case IDM_COPY:
        SendMessageA(GetFocus(), WM_COPY, 0, 0);
        break;
    case IDM_SELECT_ALL:
        SelectAllOfFocus();
        break;
    case IDM_HELP:
        ShowHelp(HELP_CONTENTS, 0);
        break;
    case IDM_COMPOSE_HELP:
        ShowHelp(HELP_CONTEXT, kSendingHelpTopic);
        break;
    case IDM_ABOUT:
        ShowAboutBox(dialog);
        break;
    case IDOK:  // Enter
        // Enter moves focus to the next control instead of pressing a default button, so it never
        // sends the message.
        SendMessageA(dialog, WM_NEXTDLGCTL, 0, 0);
        break;
    case IDCANCEL:  // Escape
    case IDC_COMPOSE_CLOSE:
        CloseCompose(dialog);
        break;
    default:
        break;
    }
}

void OnInitDialog(HWND dialog, ComposeState* state)
{
    // The record is stored before anything else, because the calls below, and any WM_SIZE they
    // cause, reach it through State.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    HWND text = GetDlgItem(dialog, IDC_COMPOSE_TEXT);
    // A limit of 0 sets the edit control's text limit to its maximum.
    SendMessageA(text, EM_LIMITTEXT, 0, 0);
    if (HFONT font = MessageFont())
        SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetUpSingleColumnList(GetDlgItem(dialog, IDC_COMPOSE_ATTACHMENTS), LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE,
                          0);
    // Measuring comes before PlaceFromSettings, so the template's geometry is recorded before the
    // saved size changes it.
    MeasureLayout(dialog);
    RefreshLayout(dialog);
    PlaceFromSettings(dialog, kPlacement);
}

INT_PTR CALLBACK ComposeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog, reinterpret_cast<ComposeState*>(lParam));
        // FALSE keeps the dialog manager from setting focus; OpenComposeWindow chooses the focused
        // field after filling the window.
        return FALSE;
    case WM_COMMAND:
        OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        // The Delete key in the attachment list removes the selected attachment.
        if (header->idFrom == IDC_COMPOSE_ATTACHMENTS && header->code == LVN_KEYDOWN &&
            reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_DELETE)
            DeleteSelectedAttachment(dialog);
        return FALSE;
    }
    case WM_SIZE:
        // A minimized window keeps its layout; WM_SIZE reports a client size of zero then.
        if (wParam != SIZE_MINIMIZED)
            Layout(dialog, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_GETMINMAXINFO: {
        const ComposeState* state = State(dialog);
        // Before MeasureLayout runs, minWidth is 0 and the system's own limits stay.
        if (state != nullptr && state->minWidth > 0) {
            MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize.x = state->minWidth;
            limits->ptMinTrackSize.y = state->minHeight;
        }
        return TRUE;
    }
    // Sent after settings or profiles change, so the account list follows the new accounts.
    case UM_REBUILDTREE:
        RebuildAccounts(dialog);
        return TRUE;
    case WM_HELP:
        ShowHelp(HELP_CONTEXT, kSendingHelpTopic);
        return TRUE;
    case WM_ENTERMENULOOP:
        // The flag is set and cleared while a menu of this window is open, for code elsewhere that
        // reads it through SetInMenuLoop.
        SetInMenuLoop(true);
        break;
    case WM_EXITMENULOOP:
        SetInMenuLoop(false);
        break;
    case WM_CLOSE:
        CloseCompose(dialog);
        return TRUE;
    case WM_DESTROY: {
        ComposeState* state = State(dialog);
        // DWLP_USER is cleared before the delete, so any message that comes later finds no record
        // through State.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        if (state != nullptr) {
            // The composed message is freed unless a send thread left running may still read it.
            if (!state->sendLeftRunning)
                ReleaseComposedMessage(state->composed);
            delete state;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

}  // namespace

// Opens a modeless compose window. Forward with a message forwards it; otherwise an entry and a
// message, either or both, fill a reply, and neither gives an empty new message. accountName
// preselects an account by the start of its name.
void OpenComposeWindow(const char* accountName, const MessageEntry* entry, const MimeMessage* message, int wantCode,
                       bool forward)
{
    ComposeState* state = new (std::nothrow) ComposeState;
    if (state != nullptr)
        state->composed = NewComposedMessage();
    // The record and its composed message are both required; on failure nothing is created and
    // whichever part exists is freed.
    if (state == nullptr || state->composed == nullptr) {
        delete state;
        ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_STATUS_NO_MEMORY);
        return;
    }
    // The list view and tree view classes are registered before the template's controls are
    // created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_COMPOSE), nullptr, ComposeProc,
                                     reinterpret_cast<LPARAM>(state));
    // The error code is read first, since the frees and the message box that follow may change it.
    if (dialog == nullptr) {
        const DWORD error = GetLastError();
        ReleaseComposedMessage(state->composed);
        delete state;
        ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_SHELL_WINDOW_FAILED, static_cast<int>(error));
        return;
    }
    // The account fields are loaded before the reply fill, so an Envelope-To address can replace
    // the account's address.
    FillAccounts(dialog, accountName, false);
    ShowAccountFields(dialog);
    if (forward && message != nullptr) {
        FillForward(dialog, message);
    } else {
        if (entry != nullptr)
            FillReplyToEntry(dialog, entry);
        if (message != nullptr)
            FillReplyToMessage(dialog, message, wantCode, entry == nullptr);
    }
    // A window the saved placement left maximized is not shown again here.
    if (!IsZoomed(dialog))
        ShowWindow(dialog, SW_SHOW);
    BringToFront(dialog, 0);
    // An addressed message puts focus in the text; otherwise focus goes to the To field.
    const bool addressed = GetWindowTextLengthA(GetDlgItem(dialog, IDC_COMPOSE_TO)) > 0;
    SetFocus(GetDlgItem(dialog, addressed ? IDC_COMPOSE_TEXT : IDC_COMPOSE_TO));
}

// Installs OpenComposeWindow in the window seams: it reads the current set, replaces this one
// entry and writes the set back.
void ConnectComposeWindow()
{
    WindowSeams seams = Seams();
    seams.openComposeWindow = OpenComposeWindow;
    SetWindowSeams(&seams);
}
