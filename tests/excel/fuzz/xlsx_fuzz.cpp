// A short fuzz run of the workbook reader, built with the address and undefined-behaviour
// sanitizers (see ../CMakeLists.txt): a few thousand workbooks mutated from a fixed seed, their
// parts changed by the words of the format and re-zipped, or the archive's own bytes changed.
// Every one must read or be refused with rovalt::Error; anything else, a sanitizer report or a
// leak at exit (detect_leaks=1) fails the run.

#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "crafted_workbook.h"
#include "pkg/utils/error.h"
#include "pkg/utils/xlsx_reader.h"

namespace {

using rovalt::testing::OneSheet;
using rovalt::testing::Parts;
using rovalt::testing::ZipParts;

constexpr int kInputs = 4000;

const std::vector<std::string> kWords = {
    "<row>", "<row r=\"", "</row>", "<c r=\"", "<c t=\"s\">", "<c t=\"inlineStr\"><is><t>", "</t></is></c>",
    "<c s=\"1\">", "<v>", "</v>", "</c>", "\"/>", "\">", "1e300", "-9.3e18", "nan", "4294967297",
    "1048577", "XFD", "XFE", "0", "-1", "<si>", "</si>", "<t>", "</t>", "<rPh>", "</rPh>", "<xf numFmtId=\"14\"/>",
    "<numFmt numFmtId=\"164\" formatCode=\"dd/mm\"/>", "<sheet name=\"S\" r:id=\"rId1\"/>",
    "<Relationship Id=\"rId1\" Target=\"/xl/worksheets/sheet1.xml\"/>", "&amp;", "&#0;", "<![CDATA[",
    "]]>", "<!--", "-->", "\xC3\xA9", "\xFF", std::string(1, '\0'), "r:id", "date1904=\"1\"",
};

std::string Seeds(std::mt19937& rng, int which) {
  switch (which) {
    case 0:
      return "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45991</v></c></row>"
             "<row><c t=\"inlineStr\"><is><t>x</t></is></c><c t=\"b\"><v>1</v></c></row>";
    case 1:
      return "<row r=\"3\"><c r=\"C3\"><v>1.5</v></c></row><row r=\"7\"><c r=\"AA7\" s=\"1\"><v>-1</v></c></row>";
    default: {
      std::string rows;
      for (int r = 1; r <= 20; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 5; ++c) rows += "<c t=\"s\"><v>" + std::to_string(rng() % 4) + "</v></c>";
        rows += "</row>";
      }
      return rows;
    }
  }
}

void Mutate(std::string& s, std::mt19937& rng) {
  const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
  switch (rng() % 6) {
    case 0:
      s.insert(at, kWords[rng() % kWords.size()]);
      break;
    case 1:
      if (at < s.size()) s[at] = static_cast<char>(rng());
      break;
    case 2:
      if (at < s.size()) s.erase(at, rng() % 16 + 1);
      break;
    case 3: {  // a slice again, somewhere else
      const size_t from = s.empty() ? 0 : rng() % s.size();
      const std::string slice = s.substr(from, rng() % 64);
      s.insert(at, slice);
      break;
    }
    case 4:
      if (at < s.size()) s.resize(at);
      break;
    default:
      s.insert(at, std::string(rng() % 40000, "a<\"9"[rng() % 4]));
  }
}

// Reads everything the reader admits; the row function sometimes stops or throws, as callers do.
void Read(const std::string& bytes, std::mt19937& rng) {
  rovalt::utils::XlsxReader reader(bytes);
  for (size_t i = 0; i < reader.SheetNames().size(); ++i) {
    const unsigned stop_after = rng() % 8;
    const bool throws = rng() % 4 == 0;
    unsigned seen = 0;
    try {
      reader.ReadRows(i, [&](uint32_t, const std::vector<std::string>&) {
        if (++seen > stop_after && throws) throw std::runtime_error("row function");
        return seen <= stop_after || rng() % 2;
      });
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()) != "row function") throw;
    }
  }
}

}  // namespace

int main() {
  std::mt19937 rng(20251228);
  const std::string shared = "<si><t>a</t></si><si><r><t>b</t></r><rPh><t>c</t></rPh></si><si/><si><t>d</t></si>";
  int read = 0, refused = 0;
  for (int n = 0; n < kInputs; ++n) {
    Parts parts = OneSheet(Seeds(rng, n % 3), shared);
    std::string bytes;
    try {
      if (n % 5 == 4) {
        // The archive's bytes themselves: headers, sizes, the deflate stream.
        bytes = ZipParts(parts);
        for (int k = rng() % 4 + 1; k > 0; --k)
          if (!bytes.empty()) bytes[rng() % bytes.size()] = static_cast<char>(rng());
      } else {
        auto& part = parts[rng() % parts.size()].second;
        for (int k = rng() % 3 + 1; k > 0; --k) Mutate(part, rng);
        bytes = ZipParts(parts);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "input %d could not be made: %s\n", n, e.what());
      return 2;
    }
    try {
      Read(bytes, rng);
      ++read;
    } catch (const rovalt::Error&) {
      ++refused;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "input %d: unexpected %s\n", n, e.what());
      return 1;
    }
  }
  std::printf("%d inputs: %d read, %d refused\n", kInputs, read, refused);
  // A run whose mutations never get past the archive tests little.
  if (read < kInputs / 20 || refused < kInputs / 20) return 1;
  return 0;
}
