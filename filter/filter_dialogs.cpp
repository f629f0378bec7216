// filter_dialogs.cpp: the rule editor, the rule dialog and "Add filter".
#include "filter/filter_dialogs.h"

#include "common/message_box.h"
#include "common/resource_text.h"
#include "filter/resources/resource_ids.h"
#include "filter/rule_values.h"

#include <commctrl.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

// Stays null until SetDialogModule runs, and every DialogBoxParamA call below loads its template
// from it.
HINSTANCE g_module;

std::string Text(unsigned id)
{
    char text[512];
    LoadResourceText(id, text, sizeof text);
    // The string is built from the buffer up to its terminator.
    return text;
}

std::string ItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    // One more than the text's length, for the terminator GetWindowTextA writes.
    std::vector<char> text(size_t(GetWindowTextLengthA(item)) + 1);
    GetWindowTextA(item, text.data(), int(text.size()));
    return text.data();
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool checked)
{
    CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool Confirm(HWND owner, unsigned question)
{
    return ShowMessage(owner, MB_YESNO | MB_ICONQUESTION, IDS_TITLE_CONFIRMATION, question) == IDYES;
}

void ShowInputError(HWND owner, unsigned text)
{
    ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, text);
}

std::string FieldName(uint32_t field)
{
    // Relies on the four field string ids being consecutive in the order FIELD_TO to FIELD_HEADER;
    // any other field, FIELD_NONE included, gives an empty cell.
    return field >= FIELD_TO && field <= FIELD_HEADER ? Text(IDS_FIELD_TO + field - FIELD_TO) : std::string();
}

std::string ActionLabel(uint32_t action)
{
    // The strings are named locals so that the pointers handed to ActionText stay valid until it
    // returns.
    const std::string ignore = Text(IDS_ACTION_IGNORE), show = Text(IDS_ACTION_SHOW),
                      save = Text(IDS_ACTION_SAVE), remove = Text(IDS_ACTION_DELETE),
                      giveBack = Text(IDS_ACTION_RETURN), none = Text(IDS_ACTION_NONE),
                      noAction = Text(IDS_ACTION_NO_ACTION);
    const ActionNames names = {ignore.c_str(), show.c_str(),     save.c_str(),    remove.c_str(),
                               giveBack.c_str(), none.c_str(), noAction.c_str()};
    return ActionText(action, names);
}

// ---- "Edit Filter" ----------------------------------------------------------

// The action word the boxes stand for; "No Action" when none is checked.
uint32_t CheckedAction(HWND dialog)
{
    uint32_t action = 0;
    if (Checked(dialog, IDC_RULE_SHOW)) {
        action |= ACTION_SHOW;
        // Retrieve counts only together with Show, just as FillRuleDialog enables its box only
        // then.
        if (Checked(dialog, IDC_RULE_RETRIEVE))
            action |= ACTION_RETRIEVE;
    }
    if (Checked(dialog, IDC_RULE_SAVE_MESSAGE))
        action |= ACTION_SAVE;
    if (Checked(dialog, IDC_RULE_DELETE))
        action |= ACTION_DELETE;
    if (Checked(dialog, IDC_RULE_RETURN))
        action |= ACTION_RETURN;
    if (Checked(dialog, IDC_RULE_NO_NOTIFY))
        action |= ACTION_NO_NOTIFY;
    // Show, Retrieve and Delete give 0x08 | 0x02 | 0x01 = 0x0B; no box at all gives ACTION_NONE,
    // never 0.
    return action != 0 ? action : ACTION_NONE;
}

void FillRuleDialog(HWND dialog, const FilterRule& rule)
{
    SetDlgItemTextA(dialog, IDC_RULE_TEXT, rule.text.c_str());
    // Items are added in id order, so a list index equals field minus FIELD_TO and condition minus
    // CONDITION_CONTAINS; StoreRule reverses this.
    for (unsigned id = IDS_FIELD_TO; id <= IDS_FIELD_HEADER; ++id)
        SendDlgItemMessageA(dialog, IDC_RULE_FIELD, CB_ADDSTRING, 0, LPARAM(Text(id).c_str()));
    for (unsigned id = IDS_CONDITION_CONTAINS; id <= IDS_CONDITION_ENDS_WITH; ++id)
        SendDlgItemMessageA(dialog, IDC_RULE_CONDITION, CB_ADDSTRING, 0, LPARAM(Text(id).c_str()));
    // A FIELD_NONE rule, as AddRule passes, leaves the field list unselected, so StoreRule refuses
    // to save until a field is chosen.
    if (rule.field >= FIELD_TO && rule.field <= FIELD_HEADER)
        SendDlgItemMessageA(dialog, IDC_RULE_FIELD, CB_SETCURSEL, rule.field - FIELD_TO, 0);
    if (rule.condition >= CONDITION_CONTAINS && rule.condition <= CONDITION_ENDS_WITH)
        SendDlgItemMessageA(dialog, IDC_RULE_CONDITION, CB_SETCURSEL, rule.condition - CONDITION_CONTAINS, 0);
    const bool show = (rule.action & ACTION_SHOW) != 0;
    Check(dialog, IDC_RULE_SHOW, show);
    Check(dialog, IDC_RULE_RETRIEVE, show && (rule.action & ACTION_RETRIEVE));
    EnableWindow(GetDlgItem(dialog, IDC_RULE_RETRIEVE), show);
    Check(dialog, IDC_RULE_SAVE_MESSAGE, (rule.action & ACTION_SAVE) != 0);
    Check(dialog, IDC_RULE_DELETE, (rule.action & ACTION_DELETE) != 0);
    Check(dialog, IDC_RULE_RETURN, (rule.action & ACTION_RETURN) != 0);
    Check(dialog, IDC_RULE_NO_NOTIFY, (rule.action & ACTION_NO_NOTIFY) != 0);
}

// "&Save": the rule takes the choices, unless the text or the field is missing.
bool StoreRule(HWND dialog, FilterRule* rule)
{
    std::string text = ItemText(dialog, IDC_RULE_TEXT);
    if (text.empty()) {
        ShowInputError(dialog, IDS_NO_FILTER_TEXT);
        SetFocus(GetDlgItem(dialog, IDC_RULE_TEXT));
        return false;
    }
    // CB_GETCURSEL gives CB_ERR when nothing is selected.
    LRESULT field = SendDlgItemMessageA(dialog, IDC_RULE_FIELD, CB_GETCURSEL, 0, 0);
    if (field == CB_ERR) {
        ShowInputError(dialog, IDS_NO_FILTER_FIELD);
        SetFocus(GetDlgItem(dialog, IDC_RULE_FIELD));
        return false;
    }
    LRESULT condition = SendDlgItemMessageA(dialog, IDC_RULE_CONDITION, CB_GETCURSEL, 0, 0);
    // The rule is changed only after both checks pass and the text has been read, so a refusal or
    // a failed allocation leaves it as it was.
    rule->field = FIELD_TO + uint32_t(field);
    // A missing condition choice falls back to "contains" instead of being refused.
    rule->condition = condition == CB_ERR ? CONDITION_CONTAINS : CONDITION_CONTAINS + uint32_t(condition);
    rule->action = CheckedAction(dialog);
    rule->text.swap(text);
    return true;
}

INT_PTR CALLBACK RuleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The rule pointer is kept with the window, because the later WM_COMMAND messages carry no
        // such parameter.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        FillRuleDialog(dialog, *reinterpret_cast<FilterRule*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_RULE_SHOW:
            if (HIWORD(wParam) == BN_CLICKED)
                EnableWindow(GetDlgItem(dialog, IDC_RULE_RETRIEVE), Checked(dialog, IDC_RULE_SHOW));
            return TRUE;
        case IDC_RULE_STORE: {
            auto* rule = reinterpret_cast<FilterRule*>(GetWindowLongPtrA(dialog, DWLP_USER));
            try {
                // Only a successful store ends the dialog; after a refusal the dialog stays open
                // with the focus on the item that needs input.
                if (StoreRule(dialog, rule))
                    EndDialog(dialog, IDC_RULE_STORE);
            } catch (const std::bad_alloc&) {
                // Nothing is stored; the dialog stays for another try.
            }
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    // FALSE leaves every other message to the system's default dialog handling.
    return FALSE;
}

// ---- "Filters" --------------------------------------------------------------

void AddColumn(HWND list, int index, const std::string& title, int width)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<char*>(title.c_str());
    column.cx = width;
    column.iSubItem = index;
    // The title is only borrowed for the call; the caller's string outlives it.
    SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(index), LPARAM(&column));
}

void SetCell(HWND list, int row, int column, const std::string& text)
{
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(row), LPARAM(&item));
}

// Field, text and action of a row from its rule.
void ShowRule(HWND list, int row, const FilterRule& rule)
{
    // Column 0 holds the row's label, set by InsertRow, so only columns 1 to 3 are refreshed here.
    SetCell(list, row, 1, FieldName(rule.field));
    SetCell(list, row, 2, rule.text);
    SetCell(list, row, 3, ActionLabel(rule.action));
}

int InsertRow(HWND list, int row, const std::string& label, FilterRule* rule)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<char*>(label.c_str());
    // The row keeps the rule's address, which RowRule reads back; this works because a rule stays
    // at one address until it is removed.
    item.lParam = LPARAM(rule);
    row = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item)));
    // LVM_INSERTITEMA gives -1 on failure, and such a row gets no cells.
    if (row >= 0)
        ShowRule(list, row, *rule);
    return row;
}

int SelectedRow(HWND list)
{
    // Searching from -1 gives the first selected row, or -1 when none is selected.
    return int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

void SelectRow(HWND list, int row)
{
    // Accepts -1 from SelectedRow or a failed InsertRow, so callers can pass those results
    // straight through.
    if (row < 0)
        return;
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&item));
    SendMessageA(list, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
}

FilterRule* RowRule(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // A row that does not exist gives null.
    if (!SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item)))
        return nullptr;
    return reinterpret_cast<FilterRule*>(item.lParam);
}

void FillEditor(HWND dialog, FilterSet* set)
{
    HWND list = GetDlgItem(dialog, IDC_FILTERS_LIST);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE);
    AddColumn(list, 0, "", 27);
    AddColumn(list, 1, Text(IDS_COLUMN_FIELD), 49);
    AddColumn(list, 2, Text(IDS_COLUMN_CONTAINS), 300);
    AddColumn(list, 3, Text(IDS_COLUMN_ACTION), 120);
    for (size_t i = 0; i < RuleCount(&set->rules); ++i) {
        char position[24];
        // Rows are labelled by their position from zero, so the eighth rule shows "007".
        snprintf(position, sizeof position, "%03u", unsigned(i));
        InsertRow(list, int(i), position, RuleAt(&set->rules, i));
    }
    const uint32_t defaultAction = set->rules.defaultAction;
    Check(dialog, IDC_FILTERS_DEFAULT_DELETE, (defaultAction & ACTION_DELETE) != 0);
    // Only a default holding both SAVE and RETRIEVE ticks this box: 0x12 does, 0x10 alone does
    // not.
    Check(dialog, IDC_FILTERS_DEFAULT_SAVE,
          (defaultAction & (ACTION_SAVE | ACTION_RETRIEVE)) == (ACTION_SAVE | ACTION_RETRIEVE));
}

void AddRule(HWND dialog, FilterSet* set)
{
    HWND list = GetDlgItem(dialog, IDC_FILTERS_LIST);
    const int previous = SelectedRow(list);
    FilterRule rule;
    // A new rule starts with FIELD_NONE; after a cancel, the selection that was there before is
    // put back.
    if (EditRule(dialog, &rule) != IDC_RULE_STORE) {
        SelectRow(list, previous);
        return;
    }
    FilterRule* added = nullptr;
    if (RuleListAppend(&set->rules, rule, &added) != ST_OK)
        return;  // out of memory: the rule is dropped
    const int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    // The new row goes at the end, as the rule does, under the "new" label until the editor is
    // opened again and renumbers the rows.
    SelectRow(list, InsertRow(list, count, Text(IDS_NEW_ROW), added));
}

void EditSelectedRule(HWND dialog, FilterSet* set)
{
    HWND list = GetDlgItem(dialog, IDC_FILTERS_LIST);
    const int row = SelectedRow(list);
    FilterRule* rule = row >= 0 ? RowRule(list, row) : nullptr;
    if (rule == nullptr)
        return;
    // The dialog works on a copy, so a cancel leaves the stored rule untouched; the stored rule
    // changes only through RuleListUpdate, under the list's lock.
    FilterRule copy = *rule;
    if (EditRule(dialog, &copy) == IDC_RULE_STORE && RuleListUpdate(&set->rules, rule, copy))
        ShowRule(list, row, *rule);
    SelectRow(list, row);
}

void DeleteSelectedRule(HWND dialog, FilterSet* set)
{
    HWND list = GetDlgItem(dialog, IDC_FILTERS_LIST);
    const int row = SelectedRow(list);
    if (row < 0 || !Confirm(dialog, IDS_CONFIRM_DELETE))
        return;
    // The rule leaves the set before its row goes; when RowRule yields null, RuleListRemove finds
    // nothing and only the row is removed.
    RuleListRemove(&set->rules, RowRule(list, row));
    SendMessageA(list, LVM_DELETEITEM, WPARAM(row), 0);
}

void DeleteAllRules(HWND dialog, FilterSet* set)
{
    if (!Confirm(dialog, IDS_CONFIRM_DELETE_ALL))
        return;
    RuleListClear(&set->rules);
    SendDlgItemMessageA(dialog, IDC_FILTERS_LIST, LVM_DELETEALLITEMS, 0, 0);
}

// "&Close" and Escape: the Default boxes become the set's default action.
void CloseEditor(HWND dialog, FilterSet* set)
{
    // Both boxes ticked give 0x01 | 0x10 | 0x02 = 0x13; no box gives 0, which is no default
    // action.
    uint32_t action = Checked(dialog, IDC_FILTERS_DEFAULT_DELETE) ? uint32_t(ACTION_DELETE) : 0u;
    if (Checked(dialog, IDC_FILTERS_DEFAULT_SAVE))
        action |= ACTION_SAVE | ACTION_RETRIEVE;
    // Marks the set changed only when the default differs from the stored one.
    RuleListSetDefault(&set->rules, action);
    EndDialog(dialog, IDC_FILTERS_CLOSE);
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before the switch; it is still zero for messages that arrive before WM_INITDIALOG
    // stores it, and those messages do not use it.
    auto* set = reinterpret_cast<FilterSet*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        FillEditor(dialog, reinterpret_cast<FilterSet*>(lParam));
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only a double click on an actual row of the rule list opens the editor; other
        // notifications fall through and return FALSE.
        if (header->idFrom != IDC_FILTERS_LIST || header->code != NM_DBLCLK ||
            reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem < 0)
            break;
        // The bad_alloc is caught here so that it never leaves the dialog procedure and passes
        // through the system's dialog code.
        try {
            EditSelectedRule(dialog, set);
        } catch (const std::bad_alloc&) {
        }
        return TRUE;
    }
    case WM_COMMAND:
        try {
            switch (LOWORD(wParam)) {
            case IDC_FILTERS_ADD:
                AddRule(dialog, set);
                return TRUE;
            case IDC_FILTERS_EDIT:
                EditSelectedRule(dialog, set);
                return TRUE;
            case IDC_FILTERS_DELETE:
                DeleteSelectedRule(dialog, set);
                return TRUE;
            case IDC_FILTERS_DELETE_ALL:
                DeleteAllRules(dialog, set);
                return TRUE;
            case IDC_FILTERS_CLOSE:
            case IDCANCEL:
                CloseEditor(dialog, set);
                return TRUE;
            }
        } catch (const std::bad_alloc&) {
            // A text of the list could not be made: the command is dropped.
        }
        // Unhandled command ids, and commands dropped by the handler, return FALSE.
        break;
    }
    return FALSE;
}

// ---- "Add filter" -----------------------------------------------------------

struct AddFilterState {
    // Null when the message's account has no set; choosing that set then gives an error.
    FilterSet* accountSet;
    const char* from;
    const char* subject;
    // Set only by AddFromMessage after a successful append, and returned by ShowAddFilter.
    bool added;
};

void AddFromMessage(HWND dialog, AddFilterState* state)
{
    // The radio buttons choose the target set and, below, which of the message's texts starts the
    // rule.
    FilterSet* target = Checked(dialog, IDC_ADD_GLOBAL) ? GlobalFilterSet() : state->accountSet;
    if (target == nullptr) {
        ShowInputError(dialog, IDS_TITLE_ERROR);
        return;
    }
    const bool from = Checked(dialog, IDC_ADD_FROM);
    const char* text = from ? state->from : state->subject;
    // The rule starts as "the field contains the text, delete the message", and the rule dialog
    // lets the user change it; a null text becomes empty.
    FilterRule rule{from ? uint32_t(FIELD_FROM) : uint32_t(FIELD_SUBJECT), CONDITION_CONTAINS, ACTION_DELETE,
                    text ? text : ""};
    if (EditRule(dialog, &rule) != IDC_RULE_STORE)
        return;
    // No row has to keep this rule, so its address is not asked for.
    if (RuleListAppend(&target->rules, rule) == ST_OK)
        state->added = true;
    else
        ShowInputError(dialog, IDS_TITLE_ERROR);
}

INT_PTR CALLBACK AddFilterProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // The global set and From are the choices when the dialog opens.
        CheckRadioButton(dialog, IDC_ADD_GLOBAL, IDC_ADD_ACCOUNT, IDC_ADD_GLOBAL);
        CheckRadioButton(dialog, IDC_ADD_FROM, IDC_ADD_SUBJECT, IDC_ADD_FROM);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            try {
                AddFromMessage(dialog, reinterpret_cast<AddFilterState*>(GetWindowLongPtrA(dialog, DWLP_USER)));
            } catch (const std::bad_alloc&) {
                ShowInputError(dialog, IDS_TITLE_ERROR);
            }
            // OK ends the dialog whatever the outcome; a cancelled rule dialog or a failure leaves
            // added false.
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

void SetDialogModule(HINSTANCE module)
{
    g_module = module;
}

INT_PTR ShowFilterEditor(HWND owner, FilterSet* set)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    // Registers the list view class before the editor's template, which contains a list, is
    // created.
    InitCommonControlsEx(&controls);
    return DialogBoxParamA(g_module, MAKEINTRESOURCEA(IDD_FILTERS), owner, EditorProc, LPARAM(set));
}

INT_PTR EditRule(HWND owner, FilterRule* rule)
{
    return DialogBoxParamA(g_module, MAKEINTRESOURCEA(IDD_EDIT_FILTER), owner, RuleDialogProc, LPARAM(rule));
}

bool ShowAddFilter(HWND owner, FilterSet* accountSet, const char* from, const char* subject)
{
    // Lives on the stack; this is enough because DialogBoxParamA returns only after the dialog has
    // ended.
    AddFilterState state = {accountSet, from, subject, false};
    DialogBoxParamA(g_module, MAKEINTRESOURCEA(IDD_ADD_FILTER), owner, AddFilterProc, LPARAM(&state));
    // DialogBoxParamA's result is not checked; when the dialog cannot be shown, added stays false.
    return state.added;
}
