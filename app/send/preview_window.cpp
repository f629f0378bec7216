// preview_window.cpp: the preview window: opening it over a message, its
// body in the three views, its attachment list, its commands and layout.
#include "app/send/preview_window.h"

#include "app/engine/message_date.h"
#include "app/mime/attachment_file.h"
#include "app/mime/message_text.h"
#include "app/mime/mime_message.h"
#include "app/resources/resource_ids.h"
#include "app/send/browser_page.h"
#include "app/send/compose_rules.h"
#include "app/settings/global_settings.h"
#include "app/ui/about_box.h"
#include "app/ui/menu_loop.h"
#include "app/ui/message_font.h"
#include "app/ui/message_rows.h"
#include "app/ui/pickers.h"
#include "app/ui/print_text.h"
#include "app/ui/program_help.h"
#include "app/ui/window_placement.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "common/header_value.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/window_front.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <initializer_list>
#include <string>

namespace {

constexpr size_t kFieldMax = 260;  // header fields and names: 259 characters
constexpr int kBodyMinHeight = 24;  // pixels of body the window keeps at its smallest

// The header rows: label and field, in their order on the window.
constexpr int kHeaderFields[] = {IDC_PREVIEW_FROM, IDC_PREVIEW_DATE, IDC_PREVIEW_TO, IDC_PREVIEW_CC,
                                 IDC_PREVIEW_SUBJECT};

struct PreviewState {
    MimeMessage* message = nullptr;
    char accountName[kFieldMax] = "";
    int fieldRightMargin = 0;  // client width less each field's right edge
    int bodyRightMargin = 0;
    int bodyBottomMargin = 0;
    RECT body{};               // the body's place once the attachments are placed
    RECT attachments{};
    int minWidth = 0;
    int minHeight = 0;
};

PreviewHooks g_hooks;

PreviewState* State(HWND window)
{
    return reinterpret_cast<PreviewState*>(GetWindowLongPtrA(window, DWLP_USER));
}

bool ReadSetting(int number, intptr_t* value)
{
    return GetSetting(number, value) == ST_OK;
}

// Lifts the edit control's text limit to its maximum before the text goes in, so a long message is
// not cut at the default limit; a null text shows as an empty body.
void SetBody(HWND dialog, const char* text)
{
    HWND body = GetDlgItem(dialog, IDC_PREVIEW_BODY);
    SendMessageA(body, EM_LIMITTEXT, 0, 0);
    SetWindowTextA(body, WithCrlf(text != nullptr ? text : "").c_str());
}

bool MenuChecked(HWND dialog, UINT command)
{
    return (GetMenuState(GetMenu(dialog), command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// The body in one of its views, and the attachment list.
void FillPreviewBody(HWND dialog, bool sourceShown, bool htmlAsText)
{
    // The state comes from DWLP_USER, so this runs only after WM_INITDIALOG has stored it;
    // ToggleView calls it again on each view change, which is why the list below is emptied first.
    PreviewState* state = State(dialog);
    MimeMessage* message = state->message;
    uint32_t rawLength = 0;
    const char* raw = RawMessageText(message, &rawLength);
    // The source view shows the raw message and ignores htmlAsText.
    if (sourceShown) {
        SetBody(dialog, raw);
    } else {
        char* text = nullptr;
        StatusCode got = ST_NOT_FOUND;
        // HTML is tried only when asked for and present; otherwise, or when it fails, plain text
        // is tried, and the raw message is the last fallback. Example: htmlAsText true on a
        // text-only message leaves got at ST_NOT_FOUND, so the plain part is shown.
        if (htmlAsText && (GetContentFlags(message) & ContentHasHtml) != 0)
            got = GetMessageText(message, WantHtmlText, &text, nullptr);
        if (got != ST_OK)
            got = GetMessageText(message, WantPlainText, &text, nullptr);
        SetBody(dialog, got == ST_OK ? text : raw);
        // text stays null when both reads failed, and free of null does nothing.
        free(text);
    }

    HWND list = GetDlgItem(dialog, IDC_PREVIEW_ATTACHMENTS);
    ListView_DeleteAllItems(list);
    int row = 0;
    // A null previous part asks for the first attachment; each call then gives the one after part,
    // until null.
    for (MimePart* part = NextAttachment(message, nullptr); part != nullptr; part = NextAttachment(message, part)) {
        char name[kFieldMax];
        // A nameless attachment still gets a row, with empty text, but SaveSelectedAttachment
        // cannot save it because it needs the name.
        if (GetAttachmentName(part, name, sizeof name) == nullptr)
            name[0] = '\0';
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = name;
        // The row keeps the part's pointer, which stays valid as long as state->message lives,
        // that is until WM_DESTROY; SaveSelectedAttachment reads it back.
        item.lParam = reinterpret_cast<LPARAM>(part);
        // On the first row that cannot be inserted, one error is shown and the remaining
        // attachments are left out.
        if (ListView_InsertItem(list, &item) < 0) {
            ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM,
                        static_cast<int>(GetLastError()));
            break;
        }
        ++row;
    }
}

// The message's header block behind a line break: a saved copy begins with
// its first field, which a search for "\nFrom:" would not find otherwise.
std::string HeaderBlock(const MimeMessage* message)
{
    uint32_t length = 0;
    const char* raw = RawMessageText(message, &length);
    return LeadingHeaderBlock(raw, length);
}

void SetHeaderField(HWND dialog, const std::string& headers, int id, const char* key)
{
    char value[kFieldMax];
    GetHeaderValue(headers.c_str(), key, value, sizeof value);
    SetDlgItemTextA(dialog, id, value);
}

void FillHeaders(HWND dialog)
{
    PreviewState* state = State(dialog);
    const std::string headers = HeaderBlock(state->message);
    char subject[kFieldMax];
    // The keys carry a leading line break, which HeaderBlock makes sure the first field has too.
    GetHeaderValue(headers.c_str(), "\nSUBJECT:", subject, sizeof subject);
    char caption[kFieldMax];
    LoadResourceText(IDS_PREVIEW_CAPTION, caption, sizeof caption);
    const size_t n = strlen(caption);
    // The subject is appended after the resource caption, limited to the room left in the 260-byte
    // buffer, so a long subject is cut in the title bar and also in the Subject field.
    CopyText(caption + n, sizeof caption - n, subject);
    SetWindowTextA(dialog, caption);
    SetDlgItemTextA(dialog, IDC_PREVIEW_SUBJECT, subject);
    SetHeaderField(dialog, headers, IDC_PREVIEW_FROM, "\nFROM:");
    SetHeaderField(dialog, headers, IDC_PREVIEW_TO, "\nTO:");
    SetHeaderField(dialog, headers, IDC_PREVIEW_CC, "\nCC:");

    DateTime date{};
    ExtractMessageDate(headers.c_str(), &date);
    char text[kFieldMax];
    // A date that cannot be written as text shows the resource's no-date text instead.
    if (!LongDateText(date, text, sizeof text))
        LoadResourceText(IDS_PREVIEW_NO_DATE, text, sizeof text);
    SetDlgItemTextA(dialog, IDC_PREVIEW_DATE, text);
}

// Without HTML there is neither the HTML view nor the browser; without a
// plain part the HTML view is the only view.
void FitMenuToContent(HWND dialog)
{
    HMENU menu = GetMenu(dialog);
    const uint32_t flags = GetContentFlags(State(dialog)->message);
    // Example: a text-only message loses both the HTML view and the browser command; an HTML-only
    // message loses only the HTML view command and keeps the browser.
    if ((flags & ContentHasHtml) == 0) {
        DeleteMenu(menu, IDM_PREVIEW_HTML, MF_BYCOMMAND);
        DeleteMenu(menu, IDM_PREVIEW_BROWSER, MF_BYCOMMAND);
    } else if ((flags & ContentHasText) == 0) {
        DeleteMenu(menu, IDM_PREVIEW_HTML, MF_BYCOMMAND);
    }
    // The menu bar is drawn again, since items were removed from a menu already shown.
    DrawMenuBar(dialog);
}

// Sizes the controls to a client width and height, using the margins MeasureLayout took from the
// template. Example: width 600, fieldRightMargin 10 and a field whose left edge is at 80 make the
// field 510 wide. Header fields, the line and the list keep their place (SWP_NOMOVE); only the
// body is also moved, because its top may have risen into the attachments' place.
void Layout(HWND dialog, int width, int height)
{
    PreviewState* state = State(dialog);
    // WM_SIZE can come before WM_INITDIALOG has stored the state.
    if (state == nullptr)
        return;
    for (int id : kHeaderFields) {
        const RECT r = DialogItemRect(dialog, id);
        SetWindowPos(GetDlgItem(dialog, id), nullptr, 0, 0, width - state->fieldRightMargin - r.left,
                     r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    const RECT line = DialogItemRect(dialog, IDC_PREVIEW_LINE);
    SetWindowPos(GetDlgItem(dialog, IDC_PREVIEW_LINE), nullptr, 0, 0, width - state->fieldRightMargin - line.left,
                 line.bottom - line.top, SWP_NOMOVE | SWP_NOZORDER);
    const RECT& list = state->attachments;
    SetWindowPos(GetDlgItem(dialog, IDC_PREVIEW_ATTACHMENTS), nullptr, 0, 0,
                 width - state->bodyRightMargin - list.left, list.bottom - list.top, SWP_NOMOVE | SWP_NOZORDER);
    const RECT& body = state->body;
    SetWindowPos(GetDlgItem(dialog, IDC_PREVIEW_BODY), nullptr, body.left, body.top,
                 width - state->bodyRightMargin - body.left, height - state->bodyBottomMargin - body.top,
                 SWP_NOZORDER);
}

// Runs once in WM_INITDIALOG, before PlaceFromSettings, so the margins are those of the template's
// own size.
void MeasureLayout(HWND dialog, bool attachments)
{
    PreviewState* state = State(dialog);
    RECT client;
    GetClientRect(dialog, &client);
    const RECT field = DialogItemRect(dialog, IDC_PREVIEW_FROM);
    state->fieldRightMargin = client.right - field.right;
    state->body = DialogItemRect(dialog, IDC_PREVIEW_BODY);
    state->bodyRightMargin = client.right - state->body.right;
    state->bodyBottomMargin = client.bottom - state->body.bottom;
    state->attachments = DialogItemRect(dialog, IDC_PREVIEW_ATTACHMENTS);
    if (!attachments) {
        // The body moves up into the attachments' place.
        const RECT label = DialogItemRect(dialog, IDC_PREVIEW_ATTACHMENT_LABEL);
        ShowWindow(GetDlgItem(dialog, IDC_PREVIEW_ATTACHMENT_LABEL), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDC_PREVIEW_ATTACHMENTS), SW_HIDE);
        // Without attachments, the body's top takes the label's top, so the body fills the hidden
        // rows.
        state->body.top = label.top;
    }
    RECT window;
    GetWindowRect(dialog, &window);
    // The smallest width is half the starting width. The smallest height is the frame (window
    // height less client height), plus the space above the body, 24 pixels of body, and the bottom
    // margin. Example: window 400, client 370, body top 150, margin 10 give 30+150+24+10 = 214.
    state->minWidth = (window.right - window.left) / 2;
    state->minHeight = (window.bottom - window.top) - client.bottom + state->body.top + kBodyMinHeight +
                       state->bodyBottomMargin;
}

// Every preview window shares these settings, so the last one closed sets where the next one
// opens.
const PlacementSettings kPlacement = {SETTING_TXT_X, SETTING_TXT_Y, SETTING_TXT_W, SETTING_TXT_H, SETTING_TXT_S};

void ClosePreview(HWND dialog)
{
    // The placement is stored while the window still exists; DestroyWindow then leads to
    // WM_DESTROY, which frees the state.
    StorePlacement(dialog, kPlacement);
    DestroyWindow(dialog);
}

void DefaultOpenInBrowser(const char* path)
{
    ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

// The HTML part made safe (browser_page.h), written to the temporary folder
// and opened in the browser. Without HTML, or when the file cannot be
// written, nothing happens.
void OpenInBrowser(HWND dialog)
{
    char* html = nullptr;
    size_t htmlSize = 0;
    if (GetMessageText(State(dialog)->message, KindHtml, &html, &htmlSize) != ST_OK)
        return;
    char charset[32];
    // The charset named is the ANSI code page, for example "windows-1252" for code page 1252.
    snprintf(charset, sizeof charset, "windows-%u", GetACP());
    char* page = nullptr;
    size_t pageLength = 0;
    const StatusCode made = MakeBrowserPage(html, strlen(html), charset, &page, &pageLength);
    free(html);
    if (made != ST_OK)
        return;
    char folder[MAX_PATH], name[64], path[MAX_PATH + 64];
    // GetTempPathA returns 0 on failure, or the size it needs when the buffer is too small; the
    // test below turns away both cases.
    const DWORD n = GetTempPathA(sizeof folder, folder);
    LoadResourceText(IDS_PREVIEW_BROWSER_FILE, name, sizeof name);
    bool written = false;
    if (n > 0 && n < sizeof folder) {
        snprintf(path, sizeof path, "%s%s", folder, name);
        // Each time the same file name is used, and CREATE_ALWAYS replaces the page written
        // before.
        HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD done = 0;
            // The page counts as written only when every byte went out.
            written = WriteFile(file, page, static_cast<DWORD>(pageLength), &done, nullptr) && done == pageLength;
            CloseHandle(file);
        }
    }
    free(page);
    if (written)
        (g_hooks.openInBrowser ? g_hooks.openInBrowser : DefaultOpenInBrowser)(path);
}

void SaveSelectedAttachment(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_PREVIEW_ATTACHMENTS);
    const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (row < 0)
        return;
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // A row whose lParam is 0 has no part to save.
    if (!ListView_GetItem(list, &item) || item.lParam == 0)
        return;
    MimePart* part = reinterpret_cast<MimePart*>(item.lParam);
    char path[MAX_PATH];
    // path starts as the attachment's name, which the save dialog proposes.
    if (GetAttachmentName(part, path, sizeof path) == nullptr)
        return;
    const char* dot = strrchr(path, '.');
    char extension[kFieldMax];
    // The extension is whatever follows the last dot, and "dat" when there is no dot or nothing
    // after it. Example: "report.pdf" gives "pdf", "notes." gives "dat".
    CopyText(extension, sizeof extension, dot != nullptr && dot[1] != '\0' ? dot + 1 : "dat");
    char title[64];
    LoadResourceText(IDS_SAVE_AS_TITLE, title, sizeof title);
    if (PickSaveFile(dialog, path, sizeof path, title, extension))
        SaveAttachment(part, path);
}

void ReplyOrForward(HWND dialog, bool forward)
{
    PreviewState* state = State(dialog);
    // The reply quotes the text of the view now checked.
    const int want = MenuChecked(dialog, IDM_PREVIEW_HTML) ? WantHtmlText : WantPlainText;
    // An empty account name becomes null, so the compose window takes its first account.
    Seams().openComposeWindow(state->accountName[0] ? state->accountName : nullptr, nullptr, state->message, want,
                              forward);
    // The preview closes right after, and WM_DESTROY releases the message; the compose window must
    // take what it needs during the call.
    ClosePreview(dialog);
}

void ToggleView(HWND dialog, UINT command)
{
    HMENU menu = GetMenu(dialog);
    // Flips the check: a checked item becomes unchecked and an unchecked one becomes checked.
    CheckMenuItem(menu, command, MF_BYCOMMAND | (MenuChecked(dialog, command) ? MF_UNCHECKED : MF_CHECKED));
    // Both checks are read back from the menu, and the source view overrides the HTML view.
    FillPreviewBody(dialog, MenuChecked(dialog, IDM_PREVIEW_SOURCE), MenuChecked(dialog, IDM_PREVIEW_HTML));
}

void OnCommand(HWND dialog, UINT command)
{
    switch (command) {
    case IDM_PREVIEW_SOURCE:
    case IDM_PREVIEW_HTML:
        ToggleView(dialog, command);
        break;
    case IDM_REPLY:
        ReplyOrForward(dialog, false);
        break;
    case IDM_FORWARD:
        ReplyOrForward(dialog, true);
        break;
    case IDM_PREVIEW_BROWSER:
        OpenInBrowser(dialog);
        break;
    case IDM_PREVIEW_PRINT:
        PrintText(GetDlgItem(dialog, IDC_PREVIEW_BODY));
        break;
    case IDM_SAVE_AS: {
        uint32_t length = 0;
        SaveTextAs(dialog, 0, ':', 0, RawMessageText(State(dialog)->message, &length));
        break;
    }
    case IDM_COPY:
        // The copy goes to whichever control has the focus, so header fields can be copied as well
        // as the body.
        SendMessageA(GetFocus(), WM_COPY, 0, 0);
        break;
    case IDM_SELECT_ALL:
        SendDlgItemMessageA(dialog, IDC_PREVIEW_BODY, EM_SETSEL, 0, -1);
        break;
    case IDM_PREVIEW_CLOSE:
    case IDCANCEL:
        ClosePreview(dialog);
        break;
    case IDOK:  // Enter
        // Enter moves the focus to the next control rather than closing the window.
        SendMessageA(dialog, WM_NEXTDLGCTL, 0, 0);
        break;
    case IDM_HELP:
        ShowHelp(HELP_CONTENTS, 0);
        break;
    case IDM_PREVIEW_HELP:
        ShowHelp(HELP_CONTEXT, IDH_PREVIEW_WINDOW);
        break;
    case IDM_ABOUT:
        ShowAboutBox(dialog);
        break;
    case IDM_ATTACHMENT_SAVE:
        SaveSelectedAttachment(dialog);
        break;
    default:
        break;
    }
}

void AttachmentMenu(HWND dialog)
{
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ATTACHMENT_MENU));
    if (menu == nullptr)
        return;
    POINT at;
    GetCursorPos(&at);
    // TPM_RETURNCMD returns the chosen command instead of posting it; 0 means the menu was
    // dismissed.
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                           at.x, at.y, dialog, nullptr));
    DestroyMenu(menu);
    if (chosen != 0)
        OnCommand(dialog, chosen);
}

INT_PTR CALLBACK PreviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        PreviewState* state = reinterpret_cast<PreviewState*>(lParam);
        // Stored first, so State works for the calls below.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (HFONT font = MessageFont())
            SendDlgItemMessageA(dialog, IDC_PREVIEW_BODY, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetUpSingleColumnList(GetDlgItem(dialog, IDC_PREVIEW_ATTACHMENTS),
                              LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_TWOCLICKACTIVATE | LVS_EX_FLATSB, 0);
        MeasureLayout(dialog, NextAttachment(state->message, nullptr) != nullptr);
        RECT client;
        GetClientRect(dialog, &client);
        Layout(dialog, client.right, client.bottom);
        // The source view starts checked when the setting is missing, unreadable, or 1.
        intptr_t showSource = 1;
        if (!ReadSetting(SETTING_SHOW_HDR, &showSource) || showSource == 1)
            CheckMenuItem(GetMenu(dialog), IDM_PREVIEW_SOURCE, MF_BYCOMMAND | MF_CHECKED);
        // The saved placement may change the size after the layout was measured; Layout then
        // follows through WM_SIZE.
        PlaceFromSettings(dialog, kPlacement);
        return FALSE;
    }
    case WM_SIZE:
        Layout(dialog, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_GETMINMAXINFO: {
        PreviewState* state = State(dialog);
        // minWidth stays 0 until MeasureLayout has run, so earlier calls keep the system's limits.
        if (state != nullptr && state->minWidth > 0) {
            MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize.x = state->minWidth;
            limits->ptMinTrackSize.y = state->minHeight;
        }
        return TRUE;
    }
    case WM_COMMAND:
        OnCommand(dialog, LOWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        // Notifications from other controls fall through to return FALSE.
        if (header->idFrom != IDC_PREVIEW_ATTACHMENTS)
            break;
        if (header->code == NM_DBLCLK)
            SaveSelectedAttachment(dialog);
        else if (header->code == NM_RCLICK)
            AttachmentMenu(dialog);
        return TRUE;
    }
    case WM_HELP:
        ShowHelp(HELP_CONTEXT, IDH_PREVIEW_WINDOW);
        return TRUE;
    case WM_ENTERMENULOOP:
        SetInMenuLoop(true);
        break;
    case WM_EXITMENULOOP:
        SetInMenuLoop(false);
        break;
    case WM_CLOSE:
        ClosePreview(dialog);
        return TRUE;
    case WM_DESTROY: {
        PreviewState* state = State(dialog);
        // DWLP_USER is cleared before the state is freed, so any later message sees null.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        if (state != nullptr) {
            ReleaseMessage(state->message);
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

void OpenPreviewWindow(const char* accountName, const char* text, size_t length)
{
    // A parse failure and an allocation failure are both reported as lack of memory.
    MimeMessage* message = ParseMessage(text, length);
    PreviewState* state = message != nullptr ? new (std::nothrow) PreviewState : nullptr;
    if (state == nullptr) {
        ReleaseMessage(message);
        ShowMessage(nullptr, MB_OK | MB_ICONERROR, IDS_TITLE_ERROR, IDS_STATUS_NO_MEMORY);
        return;
    }
    state->message = message;
    CopyText(state->accountName, sizeof state->accountName, accountName);
    // The window has no owner; WM_INITDIALOG runs inside this call, with state as its lParam.
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PREVIEW), nullptr, PreviewProc,
                                     reinterpret_cast<LPARAM>(state));
    if (dialog == nullptr) {
        const DWORD error = GetLastError();
        ReleaseMessage(message);
        delete state;
        ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_PREVIEW_SHOW_FAILED, static_cast<int>(error));
        return;
    }
    // The menu is trimmed and the headers filled first; the body then follows the source check set
    // in WM_INITDIALOG, with the HTML view unchecked.
    FitMenuToContent(dialog);
    FillHeaders(dialog);
    FillPreviewBody(dialog, MenuChecked(dialog, IDM_PREVIEW_SOURCE), false);
    if (!IsZoomed(dialog))
        ShowWindow(dialog, SW_SHOW);
    BringToFront(dialog, 0);
    SetFocus(GetDlgItem(dialog, IDC_PREVIEW_BODY));
}

void SetPreviewHooks(const PreviewHooks* hooks)
{
    // The table is copied; null resets every hook to its default.
    g_hooks = hooks != nullptr ? *hooks : PreviewHooks{};
}

void ConnectPreviewWindow()
{
    // Only openPreviewWindow changes; every other seam keeps its current value.
    WindowSeams seams = Seams();
    seams.openPreviewWindow = OpenPreviewWindow;
    SetWindowSeams(&seams);
}
