#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace kr {

// Writes a tree in the readable layout of our documents: UTF-8 declaration, two-space
// indent, CR LF line ends, text-only elements on one line, CDATA sections on lines of
// their own, the five predefined entities escaped. Attribute values go in double quotes,
// or in single quotes when the value holds a double quote.
std::string FormatXml(const pugi::xml_document& document);

// Why `text` of `size` bytes failed to parse, and where: "DESCRIPTION at offset N". The
// parser may report one byte past the text; the offset is kept within it, and a failure
// at the last byte or the end says that the document ends there incomplete.
std::string XmlParseFailureText(const pugi::xml_parse_result& result, size_t size);

// A parsed XML text. Keeps the text so that CDATA sections written side by side (a line
// holding "]]>" is split that way) can be joined again.
class TXmlInput {
public:
    // Raises Error when the text is not well-formed XML or has no root element.
    explicit TXmlInput(std::string text);
    TXmlInput(const TXmlInput&) = delete;
    TXmlInput& operator=(const TXmlInput&) = delete;

    pugi::xml_node root() const { return document_.document_element(); }
    // The text of every child node of `element` in order, one entry per line.
    std::vector<std::string> lines(pugi::xml_node element) const;

private:
    std::string text_;
    pugi::xml_document document_;
};

} // namespace kr
