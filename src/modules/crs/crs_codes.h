#pragma once
// The code values the CRS files may carry. A stored value is kept as it was sent (the review
// screens store what staff type); the exports check each code they write against these lists
// before the first byte, because a delivered file that the receiver's schema refuses cannot be
// taken back. Stateless and thread-safe.

#include <cstddef>
#include <string_view>

#include "pkg/utils/error.h"

namespace rovalt::crs {

enum class CodeList {
  kCountry,          // ISO 3166-1 alpha-2, upper case: residence, issuer, address, nationality
  kCurrency,         // ISO 4217, upper case
  kDataKind,         // domestic JenisData
  kInstitutionKind,  // domestic JenisLembagaKeuangan
  kAccountStatus,    // domestic StsRekening
  kHolderKind,       // INDIVIDUAL, ENTITAS
  kHolderSelfCert,   // an account holder's self-certification
  kPersonSelfCert,   // a controlling person's self-certification
  kDueDiligence,
  kAccountType,
  kAcctHolderType,
  kPersonRole,       // a controlling person's type
};

// The number of entries of a list.
size_t CodeCount(CodeList list);
// True when `value` is exactly one of the list's entries (letter case counts).
bool IsCode(CodeList list, std::string_view value);
// Throws InvalidInput "<field> tidak valid pada rekening <account>: <value>" unless IsCode.
void RequireCode(CodeList list, std::string_view field, std::string_view account,
                 std::string_view value);

}  // namespace rovalt::crs
