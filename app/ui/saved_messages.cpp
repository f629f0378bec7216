// saved_messages.cpp: the two dialogs of the saved messages browser.
#include "app/ui/saved_messages.h"

#include "app/resources/resource_ids.h"
#include "app/settings/global_settings.h"
#include "app/ui/message_rows.h"
#include "app/ui/pickers.h"
#include "app/ui/program_help.h"
#include "app/ui/result_rules.h"
#include "app/ui/saved_folders.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Column widths in pixels for the subject, size and date columns of the message list.
constexpr int kSubjectWidth = 329;
constexpr int kSizeWidth = 55;
constexpr int kDateWidth = 155;

// Each holds its dialog's window while that dialog is open and is cleared on WM_DESTROY.
// ShowSavedDirectories and ShowSavedMessages test it to refuse a second copy.
HWND g_directories;
HWND g_messages;

bool AskCannotUndo(HWND owner)
{
    // True only when the user answers Yes. Every delete in both dialogs waits on it.
    return ShowMessage(owner, MB_YESNO | MB_ICONQUESTION, IDS_TITLE_PIGEONWATCH, IDS_CONFIRM_CANNOT_UNDO) == IDYES;
}

// --- "Saved Directories" --------------------------------------------------

// The folder item's text: "name (count)".
void FolderItemText(uint32_t folder, char* text, size_t capacity)
{
    // The format comes from the resources and is given the name and the count. The count is cast
    // to int to match the format's integer conversion.
    char format[32];
    LoadResourceText(IDS_RESULT_ITEM_COUNT, format, sizeof format);
    snprintf(text, capacity, format, SavedFolderName(folder), static_cast<int>(SavedFolderMessageCount(folder)));
}

// The folder name an item carries (null for the root).
const char* ItemFolderName(HWND tree, HTREEITEM item)
{
    // The item data is the heap copy of the folder name that BuildTree attached. The root item was
    // inserted with 0, so it yields null, as do no selection and a failed read.
    TVITEMA data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    if (item == nullptr || !TreeView_GetItem(tree, &data))
        return nullptr;
    return reinterpret_cast<const char*>(data.lParam);
}

void BuildTree(HWND dialog, const char* root)
{
    // The old list is freed first because ScanSavedRoot refuses with ST_NOT_READY while one
    // exists. Deleting all items then raises TVN_DELETEITEM for each one, which frees the name
    // copies.
    HWND tree = GetDlgItem(dialog, IDC_SAVED_TREE);
    FreeSavedRoot();
    const StatusCode scanned = ScanSavedRoot(root);
    TreeView_DeleteAllItems(tree);
    // Room for a full root path or the failure text, and for a folder name with its count suffix.
    char text[MAX_PATH + 32];
    if (scanned == ST_OK)
        CopyText(text, sizeof text, SavedRootPath());
    else
        LoadResourceText(IDS_SAVED_ROOT_FAILED, text, sizeof text);
    HTREEITEM top = InsertTreeItem(tree, TVI_ROOT, TVI_LAST, text, IMAGE_MAILBOX, 0, true);
    for (uint32_t i = 0; i < SavedFolderCount(); ++i) {
        FolderItemText(i, text, sizeof text);
        // TVI_SORT orders the folders by item text, not by list order. Only the name is kept, and
        // it is turned back into an index when needed, so items still resolve after
        // DeleteSavedFolder drops a folder from the list.
        InsertTreeItem(tree, top, TVI_SORT, text, IMAGE_NOTHING,
                   reinterpret_cast<LPARAM>(DuplicateText(SavedFolderName(i))), false);
    }
    TreeView_Expand(tree, top, TVE_EXPAND);
}

void OpenFolder(HWND dialog)
{
    HWND tree = GetDlgItem(dialog, IDC_SAVED_TREE);
    HTREEITEM item = TreeView_GetSelection(tree);
    uint32_t folder = 0;
    // The work goes on only when the selected item's name resolves to a folder of the list.
    if (SavedFolderIndex(ItemFolderName(tree, item), &folder) != ST_OK)
        return;
    // Delete All drops the folder from the list, so its item goes. Any other result refreshes the
    // item's text, because deletions change the count.
    if (ShowSavedMessages(dialog, folder) == IDC_SAVED_MESSAGE_DELETE_ALL) {
        TreeView_DeleteItem(tree, item);
        return;
    }
    char text[MAX_PATH + 32];
    FolderItemText(folder, text, sizeof text);
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    // TVM_SETITEMA is sent directly so the ANSI TVITEMA matches whatever character set the build
    // defaults to.
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));
}

void DeleteFolder(HWND dialog)
{
    HWND tree = GetDlgItem(dialog, IDC_SAVED_TREE);
    HTREEITEM item = TreeView_GetSelection(tree);
    uint32_t folder = 0;
    // The index is resolved while the item, and the name string it owns, still exist.
    if (SavedFolderIndex(ItemFolderName(tree, item), &folder) != ST_OK || !AskCannotUndo(dialog))
        return;
    // The item is removed before the folder is deleted, and it stays removed whatever
    // DeleteSavedFolder returns.
    TreeView_DeleteItem(tree, item);
    DeleteSavedFolder(folder);
}

INT_PTR CALLBACK DirectoriesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        g_directories = dialog;
        TreeView_SetImageList(GetDlgItem(dialog, IDC_SAVED_TREE), ResultImages(), TVSIL_NORMAL);
        intptr_t value = 0;
        // The setting's value carries a pointer to the root text. When the setting cannot be read,
        // the edit box is left empty and BuildTree gets null.
        const char* root = GetSetting(SETTING_DWN_RT_DIR, &value) == ST_OK ? reinterpret_cast<const char*>(value)
                                                                          : nullptr;
        SetDlgItemTextA(dialog, IDC_SAVED_ROOT, root != nullptr ? root : "");
        BuildTree(dialog, root);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SAVED_BROWSE: {
            char root[MAX_PATH];
            char title[128];
            LoadResourceText(IDS_SAVED_ROOT_TITLE, title, sizeof title);
            // The tree is rebuilt only when the folder picker reports a choice.
            if (BrowseFolder(dialog, IDC_SAVED_ROOT, root, sizeof root, title))
                BuildTree(dialog, root);
            return TRUE;
        }
        case IDC_SAVED_OPEN:
            OpenFolder(dialog);
            return TRUE;
        case IDC_SAVED_DELETE:
            DeleteFolder(dialog);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            // The list is discarded as the dialog closes, with either button.
            FreeSavedRoot();
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        default:
            break;
        }
        break;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != IDC_SAVED_TREE)
            break;
        if (header->code == TVN_DELETEITEMA) {
            // Frees the name copy of each deleted item. For the root, whose data is 0, this is
            // free(nullptr), which does nothing.
            free(reinterpret_cast<void*>(reinterpret_cast<const NMTREEVIEWA*>(lParam)->itemOld.lParam));
        } else if (header->code == NM_DBLCLK) {
            HWND tree = header->hwndFrom;
            // Only folder items open on a double click. The result TRUE marks the click as
            // handled, while a double click on the root keeps the tree's default expand and
            // collapse.
            if (ItemFolderName(tree, TreeView_GetSelection(tree)) != nullptr) {
                OpenFolder(dialog);
                SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
        }
        break;
    }
    case WM_HELP:
        ShowHelp(HELP_CONTEXT, IDH_SAVED_MESSAGES);
        return TRUE;
    case WM_DESTROY:
        g_directories = nullptr;
        break;
    default:
        break;
    }
    return FALSE;
}

// --- "Saved Messages: " ----------------------------------------------------

struct MessagesDialog {
    uint32_t folder;
};

void AddColumn(HWND list, int index, unsigned textId, int width, int format)
{
    char text[32];
    LoadResourceText(textId, text, sizeof text);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = format;
    column.cx = width;
    column.pszText = text;
    SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

void SelectRow(HWND list, int row)
{
    // Both flags are set because PreviewRow looks for a row that is focused and selected.
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, row, FALSE);
}

void FillMessages(HWND dialog, uint32_t folder)
{
    HWND list = GetDlgItem(dialog, IDC_SAVED_LIST);
    // A folder with no copies returns null here, and the list is then left without columns or
    // rows.
    Mailbox* mailbox = LoadSavedFolder(folder);
    if (mailbox == nullptr)
        return;
    // The wait cursor is shown while rows are added and is restored at the end.
    HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ListView_SetImageList(list, ResultImages(), LVSIL_SMALL);
    AddColumn(list, 0, IDS_COLUMN_SUBJECT, kSubjectWidth, LVCFMT_LEFT);
    AddColumn(list, 1, IDS_COLUMN_SIZE, kSizeWidth, LVCFMT_RIGHT);
    AddColumn(list, 2, IDS_COLUMN_DATE, kDateWidth, LVCFMT_LEFT);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE);
    const uint32_t count = MailboxCount(mailbox);
    for (uint32_t i = 0; i < count; ++i) {
        MessageEntry* entry = MailboxEntryAt(mailbox, i);
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        // Each row is inserted at position 0. The sub-items use the index the control reports,
        // since that is where the row actually landed.
        item.iItem = 0;
        item.pszText = entry->Subject;
        item.iImage = IMAGE_OLD;
        // The row data points into the folder's Mailbox, and RowEntry reads it back.
        // DeleteSavedMessage frees that entry, so its row must go with it.
        item.lParam = reinterpret_cast<LPARAM>(entry);
        const int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        // On a failed insert the error code is shown, and the rest of the folder is not listed.
        if (row < 0) {
            ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM,
                        static_cast<int>(GetLastError()));
            break;
        }
        ListView_SetItemText(list, row, 1, entry->SizeText);
        char date[128];
        RowDateText(entry->Date, date, sizeof date);
        ListView_SetItemText(list, row, 2, date);
    }
    SelectRow(list, 0);
    SetCursor(cursor);
}

void PreviewRow(HWND dialog)
{
    // state is the MessagesDialog stored at WM_INITDIALOG.
    const MessagesDialog* state = reinterpret_cast<MessagesDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    HWND list = GetDlgItem(dialog, IDC_SAVED_LIST);
    MessageEntry* entry = RowEntry(list, ListView_GetNextItem(list, -1, LVNI_FOCUSED | LVNI_SELECTED));
    char* text = nullptr;
    size_t length = 0;
    // Nothing happens without a focused selected row or when the file cannot be read.
    if (entry == nullptr || ReadSavedMessage(state->folder, entry, &text, &length) != ST_OK)
        return;
    Seams().openPreviewWindow(nullptr, text, length);
    // The buffer from ReadSavedMessage is freed as soon as openPreviewWindow returns.
    free(text);
}

void DeleteRows(HWND dialog)
{
    const MessagesDialog* state = reinterpret_cast<MessagesDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    HWND list = GetDlgItem(dialog, IDC_SAVED_LIST);
    // The entries are gathered before anything is deleted, because deleting rows shifts the row
    // numbers. Each row is then found again by its data.
    std::vector<MessageEntry*> chosen;
    int firstDeleted = -1;
    for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list, row, LVNI_SELECTED))
        chosen.push_back(RowEntry(list, row));
    if (chosen.empty() || !AskCannotUndo(dialog))
        return;
    for (MessageEntry* entry : chosen) {
        LVFINDINFOA find{};
        find.flags = LVFI_PARAM;
        find.lParam = reinterpret_cast<LPARAM>(entry);
        // Start -1 searches from the first row.
        const int row = static_cast<int>(SendMessageA(list, LVM_FINDITEMA, -1, reinterpret_cast<LPARAM>(&find)));
        // The row goes only after its file is deleted, since that is when the entry is freed.
        if (row < 0 || DeleteSavedMessage(state->folder, entry) != ST_OK)
            continue;  // a file that could not be deleted keeps its row
        if (firstDeleted < 0)
            firstDeleted = row;
        ListView_DeleteItem(list, row);
    }
    // Selection moves to the position of the first removed row, or to the last row past the end.
    // Example: rows 0 to 4, delete 1 and 3: the first removed was 1, three rows remain, and row 1
    // is selected. Deleting only row 4 leaves four rows, and row 3 is selected.
    const int rows = ListView_GetItemCount(list);
    if (firstDeleted >= 0 && rows > 0)
        SelectRow(list, firstDeleted < rows ? firstDeleted : rows - 1);
}

void DeleteAllRows(HWND dialog)
{
    const MessagesDialog* state = reinterpret_cast<MessagesDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // When the folder cannot be deleted, the dialog stays open unchanged.
    if (!AskCannotUndo(dialog) || DeleteSavedFolder(state->folder) != ST_OK)
        return;
    ListView_DeleteAllItems(GetDlgItem(dialog, IDC_SAVED_LIST));
    // This result tells OpenFolder in "Saved Directories" to remove the folder's tree item.
    EndDialog(dialog, IDC_SAVED_MESSAGE_DELETE_ALL);
}

INT_PTR CALLBACK MessagesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        MessagesDialog* state = reinterpret_cast<MessagesDialog*>(lParam);
        // Stored first, so that every later handler can reach the folder.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        g_messages = dialog;
        FillMessages(dialog, state->folder);
        char caption[MAX_PATH + 64];
        // The folder name is appended to the caption from the dialog template, bounded by the
        // space left in the buffer.
        GetWindowTextA(dialog, caption, sizeof caption);
        const size_t n = strlen(caption);
        CopyText(caption + n, sizeof caption - n, SavedFolderName(state->folder));
        SetWindowTextA(dialog, caption);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SAVED_MESSAGE_DELETE:
            DeleteRows(dialog);
            return TRUE;
        case IDC_SAVED_MESSAGE_DELETE_ALL:
            DeleteAllRows(dialog);
            return TRUE;
        case IDM_SELECT_ALL:
            // Index -1 applies the state to every row.
            ListView_SetItemState(GetDlgItem(dialog, IDC_SAVED_LIST), -1, LVIS_SELECTED, LVIS_SELECTED);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            // Both buttons end with IDCANCEL, which ShowSavedMessages returns.
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != IDC_SAVED_LIST)
            break;
        if (header->code == NM_DBLCLK) {
            PreviewRow(dialog);
            return TRUE;
        }
        // The Delete key acts like the Delete button.
        if (header->code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_DELETE) {
            DeleteRows(dialog);
            return TRUE;
        }
        break;
    }
    case WM_HELP:
        ShowHelp(HELP_CONTEXT, IDH_SAVED_MESSAGES);
        return TRUE;
    case WM_DESTROY:
        g_messages = nullptr;
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

StatusCode ShowSavedDirectories(HWND owner)
{
    // Refuses reentry while the dialog is open.
    if (g_directories != nullptr)
        return ST_NOT_READY;
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SAVED_DIRECTORIES), owner, DirectoriesProc, 0);
    // The list is discarded again after the dialog returns, so none remains however the dialog
    // ended.
    FreeSavedRoot();
    return ST_OK;
}

int ShowSavedMessages(HWND owner, uint32_t folder)
{
    // ST_NOT_READY is returned as an int alongside dialog results, so callers compare the result
    // only with IDC_SAVED_MESSAGE_DELETE_ALL.
    if (g_messages != nullptr)
        return static_cast<int>(ST_NOT_READY);
    // A null name means the index is past the end of the list.
    if (SavedFolderName(folder) == nullptr)
        return 0;
    MessagesDialog state{folder};
    return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SAVED_MESSAGES), owner,
                                            MessagesProc, reinterpret_cast<LPARAM>(&state)));
}
