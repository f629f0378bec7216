// address_book.cpp: the address book picker: its tree of contacts, its three
// lists and their way back into the compose window's fields.
#include "app/send/address_book.h"

#include "app/resources/resource_ids.h"
#include "app/send/address_book_source.h"
#include "app/send/compose_rules.h"
#include "app/ui/message_rows.h"
#include "common/message_box.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

constexpr int kListColumnWidth = 700;
constexpr int kRowTextMax = 1024;

struct PickerContext {
    HWND owner;
    int fieldIds[3];  // To, CC, BCC of the owner
};

const int kListIds[3] = {IDC_ABOOK_TO, IDC_ABOOK_CC, IDC_ABOOK_BCC};

// Returns the PickerContext that OnInitDialog stored in DWLP_USER; before WM_INITDIALOG this slot
// has not been set by this code.
PickerContext* Context(HWND dialog)
{
    return reinterpret_cast<PickerContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Allocates one extra char for the terminator GetWindowTextA writes, then trims to the count it
// reports, so an empty or failed read gives "".
std::string WindowTextOf(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(window, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// A label longer than kRowTextMax - 1 comes back cut short, since the control copies at most
// cchTextMax chars.
std::string TreeText(HWND tree, HTREEITEM item)
{
    char text[kRowTextMax] = "";
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    TreeView_GetItem(tree, &data);
    return text;
}

void FillTree(HWND dialog)
{
    std::vector<AddressBookContact> contacts;
    ReadAddressBookContacts(&contacts);
    HWND tree = GetDlgItem(dialog, IDC_ABOOK_TREE);
    for (const AddressBookContact& contact : contacts) {
        // Sorted as they go in; a contact without addresses has nothing to open.
        HTREEITEM node =
            InsertTreeItem(tree, TVI_ROOT, TVI_SORT, contact.name.c_str(), 0, 0, !contact.addresses.empty());
        for (const std::string& address : contact.addresses)
            InsertTreeItem(tree, node, TVI_SORT, address.c_str(), 0, 0, false);
    }
}

// `at` 0 puts the row at the top; the current item count appends it at the bottom.
bool InsertRow(HWND list, int at, const std::string& text)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = at;
    item.pszText = const_cast<char*>(text.c_str());
    return ListView_InsertItem(list, &item) >= 0;
}

// Reads column 0 of every row, top to bottom; this order is what WriteBack joins into the field.
std::vector<std::string> ListRows(HWND list)
{
    std::vector<std::string> rows;
    const int count = ListView_GetItemCount(list);
    for (int i = 0; i < count; ++i) {
        char text[kRowTextMax] = "";
        ListView_GetItemText(list, i, 0, text, sizeof text);
        rows.emplace_back(text);
    }
    return rows;
}

// Each address typed in the field goes to the top of the list, so the list
// shows them in reverse order. False when a row could not be added (after
// saying so).
bool FillListFromField(HWND dialog, HWND list, HWND field)
{
    const std::string text = WindowTextOf(field);
    for (const std::string& piece : AddressFieldPieces(text.c_str())) {
        if (!InsertRow(list, 0, piece)) {
            ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM,
                        static_cast<int>(GetLastError()));
            return false;
        }
    }
    return true;
}

// The context is stored before anything else so later messages can find the owner and its field
// ids.
void OnInitDialog(HWND dialog, PickerContext* context)
{
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    FillTree(dialog);
    for (int i = 0; i < 3; ++i)
        SetUpSingleColumnList(GetDlgItem(dialog, kListIds[i]), LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE,
                              kListColumnWidth);
    // Index i pairs kListIds[i] with fieldIds[i] (0 To, 1 CC, 2 BCC). The loop stops at the first
    // row that fails, so only one error box shows and the later lists stay empty.
    for (int i = 0; i < 3; ++i) {
        HWND field = GetDlgItem(context->owner, context->fieldIds[i]);
        if (!FillListFromField(dialog, GetDlgItem(dialog, kListIds[i]), field))
            break;
    }
}

// "T&o ->" and its siblings: the chosen address node with its contact's
// name, or the chosen contact with its first address. A contact without an
// address adds nothing.
void AddChosen(HWND dialog, int listId)
{
    // Example: with "Ann" holding "a@x" and "b@y", choosing "b@y" pairs it with "Ann", and
    // choosing "Ann" takes "a@x". The row is appended at the bottom, unlike rows filled from a
    // field.
    HWND tree = GetDlgItem(dialog, IDC_ABOOK_TREE);
    HTREEITEM chosen = TreeView_GetSelection(tree);
    if (chosen == nullptr)
        return;
    HTREEITEM parent = TreeView_GetParent(tree, chosen);
    HTREEITEM contact = parent != nullptr ? parent : chosen;
    HTREEITEM address = parent != nullptr ? chosen : TreeView_GetChild(tree, chosen);
    if (address == nullptr)
        return;
    const std::string row = AddressRow(TreeText(tree, contact).c_str(), TreeText(tree, address).c_str());
    HWND list = GetDlgItem(dialog, listId);
    if (!InsertRow(list, ListView_GetItemCount(list), row))
        ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM,
                    static_cast<int>(GetLastError()));
}

// Only the first selected row is removed. The selection then moves to the row that took its place,
// or to the new last row. Example: with three rows, deleting row 2 leaves count 2, so row 1 is
// selected.
void DeleteSelectedRow(HWND list)
{
    const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (row < 0)
        return;
    ListView_DeleteItem(list, row);
    const int count = ListView_GetItemCount(list);
    if (count > 0) {
        const int next = row < count ? row : count - 1;
        ListView_SetItemState(list, next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

// Overwrites each of the owner's three fields with its list's rows. Opening the picker and
// pressing OK without changes writes the addresses back in the list's order, which is the reverse
// of how FillListFromField read them.
void WriteBack(HWND dialog)
{
    PickerContext* context = Context(dialog);
    for (int i = 0; i < 3; ++i) {
        const std::string text = JoinAddressRows(ListRows(GetDlgItem(dialog, kListIds[i])));
        SetDlgItemTextA(context->owner, context->fieldIds[i], text.c_str());
    }
}

INT_PTR CALLBACK PickerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog, reinterpret_cast<PickerContext*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ABOOK_ADD_TO:
            AddChosen(dialog, IDC_ABOOK_TO);
            return TRUE;
        case IDC_ABOOK_ADD_CC:
            AddChosen(dialog, IDC_ABOOK_CC);
            return TRUE;
        case IDC_ABOOK_ADD_BCC:
            AddChosen(dialog, IDC_ABOOK_BCC);
            return TRUE;
        case IDOK:
            WriteBack(dialog);
            EndDialog(dialog, ST_OK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, ST_CANCELLED);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only the Delete key in one of the three lists removes a row. The id check keeps
        // notifications from other controls out.
        if (header->code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_DELETE) {
            for (int id : kListIds) {
                if (header->idFrom == static_cast<UINT_PTR>(id))
                    DeleteSelectedRow(header->hwndFrom);
            }
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

// Returns ST_BAD_ARGUMENT for a null owner, or the loader's status if loading fails. Otherwise it
// returns ST_OK only when the dialog ended through IDOK; every other end maps to ST_CANCELLED,
// including a failed DialogBoxParamA. The book is unloaded after the dialog closes, whatever the
// outcome.
StatusCode OpenAddressBook(HWND owner, int toId, int ccId, int bccId)
{
    if (owner == nullptr)
        return ST_BAD_ARGUMENT;
    const StatusCode loaded = LoadAddressBook();
    if (loaded != ST_OK)
        return loaded;
    // Registers the tree and list view classes before the template that uses them is created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    // Lives on this stack frame; this is valid because DialogBoxParamA does not return until the
    // dialog has ended.
    PickerContext context{owner, {toId, ccId, bccId}};
    const INT_PTR ended = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ADDRESS_BOOK), owner,
                                          PickerProc, reinterpret_cast<LPARAM>(&context));
    UnloadAddressBook();
    return ended == ST_OK ? ST_OK : ST_CANCELLED;
}
