// help_address.h: where a help request leads in the program's help, an HTML
// file with one anchor per topic: the anchor of a request and the file: URL
// that opens the help file at it in a web browser (the shell opens a path,
// but a path with "#topic" names no file). No Windows API here.
#pragma once
#include <cstddef>
#include <string>

// The anchor of a topic number ("topic-20400" for 0x20400, "topic-0" for 0),
// and of the contents ("contents").
std::string HelpTopicAnchor(unsigned long topic);
extern const char kHelpContentsAnchor[];

// The file: URL of a Windows path (its text in UTF-8) with the anchor:
// "C:\Program Files\Pigeonwatch\Pigeonwatch.html" and "contents" give
// "file:///C:/Program%20Files/Pigeonwatch/Pigeonwatch.html#contents"; a
// network path "\\server\share\x.html" gives "file://server/share/x.html".
// Backslashes become slashes; bytes other than letters, digits and
// "-._~/:" are written as %XX.
std::string HelpFileUrl(const std::string& path, const std::string& anchor);
