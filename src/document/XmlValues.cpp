/*
 * Converts attribute values of the document's XML to and from ints, doubles, booleans and text
 * through pugixml. ReadInteger and ReadCount raise Error naming the attribute and its element. The
 * "Or" readers and ReadBool return the fallback when no value is parsed. Booleans are written as
 * "True"/"False" and read back ignoring case.
 */
#include "document/XmlValues.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <climits>

namespace kr::xml {

int ReadInteger(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        throw Error(std::string("The attribute ") + name + " of " + node.name() + " is missing");
    std::optional<long long> value = ParseInteger(attribute.value());
    // The text is parsed as long long and then range-checked, so "3000000000" is rejected instead
    // of wrapping to a negative int.
    if (!value || *value < INT_MIN || *value > INT_MAX)
        throw Error(std::string("The attribute ") + name + " of " + node.name() +
                    " is not an integer: \"" + attribute.value() + "\"");
    return static_cast<int>(*value);
}

int ReadCount(const pugi::xml_node& node, const char* name) {
    int value = ReadInteger(node, name);
    // A missing or malformed value has already raised in ReadInteger, so this message is only
    // about the sign.
    if (value < 0)
        throw Error(std::string("The attribute ") + name + " of " + node.name() +
                    " is negative: " + std::to_string(value));
    return value;
}

int ReadIntegerOr(const pugi::xml_node& node, const char* name, int fallback) {
    std::optional<long long> value = ParseInteger(node.attribute(name).value());
    // An out-of-range value gives the fallback, not an Error, unlike ReadInteger.
    return value && *value >= INT_MIN && *value <= INT_MAX ? static_cast<int>(*value) : fallback;
}

double ReadNumberOr(const pugi::xml_node& node, const char* name, double fallback) {
    return ParseNumber(node.attribute(name).value()).value_or(fallback);
}

bool ParseBool(const std::string& text, bool fallback) {
    if (EqualsIgnoreCase(text, "True")) return true;
    if (EqualsIgnoreCase(text, "False")) return false;
    // Texts such as "yes" or "1" are neither boolean, so they give the fallback.
    return fallback;
}

bool ReadBool(const pugi::xml_node& node, const char* name, bool fallback) {
    return ParseBool(node.attribute(name).value(), fallback);
}

std::string ReadText(const pugi::xml_node& node, const char* name) {
    return node.attribute(name).value();
}

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

void AddAttribute(pugi::xml_node& node, const char* name, const std::string& value) {
    node.append_attribute(name).set_value(value.c_str());
}

void AddAttribute(pugi::xml_node& node, const char* name, const char* value) {
    node.append_attribute(name).set_value(value);
}

void AddAttribute(pugi::xml_node& node, const char* name, int value) {
    AddAttribute(node, name, std::to_string(value));
}

void AddAttribute(pugi::xml_node& node, const char* name, bool value) {
    AddAttribute(node, name, BoolText(value));
}

pugi::xml_node AddTextElement(pugi::xml_node& parent, const char* name, const std::string& text) {
    pugi::xml_node element = parent.append_child(name);
    // Empty text adds no pcdata child, so the element is written empty.
    if (!text.empty()) element.append_child(pugi::node_pcdata).set_value(text.c_str());
    return element;
}

} // namespace kr::xml
