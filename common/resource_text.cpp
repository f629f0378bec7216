// resource_text.cpp: LoadStringA over a module chosen once at start-up.
#include "common/resource_text.h"

#include <windows.h>

namespace {
// Null until SetResourceModule names another module.
HINSTANCE g_module = nullptr;
}

void SetResourceModule(void* module)
{
    g_module = static_cast<HINSTANCE>(module);
}

int LoadResourceText(unsigned id, char* dst, int capacity)
{
    if (dst == nullptr || capacity <= 0)
        return 0;
    dst[0] = '\0';
    // Without a module set, GetModuleHandleA(nullptr) gives the running executable, whose string
    // table is read.
    HINSTANCE module = g_module != nullptr ? g_module : GetModuleHandleA(nullptr);
    int length = LoadStringA(module, id, dst, capacity);
    // LoadStringA returns 0 for a missing string; dst is emptied again.
    if (length <= 0) {
        dst[0] = '\0';
        return 0;
    }
    return length;
}
