// help_address.cpp: help anchors and file: URLs (see help_address.h).
#include "app/ui/help_address.h"

#include <cstdio>

const char kHelpContentsAnchor[] = "contents";

namespace {

bool Plain(unsigned char c)
{
    // Letters, digits and "-._~" pass unescaped, as do '/' and ':' so that "C:" stays readable.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/' || c == ':';
}

}  // namespace

std::string HelpTopicAnchor(unsigned long topic)
{
    char anchor[32];
    // Lowercase hex, so 0xABC gives "topic-abc".
    snprintf(anchor, sizeof anchor, "topic-%lx", topic);
    return anchor;
}

std::string HelpFileUrl(const std::string& path, const std::string& anchor)
{
    std::string url = "file:";
    size_t start = 0;
    // A leading pair of backslashes marks a network path, whose server name becomes the URL's
    // host.
    if (path.compare(0, 2, "\\\\") == 0) {
        url += "//";  // the server's name follows
        start = 2;
    } else {
        url += "///";
    }
    for (size_t i = start; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\') {
            url += '/';
        } else if (Plain(c)) {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            // Two uppercase hex digits per byte: a space gives "%20" and the UTF-8 byte 0xC3 gives
            // "%C3"; reading the byte as unsigned char keeps bytes of 128 and above from turning
            // negative.
            snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    // An empty anchor adds no '#'.
    if (!anchor.empty())
        url += "#" + anchor;
    return url;
}
