// message_font.h: the font the user chose for the result window's list, the
// preview and the compose window (the setting RFont, in the text form of
// font_text.h).
//
// The font object is made once per process and shared by every window that
// shows it; the Settings dialog drops it when the user picks another font,
// and the next window made gets the new one.
#pragma once
#include <windows.h>

// The chosen font, or null when none is chosen (the windows keep their
// standard font). Made from RFont on first use.
HFONT MessageFont();

// Forgets the font object. It is not deleted: windows already showing it keep
// it until they close (one small object per change of the setting). Call it
// when RFont changes.
void DropMessageFont();

// A new font for a description in the stored text form (the caller deletes
// it), or null when the text names no font.
HFONT CreateFontFromText(const char* text);
