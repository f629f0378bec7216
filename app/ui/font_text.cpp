// font_text.cpp: writing and reading the stored form of the result window's
// font.
#include "app/ui/font_text.h"

#include <cstdio>
#include <cstring>

void FormatFontText(const FontDescription& font, char* dst, size_t capacity)
{
    if (dst == nullptr || capacity == 0)
        return;
    // An empty face becomes the 255 marker, which ParseFontText reads back as no font.
    const char* face = font.face[0] != '\0' ? font.face : "\xFF";
    // Italic is masked to one byte and the face is cut to 31 characters; height -13, weight 400,
    // italic 0, set 0, face Arial give "-13 400 0 0 >Arial".
    snprintf(dst, capacity, "%d %d %d %d >%.*s", font.height, font.weight, font.italic & 0xFF, font.charSet,
             static_cast<int>(kFontFaceMax), face);
}

bool ParseFontText(const char* text, FontDescription* font)
{
    if (font == nullptr)
        return false;
    *font = FontDescription{};
    if (text == nullptr)
        return false;
    // The face is everything after the first '>', so a face may itself contain '>'.
    const char* mark = strchr(text, '>');
    if (mark == nullptr)
        return false;
    FontDescription read{};
    // The four numbers are read from the start of the text and must all be present.
    if (sscanf(text, "%d%d%d%d", &read.height, &read.weight, &read.italic, &read.charSet) != 4)
        return false;
    const char* face = mark + 1;
    if (face[0] == '\0' || strcmp(face, "\xFF") == 0)
        return false;
    size_t length = strlen(face);
    if (length > kFontFaceMax)
        length = kFontFaceMax;
    memcpy(read.face, face, length);
    read.face[length] = '\0';
    // Any nonzero italic value is stored as 1.
    read.italic = read.italic != 0 ? 1 : 0;
    *font = read;
    return true;
}
