// system_text.cpp: the display-text entry points with the system's ANSI code
// page.
#include "app/mime/html_text.h"
#include "app/mime/message_text.h"
#include "common/code_page.h"

size_t HtmlToText(char* output, size_t capacity, const char* input, ptrdiff_t length)
{
    return HtmlToTextWith(output, capacity, input, length, SystemCodePage());
}

StatusCode GetMessageText(const MimeMessage* message, uint32_t want, char** text, size_t* size)
{
    return GetMessageTextWith(message, want, SystemCodePage(), text, size);
}
