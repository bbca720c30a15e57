#pragma once

#include <pugixml.hpp>

#include <string>

namespace kr::xml {

// Attribute readers of the document format. A missing attribute reads as empty text;
// numbers and booleans take their default, except the integers that must be present.

// An attribute that must hold an integer (SymbolID, sizes, positions); raises Error.
int ReadInteger(const pugi::xml_node& node, const char* name);
// A count attribute: a non-negative integer; raises Error.
int ReadCount(const pugi::xml_node& node, const char* name);
int ReadIntegerOr(const pugi::xml_node& node, const char* name, int fallback);
double ReadNumberOr(const pugi::xml_node& node, const char* name, double fallback);
// "True" or "False" ignoring case; anything else reads as the default.
bool ReadBool(const pugi::xml_node& node, const char* name, bool fallback);
bool ParseBool(const std::string& text, bool fallback);
std::string ReadText(const pugi::xml_node& node, const char* name);

const char* BoolText(bool value);
void AddAttribute(pugi::xml_node& node, const char* name, const std::string& value);
void AddAttribute(pugi::xml_node& node, const char* name, int value);
void AddAttribute(pugi::xml_node& node, const char* name, bool value);
void AddAttribute(pugi::xml_node& node, const char* name, const char* value);
// A child element holding only text.
pugi::xml_node AddTextElement(pugi::xml_node& parent, const char* name, const std::string& text);

} // namespace kr::xml
