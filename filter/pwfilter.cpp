// pwfilter.cpp: the filter plug-in's entry point and its seven exports
// (filter_api.h says what each does). Nothing throws out of the library:
// running out of memory inside an export ends it with ST_NO_MEMORY, or with
// no action for a message.
#include "common/message_box.h"
#include "common/resource_text.h"
#include "filter/filter_api.h"
#include "filter/filter_dialogs.h"
#include "filter/filter_set.h"
#include "filter/resources/resource_ids.h"
#include "filter/rule_matching.h"

#include <new>
#include <type_traits>

extern "C" {
uint32_t PW_FILTER_CALL Filter_Initialize(HKEY root, const char* keyPath, FilterSet** out);
uint32_t PW_FILTER_CALL Filter_ChangePath(FilterSet* set, HKEY root, const char* keyPath);
uint32_t PW_FILTER_CALL Filter_GetMsgAction(FilterSet* set, const char* header);
uint32_t PW_FILTER_CALL Filter_Close(FilterSet** set);
uint32_t PW_FILTER_CALL Filter_AssignGlobal(FilterSet* set);
uint32_t PW_FILTER_CALL Filter_Modify(FilterSet* set, HWND owner);
uint32_t PW_FILTER_CALL Filter_BlockMsgDlg(FilterSet* set, HWND owner, uint32_t unused, const char* from,
                                           const char* subject);
}

static_assert(std::is_same_v<decltype(&Filter_Initialize), FilterInitializeFn>);
static_assert(std::is_same_v<decltype(&Filter_ChangePath), FilterChangePathFn>);
static_assert(std::is_same_v<decltype(&Filter_GetMsgAction), FilterGetMsgActionFn>);
static_assert(std::is_same_v<decltype(&Filter_Close), FilterCloseFn>);
static_assert(std::is_same_v<decltype(&Filter_AssignGlobal), FilterAssignGlobalFn>);
static_assert(std::is_same_v<decltype(&Filter_Modify), FilterModifyFn>);
static_assert(std::is_same_v<decltype(&Filter_BlockMsgDlg), FilterBlockMsgDlgFn>);

namespace {

// Saves a set a dialog may have changed; a failed save is shown to the user
// (the changes stay in memory and are written again by the next save).
StatusCode SaveAfterDialog(FilterSet* set, HWND owner)
{
    StatusCode saved = SaveFilterSet(set, nullptr);
    if (saved != ST_OK)
        ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_SAVE_FAILED, unsigned(saved));
    return saved;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        // Texts and dialogs come from the library's own resources.
        SetResourceModule(module);
        SetDialogModule(module);
    }
    return TRUE;
}

uint32_t PW_FILTER_CALL Filter_Initialize(HKEY, const char* keyPath, FilterSet** out)
{
    return LoadFilterSet(keyPath, out);
}

uint32_t PW_FILTER_CALL Filter_ChangePath(FilterSet* set, HKEY, const char* keyPath)
{
    if (set == nullptr)
        return 1;
    if (keyPath == nullptr || keyPath[0] == '\0')
        return ST_BAD_ARGUMENT;
    return SaveFilterSet(set, keyPath);
}

uint32_t PW_FILTER_CALL Filter_GetMsgAction(FilterSet* set, const char* header)
{
    if (set == nullptr)
        return 0;
    FilterSet* global = GlobalFilterSet();
    try {
        return MatchMessage(&set->rules, global != nullptr ? &global->rules : nullptr, header);
    } catch (const std::exception&) {
        // Out of memory or a lock that failed: the message is not filtered.
        return 0;
    }
}

uint32_t PW_FILTER_CALL Filter_Close(FilterSet** set)
{
    if (set == nullptr || *set == nullptr)
        return 1;
    ReleaseFilterSet(*set);
    *set = nullptr;
    return ST_OK;
}

uint32_t PW_FILTER_CALL Filter_AssignGlobal(FilterSet* set)
{
    SetGlobalFilterSet(set);
    return ST_OK;
}

uint32_t PW_FILTER_CALL Filter_Modify(FilterSet* set, HWND owner)
{
    if (set == nullptr)
        return ST_BAD_ARGUMENT;
    const INT_PTR result = ShowFilterEditor(owner, set);
    if (result != IDC_FILTERS_CLOSE)
        return uint32_t(result);
    return SaveAfterDialog(set, owner);
}

uint32_t PW_FILTER_CALL Filter_BlockMsgDlg(FilterSet* set, HWND owner, uint32_t, const char* from,
                                           const char* subject)
{
    const bool added = ShowAddFilter(owner, set, from, subject);
    StatusCode saved = ST_OK;
    if (set != nullptr)
        saved = SaveAfterDialog(set, owner);
    FilterSet* global = GlobalFilterSet();
    if (global != nullptr && global != set && saved == ST_OK)
        saved = SaveAfterDialog(global, owner);
    if (saved != ST_OK)
        return saved;
    return added ? ST_OK : kFilterNothingAdded;
}
