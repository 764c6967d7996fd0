// The XML writer's escaping and layout, and the value rules the CRS files share.

#include <gtest/gtest.h>

#include <string>

#include "modules/crs/crs_document.h"
#include "modules/crs/crs_values.h"
#include "modules/crs/crs_xml.h"

namespace rovalt::crs {
namespace {

// The UTF-8 bytes of U+FFFD, the replacement character, which the writer puts where the input has
// something XML 1.0 cannot carry.
const std::string kFffd = "\xEF\xBF\xBD";

// Malformed UTF-8 is replaced byte by byte: the three bytes of a surrogate give three marks, while
// U+FFFE, well formed but barred from XML, gives one. Tab, line feed and carriage return become
// references because a parser would otherwise turn them into spaces inside an attribute. The NUL
// case states its length of 7, or the string would end at "nul".
TEST(CrsXml, EscapesEveryCharacterByTheOneRule) {
  struct Case {
    std::string raw, escaped;
  } cases[] = {
      {"O'Neil & <Co> \"x\"", "O&#39;Neil &amp; &lt;Co&gt; &#34;x&#34;"},
      {"a\tb\nc\rd", "a&#x9;b&#xA;c&#xD;d"},
      {std::string("nul\0end", 7), "nul" + kFffd + "end"},
      {"\x01\x1F", kFffd + kFffd},
      {"\xEF\xBF\xBE|\xEF\xBF\xBF", kFffd + "|" + kFffd},  // U+FFFE, U+FFFF
      {"\xFF\xC3", kFffd + kFffd},                         // not UTF-8, cut short
      {"\xC0\xAF", kFffd + kFffd},                         // overlong
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},             // a surrogate
      {"Jl. Sudirman \xC3\xA9 \xF0\x9F\x98\x80", "Jl. Sudirman \xC3\xA9 \xF0\x9F\x98\x80"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlEscape(c.raw), c.escaped) << c.raw;
}

// An empty Text still prints its tag pair and so does a group without children, but TextIfAny
// leaves the element out. The depth given to AppendTo is that of the record's root, with two
// spaces for each level.
TEST(CrsXml, RecordsPrintAtTheirDepthWithTagPairsAndEscapedAttributes) {
  XmlRecord rec("A");
  XmlRecord::Text(rec.root(), "Empty", "");
  XmlRecord::TextIfAny(rec.root(), "Gone", "");
  pugi::xml_node g = XmlRecord::Group(rec.root(), "G");
  XmlRecord::Attr(g, "k", "a&\"b");
  XmlRecord::Text(g, "T", "x<y");
  XmlRecord::Group(rec.root(), "Hollow");
  std::string out;
  xml_out::Declaration(out);
  xml_out::OpenLine(out, 0, "<Root>");
  rec.AppendTo(out, 1);
  xml_out::EmptyLine(out, 1, "Body");
  // Called with true, this ends the document without a newline after the closing tag.
  xml_out::CloseLine(out, 0, "Root", true);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Root>\n"
            "  <A>\n"
            "    <Empty></Empty>\n"
            "    <G k=\"a&amp;&#34;b\">\n"
            "      <T>x&lt;y</T>\n"
            "    </G>\n"
            "    <Hollow></Hollow>\n"
            "  </A>\n"
            "  <Body></Body>\n"
            "</Root>");
}

// A document reaches its reader in whole pieces, in order, and stops once the reader is gone.
TEST(CrsDocument, TextGoesOutInBoundedPiecesUntilTheReaderLeaves) {
  const std::string record(1000, 'r');
  struct Case {
    size_t records, accepted;  // records written; pieces the reader takes before it leaves
  } cases[] = {{0, 99}, {3, 99}, {3000, 99}, {3000, 1}};
  // 99 stands for a reader that stays. It must exceed the number of pieces that 3,000,000 bytes
  // make, so a much smaller kPiece would make the sink refuse and fail the whole-text checks.
  for (const Case& c : cases) {
    std::vector<size_t> pieces;
    std::string got;
    const DocumentSink sink = [&](std::string_view piece) {
      pieces.push_back(piece.size());
      got.append(piece);
      // The piece is taken before the answer is given: with accepted = 1 the first call stores its
      // piece, then 1 < 1 tells the document to stop.
      return pieces.size() < c.accepted;
    };
    DocumentOut doc(sink);
    size_t written = 0;
    for (; written < c.records; ++written) {
      doc.text() += record;
      if (!doc.Flush()) break;
    }
    // Hands on the remainder however short it is. After the reader has left it must still report
    // false and must not call the sink again.
    const bool finished = doc.Flush(true);
    const std::string scope = std::to_string(c.records) + " records, " + std::to_string(c.accepted);
    if (c.accepted == 1 && c.records * record.size() > DocumentOut::kPiece) {
      // The reader left after the first piece: nothing more was written or handed on.
      EXPECT_FALSE(finished) << scope;
      ASSERT_EQ(pieces.size(), 1u) << scope;
      EXPECT_LT(written, c.records) << scope;
      continue;
    }
    EXPECT_TRUE(finished) << scope;
    EXPECT_EQ(got, std::string(c.records * record.size(), 'r')) << scope;
    // With no records even the final flush hands over nothing, not an empty piece.
    EXPECT_EQ(pieces.empty(), c.records == 0) << scope;
    // Only the last piece may be shorter than kPiece. Flush runs after each record, so the text
    // was below kPiece before the latest one and overshoots by less than 1000 bytes.
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i + 1 < pieces.size()) { EXPECT_GE(pieces[i], DocumentOut::kPiece) << scope; }
      EXPECT_LT(pieces[i], DocumentOut::kPiece + record.size()) << scope;
    }
  }
}

// 1000.49 must stay 1000: rounding first to 1000.5 and then to a whole number would give 1001.
// Negative halves move away from zero too, so -2.5 gives -3.
TEST(CrsValues, WholeAmountsRoundHalvesAwayFromZeroOnTheDigits) {
  struct Case {
    double stored;
    int64_t whole;
  } cases[] = {{1000.50, 1001}, {1000.49, 1000}, {0.50, 1},          {-0.50, -1},
               {-0.49, 0},      {-0.01, 0},      {0.15, 0},          {1500000.75, 1500001},
               {-2.5, -3},      {12, 12},        {999999999999.50, 1000000000000}};
  for (const Case& c : cases) EXPECT_EQ(WholeRupiah(c.stored), c.whole) << c.stored;
  EXPECT_EQ(std::to_string(WholeRupiah(-0.4)), "0");
  EXPECT_EQ(AmountText(-0.001), "0.00");
  EXPECT_EQ(AmountText(1500000.75), "1500000.75");
  // 0.125 is exact in binary and thus a true tie; AmountText gives 0.12, not the 0.13 that
  // WholeRupiah's rule would lead one to expect.
  EXPECT_EQ(AmountText(0.125), "0.12");
}

// The last word becomes the last name and the words before it, joined by single spaces, the first
// name. A single word fills both, so neither is empty unless the whole name is.
TEST(CrsValues, NamesSplitAtRunsOfWhiteSpace) {
  struct Case {
    const char* full;
    const char* first;
    const char* last;
  } cases[] = {{"Budi", "Budi", "Budi"},
               {"Siti  Nur\tAisyah", "Siti Nur", "Aisyah"},
               {"  Ani Lestari ", "Ani", "Lestari"},
               {"", "", ""}};
  for (const Case& c : cases) {
    const SplitNameResult r = SplitName(c.full);
    EXPECT_EQ(r.first, c.first) << c.full;
    EXPECT_EQ(r.last, c.last) << c.full;
  }
  EXPECT_EQ(DefaultStr("  ", "DJP1"), "DJP1");
  EXPECT_EQ(DefaultStr(" DJP2 ", "DJP1"), "DJP2");
}

// A flag says the account is joint but not by how many, so the count stays 1. In a list only
// non-empty names count, which is why "Budi;" is one holder and not joint.
TEST(CrsValues, JointAccountsFromFlagsOrListsOfNames) {
  struct Case {
    const char* loaded;
    bool joint;
    int64_t count;
  } cases[] = {{"1", true, 1},          {"j", true, 1},  {"Y", true, 1},
               {"y", true, 1},          {"2", false, 1}, {"", false, 1},
               {"Budi;Ani", true, 2},   {"Budi; Ani ;Citra", true, 3},
               {"Budi;", false, 1},     {"N", false, 1}};
  for (const Case& c : cases) {
    const JointAccount j = ReadJointAccount(c.loaded);
    EXPECT_EQ(j.joint, c.joint) << c.loaded;
    EXPECT_EQ(j.count, c.count) << c.loaded;
  }
}

// 1900 is divisible by 100 but not by 400 and so has no 29 February, unlike 2000. Month and day
// need two digits each.
TEST(CrsValues, BirthDatesMustBeRealCalendarDays) {
  for (const char* ok : {"1980-12-31", "2024-02-29", "2000-02-29"}) EXPECT_TRUE(IsIsoDate(ok)) << ok;
  for (const char* bad : {"31/12/1980", "2023-02-29", "1900-02-29", "1980-13-01", "1980-1-01", "19801231", ""})
    EXPECT_FALSE(IsIsoDate(bad)) << bad;
}

}  // namespace
}  // namespace rovalt::crs
