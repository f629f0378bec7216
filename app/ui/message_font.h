// message_font.h: the font the user chose for the result window's list, the
// preview and the compose window (the setting RFont).
//
// The font object is made once per process and shared by every window that
// shows it; the Settings dialog drops it when the user picks another font,
// and the next window made gets the new one.
#pragma once
#include <windows.h>

// The chosen font, or null when none is chosen (the windows keep their
// standard font). Made from RFont on first use.
HFONT MessageFont();

// Forgets the font object (windows already showing it keep it until they
// close). Call it when RFont changes.
void DropMessageFont();
