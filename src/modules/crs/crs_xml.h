#pragma once
// The writer behind the CRS XML files. Values are escaped by XmlEscape before they enter a
// pugixml node and the tree is printed with escaping switched off, so the bytes of a file follow
// one rule whatever pugixml's own escaping would do. Wrapping elements whose content is not known
// up front (the header counts come before the body) are written by hand; each record between them
// is one small tree printed at its depth and dropped, so a document never holds more than one
// record as nodes.

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace rovalt::crs {

// `raw` as XML character data, for text and attribute values alike: "&" "<" ">" as entity
// references; the double quote, apostrophe, tab, line feed and carriage return as "&#34;"
// "&#39;" "&#x9;" "&#xA;" "&#xD;"; NUL and the other C0 controls, U+FFFE, U+FFFF, surrogates
// and every byte that does not belong to a well-formed UTF-8 sequence become U+FFFD (one per
// byte), so any stored text gives a well-formed document.
std::string XmlEscape(std::string_view raw);

// One record's element tree, built with the helpers below and appended to a document at a depth.
class XmlRecord {
 public:
  explicit XmlRecord(const char* root_name);

  pugi::xml_node root() const { return root_; }

  // <name>value</name> under `parent` (a tag pair even when `value` is empty); returns the child.
  static pugi::xml_node Text(pugi::xml_node parent, const char* name, std::string_view value);
  // As Text, but nothing when `value` is empty.
  static void TextIfAny(pugi::xml_node parent, const char* name, std::string_view value);
  // An attribute with `value` escaped.
  static void Attr(pugi::xml_node node, const char* name, std::string_view value);
  // An element holding only child elements (or nothing: then written as a tag pair).
  static pugi::xml_node Group(pugi::xml_node parent, const char* name);

  // Appends the tree to `out`, its first line indented by `depth` steps of two spaces, every line
  // ended by a line feed.
  void AppendTo(std::string& out, unsigned depth) const;

 private:
  pugi::xml_document doc_;
  pugi::xml_node root_;
};

// The hand-written parts of a document.
namespace xml_out {
// The declaration line and its line feed.
void Declaration(std::string& out);
// `depth` indents, then `open_tag` (e.g. "<Body>") and a line feed.
void OpenLine(std::string& out, unsigned depth, std::string_view open_tag);
// `depth` indents, then "</name>", and a line feed unless it is the root's closing tag.
void CloseLine(std::string& out, unsigned depth, std::string_view name, bool last = false);
// `depth` indents, then "<name></name>" and a line feed: a wrapper left empty.
void EmptyLine(std::string& out, unsigned depth, std::string_view name);
}  // namespace xml_out

}  // namespace rovalt::crs
