// result_font.cpp: the result window's font, made from its stored
// description.
#include "app/ui/result_font.h"

#include "app/settings/global_settings.h"
#include "app/ui/font_text.h"
#include "common/fixed_text.h"

namespace {

HFONT g_font;
// The dropped font is deleted only when the next one is made, so that a
// window that still shows it never draws with a deleted font meanwhile.
HFONT g_dropped;

}  // namespace

HFONT CreateFontFromText(const char* text)
{
    FontDescription font;
    if (!ParseFontText(text, &font))
        return nullptr;
    LOGFONTA logical{};
    logical.lfHeight = font.height;
    logical.lfWeight = font.weight;
    logical.lfItalic = static_cast<BYTE>(font.italic);
    logical.lfCharSet = static_cast<BYTE>(font.charSet);
    CopyText(logical.lfFaceName, sizeof logical.lfFaceName, font.face);
    return CreateFontIndirectA(&logical);
}

HFONT ResultWindowFont()
{
    if (g_font == nullptr) {
        intptr_t text = 0;
        if (GetSetting(SETTING_RFONT, &text) == ST_OK)
            g_font = CreateFontFromText(reinterpret_cast<const char*>(text));
        if (g_dropped != nullptr) {
            DeleteObject(g_dropped);
            g_dropped = nullptr;
        }
    }
    return g_font;
}

void DropResultWindowFont()
{
    if (g_font == nullptr)
        return;
    if (g_dropped != nullptr)
        DeleteObject(g_dropped);
    g_dropped = g_font;
    g_font = nullptr;
}
