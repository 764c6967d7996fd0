/*
 * Turns a JSON value into text by walking it recursively and appending to one string. Write
 * handles structure, indentation and numbers, and hands member names and string values to
 * AppendQuoted, which checks and escapes them byte by byte. One template serves both value types,
 * so member order is simply the order in which the container iterates. The public Encode overloads
 * start the walk at depth 0.
 */
#include "pkg/response/json.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace rovalt::json {
namespace {

void AppendEscapedCodeUnit(std::string& out, unsigned cu) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", cu);
  out += buf;
}

}  // namespace

// Escapes like the page's own decoder expects: short escapes for the usual controls, \u00XX for
// the rest, HTML-significant characters always escaped. Invalid UTF-8 becomes U+FFFD.
void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  // Read as unsigned because plain char may be signed, and bytes from 0x80 up would then fail the
  // range tests and masks below.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    // Plain text goes out a run at a time: a whole report's strings pass through here.
    size_t run = i;
    while (run < n && p[run] >= 0x20 && p[run] < 0x80 && p[run] != '"' && p[run] != '\\' && p[run] != '<' &&
           p[run] != '>' && p[run] != '&')
      ++run;
    if (run > i) {
      out.append(s.data() + i, run - i);
      i = run;
      continue;
    }
    unsigned char c = p[i];
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': case '>': case '&': AppendEscapedCodeUnit(out, c); break;
        default:
          if (c < 0x20) AppendEscapedCodeUnit(out, c);
          else out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    // The lead byte gives the sequence length and the top bits of the code point. For C3 A9, len
    // is 2 and cp starts at 3; the next byte adds 0x29, giving (3 << 6) | 0x29 = 0xE9. A stray
    // continuation byte matches no case and leaves len at 0.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    // A sequence cut off by the end of the text is refused here, before any byte past the end is
    // read.
    bool ok = len != 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (ok) {
      // Reject overlong forms, surrogates and values past U+10FFFF.
      if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
          (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        ok = false;
    }
    if (!ok) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so the next may start a valid character. E2 82 followed by "A"
      // gives two replacement characters and then "A".
      ++i;
      continue;
    }
    if (cp == 0x2028 || cp == 0x2029) AppendEscapedCodeUnit(out, cp);
    else out.append(s.substr(i, len));
    i += len;
  }
  out += '"';
}

namespace {

// Recurses once per nesting level; depth counts the open containers and sets the indentation. With
// indent 2, {"a":[1]} puts "a" after 2 spaces, 1 after 4, and the closing bracket after 2.
template <class J>
void Write(std::string& out, const J& v, int indent, int depth) {
  auto newline = [&](int d) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent * d), ' ');
  };
  switch (v.type()) {
    case nlohmann::detail::value_t::object: {
      // Empty containers stay on one line even when pretty-printing.
      if (v.empty()) { out += "{}"; return; }
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        AppendQuoted(out, it.key());
        out += indent < 0 ? ":" : ": ";
        Write(out, it.value(), indent, depth + 1);
      }
      newline(depth);
      out += '}';
      return;
    }
    case nlohmann::detail::value_t::array: {
      if (v.empty()) { out += "[]"; return; }
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        Write(out, e, indent, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    case nlohmann::detail::value_t::string:
      AppendQuoted(out, v.template get_ref<const std::string&>());
      return;
    // JSON has no binary type, so such a value is written as null.
    case nlohmann::detail::value_t::binary:
      out += "null";
      return;
    case nlohmann::detail::value_t::number_integer:
    case nlohmann::detail::value_t::number_unsigned: {
      // The longest 64-bit values take 20 characters, so 24 suffice. to_chars writes no
      // terminator; r.ptr marks the end. Unsigned values have their own branch because those above
      // the int64_t maximum would not survive the signed one.
      char buf[24];
      const auto r = v.type() == nlohmann::detail::value_t::number_integer
                         ? std::to_chars(buf, buf + sizeof buf, v.template get<int64_t>())
                         : std::to_chars(buf, buf + sizeof buf, v.template get<uint64_t>());
      out.append(buf, r.ptr);
      return;
    }
    case nlohmann::detail::value_t::boolean:
      out += v.template get<bool>() ? "true" : "false";
      return;
    case nlohmann::detail::value_t::null:
      out += "null";
      return;
    default:
      // Floating numbers: nlohmann's own formatting (shortest round-trip).
      out += v.dump();
      return;
  }
}

}  // namespace

std::string Encode(const Json& value, int indent) {
  std::string out;
  Write(out, value, indent, 0);
  return out;
}

std::string Encode(const OrderedJson& value, int indent) {
  std::string out;
  Write(out, value, indent, 0);
  return out;
}

std::string EncodeDocument(const Json& value) { return Encode(value) + "\n"; }
std::string EncodeDocument(const OrderedJson& value) { return Encode(value) + "\n"; }

}  // namespace rovalt::json
