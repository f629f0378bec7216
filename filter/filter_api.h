// filter_api.h: the interface of the filter plug-in pwfilter.dll, as the
// library exports it and the program binds it at run time.
//
// Seven functions, exported by their plain names (no decoration, in the
// 32-bit build as in the 64-bit one) with the Windows calling convention.
// A rule set travels as an opaque FilterSet pointer that the library owns;
// texts are zero-terminated 8-bit strings that the caller owns. Results are
// status codes (0 for success) unless said otherwise.
//
//   Filter_Initialize(root, keyPath, out)   a new set into *out, loaded from
//       HKEY_CURRENT_USER\<keyPath>\Filters (created when missing; root is
//       not looked at). 0xF0000003 without a path or out, 0xF0000001 out of
//       memory, 0xF0000000 the key cannot be opened, 0xF000F000 it cannot be
//       read. *out stays null on failure.
//   Filter_ChangePath(set, root, keyPath)   moves the set's rules to
//       <keyPath>\Filters: writes them there, and only then removes the old
//       key. Null set: 1. A failed write: its status, and the old key stays;
//       the set keeps the new path and writes there at its next save.
//   Filter_GetMsgAction(set, header)        the action word for a message
//       whose header block is given (null set: 0; null header: the set's
//       default action). Never fails.
//   Filter_Close(&set)                      releases the set without saving and
//       nulls the handle; 1 for a null pointer or handle.
//   Filter_AssignGlobal(set)                makes the set (or null) the global
//       set, consulted after every account's own rules; 0.
//   Filter_Modify(set, owner)               the rule editor for the set, modal
//       over owner; when it closes, the set is saved if it changed and the
//       save's status returned (a failed save is also shown to the user).
//       Null set: 0xF0000003; the dialog failing: its own result (-1).
//   Filter_BlockMsgDlg(set, owner, 0, from, subject)
//                                           the "Add filter" dialog for a
//       message (set: its account's, may be null); then both the set and the
//       global set are saved if they changed. 0 when a rule was added and
//       saved, 1 when none was added, a failed save's status otherwise.
#pragma once
#include <windows.h>

#include <cstdint>

struct FilterSet;

#define PW_FILTER_CALL WINAPI

using FilterInitializeFn = uint32_t(PW_FILTER_CALL*)(HKEY root, const char* keyPath, FilterSet** out);
using FilterChangePathFn = uint32_t(PW_FILTER_CALL*)(FilterSet* set, HKEY root, const char* keyPath);
using FilterGetMsgActionFn = uint32_t(PW_FILTER_CALL*)(FilterSet* set, const char* header);
using FilterCloseFn = uint32_t(PW_FILTER_CALL*)(FilterSet** set);
using FilterAssignGlobalFn = uint32_t(PW_FILTER_CALL*)(FilterSet* set);
using FilterModifyFn = uint32_t(PW_FILTER_CALL*)(FilterSet* set, HWND owner);
using FilterBlockMsgDlgFn = uint32_t(PW_FILTER_CALL*)(FilterSet* set, HWND owner, uint32_t unused,
                                                      const char* from, const char* subject);

// The library's file name, in the program's folder.
constexpr char kFilterLibraryName[] = "pwfilter.dll";

// The exported names.
constexpr char kFilterInitializeName[] = "Filter_Initialize";
constexpr char kFilterChangePathName[] = "Filter_ChangePath";
constexpr char kFilterGetMsgActionName[] = "Filter_GetMsgAction";
constexpr char kFilterCloseName[] = "Filter_Close";
constexpr char kFilterAssignGlobalName[] = "Filter_AssignGlobal";
constexpr char kFilterModifyName[] = "Filter_Modify";
constexpr char kFilterBlockMsgDlgName[] = "Filter_BlockMsgDlg";

// Filter_BlockMsgDlg: no rule was added.
constexpr uint32_t kFilterNothingAdded = 1;
