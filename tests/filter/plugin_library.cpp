// plugin_library.cpp: loading the built plug-in for the filter tests.
#include "plugin_library.h"

#include "support/mail_fixture.h"

#include <gtest/gtest.h>

namespace {

// The cast goes through void* to reach the function-pointer type. A missing export records a
// nonfatal failure naming it and leaves that member null; loading goes on.
template <typename Fn>
Fn Export(HMODULE module, const char* name)
{
    auto found = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// If LoadLibraryA fails, every function member stays null from the value initialization and the
// library is returned at once.
PluginLibrary Load()
{
    PluginLibrary library = {};
    library.module = LoadLibraryA(PluginPath().c_str());
    EXPECT_NE(library.module, nullptr) << PluginPath() << ": " << GetLastError();
    if (library.module == nullptr)
        return library;
    library.initialize = Export<FilterInitializeFn>(library.module, kFilterInitializeName);
    library.changePath = Export<FilterChangePathFn>(library.module, kFilterChangePathName);
    library.getAction = Export<FilterGetMsgActionFn>(library.module, kFilterGetMsgActionName);
    library.close = Export<FilterCloseFn>(library.module, kFilterCloseName);
    library.assignGlobal = Export<FilterAssignGlobalFn>(library.module, kFilterAssignGlobalName);
    library.modify = Export<FilterModifyFn>(library.module, kFilterModifyName);
    library.blockMessage = Export<FilterBlockMsgDlgFn>(library.module, kFilterBlockMsgDlgName);
    return library;
}

}  // namespace

std::string PluginPath()
{
    return MailFixtureWindowsPath(PW_FILTER_DLL);
}

// Loads the library on the first call only and keeps it loaded for the process. Every call then
// rechecks three of the members and records a failure if any is null.
const PluginLibrary& Plugin()
{
    static const PluginLibrary library = Load();
    if (library.modify == nullptr || library.blockMessage == nullptr || library.initialize == nullptr)
        ADD_FAILURE() << "the plug-in is not complete";
    return library;
}

std::string SetPath(const std::string& name)
{
    return "Software\\Brindor\\Pigeonwatch\\" + name;
}

// RuleKey("Home") is "Software\\Brindor\\Pigeonwatch\\Home\\Filters", the key that holds the rule
// values; SetPath names its parent.
std::string RuleKey(const std::string& name)
{
    return SetPath(name) + "\\Filters";
}

// A failed initialize is recorded as a failure, but the object is still built with whatever
// initialize left in set_.
OpenSet::OpenSet(const std::string& name)
{
    EXPECT_EQ(Plugin().initialize(HKEY_CURRENT_USER, SetPath(name).c_str(), &set_), 0u) << name;
}

// close also sets set_ back to nullptr, as the argument test shows.
OpenSet::~OpenSet()
{
    if (set_ != nullptr)
        Plugin().close(&set_);
}
