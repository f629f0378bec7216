// running_stand_in.cpp: stands in for a running Pigeonwatch in the
// installer's tests, as Windows sees one: its main window (class and title
// "Pigeonwatch"), and its program file in use until its process has ended
// (open without leave to replace it).
//
//   pw_running_stand_in.exe FILE slow       ends a second after WM_QUIT, as a
//                                           program that takes its time to
//                                           shut down
//   pw_running_stand_in.exe FILE stubborn   never ends by itself
#include <windows.h>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const bool stubborn = strcmp(argv[2], "stubborn") == 0;
    HANDLE inUse = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (inUse == INVALID_HANDLE_VALUE)
        return 3;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Pigeonwatch";
    RegisterClassA(&wc);
    CreateWindowExA(0, "Pigeonwatch", "Pigeonwatch", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == -1)
            break;
        if (got == 0 && !stubborn)
            break;
        DispatchMessageA(&msg);
    }
    // The shutdown takes its time; the file stays in use meanwhile.
    Sleep(1000);
    CloseHandle(inUse);
    return 0;
}
