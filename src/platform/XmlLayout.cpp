/*
 * Writes pugixml trees in a fixed readable layout, and reads XML texts into a pugixml document
 * kept beside its source text. FormatXml walks elements recursively through AppendElement, which
 * picks an empty, one-line or multi-line form per element and escapes text and attributes through
 * AppendEscaped, or wraps CDATA through AppendCdata. TXmlInput parses its own copy of the text and
 * uses node offsets into it to find CDATA sections written back to back, which lines() joins into
 * one entry. XmlParseFailureText turns a parser failure into the message TXmlInput raises.
 */
#include "platform/XmlLayout.h"

#include "platform/Errors.h"

#include <algorithm>
#include <cstring>

namespace kr {

namespace {

constexpr const char* LineEnd = "\r\n";
constexpr std::string_view CdataOpen = "<![CDATA[";
constexpr std::string_view CdataClose = "]]>";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Decimal reference of the byte: CR becomes &#13; and tab &#9;.
void AppendCharacterReference(std::string& out, char c) {
    out += "&#";
    out += std::to_string(static_cast<unsigned char>(c));
    out += ';';
}

// Escapes the five predefined entities. Line ends and tabs are written as character
// references where a reader would otherwise normalise them away (attribute values, CR in
// text), and a text made only of blanks gets its first blank as a reference so that it is
// not dropped as indentation.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    // True only for a non-empty text of blanks; an empty text is never all-blank, so it gets no
    // reference.
    bool allBlank = !text.empty();
    for (char c : text)
        allBlank = allBlank && IsBlank(c);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
        case '\n':
        case '\r':
            // CR is always referenced because XML readers turn a literal CR into LF. Tab and LF
            // stay literal in text unless they open an all-blank text: "\n  " becomes "&#10;  ".
            if (attribute || c == '\r' || (allBlank && i == 0))
                AppendCharacterReference(out, c);
            else
                out += c;
            break;
        case ' ':
            // Inside attributes a space stays literal, since attribute normalisation keeps it a
            // space.
            if (allBlank && i == 0 && !attribute)
                AppendCharacterReference(out, c);
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
}

// A "]]>" cannot stand inside one CDATA section; it is split across two sections.
void AppendCdata(std::string& out, std::string_view text) {
    out += CdataOpen;
    size_t start = 0;
    // For "a]]>b": found is 1, so "a]]" and "]]><![CDATA[" are appended and start becomes 3,
    // giving "<![CDATA[a]]]]><![CDATA[>b]]>", which reads back as "a]]>b".
    for (size_t found; (found = text.find(CdataClose, start)) != std::string_view::npos;) {
        out += text.substr(start, found + 2 - start);
        out += "]]><![CDATA[";
        start = found + 2;
    }
    out += text.substr(start);
    out += CdataClose;
}

void AppendIndent(std::string& out, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

void AppendElement(std::string& out, const pugi::xml_node& element, int depth) {
    AppendIndent(out, depth);
    out += '<';
    out += element.name();
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const char* value = attribute.value();
        // Only double quotes are looked for; AppendEscaped escapes both kinds anyway, so a value
        // holding both stays well-formed.
        char quote = std::strchr(value, '"') ? '\'' : '"';
        out += ' ';
        out += attribute.name();
        out += '=';
        out += quote;
        AppendEscaped(out, value, true);
        out += quote;
    }
    // An element with no children, or only empty text nodes, is written as <x/>. One whose
    // children are all plain text goes on its tag's line. Any CDATA, element or other child makes
    // it multi-line, and the loop below then skips comments and other non-element, non-text nodes.
    bool textOnly = true;
    bool empty = true;
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() == pugi::node_pcdata) {
            empty = empty && child.value()[0] == '\0';
        } else {
            textOnly = false;
            empty = false;
        }
    }
    if (empty) {
        out += "/>";
        out += LineEnd;
        return;
    }
    out += '>';
    if (textOnly) {
        // Adjacent text nodes are joined before escaping, so the all-blank rule sees the whole
        // text.
        std::string text;
        for (const pugi::xml_node& child : element.children())
            text += child.value();
        AppendEscaped(out, text, false);
    } else {
        out += LineEnd;
        for (const pugi::xml_node& child : element.children()) {
            switch (child.type()) {
            case pugi::node_element:
                AppendElement(out, child, depth + 1);
                break;
            case pugi::node_cdata:
                AppendIndent(out, depth + 1);
                AppendCdata(out, child.value());
                out += LineEnd;
                break;
            case pugi::node_pcdata:
                AppendIndent(out, depth + 1);
                AppendEscaped(out, child.value(), false);
                out += LineEnd;
                break;
            default:
                break;
            }
        }
        AppendIndent(out, depth);
    }
    out += "</";
    out += element.name();
    out += '>';
    out += LineEnd;
}

} // namespace

// Only element children of the document are written; other top-level nodes such as comments are
// dropped, and a fixed UTF-8 declaration stands first.
std::string FormatXml(const pugi::xml_document& document) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out += LineEnd;
    for (const pugi::xml_node& child : document.children())
        if (child.type() == pugi::node_element) AppendElement(out, child, 0);
    return out;
}

std::string XmlParseFailureText(const pugi::xml_parse_result& result, size_t size) {
    // Clamps the offset into 0..size: with size 100 and a reported offset of 100 it stays 100, and
    // since 100 + 1 >= 100 the message adds that the document ends there. Offset 99, the last
    // byte, counts as the end too.
    const size_t offset =
        std::min(static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0)), size);
    std::string text = std::string(result.description()) + " at offset " + std::to_string(offset);
    if (size > 0 && offset + 1 >= size) text += ", where the document ends: it is incomplete";
    return text;
}

TXmlInput::TXmlInput(std::string text) : text_(std::move(text)) {
    // The document is parsed from text_, so node offsets line up with positions in text_, which
    // lines() looks up; text_ is never changed afterwards.
    pugi::xml_parse_result result =
        document_.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result)
        throw Error("Not a well-formed XML document: " + XmlParseFailureText(result, text_.size()));
    if (!document_.document_element())
        throw Error("Not a well-formed XML document: no root element");
}

std::vector<std::string> TXmlInput::lines(pugi::xml_node element) const {
    // End offset (just past "]]>") of a CDATA section as written in the text, or npos
    // when the node cannot be located there.
    auto cdataBounds = [this](const pugi::xml_node& node, size_t& begin, size_t& end) {
        // The offset marks the section's content, so the opening marker must sit right before it;
        // a negative or too small offset, or a mismatch, leaves the node unlocated.
        ptrdiff_t offset = node.offset_debug();
        if (offset < static_cast<ptrdiff_t>(CdataOpen.size()) ||
            text_.compare(static_cast<size_t>(offset) - CdataOpen.size(), CdataOpen.size(),
                          CdataOpen) != 0)
            return false;
        size_t close = text_.find(CdataClose, static_cast<size_t>(offset));
        if (close == std::string::npos) return false;
        begin = static_cast<size_t>(offset) - CdataOpen.size();
        end = close + CdataClose.size();
        return true;
    };

    std::vector<std::string> result;
    size_t previousEnd = std::string::npos;
    for (const pugi::xml_node& child : element.children()) {
        // An element child contributes its text(), any other node its own value.
        std::string value = child.type() == pugi::node_element ? child.text().get() : child.value();
        size_t begin = 0, end = 0;
        bool located = child.type() == pugi::node_cdata && cdataBounds(child, begin, end);
        // A CDATA section joins the previous entry only when that entry was a located CDATA
        // section ending exactly where this one's marker begins: "<![CDATA[a]]]]><![CDATA[>b]]>"
        // gives the single entry "a]]>b". Any other node, or anything between the sections, starts
        // a new entry.
        if (located && previousEnd != std::string::npos && begin == previousEnd && !result.empty())
            result.back() += value;
        else
            result.push_back(std::move(value));
        previousEnd = located ? end : std::string::npos;
    }
    return result;
}

} // namespace kr
