// result_font.h: the font of the result window's lists and of the Settings
// dialog's sample, made from the stored description (setting "RFont") once
// and kept for the whole process until a new font is chosen.
#pragma once
#include <windows.h>

// The font of the stored description; null when none is stored (the windows
// then keep their standard font). Made on first use and kept.
HFONT ResultWindowFont();
// Drops the kept font (a new one was chosen); the next ResultWindowFont()
// makes it again. Windows still showing the old one keep it until then.
void DropResultWindowFont();

// A new font for a description in the stored text form (the caller deletes
// it), or null when the text names no font.
HFONT CreateFontFromText(const char* text);
