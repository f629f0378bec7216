// setup_dialog.cpp: the installer's main dialog: the proposed destination,
// "B&rowse", "&Read License", the check of the destination, the question
// before installing and the installation; and the licence dialog.
#include "setup/setup_dialog.h"

#include "setup/carried_files.h"
#include "setup/install_shell.h"
#include "setup/installation.h"
#include "setup/resources/resource_ids.h"
#include "setup/setup_rules.h"
#include "setup/setup_text.h"

#include <shlobj.h>

#include <string>

namespace {

// State shared by the dialog procedures for one run of RunSetupDialog. It is reset there and given
// the instance and both icons before the dialog opens. OnInitDialog adds the greeting font, and
// ProposeDestination adds the drive.
struct SetupState {
    HINSTANCE instance;
    HFONT greetingFont;
    HICON bigIcon;
    HICON smallIcon;
    char drive;  // of the proposed destination: put before a typed path without one
};
SetupState g_setup;

// Creates an italic Times-family font of the given height and weight. The caller owns it and must
// delete it with DeleteObject: the main dialog's after the dialog ends, the licence dialog's on
// WM_DESTROY.
HFONT TitleFont(int height, int weight)
{
    return CreateFontA(height, 0, 0, 0, weight, TRUE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, "Times");
}

bool IsFolder(const std::string& path)
{
    // A missing or unreadable path counts as not a folder, just as a plain file does, so Browse
    // climbs past all of them.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An earlier installation's folder, else the Windows drive's
// "\Program Files\Pigeonwatch"; the drive is kept for typed paths.
void ProposeDestination(HWND dialog)
{
    char folder[MAX_PATH];
    // On failure the folder is left empty and nothing is shown. On success its first character is
    // the drive letter, because the parse requires "X:\" at the start.
    if (FolderFromUninstallCommand(EarlierUninstallCommand().c_str(), folder, sizeof folder)) {
        g_setup.drive = folder[0];
        SetDlgItemTextA(dialog, IDC_SETUP_DESTINATION, folder);
        return;
    }
    char windows[MAX_PATH] = "";
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    // When GetWindowsDirectoryA fails (length 0) or gives no "X:" prefix, 'C' is used. For
    // example, "D:\WINDOWS" proposes "D:\Program Files\Pigeonwatch".
    g_setup.drive = length >= 2 && windows[1] == ':' ? windows[0] : 'C';
    const std::string proposed = std::string{g_setup.drive, ':'} + "\\Program Files\\Pigeonwatch";
    SetDlgItemTextA(dialog, IDC_SETUP_DESTINATION, proposed.c_str());
}

// --- "B&rowse" --------------------------------------------------------------

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM start)
{
    // start is the lParam of BROWSEINFOA, the path string Browse computed, so wParam TRUE marks it
    // as a path. Each selection change shows the selected path as the status line, which
    // BIF_STATUSTEXT enables.
    if (message == BFFM_INITIALIZED) {
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, start);
    } else if (message == BFFM_SELCHANGED) {
        char path[MAX_PATH] = "";
        SHGetPathFromIDListA(reinterpret_cast<LPITEMIDLIST>(lParam), path);
        SendMessageA(browser, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

void Browse(HWND dialog)
{
    // The browser opens at the folder typed, or at the nearest one above it
    // that exists (a new installation's folder does not exist yet).
    char typed[MAX_PATH] = "";
    GetDlgItemTextA(dialog, IDC_SETUP_DESTINATION, typed, sizeof typed);
    char whole[MAX_PATH] = "";
    // A blank field fails completion, which leaves start empty and skips the climb.
    std::string start = CompleteDestination(typed, g_setup.drive, whole, sizeof whole) ? whole : "";
    while (!start.empty() && !IsFolder(start)) {
        const size_t slash = start.rfind('\\');
        // Each step drops one component. For example, "C:\Apps\New\Pw" becomes "C:\Apps\New", then
        // "C:\Apps", then "C:\": a backslash at index 2 keeps the root's backslash. No backslash,
        // or one before index 2, empties start.
        start = slash == std::string::npos || slash < 2 ? "" : start.substr(0, slash == 2 ? 3 : slash);
    }
    const std::string title = SetupText(IDS_BROWSE_TITLE);
    char name[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = dialog;
    info.pszDisplayName = name;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    // The callback reads this pointer on BFFM_INITIALIZED, so start must still exist while
    // SHBrowseForFolderA runs.
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    // Both S_OK and S_FALSE count as success and need the matching CoUninitialize. A failed call
    // is not paired with one.
    const HRESULT initialised = CoInitialize(nullptr);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (chosen != nullptr) {
        char path[MAX_PATH] = "";
        // An item with no file-system path leaves the field unchanged. The item list is freed
        // either way.
        if (SHGetPathFromIDListA(chosen, path) && path[0] != '\0')
            SetDlgItemTextA(dialog, IDC_SETUP_DESTINATION, path);
        CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(initialised))
        CoUninitialize();
}

// --- "&Read License" -------------------------------------------------------

INT_PTR CALLBACK LicenseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        HFONT font = TitleFont(18, FW_BOLD);
        // The font is kept as a window property so that WM_DESTROY can find and delete it. If the
        // carried licence does not load, the text control is left as it is.
        SetPropA(dialog, "TitleFont", font);
        SendDlgItemMessageA(dialog, IDC_LICENSE_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetDlgItemTextA(dialog, IDC_LICENSE_TITLE, SetupText(IDS_LICENSE_TITLE).c_str());
        CarriedData license{};
        if (LoadCarried(IDR_LICENSE_TEXT, &license))
            SetDlgItemTextA(dialog, IDC_LICENSE_TEXT, LicenseForDisplay(license.bytes, license.size).c_str());
        SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_setup.smallIcon));
        SetFocus(GetDlgItem(dialog, IDOK));
        // FALSE keeps the focus on OK. Returning TRUE would let the dialog manager set the focus
        // itself.
        return FALSE;
    }
    case WM_COMMAND:
        // OK, Esc and the close box end the dialog with their own id. SetupProc ignores that
        // result.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        DeleteObject(static_cast<HFONT>(RemovePropA(dialog, "TitleFont")));
        break;
    default:
        break;
    }
    return FALSE;
}

// --- "&Install >" -----------------------------------------------------------

void Install(HWND dialog)
{
    char typed[2 * MAX_PATH] = "";
    // The buffer is larger than destination, so leading and trailing blanks can be trimmed by
    // CompleteDestination before the length is checked.
    GetDlgItemTextA(dialog, IDC_SETUP_DESTINATION, typed, sizeof typed);
    // The destination leaves room for the names of the files in it.
    char destination[MAX_PATH - kLongestInstalledName - 1];
    // This fails for a blank field or when the completed path has MAX_PATH - kLongestInstalledName
    // - 1 characters or more, leaving no room for the terminator.
    if (!CompleteDestination(typed, g_setup.drive, destination, sizeof destination)) {
        SetupMessage(dialog, MB_OK | MB_ICONSTOP, IDS_INSTALLATION_ERROR, IDS_INVALID_DESTINATION);
        return;
    }
    InstallChoice choice{destination, IsDlgButtonChecked(dialog, IDC_SETUP_GROUP) == BST_CHECKED,
                         IsDlgButtonChecked(dialog, IDC_SETUP_DESKTOP_ICON) == BST_CHECKED};
    const std::string yes = SetupText(IDS_YES), no = SetupText(IDS_NO);
    // The format takes the destination, then yes or no for the group, then yes or no for the
    // desktop icon. Any answer but OK returns to the dialog unchanged.
    if (SetupMessage(dialog, MB_OKCANCEL | MB_ICONQUESTION, IDS_INSTALLATION_TITLE, IDS_CONFIRM_INSTALLATION,
                     destination, (choice.group ? yes : no).c_str(),
                     (choice.desktop ? yes : no).c_str()) != IDOK)
        return;
    // RunInstallation runs on this thread under the wait cursor. On failure the dialog stays open
    // with its fields as they were.
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const bool done = RunInstallation(dialog, choice);
    SetCursor(previous);
    if (done)
        EndDialog(dialog, IDOK);
}

BOOL OnInitDialog(HWND dialog)
{
    // g_setup keeps the font until RunSetupDialog deletes it after the dialog ends. WM_SETFONT
    // does not hand ownership to the control.
    g_setup.greetingFont = TitleFont(28, 800);
    SendDlgItemMessageA(dialog, IDC_SETUP_GREETING, WM_SETFONT, reinterpret_cast<WPARAM>(g_setup.greetingFont),
                        FALSE);
    SetDlgItemTextA(dialog, IDC_SETUP_GREETING, SetupText(IDS_WELCOME).c_str());
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_setup.bigIcon));
    SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_setup.smallIcon));
    ProposeDestination(dialog);
    CheckDlgButton(dialog, IDC_SETUP_GROUP, BST_CHECKED);
    CheckDlgButton(dialog, IDC_SETUP_DESKTOP_ICON, BST_CHECKED);
    SetForegroundWindow(dialog);
    // TRUE lets the dialog manager give the focus to its first control.
    return TRUE;
}

INT_PTR CALLBACK SetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SETUP_BROWSE:
            Browse(dialog);
            return TRUE;
        case IDC_SETUP_LICENSE:
            // The licence dialog is modal over this one and reads g_setup.smallIcon, which is
            // loaded before this dialog opens.
            DialogBoxParamA(g_setup.instance, MAKEINTRESOURCEA(IDD_LICENSE), dialog, LicenseProc, 0);
            return TRUE;
        case IDC_SETUP_INSTALL:
            Install(dialog);
            return TRUE;
        case IDCANCEL:
            // Cancel and the close box end without installing. Install ends the dialog with IDOK
            // itself on success.
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

void RunSetupDialog(HINSTANCE instance)
{
    // The reset leaves the font and drive at zero until OnInitDialog and ProposeDestination fill
    // them in.
    g_setup = SetupState{};
    g_setup.instance = instance;
    // Without LR_SHARED, the icons loaded at 32 and 16 pixels are this function's to destroy,
    // which it does once the dialog has ended.
    g_setup.bigIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_SETUP), IMAGE_ICON, 32, 32, 0));
    g_setup.smallIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_SETUP), IMAGE_ICON, 16, 16, 0));
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupProc, 0);
    DeleteObject(g_setup.greetingFont);
    DestroyIcon(g_setup.bigIcon);
    DestroyIcon(g_setup.smallIcon);
}
