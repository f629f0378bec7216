// common_page.cpp: the Settings dialog's Common page: notification, message
// handling, start-up, the default client and sound, the download root, the
// result window's font and the tray's click actions.
//
// The page edits the global settings block and writes it when the dialog is
// left with "&OK"; "&Cancel" reads the block again from the store. The two
// click actions are the exception: they are stored when chosen.
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/ui/dialog_helpers.h"
#include "app/ui/font_text.h"
#include "app/ui/pickers.h"
#include "app/ui/message_font.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/settings_pages.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "common/resource_text.h"

#include <commdlg.h>

#include <cstring>
#include <initializer_list>

namespace {

// Counted from 0 within the tray menu's first popup. ChooseClickAction shifts it by 2 when it adds
// the single-click items above.
constexpr int kCheckMailPosition = 4;  // of the "&Check mail" submenu in the tray menu
// The command ID of the inserted "no single-click action" item. Choosing it stores 1 like any
// other action, and a stored 0 is shown as this item.
constexpr UINT kNoSingleClickAction = 1;

// The check boxes that show a byte of the block each.
const struct {
    // Each row pairs a check box with a one-byte field. InitPage checks the box when the byte is
    // nonzero, and LeaveCommonPage writes 1 or 0 back. A new flag needs only a new row.
    int id;
    uint8_t GlobalSettings::*field;
} kFlags[] = {
    {IDC_COM_SND_SYNC, &GlobalSettings::SndSync},
    {IDC_COM_NOTIFY_ONCE, &GlobalSettings::NotifyOnlyOnce},
    {IDC_COM_SHOW_PROGRESS, &GlobalSettings::ShowProgressWindow},
    {IDC_COM_CONFIRM_DELETE, &GlobalSettings::ConfirmMsgDel},
    {IDC_COM_SHOW_SOURCE, &GlobalSettings::ShowHdr},
    {IDC_COM_SAVE_POSITION, &GlobalSettings::SavTxtWndPos},
    {IDC_COM_CONFIRM_SAVE, &GlobalSettings::ConfirmReplySave},
    {IDC_COM_WHOLE_MESSAGE, &GlobalSettings::WholeMsg},
    {IDC_COM_ASK_LINES, &GlobalSettings::AskNLines},
    {IDC_COM_START_ON_LOGON, &GlobalSettings::StartOnLogon},
};

// The paths the page edits.
const struct {
    int id;
    // InitPage shows a null field as empty text. LeaveCommonPage replaces each field through
    // GetTextAlloc, using the field's address.
    char* GlobalSettings::*field;
} kPaths[] = {
    {IDC_COM_SOUND, &GlobalSettings::NewMailSound},
    {IDC_COM_MAIL_READER, &GlobalSettings::MailReader},
    {IDC_COM_DOWNLOAD_ROOT, &GlobalSettings::DwnRtDir},
};

// "Visual notification:" by its radio buttons.
const struct {
    int id;
    // The stored values are not in row order (RESULT 1, NOTIFY 2, FLASH 4, CLIENT 3).
    // CheckRadioButton in InitPage clears every button whose ID lies between RESULT and CLIENT, so
    // all four IDs must lie in that range.
    uint32_t visual;
} kVisuals[] = {
    {IDC_COM_VISUAL_RESULT, 1},
    {IDC_COM_VISUAL_NOTIFY, 2},
    {IDC_COM_VISUAL_FLASH, 4},
    {IDC_COM_VISUAL_CLIENT, 3},
};

struct PageState {
    // Holds the text from FormatFontText. It reaches RFont only when the dialog is left with OK.
    char pendingFont[kRFontCapacity];  // chosen, not yet stored ("" none)
    // Owned by the page. It is deleted when a new sample font replaces it and at WM_DESTROY.
    HFONT sampleFont;
};
// One state for the process, so only one Common page works at a time. InitPage and WM_DESTROY both
// reset it.
PageState g_state;

bool Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void EnableCheckOnStartChoices(HWND page)
{
    const bool on = Checked(page, IDC_COM_CHECK_ON_START);
    EnableWindow(GetDlgItem(page, IDC_COM_INCLUDED_ONLY), on);
    EnableWindow(GetDlgItem(page, IDC_COM_ALL_ACCOUNTS), on);
}

// The sample shows the chosen font, else the stored one, else the page's own.
void ShowSampleFont(HWND page)
{
    const char* text = g_state.pendingFont[0] != '\0' ? g_state.pendingFont : GlobalSettingsBlock()->RFont;
    HFONT font = CreateFontFromText(text);
    HWND sample = GetDlgItem(page, IDC_COM_FONT_SAMPLE);
    // The new font is set before the old one is deleted, so the control never holds a deleted
    // handle. If the text gives no font, the page's own font is used. That font is not owned, and
    // sampleFont becomes null so it is never deleted.
    SendMessageA(sample, WM_SETFONT,
                 reinterpret_cast<WPARAM>(font != nullptr ? font : reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0))),
                 TRUE);
    if (g_state.sampleFont != nullptr)
        DeleteObject(g_state.sampleFont);
    g_state.sampleFont = font;
}

void InitPage(HWND page)
{
    g_state = PageState{};
    const GlobalSettings* b = GlobalSettingsBlock();
    for (const auto& path : kPaths) {
        const char* text = b->*path.field;
        SetDlgItemTextA(page, path.id, text != nullptr ? text : "");
    }
    // A stored value that matches no row, such as 0 or 5, selects the NOTIFY button.
    int visual = IDC_COM_VISUAL_NOTIFY;  // any other stored value shows as 2
    for (const auto& v : kVisuals) {
        if (v.visual == b->NewMailVisual)
            visual = v.id;
    }
    CheckRadioButton(page, IDC_COM_VISUAL_RESULT, IDC_COM_VISUAL_CLIENT, visual);
    for (const auto& flag : kFlags)
        CheckDlgButton(page, flag.id, b->*flag.field ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(page, IDC_COM_LINES, b->NLinesDwnLoad, FALSE);
    // 0 is off, 1 checks included accounts, 2 checks all accounts. Any other value shows as off
    // with "included only" selected.
    const bool onStart = b->CheckOnStart == 1 || b->CheckOnStart == 2;
    CheckDlgButton(page, IDC_COM_CHECK_ON_START, onStart ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(page, IDC_COM_INCLUDED_ONLY, IDC_COM_ALL_ACCOUNTS,
                     b->CheckOnStart == 2 ? IDC_COM_ALL_ACCOUNTS : IDC_COM_INCLUDED_ONLY);
    // This must follow the radio setup so that the choices' enabled state matches the restored
    // check box.
    EnableCheckOnStartChoices(page);
    // Only the default profile starts with Windows: a profile named on the
    // command line does not.
    EnableWindow(GetDlgItem(page, IDC_COM_START_ON_LOGON), IsDefaultMode());
    if (!Seams().filterAvailable())
        ShowWindow(GetDlgItem(page, IDC_COM_GLOBAL_FILTERS), SW_HIDE);
    ShowSampleFont(page);
}

void OnFont(HWND page)
{
    const char* text = g_state.pendingFont[0] != '\0' ? g_state.pendingFont : GlobalSettingsBlock()->RFont;
    FontDescription shown;
    // If the text does not parse, logical stays zeroed and the dialog opens without
    // CF_INITTOLOGFONTSTRUCT.
    const bool known = ParseFontText(text, &shown);
    LOGFONTA logical{};
    if (known) {
        logical.lfHeight = shown.height;
        logical.lfWeight = shown.weight;
        logical.lfItalic = static_cast<BYTE>(shown.italic);
        logical.lfCharSet = static_cast<BYTE>(shown.charSet);
        CopyText(logical.lfFaceName, sizeof logical.lfFaceName, shown.face);
    }
    CHOOSEFONTA choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = page;
    choose.lpLogFont = &logical;
    choose.Flags = CF_SCREENFONTS | CF_NOVERTFONTS | (known ? CF_INITTOLOGFONTSTRUCT : 0);
    // Cancelling the font dialog keeps any font chosen earlier.
    if (!ChooseFontA(&choose))
        return;
    FontDescription chosen{};
    chosen.height = logical.lfHeight;
    chosen.weight = logical.lfWeight;
    // Any nonzero lfItalic is stored as 1.
    chosen.italic = logical.lfItalic != 0 ? 1 : 0;
    chosen.charSet = logical.lfCharSet;
    CopyText(chosen.face, sizeof chosen.face, logical.lfFaceName);
    FormatFontText(chosen, g_state.pendingFont, sizeof g_state.pendingFont);
    // DropMessageFont is called whenever the font text in effect changes: here, on Cancel and
    // after OK stores a font.
    DropMessageFont();
    ShowSampleFont(page);
}

void OnClickAction(HWND page, int buttonId, bool single)
{
    RECT button;
    // GetWindowRect gives screen coordinates, which TrackPopupMenuEx expects. The menu opens at
    // the button's top-left corner.
    GetWindowRect(GetDlgItem(page, buttonId), &button);
    const UINT chosen = ChooseClickAction(page, POINT{button.left, button.top}, single);
    // 0 means the menu was dismissed or could not be loaded, so nothing is stored.
    if (chosen == 0)
        return;
    // Stored at once, without waiting for OK. Only a double-click change is reported to the tray.
    SetSetting(single ? SETTING_SNGL_CLICK_MENU : SETTING_DEF_MENU, static_cast<intptr_t>(chosen));
    if (!single)
        Seams().trayDefaultChanged();
}

void OnBrowse(HWND page, int editId, unsigned titleId, const char* extension)
{
    char title[128];
    LoadResourceText(titleId, title, sizeof title);
    // A null extension picks a folder instead of a file.
    if (extension != nullptr)
        PickFile(page, editId, nullptr, 0, title, extension);
    else
        BrowseFolder(page, editId, nullptr, 0, title);
}

INT_PTR CALLBACK CommonProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitPage(page);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_COM_CHECK_ON_START:
            EnableCheckOnStartChoices(page);
            return TRUE;
        case IDC_COM_SOUND_BROWSE:
            OnBrowse(page, IDC_COM_SOUND, IDS_NEW_MAIL_SOUND_TITLE, "wav");
            return TRUE;
        case IDC_COM_MAIL_READER_BROWSE:
            OnBrowse(page, IDC_COM_MAIL_READER, IDS_MAIL_CLIENT_TITLE, "exe");
            return TRUE;
        case IDC_COM_DOWNLOAD_BROWSE:
            OnBrowse(page, IDC_COM_DOWNLOAD_ROOT, IDS_DOWNLOAD_ROOT_TITLE, nullptr);
            return TRUE;
        case IDC_COM_FONT_BROWSE:
            OnFont(page);
            return TRUE;
        case IDC_COM_DOUBLE_CLICK:
            OnClickAction(page, IDC_COM_DOUBLE_CLICK, false);
            return TRUE;
        case IDC_COM_SINGLE_CLICK:
            OnClickAction(page, IDC_COM_SINGLE_CLICK, true);
            return TRUE;
        case IDC_COM_GLOBAL_FILTERS:
            OpenGlobalFilters(page);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        // The sample lets go of its font before the font is deleted.
        SendDlgItemMessageA(page, IDC_COM_FONT_SAMPLE, WM_SETFONT, 0, FALSE);
        if (g_state.sampleFont != nullptr)
            DeleteObject(g_state.sampleFont);
        // Clears the state so that a stale font handle is never deleted twice.
        g_state = PageState{};
        return FALSE;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

UINT ChooseClickAction(HWND owner, POINT at, bool single)
{
    // The menu is loaded fresh on every call and destroyed with its submenus at the end, so
    // inserted items never accumulate.
    HMENU resource = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_TRAY_MENU));
    if (resource == nullptr)
        return 0;
    HMENU menu = GetSubMenu(resource, 0);
    HMENU check = GetSubMenu(menu, kCheckMailPosition);
    if (check != nullptr) {
        for (uint32_t i = 0; i < AccountCount(); ++i) {
            const char* name = AccountName(AccountAt(i));
            // Account i gets position 3+i and command IDM_ACCOUNT_BASE+i, so any ID at or above
            // the base names an account by its offset.
            InsertMenuA(check, 3 + i, MF_BYPOSITION | MF_STRING, IDM_ACCOUNT_BASE + i, name != nullptr ? name : "");
        }
    }
    int checkPosition = kCheckMailPosition;
    intptr_t current = 0;
    // For a single click, a missing setting leaves current at 0, which then selects the "none"
    // item. For a double click, a missing setting means IDM_SHOW_RESULT.
    const bool stored = GetSetting(single ? SETTING_SNGL_CLICK_MENU : SETTING_DEF_MENU, &current) == ST_OK;
    if (single) {
        char text[128];
        LoadResourceText(IDS_NO_SINGLE_CLICK, text, sizeof text);
        InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, kNoSingleClickAction, text);
        InsertMenuA(menu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        // The "none" item and the separator push "&Check mail" down by two positions.
        checkPosition += 2;
        if (current == 0)
            current = kNoSingleClickAction;
    } else if (!stored) {
        current = IDM_SHOW_RESULT;  // what a double click does while none is stored
    }
    // The current action is the default item; a command of "&Check mail" is
    // the default inside it, and the submenu the default outside.
    if (current == IDM_CHECK_ALL || current == IDM_CHECK_INCLUDED || current >= IDM_ACCOUNT_BASE) {
        SetMenuDefaultItem(menu, checkPosition, TRUE);
        if (check != nullptr)
            SetMenuDefaultItem(check, static_cast<UINT>(current), FALSE);
    } else if (current != 0) {
        SetMenuDefaultItem(menu, static_cast<UINT>(current), FALSE);
    }
    // TPM_RETURNCMD returns the chosen ID instead of posting WM_COMMAND, and it returns 0 on
    // dismissal. TPM_NONOTIFY suppresses the menu notifications to the owner.
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
        menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, owner,
        nullptr));
    DestroyMenu(resource);
    return chosen;
}

HWND CreateCommonPage(HWND frame)
{
    // A modeless child of the Settings frame. CommonProc handles its messages.
    return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_COMMON_PAGE), frame, CommonProc, 0);
}

StatusCode LeaveCommonPage(HWND page, int command)
{
    // Any command other than kLeaveOk discards the page's edits and reads the block again. Click
    // actions chosen meanwhile are already stored.
    if (command != kLeaveOk) {
        // Nothing the page changed stays; the font chosen meanwhile is dropped.
        g_state.pendingFont[0] = '\0';
        DropMessageFont();
        ReloadGlobalSettings();
        return ST_OK;
    }
    GlobalSettings* b = GlobalSettingsBlock();
    for (const auto& path : kPaths)
        GetTextAlloc(page, path.id, &(b->*path.field));
    // If no button is checked, the stored visual is kept. If more than one is checked, the last
    // row wins.
    for (const auto& v : kVisuals) {
        if (Checked(page, v.id))
            b->NewMailVisual = v.visual;
    }
    for (const auto& flag : kFlags)
        b->*flag.field = Checked(page, flag.id) ? 1 : 0;
    // Example: with the check box on and "all accounts" selected, 2 is stored. With the check box
    // off, 0 is stored whatever the radio buttons show.
    b->CheckOnStart = Checked(page, IDC_COM_CHECK_ON_START) ? (Checked(page, IDC_COM_ALL_ACCOUNTS) ? 2 : 1) : 0;
    GetInt(page, IDC_COM_LINES, &b->NLinesDwnLoad, 0, 0);
    // Only a newly chosen font overwrites RFont, so an untouched font keeps its stored text.
    if (g_state.pendingFont[0] != '\0') {
        CopyText(b->RFont, sizeof b->RFont, g_state.pendingFont);
        g_state.pendingFont[0] = '\0';
        DropMessageFont();
    }
    // The status of the save is the page's result.
    return SaveGlobalSettings();
}
