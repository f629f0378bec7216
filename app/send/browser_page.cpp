// browser_page.cpp: a received HTML mail made safe to open from the local
// disk (see browser_page.h). The input is read once, left to right, as a
// browser's tokenizer reads it; whatever is kept is written anew.
#include "app/send/browser_page.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The first line Internet Explorer reads as the page's origin: the Internet
// zone, whatever the file's place on disk.
constexpr char kMarkOfTheWeb[] = "<!-- saved from url=(0014)about:internet -->\r\n";
// Written into the head for browsers that honour it: nothing loads except data: images, inline
// styles are allowed, and form targets and base URLs are refused. Old Internet Explorer ignores it
// and relies on the filtering below.
constexpr char kSecurityPolicy[] =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
    "style-src 'unsafe-inline'; form-action 'none'; base-uri 'none'\">\r\n";

char LowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = LowerChar(c);
    return out;
}

// Only text is folded to lower case, so prefix must already be lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (LowerChar(text[i]) != prefix[i])
            return false;
    }
    return true;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsNameChar(char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}

// A tag or attribute name is written out only when it passes this: a letter, then letters, digits,
// "-", "_", ":" or ".". Anything else, such as a name holding a quote, is dropped, so a name can
// never end the tag early.
bool IsPlainName(std::string_view name)
{
    if (name.empty() || !IsLetter(name[0]))
        return false;
    for (char c : name) {
        if (!IsNameChar(c))
            return false;
    }
    return true;
}

bool OneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// --- what becomes of an element -------------------------------------------

enum class Fate {
    Keep,             // written with its checked attributes
    DropTag,          // its tags go, what stands between them stays
    DropWithContent,  // it goes with everything up to its end tag
};

Fate ElementFate(const std::string& name)
{
    // These elements are skipped together with their content up to the matching end tag.
    if (OneOf(name, {"script", "template", "xml", "iframe"}))
        return Fate::DropWithContent;
    // style is listed here for end tags: a stray "</style>" is dropped. Start tags named style
    // never get here, because StartTag sends them to Style first.
    if (OneOf(name, {"frame", "frameset", "object", "embed", "applet", "param", "meta", "link", "base",
                     "bgsound", "noscript", "noframes", "noembed", "isindex", "portal", "animate", "set",
                     "animatemotion", "animatetransform", "discard", "style"}))
        return Fate::DropTag;
    return Fate::Keep;
}

// --- attribute values --------------------------------------------------------

// The value as a browser might read a URL in it: character references
// decoded (numeric ones, and the named ones that spell a separator), control
// characters and blanks gone, letters in lower case.
std::string NormalizedUrl(std::string_view value)
{
    std::string out;
    for (size_t i = 0; i < value.size();) {
        char c = value[i];
        if (c == '&') {
            size_t j = i + 1;
            unsigned long code = 0;
            bool numeric = false;
            // A numeric reference: at most 8 digits are read, which keeps code within unsigned
            // long; the ";" is optional. For example "&#x61" and "&#97;" both add "a", so
            // "jav&#x61;script:" reads as "javascript:".
            if (j < value.size() && value[j] == '#') {
                ++j;
                const bool hex = j < value.size() && (value[j] == 'x' || value[j] == 'X');
                if (hex)
                    ++j;
                const size_t digits = j;
                while (j < value.size() && j - digits < 8 &&
                       ((value[j] >= '0' && value[j] <= '9') ||
                        (hex && ((value[j] >= 'a' && value[j] <= 'f') || (value[j] >= 'A' && value[j] <= 'F'))))) {
                    code = code * (hex ? 16 : 10) + (value[j] <= '9' ? value[j] - '0' : LowerChar(value[j]) - 'a' + 10);
                    ++j;
                }
                numeric = j > digits;
            }
            if (numeric) {
                if (j < value.size() && value[j] == ';')
                    ++j;
                // Control characters and blanks (code 0x20 and below) and 0x7F add nothing;
                // anything above ASCII becomes "?", which matches no scheme.
                if (code > 0x20 && code < 0x7F)
                    out += LowerChar(char(code));
                else if (code > 0x7F)
                    out += '?';
                i = j;
                continue;
            }
            const std::string_view rest = value.substr(i + 1);
            if (StartsWithNoCase(rest, "colon;")) {
                out += ':';
                // Skips "&" plus the six characters of "colon;".
                i += 7;
                continue;
            }
            // These named references spell blanks, which a browser drops from a scheme, so they
            // add nothing. If none matches, c is still "&" and is kept as an ordinary character.
            for (const char* blank : {"tab;", "newline;", "nbsp;"}) {
                if (StartsWithNoCase(rest, blank)) {
                    i += 1 + strlen(blank);
                    c = 0;
                    break;
                }
            }
            if (c == 0)
                continue;
        }
        // Blanks and control characters are dropped here too, so "java script:" written with a tab
        // between the halves is caught as "javascript:".
        if ((unsigned char)c > 0x20 && c != 0x7F)
            out += LowerChar(c);
        ++i;
    }
    return out;
}

bool NamesScriptScheme(std::string_view value)
{
    const std::string url = NormalizedUrl(value);
    // Matched anywhere in the value, not just at its start, so "vbscript:" is caught and so is a
    // link whose path merely contains "script:".
    return url.find("script:") != std::string::npos || url.find("mocha:") != std::string::npos;
}

std::string_view TrimmedView(std::string_view value)
{
    while (!value.empty() && IsSpace(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && IsSpace(value.back()))
        value.remove_suffix(1);
    return value;
}

// Attributes whose value the browser loads by itself.
bool IsSourceAttribute(const std::string& name)
{
    return OneOf(name, {"src", "lowsrc", "dynsrc", "background", "poster"});
}

// Attributes that name other places: dropped unless a rule below keeps them.
bool IsReferenceAttribute(const std::string& name)
{
    return OneOf(name, {"href", "xlink:href", "srcset", "imagesrcset", "action", "formaction", "codebase",
                        "classid", "data", "cite", "longdesc", "usemap", "profile", "manifest", "ping",
                        "archive", "code", "datasrc", "datafld", "xml:base", "icon", "folder", "src",
                        "lowsrc", "dynsrc", "background", "poster", "xmlns", "itemtype", "content"});
}

bool KeepLink(std::string_view value)
{
    // Leading and trailing blanks are ignored before the scheme test; "#..." keeps in-page
    // anchors.
    value = TrimmedView(value);
    return StartsWithNoCase(value, "http://") || StartsWithNoCase(value, "https://") ||
           StartsWithNoCase(value, "mailto:") || (!value.empty() && value[0] == '#');
}

bool KeepSource(std::string_view value)
{
    return StartsWithNoCase(TrimmedView(value), "data:image/");
}

// --- style sheets ------------------------------------------------------------

// The style as a browser's style parser reads it, for the checks: comments
// gone, escapes resolved (to "?" beyond ASCII), blanks gone, lower case.
std::string NormalizedStyle(std::string_view style, bool attribute)
{
    // An attribute value has its character references decoded first, so "&#101;xpression(" is
    // found as "expression(". The text of a style element is checked without that step.
    std::string decoded = attribute ? NormalizedUrl(style) : std::string(style);
    std::string out;
    for (size_t i = 0; i < decoded.size();) {
        const char c = decoded[i];
        if (c == '/' && i + 1 < decoded.size() && decoded[i + 1] == '*') {
            const size_t end = decoded.find("*/", i + 2);
            i = end == std::string::npos ? decoded.size() : end + 2;
            continue;
        }
        if (c == '\\') {
            size_t j = i + 1;
            unsigned long code = 0;
            // A CSS escape is up to six hex digits, with one blank after them consumed. For
            // example "\65 xpression(" reads as "expression(".
            while (j < decoded.size() && j - i <= 6 &&
                   ((decoded[j] >= '0' && decoded[j] <= '9') ||
                    (LowerChar(decoded[j]) >= 'a' && LowerChar(decoded[j]) <= 'f'))) {
                code = code * 16 + (decoded[j] <= '9' ? decoded[j] - '0' : LowerChar(decoded[j]) - 'a' + 10);
                ++j;
            }
            if (j > i + 1) {
                if (j < decoded.size() && IsSpace(decoded[j]))
                    ++j;
                out += code > 0x20 && code < 0x7F ? LowerChar(char(code)) : '?';
            } else if (j < decoded.size()) {
                if (!IsSpace(decoded[j]))
                    out += LowerChar(decoded[j]);
                ++j;
            }
            i = j;
            continue;
        }
        if ((unsigned char)c > 0x20 && c != 0x7F)
            out += LowerChar(c);
        ++i;
    }
    return out;
}

// Styles that run code or reach outside the page.
bool StyleIsSafe(std::string_view style, bool attribute)
{
    // A "<" anywhere rejects the whole style, so a style element's text cannot hold markup such as
    // "</style>".
    if (style.find('<') != std::string_view::npos)
        return false;  // no markup hides in a style
    const std::string css = NormalizedStyle(style, attribute);
    for (const char* bad : {"expression(", "script:", "behavior:", "-moz-binding", "@import", "image-set(",
                            "image(", "cross-fade(", "element(", "mocha:"}) {
        if (css.find(bad) != std::string::npos)
            return false;
    }
    // Every url( must point at a data:image/ URL, with or without a quote. Blanks are gone by now,
    // so "url( 'http:..." is compared as "url('http:...".
    for (size_t at = css.find("url("); at != std::string::npos; at = css.find("url(", at + 4)) {
        size_t target = at + 4;
        if (target < css.size() && (css[target] == '"' || css[target] == '\''))
            ++target;
        if (css.compare(target, 11, "data:image/") != 0)
            return false;
    }
    return true;
}

// --- the page ----------------------------------------------------------------

struct Attribute {
    std::string_view name;
    std::string_view value;
    bool hasValue;
};

// in_ only views the caller's buffer, and every Attribute views in_, so the input must outlive the
// writer. at_ moves forward only, and out_ receives only what has been checked.
class PageWriter {
public:
    PageWriter(const char* html, size_t length) : in_(html, length) {}

    void Run()
    {
        while (at_ < in_.size()) {
            const char c = in_[at_];
            if (c == '<') {
                Markup();
            } else {
                // NUL bytes are dropped from text as well as from attribute values.
                if (c != '\0')
                    out_ += c;
                ++at_;
            }
        }
    }

    std::string& Output() { return out_; }

private:
    void Markup()
    {
        const std::string_view rest = in_.substr(at_);
        // The input is not advanced here: StartTag and EndTag step past "<" and "</" themselves.
        if (rest.size() >= 2 && IsLetter(rest[1])) {
            StartTag();
        } else if (rest.size() >= 3 && rest[1] == '/' && IsLetter(rest[2])) {
            EndTag();
        } else if (rest.compare(0, 4, "<!--") == 0) {
            // The search starts right after "<!", so "<!-->" ends at once, as an empty comment
            // does in a browser.
            const size_t end = in_.find("-->", at_ + 2);
            at_ = end == std::string_view::npos ? in_.size() : end + 3;
        } else if (rest.size() >= 2 && (rest[1] == '!' || rest[1] == '?' || rest[1] == '/')) {
            // Declarations, processing instructions, bogus end tags.
            const size_t end = in_.find('>', at_);
            at_ = end == std::string_view::npos ? in_.size() : end + 1;
        } else {
            // A "<" that starts no tag is escaped, so "a < b" becomes "a &lt; b" and no later text
            // can join it into a tag.
            out_ += "&lt;";
            ++at_;
        }
    }

    std::string_view ReadName()
    {
        const size_t start = at_;
        while (at_ < in_.size() && !IsSpace(in_[at_]) && in_[at_] != '/' && in_[at_] != '>')
            ++at_;
        return in_.substr(start, at_ - start);
    }

    void SkipSpaceAndSlashes()
    {
        while (at_ < in_.size() && (IsSpace(in_[at_]) || in_[at_] == '/'))
            ++at_;
    }

    // Reads the attributes up to the tag's ">". False when the input ends
    // inside the tag (the browser drops such a tag too).
    bool ReadAttributes(std::vector<Attribute>* attributes)
    {
        for (;;) {
            SkipSpaceAndSlashes();
            if (at_ >= in_.size())
                return false;
            if (in_[at_] == '>') {
                ++at_;
                return true;
            }
            const size_t nameStart = at_;
            ++at_;  // a first "=" belongs to the name
            while (at_ < in_.size() && !IsSpace(in_[at_]) && in_[at_] != '/' && in_[at_] != '>' &&
                   in_[at_] != '=')
                ++at_;
            Attribute attribute{in_.substr(nameStart, at_ - nameStart), {}, false};
            size_t look = at_;
            while (look < in_.size() && IsSpace(in_[look]))
                ++look;
            // Blanks may stand around "=". Without "=" the attribute has no value and is later
            // written as its bare name.
            if (look < in_.size() && in_[look] == '=') {
                at_ = look + 1;
                while (at_ < in_.size() && IsSpace(in_[at_]))
                    ++at_;
                if (at_ >= in_.size())
                    return false;
                attribute.hasValue = true;
                const char quote = in_[at_];
                if (quote == '"' || quote == '\'') {
                    const size_t end = in_.find(quote, at_ + 1);
                    // An unclosed quote drops the rest of the input, just as when the tag has no
                    // ">".
                    if (end == std::string_view::npos)
                        return false;
                    attribute.value = in_.substr(at_ + 1, end - at_ - 1);
                    at_ = end + 1;
                } else {
                    // An unquoted value ends at a blank or ">", so "/" and quote characters inside
                    // it remain part of the value.
                    const size_t start = at_;
                    while (at_ < in_.size() && !IsSpace(in_[at_]) && in_[at_] != '>')
                        ++at_;
                    attribute.value = in_.substr(start, at_ - start);
                }
            }
            attributes->push_back(attribute);
        }
    }

    // Skips to the end of the element's content, past "</name" and its ">";
    // returns where the content ends.
    size_t SkipContent(const std::string& name)
    {
        for (size_t look = at_; look < in_.size();) {
            const size_t open = in_.find("</", look);
            if (open == std::string_view::npos)
                break;
            const std::string_view rest = in_.substr(open + 2);
            // The name must be followed by a character that cannot continue it, so "</scripts"
            // does not end a script element but "</script >" does.
            if (StartsWithNoCase(rest, name) &&
                (rest.size() == name.size() || !IsNameChar(rest[name.size()]))) {
                const size_t end = in_.find('>', open);
                at_ = end == std::string_view::npos ? in_.size() : end + 1;
                return open;
            }
            look = open + 2;
        }
        // Without an end tag, the element's content runs to the end of the input and all of it
        // goes.
        at_ = in_.size();
        return in_.size();
    }

    void WriteAttribute(std::string_view name, std::string_view value, bool hasValue)
    {
        out_ += ' ';
        out_ += name;
        if (!hasValue)
            return;
        out_ += "=\"";
        // The value is written as it was read, with its character references still encoded, which
        // the browser decodes into the same text that was checked. Only double quotes are escaped,
        // so the value cannot leave its quotes.
        for (char c : value) {
            if (c == '"')
                out_ += "&quot;";
            else if (c != '\0')
                out_ += c;
        }
        out_ += '"';
    }

    void StartTag()
    {
        ++at_;
        const std::string name = Lower(ReadName());
        std::vector<Attribute> attributes;
        // The attributes are read first, so a dropped tag is consumed as a whole. A tag the input
        // ends inside drops everything after it.
        if (!ReadAttributes(&attributes)) {
            at_ = in_.size();
            return;
        }
        if (name == "style") {
            Style();
            return;
        }
        const Fate fate = ElementFate(name);
        if (fate == Fate::DropWithContent) {
            SkipContent(name);
            return;
        }
        // A tag whose name fails IsPlainName is dropped but its content stays, like DropTag.
        if (fate == Fate::DropTag || !IsPlainName(name))
            return;
        const bool isLink = name == "a" || name == "area";
        out_ += '<';
        out_ += name;
        for (const Attribute& attribute : attributes) {
            const std::string attributeName = Lower(attribute.name);
            // Event handlers are every attribute whose name begins with "on", whatever follows.
            if (!IsPlainName(attributeName) || attributeName.compare(0, 2, "on") == 0)
                continue;
            if (attributeName == "style" && !StyleIsSafe(attribute.value, true))
                continue;
            // A reference attribute survives only as an http:, https:, mailto: or "#" link on a or
            // area, or as a data:image/ URL in a source attribute. Those in neither group, such as
            // action or content, always go.
            if (IsReferenceAttribute(attributeName)) {
                const bool kept = (isLink && (attributeName == "href" || attributeName == "xlink:href"))
                                      ? KeepLink(attribute.value)
                                      : IsSourceAttribute(attributeName) && KeepSource(attribute.value);
                if (!kept)
                    continue;
            }
            // Even a kept link or source is dropped when a script scheme appears anywhere in its
            // value.
            if (NamesScriptScheme(attribute.value))
                continue;
            WriteAttribute(attributeName, attribute.value, attribute.hasValue);
        }
        out_ += '>';
    }

    void EndTag()
    {
        at_ += 2;
        const std::string name = Lower(ReadName());
        const size_t end = in_.find('>', at_);
        at_ = end == std::string_view::npos ? in_.size() : end + 1;
        // Anything written after the end tag's name up to ">" is skipped. End tags of dropped
        // elements, and end tags the input ends inside, are not written.
        if (end == std::string_view::npos || !IsPlainName(name) || ElementFate(name) != Fate::Keep)
            return;
        out_ += "</";
        out_ += name;
        out_ += '>';
    }

    // A style element: its content is style sheet text up to "</style".
    void Style()
    {
        // SkipContent returns where "</style" begins, so sheet is the text between the tags and
        // at_ ends up past the end tag. An unsafe sheet goes, tags and text together.
        const size_t start = at_;
        const size_t end = SkipContent("style");
        const std::string_view sheet = in_.substr(start, end - start);
        if (!StyleIsSafe(sheet, false))
            return;
        out_ += "<style>";
        out_ += sheet;
        out_ += "</style>";
    }

    std::string_view in_;
    size_t at_ = 0;
    std::string out_;
};

}  // namespace

StatusCode MakeBrowserPage(const char* html, size_t length, const char* charset, char** page,
                           size_t* pageLength)
{
    if (page == nullptr)
        return ST_BAD_ARGUMENT;
    *page = nullptr;
    if (pageLength != nullptr)
        *pageLength = 0;
    if (html == nullptr && length > 0)
        return ST_BAD_ARGUMENT;
    try {
        // A null html is allowed only with length 0, and then the page holds only its head.
        PageWriter writer(html != nullptr ? html : "", length);
        writer.Run();
        std::string head = kMarkOfTheWeb;
        head += kSecurityPolicy;
        // The charset is written only if it passes IsPlainName, so "windows-1252" is used but a
        // value holding a quote or ">" is left out and cannot break the meta tag.
        if (charset != nullptr && IsPlainName(charset)) {
            head += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
            head += charset;
            head += "\">\r\n";
        }
        const std::string& body = writer.Output();
        // malloc, not new, so the caller can release the page with free().
        char* text = static_cast<char*>(malloc(head.size() + body.size() + 1));
        if (text == nullptr)
            return ST_NO_MEMORY;
        memcpy(text, head.data(), head.size());
        memcpy(text + head.size(), body.data(), body.size());
        text[head.size() + body.size()] = '\0';
        *page = text;
        if (pageLength != nullptr)
            *pageLength = head.size() + body.size();
        return ST_OK;
    } catch (const std::bad_alloc&) {
        return ST_NO_MEMORY;
    }
}
