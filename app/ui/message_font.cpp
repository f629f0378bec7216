// message_font.cpp: the shared font made from the setting RFont.
#include "app/ui/message_font.h"

#include "app/settings/global_settings.h"
#include "app/ui/font_text.h"
#include "common/fixed_text.h"

namespace {

// g_font may be null even when g_made is true (no RFont, or text naming no font); g_made keeps
// MessageFont from trying again until DropMessageFont clears it.
HFONT g_font;
bool g_made;

}  // namespace

HFONT CreateFontFromText(const char* text)
{
    FontDescription font;
    if (!ParseFontText(text, &font))
        return nullptr;
    // Zeroed first, so every field ParseFontText does not supply keeps the system's default, for
    // example width 0.
    LOGFONTA logical{};
    logical.lfHeight = font.height;
    logical.lfWeight = font.weight;
    logical.lfItalic = static_cast<BYTE>(font.italic);
    logical.lfCharSet = static_cast<BYTE>(font.charSet);
    CopyText(logical.lfFaceName, sizeof logical.lfFaceName, font.face);
    return CreateFontIndirectA(&logical);
}

HFONT MessageFont()
{
    if (!g_made) {
        intptr_t value = 0;
        g_font = GetSetting(SETTING_RFONT, &value) == ST_OK
                     ? CreateFontFromText(reinterpret_cast<const char*>(value))
                     : nullptr;
        g_made = true;
    }
    return g_font;
}

void DropMessageFont()
{
    // Clearing g_made makes the next MessageFont call read RFont again and build a new object.
    g_font = nullptr;
    g_made = false;
}
