/*
 * Writes indented JSON piece by piece into a temp file and renders database rows with it.
 * BackupJsonWriter relies on calls in document order: stack_ remembers for each open container
 * whether it is still empty, and after_key_ tells the next value that its place on the line is
 * already set. WriteRow drives the writer for one row and picks the JSON form from each column's
 * kind, following the order worked out by SortedColumnOrder.
 */
#include "modules/maintenance/backup_file_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "pkg/response/json.h"

namespace rovalt::service {

void BackupJsonWriter::Put(std::string_view s) { out_.Write(s); }

void BackupJsonWriter::Newline(size_t depth) {
  // This overwrites scratch_, so callers must run it before they build their own text there, as
  // Key and String do.
  scratch_.assign(1, '\n');
  scratch_.append(depth * 2, ' ');
  Put(scratch_);
}

void BackupJsonWriter::BeforeValue() {
  // Key has already written the comma, line break and indent, so the value only clears the flag.
  // An array element has no key and gets its separator below.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;  // the document itself
  if (!stack_.back().empty) Put(",");
  stack_.back().empty = false;
  Newline(stack_.size());
}

void BackupJsonWriter::StartObject() {
  BeforeValue();
  Put("{");
  stack_.push_back({});
}

void BackupJsonWriter::StartArray() {
  BeforeValue();
  Put("[");
  stack_.push_back({});
}

void BackupJsonWriter::EndObject() {
  // The flag must be read before the level is popped. The line break then uses the outer depth, so
  // the brace lines up with the line that opened it, and an empty object stays {}.
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (!empty) Newline(stack_.size());
  Put("}");
}

void BackupJsonWriter::EndArray() {
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (!empty) Newline(stack_.size());
  Put("]");
}

void BackupJsonWriter::Key(std::string_view key) {
  if (!stack_.back().empty) Put(",");
  stack_.back().empty = false;
  Newline(stack_.size());
  scratch_.clear();
  json::AppendQuoted(scratch_, key);
  scratch_ += ": ";
  Put(scratch_);
  after_key_ = true;
}

void BackupJsonWriter::String(std::string_view value) {
  BeforeValue();
  scratch_.clear();
  if (value.find('\0') == std::string_view::npos) {
    json::AppendQuoted(scratch_, value);
  } else {
    // A copy is made only when there is a NUL to drop; other text is quoted directly.
    std::string clean;
    clean.reserve(value.size());
    for (char c : value)
      if (c != '\0') clean += c;
    json::AppendQuoted(scratch_, clean);
  }
  Put(scratch_);
}

void BackupJsonWriter::Number(std::string_view text) {
  BeforeValue();
  Put(text);
}

void BackupJsonWriter::Null() {
  BeforeValue();
  Put("null");
}

bool IsJsonNumber(std::string_view t) {
  size_t i = 0;
  const size_t n = t.size();
  auto digits = [&] {
    const size_t start = i;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
    return i > start;
  };
  if (i < n && t[i] == '-') ++i;
  if (i >= n) return false;
  // A leading zero must stand alone: for 007 the scan stops after the first digit and the final
  // length check fails, so WriteRow writes such a value as text.
  if (t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < n && t[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == n;
}

namespace {

// Separators are ignored, so 0000-00-00 qualifies, and so does an empty text.
bool AllZeroDigits(std::string_view s) {
  for (char c : s)
    if (c >= '1' && c <= '9') return false;
  return true;
}

}  // namespace

void WriteRow(BackupJsonWriter& w, const std::vector<db::Column>& columns,
              const std::vector<size_t>& order, const db::Row& row) {
  w.StartObject();
  for (size_t i : order) {
    w.Key(columns[i].name);
    const auto& v = row[i];
    if (!v) {
      w.Null();
      continue;
    }
    const std::string_view text = *v;
    switch (columns[i].kind) {
      case db::ColumnKind::kInteger:
        if (IsJsonNumber(text)) {
          w.Number(text);
        } else {
          w.String(text);
        }
        break;
      case db::ColumnKind::kFloat: {
        // The encoder's shortest form of the same double, so the file reads as the system's
        // own JSON ("1.2345678901234567e+20" where the server says "…e20").
        double d = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
        // The whole text has to be consumed, or trailing characters would be lost. from_chars also
        // reads inf and nan, which JSON cannot express, so those go out as text.
        if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(d)) {
          w.Number(json::Json(d).dump());
        } else {
          w.String(text);
        }
        break;
      }
      case db::ColumnKind::kDate:
        if (AllZeroDigits(text)) {
          w.Null();
        } else {
          w.String(text);
        }
        break;
      case db::ColumnKind::kDateTime:
        if (AllZeroDigits(text)) {
          w.Null();
        } else if (text.size() >= 19 && AllZeroDigits(text.substr(11))) {
          // The time starts at offset 11, and a fraction is part of the test: 2024-05-01
          // 00:00:00.000 becomes 2024-05-01, while 00:00:00.500 is kept in full. The all-zero
          // value was caught above and never gets this far.
          w.String(text.substr(0, 10));  // midnight: the date alone
        } else {
          w.String(text);
        }
        break;
      default:
        w.String(text);
    }
  }
  w.EndObject();
}

std::vector<size_t> SortedColumnOrder(const std::vector<db::Column>& columns) {
  // Indexes are sorted rather than the columns, because row cells stay in query order. Columns
  // named b, a, C give 2, 1, 0.
  std::vector<size_t> order(columns.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return columns[a].name < columns[b].name; });
  return order;
}

}  // namespace rovalt::service
