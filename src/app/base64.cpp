/*
 * Converts between bytes and Base64 text, three bytes to four characters of six bits each.
 * Encoding indexes kAlphabet directly; decoding uses kTable, its inverse built at compile time,
 * and throws at the first position that breaks the format.
 */
#include "app/base64.h"

#include <array>

#include "pkg/utils/error.h"

namespace rovalt::app {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> MakeTable() {
  std::array<int, 256> t{};
  // -1 marks bytes outside the alphabet, since 0 is the value of A.
  for (int& v : t) v = -1;
  for (size_t i = 0; i < kAlphabet.size(); ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
  return t;
}

constexpr std::array<int, 256> kTable = MakeTable();

[[noreturn]] void Invalid(size_t pos) {
  throw Error("data base64 tidak valid pada posisi " + std::to_string(pos));
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left gives two characters and two =, two bytes give three and one. M is 0x4D, so
    // the indexes are 19 and 16 and the text is TQ==.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned quad[4];
  int n = 0;
  int pad = 0;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    const unsigned char c = text[pos];
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      // Padding only in the last two places of a group, and nothing but padding after it.
      if (n < 2) Invalid(pos);
      ++pad;
      quad[n++] = 0;
    } else {
      if (pad > 0 || kTable[c] < 0) Invalid(pos);
      quad[n++] = static_cast<unsigned>(kTable[c]);
    }
    if (n == 4) {
      // TQ== puts 19 and 16 back into v, whose top byte is 0x4D; two = mean the lower two bytes
      // are filler and are not written.
      const unsigned v = quad[0] << 18 | quad[1] << 12 | quad[2] << 6 | quad[3];
      out += static_cast<char>(v >> 16);
      if (pad < 2) out += static_cast<char>((v >> 8) & 0xff);
      if (pad < 1) out += static_cast<char>(v & 0xff);
      n = 0;
      if (pad > 0) {
        // A padded group ends the text.
        for (size_t k = pos + 1; k < text.size(); ++k) {
          if (text[k] != '\r' && text[k] != '\n') Invalid(k);
        }
        return out;
      }
    }
  }
  // Text that ends inside a group is refused: TQ leaves n at 2 and fails at position 2.
  if (n != 0) Invalid(text.size());
  return out;
}

}  // namespace rovalt::app
