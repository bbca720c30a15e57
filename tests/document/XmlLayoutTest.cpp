/*
 * Tests FormatXml's text layout and TXmlInput's parsing of pugixml trees. Written text uses an XML
 * declaration, CRLF line ends and two-space indents, and escapes markup characters. An attribute
 * holding a double quote is written in single quotes. Lines are stored as CDATA sections. The
 * parsing tests check that values survive a round trip, that malformed or cut-off text raises
 * Error, and that its message gives an offset within the text.
 */
#include "platform/XmlLayout.h"
#include "DocumentTestSupport.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <regex>

namespace kr {
namespace {

TEST(XmlLayoutTest, WritesIndentedLinesWithEscapesAndQuotes) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Root");
    root.append_attribute("a").set_value("1");
    // Holds a double quote, so the value is written in single quotes with both quote kinds
    // escaped; the value at 660 has no double quote and keeps double quotes, escaping only the
    // apostrophe.
    root.append_attribute("q").set_value("say \"hi\" it's");
    root.append_child("Text").text().set("a & b < c > d");
    root.append_child("Empty").append_attribute("x").set_value("it's");
    pugi::xml_node lines = root.append_child("Lines");
    // A "]]>" inside a line cannot sit in one CDATA section, so it is split across two; the empty
    // line still gets its own section.
    for (const char* line : {"x < y", "a]]>b", ""})
        lines.append_child(pugi::node_cdata).set_value(line);

    EXPECT_EQ(FormatXml(document), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                   "<Root a=\"1\" q='say &quot;hi&quot; it&apos;s'>\r\n"
                                   "  <Text>a &amp; b &lt; c &gt; d</Text>\r\n"
                                   "  <Empty x=\"it&apos;s\"/>\r\n"
                                   "  <Lines>\r\n"
                                   "    <![CDATA[x < y]]>\r\n"
                                   "    <![CDATA[a]]]]><![CDATA[>b]]>\r\n"
                                   "    <![CDATA[]]>\r\n"
                                   "  </Lines>\r\n"
                                   "</Root>\r\n");
}

TEST(XmlLayoutTest, TextsAndLinesSurviveWritingAndParsing) {
    const std::vector<std::string> texts = {"plain",         "  padded  ", " ",        "tab\there",
                                            "line\r\nbreak", "q\"uo'te",   "x]]>y]]>", ""};
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Root");
    pugi::xml_node lines = root.append_child("Lines");
    for (const std::string& text : texts) {
        pugi::xml_node item = root.append_child("Item");
        item.append_attribute("value").set_value(text.c_str());
        item.text().set(text.c_str());
        lines.append_child(pugi::node_cdata).set_value(text.c_str());
    }

    // Parses the formatted text back and reads each value three ways: as attribute, element text
    // and CDATA line.
    TXmlInput input(FormatXml(document));
    std::vector<std::string> attributes, elementTexts;
    for (pugi::xml_node item : input.root().children("Item")) {
        attributes.push_back(item.attribute("value").value());
        elementTexts.push_back(item.text().get());
    }
    EXPECT_EQ(attributes, texts);
    EXPECT_EQ(elementTexts, texts);
    std::vector<std::string> expectedLines = texts;
    expectedLines[4] = "line\nbreak"; // a comment line never holds a line break of its own
    EXPECT_EQ(input.lines(input.root().child("Lines")), expectedLines);
}

TEST(XmlLayoutTest, MalformedTextRaisesError) {
    for (const char* text : {"", "not xml at all", "<Root><Open></Root>",
                             "<?xml version=\"1.0\"?>\r\n<Root a=\"1\">\r\n  <Child"}) {
        SCOPED_TRACE(text);
        // Empty text, plain words, a mismatched close tag and a document cut inside a tag are all
        // refused.
        EXPECT_THROW(TXmlInput{text}, Error);
    }
}

// A document cut short anywhere is refused with a position inside the text (the parser may
// report one byte past it), and one that fails where the text ends says it is incomplete;
// a fault inside a complete text is not called that.
TEST(XmlLayoutTest, TruncatedDocumentIsPlacedWithinTheText) {
    const std::string whole = test::ReadText(test::ExamplePath("EnzymeReaction.krm"));
    const std::regex offset("at offset ([0-9]+)");
    int incomplete = 0;
    // Every prefix shorter than the whole file; one that still parses is skipped, and every
    // refusal must name an offset.
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        std::string message;
        try {
            TXmlInput input(whole.substr(0, cut));
            continue;
        } catch (const Error& e) {
            message = e.what();
        }
        std::smatch found;
        ASSERT_TRUE(std::regex_search(message, found, offset)) << message;
        const size_t at = std::stoul(found[1]);
        // The reported offset may not lie beyond the cut.
        EXPECT_LE(at, cut) << message;
        incomplete +=
            message.find("where the document ends: it is incomplete") != std::string::npos;
    }
    // At least one cut must be reported as an incomplete document.
    EXPECT_GT(incomplete, 0);
    try {
        // The text is complete but its tags do not match, so the message must not call it
        // incomplete.
        TXmlInput input("<Root><Open></Root>\n");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).find("where the document ends"), std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace kr
