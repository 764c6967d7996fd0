/*
 * Encodes database rows straight into JSON text, without building a document in between. Each list
 * has a Fields table naming its keys and what a NULL becomes, and Collect applies it to the rows
 * the repository streams in. The finished text and its counts return as a LookupList.
 */
#include "modules/common/reference_service.h"

#include <array>
#include <string_view>

#include "pkg/logger/logger.h"
#include "pkg/response/json.h"

namespace rovalt::service {
namespace {

enum class Kind {
  kKey,       // NULL: the row is left out
  kName,      // NULL: ""
  kNullable,  // NULL: null
};

// A field's place in its array is also its place in the SELECT, so reordering either one alone
// would put values under the wrong names.
struct Field {
  std::string_view name;
  Kind kind;
};

template <size_t N>
using Fields = std::array<Field, N>;

constexpr Fields<5> kPerkiraan = {{{"kode_perk", Kind::kKey},
                                   {"kode_induk", Kind::kNullable},
                                   {"nama_perk", Kind::kName},
                                   {"type_perk", Kind::kNullable},
                                   {"g_or_d", Kind::kNullable}}};
constexpr Fields<4> kNasabah = {{{"nasabah_id", Kind::kKey},
                                 {"nama_nasabah", Kind::kName},
                                 {"alamat", Kind::kNullable},
                                 {"jenis_debitur", Kind::kNullable}}};
constexpr Fields<4> kAba = {{{"no_rekening", Kind::kKey},
                             {"nama_bank", Kind::kNullable},
                             {"no_alternatif", Kind::kNullable},
                             {"no_rekening_bank", Kind::kNullable}}};

// The key prefixes ("{\"kode_perk\":" …) encoded once per list.
template <size_t N>
std::array<std::string, N> KeyTexts(const Fields<N>& fields) {
  std::array<std::string, N> out;
  for (size_t i = 0; i < N; ++i) {
    // The opening brace belongs to the first key and a comma to the others: `{"nasabah_id":` and
    // then `,"nama_nasabah":`.
    out[i] = i == 0 ? '{' : ',';
    json::AppendQuoted(out[i], fields[i].name);
    out[i] += ':';
  }
  return out;
}

template <size_t N, class Read>
LookupList Collect(std::string_view table, const Fields<N>& fields, Read&& read) {
  const std::array<std::string, N> keys = KeyTexts(fields);
  LookupList list;
  list.json = '[';
  read([&](const db::Row& row) {
    // Keeps the indexing below inside the row.
    if (row.size() < N) return;
    // Keys are checked before any text is appended, so a skipped row leaves no half-written record
    // behind.
    for (size_t i = 0; i < N; ++i) {
      if (fields[i].kind == Kind::kKey && !row[i]) {
        ++list.skipped;
        return;
      }
    }
    // Goes by records written, not rows received: if the first row is skipped, the second still
    // starts without a comma.
    if (list.rows > 0) list.json += ',';
    for (size_t i = 0; i < N; ++i) {
      list.json += keys[i];
      if (row[i]) {
        // Values arrive as text and stay JSON strings, so an id of 17 is answered as "17".
        json::AppendQuoted(list.json, *row[i]);
      } else if (fields[i].kind == Kind::kName) {
        list.json += "\"\"";
      } else {
        list.json += "null";
      }
    }
    list.json += '}';
    ++list.rows;
  });
  list.json += ']';
  if (list.skipped > 0) {
    // One line for the whole list with the total, instead of one for each skipped row.
    ROVALT_LOG("⚠️ [REFERENSI] {} baris {} tanpa {} dilewati", list.skipped, table, fields[0].name);
  }
  return list;
}

}  // namespace

LookupList ReferenceService::GetPerkiraan(const Context& ctx) {
  return Collect("perkiraan", kPerkiraan,
                 [&](const repository::RowFn& f) { repo_.GetPerkiraan(ctx, f); });
}

LookupList ReferenceService::GetNasabah(const Context& ctx) {
  return Collect("nasabah", kNasabah,
                 [&](const repository::RowFn& f) { repo_.GetNasabah(ctx, f); });
}

LookupList ReferenceService::GetAba(const Context& ctx) {
  return Collect("aba", kAba, [&](const repository::RowFn& f) { repo_.GetAba(ctx, f); });
}

}  // namespace rovalt::service
