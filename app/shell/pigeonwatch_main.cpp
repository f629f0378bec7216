// pigeonwatch_main.cpp: the entry point of Pigeonwatch.exe.
#include "app/shell/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return RunPigeonwatch(instance, GetCommandLineA());
}
