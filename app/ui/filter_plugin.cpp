// filter_plugin.cpp: binding the filter plug-in and the wrappers of its calls.
//
// The binding is published once, complete, so that the check thread, which
// asks for actions, either sees all of it or nothing.
#include "app/ui/filter_plugin.h"

#include "app/engine/session_seams.h"
#include "app/settings/settings_seams.h"
#include "app/ui/window_seams.h"
#include "common/event_trace.h"
#include "common/settings_store.h"
#include "filter/filter_api.h"

#include <atomic>
#include <mutex>
#include <string>

namespace {

// Entry points of the plug-in; the first four are required and the last three may be null.
struct PluginFunctions {
    FilterInitializeFn initialize;
    FilterChangePathFn changePath;
    FilterGetMsgActionFn getAction;
    FilterCloseFn close;
    // Optional.
    FilterAssignGlobalFn assignGlobal;
    FilterModifyFn modify;
    FilterBlockMsgDlgFn blockMessage;
};

// Serializes binding, so only one thread loads the library and writes g_functions.
std::mutex g_bindLock;
// Kept after a failed lookup and never freed, so the library is loaded at most once.
HMODULE g_library;
// Only the first failure is traced; the later retries on every call stay silent.
bool g_failureTraced;
PluginFunctions g_functions;
// Stays null until g_functions is complete, which lets readers use the table without taking the
// lock.
std::atomic<const PluginFunctions*> g_bound{nullptr};

template <typename Fn>
Fn Entry(const char* name)
{
    // GetProcAddress gives null for a name the library does not export.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(g_library, name)));
}

StatusCode NotBound(const char* why)
{
    if (!g_failureTraced) {
        g_failureTraced = true;
        TraceEvent("filter plug-in not loaded: %s", why);
    }
    return ST_NOT_READY;
}

// "Software\Brindor\Pigeonwatch\<name>": where the plug-in keeps the rules.
std::string KeyPath(const char* name)
{
    // A null name gives the key path followed by a lone backslash.
    return std::string(kStoreKeyPath) + "\\" + (name != nullptr ? name : "");
}

const PluginFunctions* Bound()
{
    // Binds on demand and yields null whenever binding fails.
    return BindFilterPlugin() == ST_OK ? g_bound.load() : nullptr;
}

}  // namespace

StatusCode BindFilterPlugin()
{
    // The fast path needs no lock; the test is repeated under the lock because another thread may
    // have bound in between.
    if (g_bound.load() != nullptr)
        return ST_OK;
    std::lock_guard<std::mutex> hold(g_bindLock);
    if (g_bound.load() != nullptr)
        return ST_OK;
    if (g_library == nullptr) {
        char folder[MAX_PATH];
        ProgramDirectory(folder, sizeof folder);
        const std::string path = std::string(folder) + kFilterLibraryName;
        g_library = LoadLibraryA(path.c_str());
        if (g_library == nullptr)
            return NotBound(path.c_str());
    }
    PluginFunctions found = {
        Entry<FilterInitializeFn>(kFilterInitializeName), Entry<FilterChangePathFn>(kFilterChangePathName),
        Entry<FilterGetMsgActionFn>(kFilterGetMsgActionName), Entry<FilterCloseFn>(kFilterCloseName),
        Entry<FilterAssignGlobalFn>(kFilterAssignGlobalName), Entry<FilterModifyFn>(kFilterModifyName),
        Entry<FilterBlockMsgDlgFn>(kFilterBlockMsgDlgName),
    };
    // The library stays loaded; its functions are looked for again next time.
    if (found.initialize == nullptr || found.changePath == nullptr || found.getAction == nullptr ||
        found.close == nullptr)
        return NotBound("a required function is missing");
    // The table is filled in static storage before the pointer is published, so a thread that
    // loads a non-null pointer sees every entry.
    g_functions = found;
    g_bound.store(&g_functions);
    TraceEvent("filter plug-in loaded");
    return ST_OK;
}

bool FilterPluginAvailable()
{
    return BindFilterPlugin() == ST_OK;
}

StatusCode InitFilterContext(const char* name, void** context)
{
    if (context == nullptr)
        return ST_NOT_READY;
    *context = nullptr;
    const PluginFunctions* f = Bound();
    if (f == nullptr)
        return ST_NOT_READY;
    FilterSet* set = nullptr;
    // A failing status or a null set from the plug-in both become ST_NOT_READY.
    if (f->initialize(HKEY_CURRENT_USER, KeyPath(name).c_str(), &set) != ST_OK || set == nullptr)
        return ST_NOT_READY;
    *context = set;
    return ST_OK;
}

StatusCode FilterChangePath(void* context, const char* newName)
{
    const PluginFunctions* f = Bound();
    if (f == nullptr)
        return ST_NOT_READY;
    return f->changePath(static_cast<FilterSet*>(context), HKEY_CURRENT_USER, KeyPath(newName).c_str());
}

void FilterAssignGlobal(void* context)
{
    const PluginFunctions* f = Bound();
    // assignGlobal is optional; without it the call does nothing.
    if (f != nullptr && f->assignGlobal != nullptr)
        f->assignGlobal(static_cast<FilterSet*>(context));
}

StatusCode FilterClose(void** context)
{
    const PluginFunctions* f = Bound();
    if (f == nullptr)
        return ST_NOT_READY;
    // With a null context the plug-in's close gets null; otherwise the set it may clear is written
    // back.
    FilterSet* set = context != nullptr ? static_cast<FilterSet*>(*context) : nullptr;
    StatusCode result = f->close(context != nullptr ? &set : nullptr);
    if (context != nullptr)
        *context = set;
    return result;
}

uint32_t FilterGetAction(void* context, const char* headerText)
{
    // A context exists only once the plug-in is bound: no binding from here.
    const PluginFunctions* f = g_bound.load();
    // 0 is the action reported when there is no rule set or no binding.
    if (context == nullptr || f == nullptr)
        return 0;
    return f->getAction(static_cast<FilterSet*>(context), headerText);
}

int FilterModify(void* context, HWND owner)
{
    const PluginFunctions* f = Bound();
    // -1 also covers a plug-in that lacks the editor.
    if (f == nullptr || f->modify == nullptr)
        return -1;
    return int(f->modify(static_cast<FilterSet*>(context), owner));
}

int FilterBlockMessage(void* context, HWND owner, const char* from, const char* subject)
{
    const PluginFunctions* f = Bound();
    if (f == nullptr || f->blockMessage == nullptr)
        return int(ST_NOT_READY);
    return int(f->blockMessage(static_cast<FilterSet*>(context), owner, 0, from, subject));
}

void ConnectFilterPlugin()
{
    // Hands the context wrappers to the settings code.
    FilterContextSeams contexts = {InitFilterContext, FilterChangePath, FilterAssignGlobal, FilterClose};
    SetFilterContextSeams(&contexts);

    // Copies the current session seams and replaces only filterAction, leaving the other members
    // as they were; the window seams are handled the same way.
    SessionSeams session = *CurrentSessionSeams();
    session.filterAction = FilterGetAction;
    SetSessionSeams(&session);

    WindowSeams windows = Seams();
    windows.filterAvailable = FilterPluginAvailable;
    windows.filterModify = FilterModify;
    windows.filterBlockMessage = FilterBlockMessage;
    SetWindowSeams(&windows);
}
