// browser_page.h: the page a received HTML mail becomes before the web
// browser shows it ("Open Into Web Browser").
//
// The page is opened from the local disk, where a browser trusts it more
// than a page from the net, and any remote reference in it tells the sender
// that the mail was read. So the page runs no script and loads nothing, in
// today's browsers and in old Internet Explorer (which knows no content
// security policy) alike:
//   - script, template and XML data elements go with their content; frames,
//     objects, embeds, applets, meta, link and base elements go (the content
//     of frames' and objects' fallbacks stays); comments, processing
//     instructions and declarations go (Internet Explorer runs what is in
//     its conditional comments);
//   - event-handler attributes (on...) go, and so does any attribute whose
//     value names a script scheme;
//   - pictures and other sources stay only as data:image/ URLs; links stay
//     only as http:, https: and mailto: links and in-page anchors (a link is
//     followed only when the user clicks it);
//   - inline styles stay unless they hold a script expression, a binding or
//     a reference outside the page (url() other than data:image/, @import,
//     image sets), in which case the style goes;
//   - the page begins with the mark of the web that puts it in the Internet
//     zone, a content security policy that allows none of it, and the
//     charset the text was converted to.
// Tags are written anew from what was read, with every attribute value in
// double quotes, so the browser sees exactly the tags that were checked.
// No Windows API here.
#pragma once
#include "common/status_code.h"

#include <cstddef>

// Makes the page from length bytes of html. charset names the code page the
// text is in (for example "windows-1252"), or is null. *page is a new
// terminated text (free() it) of *pageLength bytes. ST_BAD_ARGUMENT,
// ST_NO_MEMORY.
StatusCode MakeBrowserPage(const char* html, size_t length, const char* charset, char** page,
                           size_t* pageLength);
