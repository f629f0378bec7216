// portable_system_code_page.cpp: without a system to ask (the platform-free
// build), text is shown in the portable stand-in.
#include "common/code_page.h"

const AnsiCodePage* SystemCodePage()
{
    return PortableCodePage();
}
