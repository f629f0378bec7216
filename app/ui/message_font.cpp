// message_font.cpp: the shared font made from the setting RFont,
// "height weight italic charset >face".
#include "app/ui/message_font.h"

#include "app/settings/global_settings.h"
#include "common/fixed_text.h"

#include <cstdio>
#include <cstring>

namespace {

HFONT g_font;
bool g_made;

HFONT FontFromSetting(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return nullptr;
    int height = 0, weight = 0, italic = 0, charset = 0;
    if (sscanf(text, "%d%d%d%d", &height, &weight, &italic, &charset) != 4)
        return nullptr;
    const char* face = strchr(text, '>');
    if (face == nullptr)
        return nullptr;
    LOGFONTA font{};
    CopyText(font.lfFaceName, sizeof font.lfFaceName, face + 1);
    // No face name (the Settings dialog writes a lone 0xFF for it): no font.
    if (font.lfFaceName[0] == '\0' || static_cast<unsigned char>(font.lfFaceName[0]) == 0xFF)
        return nullptr;
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfItalic = static_cast<BYTE>(italic);
    font.lfCharSet = static_cast<BYTE>(charset);
    return CreateFontIndirectA(&font);
}

}  // namespace

HFONT MessageFont()
{
    if (!g_made) {
        intptr_t value = 0;
        const char* text = GetSetting(SETTING_RFONT, &value) == ST_OK ? reinterpret_cast<const char*>(value) : "";
        g_font = FontFromSetting(text);
        g_made = true;
    }
    return g_font;
}

void DropMessageFont()
{
    // Not deleted: windows that are open may still show it.
    g_font = nullptr;
    g_made = false;
}
