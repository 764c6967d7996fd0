/*
 * Escapes stored text and prints it as indented XML. Record values pass through XmlEscape on their
 * way into a pugixml tree, which AppendTo prints onto the end of a caller's string; the xml_out
 * functions append the wrapper lines to the same string, so the caller must call them in document
 * order.
 */
#include "crs_xml.h"

#include <cstdint>

#include "pkg/utils/strings.h"

namespace rovalt::crs {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `s[i]` and its code point, or 0 when the byte does
// not start one (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short).
size_t Utf8Sequence(std::string_view s, size_t i, uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len;
  uint32_t min;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0,
  // below 0x800, and is refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

// Without format_no_escapes pugixml would escape the values a second time, turning "&amp;" into
// "&amp;amp;".
constexpr unsigned kFormat = pugi::format_indent | pugi::format_no_escapes |
                             pugi::format_no_declaration | pugi::format_no_empty_element_tags;

void Indent(std::string& out, unsigned depth) { out.append(2 * static_cast<size_t>(depth), ' '); }

}  // namespace

std::string XmlEscape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size() + raw.size() / 8);
  for (size_t i = 0; i < raw.size();) {
    uint32_t cp = 0;
    const size_t len = Utf8Sequence(raw, i, cp);
    if (len == 0) {
      out += kReplacement;
      // Only one byte is skipped, so a valid character right after a broken lead byte is still
      // read.
      ++i;
      continue;
    }
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default:
        if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF)
          out += kReplacement;
        else
          out.append(raw.substr(i, len));
    }
    i += len;
  }
  return out;
}

// root_ is made from doc_, so doc_ must stay declared before it in the class.
XmlRecord::XmlRecord(const char* root_name) : root_(doc_.append_child(root_name)) {}

pugi::xml_node XmlRecord::Text(pugi::xml_node parent, const char* name, std::string_view value) {
  pugi::xml_node node = parent.append_child(name);
  // Passing c_str() loses nothing, because XmlEscape has already replaced NUL bytes. An empty
  // value adds no text node, and kFormat still prints the tag pair.
  if (!value.empty()) node.append_child(pugi::node_pcdata).set_value(XmlEscape(value).c_str());
  return node;
}

void XmlRecord::TextIfAny(pugi::xml_node parent, const char* name, std::string_view value) {
  if (!value.empty()) Text(parent, name, value);
}

void XmlRecord::Attr(pugi::xml_node node, const char* name, std::string_view value) {
  node.append_attribute(name).set_value(XmlEscape(value).c_str());
}

pugi::xml_node XmlRecord::Group(pugi::xml_node parent, const char* name) {
  return parent.append_child(name);
}

void XmlRecord::AppendTo(std::string& out, unsigned depth) const {
  StringWriter writer(out);
  root_.print(writer, "  ", kFormat, pugi::encoding_utf8, depth);
}

namespace xml_out {

void Declaration(std::string& out) { out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

void OpenLine(std::string& out, unsigned depth, std::string_view open_tag) {
  Indent(out, depth);
  out += open_tag;
  out += '\n';
}

void CloseLine(std::string& out, unsigned depth, std::string_view name, bool last) {
  Indent(out, depth);
  out += "</";
  out += name;
  out += '>';
  if (!last) out += '\n';
}

void EmptyLine(std::string& out, unsigned depth, std::string_view name) {
  Indent(out, depth);
  out += '<';
  out += name;
  out += "></";
  out += name;
  out += ">\n";
}

}  // namespace xml_out

}  // namespace rovalt::crs
