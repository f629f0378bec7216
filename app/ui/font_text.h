// font_text.h: the text form in which the result window's font is stored
// (setting "RFont"): "%d %d %d %d >%s" of the font's height, weight, italic
// flag, character set and face name. A face name of the one character 255
// stands for no font: the windows then keep their standard font.
#pragma once
#include <cstddef>

// The longest face name kept (the system's limit less the terminator).
constexpr size_t kFontFaceMax = 31;

struct FontDescription {
    int height;
    int weight;
    int italic;    // 0 or 1 (one byte)
    int charSet;
    char face[kFontFaceMax + 1];
};

// Writes the text form into dst (cut to capacity - 1, terminated). An empty
// face is written as the character 255.
void FormatFontText(const FontDescription& font, char* dst, size_t capacity);

// Reads the text form: true when it names a font (four numbers, then after
// the first '>' a face name that is neither empty nor the character 255; the
// face is cut to kFontFaceMax characters). False for null, empty or other
// text, with *font zeroed.
bool ParseFontText(const char* text, FontDescription* font);
