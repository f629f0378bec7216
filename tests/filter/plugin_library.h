// plugin_library.h: the built pwfilter.dll as the filter tests use it: loaded
// by its path (once per test program, never unloaded, as the program does),
// with its seven exports; and the registry places of the tests' rule sets.
#pragma once
#include "common/status_code.h"
#include "filter/filter_api.h"
#include "filter/filter_rules.h"

#include <string>

struct PluginLibrary {
    HMODULE module;
    FilterInitializeFn initialize;
    FilterChangePathFn changePath;
    FilterGetMsgActionFn getAction;
    FilterCloseFn close;
    FilterAssignGlobalFn assignGlobal;
    FilterModifyFn modify;
    FilterBlockMsgDlgFn blockMessage;
};

// The loaded library; a failure to load it or to find an export fails the test.
const PluginLibrary& Plugin();

// The built library's Windows path.
std::string PluginPath();

// "Software\Brindor\Pigeonwatch\<name>": the key path a set is created with,
// and its rule key (with "\Filters").
std::string SetPath(const std::string& name);
std::string RuleKey(const std::string& name);

// A set created by the library from SetPath(name), closed at the end of the
// scope (nothing is saved by the close).
class OpenSet {
public:
    explicit OpenSet(const std::string& name);
    ~OpenSet();
    FilterSet* get() const { return set_; }
    FilterSet** address() { return &set_; }

private:
    FilterSet* set_ = nullptr;
};
