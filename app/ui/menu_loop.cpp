// menu_loop.cpp: the in-menu flag, set and read on the user-interface thread.
#include "app/ui/menu_loop.h"

namespace {

bool g_inMenu;

}  // namespace

void SetInMenuLoop(bool inMenu)
{
    g_inMenu = inMenu;
}

bool InMenuLoop()
{
    return g_inMenu;
}
