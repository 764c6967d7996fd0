// The code lists a CRS file may carry, as data: the countries (ISO 3166-1 alpha-2) and
// currencies (ISO 4217) of the published standards, and the value lists of the two documents.
// Each list is in ascending order, so that a lookup is a binary search.

#include "modules/crs/crs_codes.h"

#include <algorithm>
#include <span>

namespace rovalt::crs {
namespace {

// ISO 3166-1 alpha-2, 249 codes.
constexpr std::string_view kCountries[] = {
    "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AX", "AZ",
    "BA", "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BQ", "BR", "BS",
    "BT", "BV", "BW", "BY", "BZ", "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN",
    "CO", "CR", "CU", "CV", "CW", "CX", "CY", "CZ", "DE", "DJ", "DK", "DM", "DO", "DZ", "EC", "EE",
    "EG", "EH", "ER", "ES", "ET", "FI", "FJ", "FK", "FM", "FO", "FR", "GA", "GB", "GD", "GE", "GF",
    "GG", "GH", "GI", "GL", "GM", "GN", "GP", "GQ", "GR", "GS", "GT", "GU", "GW", "GY", "HK", "HM",
    "HN", "HR", "HT", "HU", "ID", "IE", "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE", "JM",
    "JO", "JP", "KE", "KG", "KH", "KI", "KM", "KN", "KP", "KR", "KW", "KY", "KZ", "LA", "LB", "LC",
    "LI", "LK", "LR", "LS", "LT", "LU", "LV", "LY", "MA", "MC", "MD", "ME", "MF", "MG", "MH", "MK",
    "ML", "MM", "MN", "MO", "MP", "MQ", "MR", "MS", "MT", "MU", "MV", "MW", "MX", "MY", "MZ", "NA",
    "NC", "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR", "NU", "NZ", "OM", "PA", "PE", "PF", "PG",
    "PH", "PK", "PL", "PM", "PN", "PR", "PS", "PT", "PW", "PY", "QA", "RE", "RO", "RS", "RU", "RW",
    "SA", "SB", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM", "SN", "SO", "SR", "SS",
    "ST", "SV", "SX", "SY", "SZ", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL", "TM", "TN", "TO",
    "TR", "TT", "TV", "TW", "TZ", "UA", "UG", "UM", "US", "UY", "UZ", "VA", "VC", "VE", "VG", "VI",
    "VN", "VU", "WF", "WS", "YE", "YT", "ZA", "ZM", "ZW",
};

// ISO 4217 alphabetic codes, 181 codes.
constexpr std::string_view kCurrencies[] = {
    "AED", "AFN", "ALL", "AMD", "ANG", "AOA", "ARS", "AUD", "AWG", "AZN", "BAM", "BBD", "BDT", "BGN",
    "BHD", "BIF", "BMD", "BND", "BOB", "BOV", "BRL", "BSD", "BTN", "BWP", "BYN", "BZD", "CAD", "CDF",
    "CHE", "CHF", "CHW", "CLF", "CLP", "CNY", "COP", "COU", "CRC", "CUC", "CUP", "CVE", "CZK", "DJF",
    "DKK", "DOP", "DZD", "EGP", "ERN", "ETB", "EUR", "FJD", "FKP", "GBP", "GEL", "GHS", "GIP", "GMD",
    "GNF", "GTQ", "GYD", "HKD", "HNL", "HRK", "HTG", "HUF", "IDR", "ILS", "INR", "IQD", "IRR", "ISK",
    "JMD", "JOD", "JPY", "KES", "KGS", "KHR", "KMF", "KPW", "KRW", "KWD", "KYD", "KZT", "LAK", "LBP",
    "LKR", "LRD", "LSL", "LYD", "MAD", "MDL", "MGA", "MKD", "MMK", "MNT", "MOP", "MRU", "MUR", "MVR",
    "MWK", "MXN", "MXV", "MYR", "MZN", "NAD", "NGN", "NIO", "NOK", "NPR", "NZD", "OMR", "PAB", "PEN",
    "PGK", "PHP", "PKR", "PLN", "PYG", "QAR", "RON", "RSD", "RUB", "RWF", "SAR", "SBD", "SCR", "SDG",
    "SEK", "SGD", "SHP", "SLE", "SLL", "SOS", "SRD", "SSP", "STN", "SVC", "SYP", "SZL", "THB", "TJS",
    "TMT", "TND", "TOP", "TRY", "TTD", "TWD", "TZS", "UAH", "UGX", "USD", "USN", "UYI", "UYU", "UYW",
    "UZS", "VED", "VES", "VND", "VUV", "WST", "XAF", "XAG", "XAU", "XBA", "XBB", "XBC", "XBD", "XCD",
    "XDR", "XOF", "XPD", "XPF", "XPT", "XSU", "XTS", "XUA", "XXX", "YER", "ZAR", "ZMW", "ZWL",
};

// In this and the following lists a new value must go in at its sorted place. Out of order, the
// binary search could miss values that are present and an export would refuse a valid code.
constexpr std::string_view kDataKinds[]        = {"DJP1", "DJP2", "DJP3"};
// Holds "DI", the kind GetConfig and SaveConfig fall back to when none is set; removing it would
// make that default fail its own check.
constexpr std::string_view kInstitutionKinds[] = {"CI", "DI", "IE", "IN"};
constexpr std::string_view kAccountStatuses[]  = {"01", "02", "03"};
constexpr std::string_view kHolderKinds[]      = {"ENTITAS", "INDIVIDUAL"};
// Kept apart from the controlling persons' values below: "CRS900" passes for kHolderSelfCert but
// not for kPersonSelfCert, so the caller has to choose the list by whose certification it writes.
constexpr std::string_view kHolderSelfCerts[]  = {"CRS900", "CRS901", "CRS902"};
// The order is that of text, not of numbers. As text "CRS1000" comes before "CRS900", because "1"
// is less than "9", so joining this list to the one above would mean placing these entries first.
constexpr std::string_view kPersonSelfCerts[]  = {"CRS1000", "CRS1001", "CRS1002"};
constexpr std::string_view kDueDiligence[]     = {"CRS1200", "CRS1201", "CRS1202"};
constexpr std::string_view kAccountTypes[]     = {"CRS1100", "CRS1101", "CRS1102", "CRS1103"};
// Whole values are compared, so neither "CRS10" nor "CRS1010" matches "CRS101".
constexpr std::string_view kAcctHolderTypes[]  = {"CRS101", "CRS102", "CRS103"};
// Runs without a gap from CRS801 to CRS813, so CodeCount gives 13, and "CRS814" sorts past the
// last entry and is refused.
constexpr std::string_view kPersonRoles[]      = {"CRS801", "CRS802", "CRS803", "CRS804", "CRS805",
                                                  "CRS806", "CRS807", "CRS808", "CRS809", "CRS810",
                                                  "CRS811", "CRS812", "CRS813"};

// Returns a view of a constant array with static lifetime, so nothing is copied and the span stays
// valid after the call. The switch has no default label, which lets a compiler warn when a new
// CodeList value has no case here.
std::span<const std::string_view> Entries(CodeList list) {
  switch (list) {
    case CodeList::kCountry:         return kCountries;
    case CodeList::kCurrency:        return kCurrencies;
    case CodeList::kDataKind:        return kDataKinds;
    case CodeList::kInstitutionKind: return kInstitutionKinds;
    case CodeList::kAccountStatus:   return kAccountStatuses;
    case CodeList::kHolderKind:      return kHolderKinds;
    case CodeList::kHolderSelfCert:  return kHolderSelfCerts;
    case CodeList::kPersonSelfCert:  return kPersonSelfCerts;
    case CodeList::kDueDiligence:    return kDueDiligence;
    case CodeList::kAccountType:     return kAccountTypes;
    case CodeList::kAcctHolderType:  return kAcctHolderTypes;
    case CodeList::kPersonRole:      return kPersonRoles;
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer. The empty
  // span makes CodeCount zero and IsCode false, so RequireCode refuses every value for such a
  // list.
  return {};
}

}  // namespace

size_t CodeCount(CodeList list) { return Entries(list).size(); }

bool IsCode(CodeList list, std::string_view value) {
  const auto entries = Entries(list);
  // Compares byte by byte, without trimming or folding case. "IDR" looked up among the countries
  // falls between "ID" and "IE" and is not found, "id" sorts after all the upper-case entries, and
  // an empty value sorts before the first one; each gives false.
  return std::binary_search(entries.begin(), entries.end(), value);
}

// `field` and `account` serve only the message and do not affect the check. Three neighbouring
// parameters have the same type, so swapped arguments compile and would test the wrong text.
void RequireCode(CodeList list, std::string_view field, std::string_view account,
                 std::string_view value) {
  // With field "Negara", account "123" and value "XX" the text is "Negara tidak valid pada
  // rekening 123: XX". An empty value is refused too, so a caller with an optional field must skip
  // the call when it is blank.
  if (!IsCode(list, value))
    throw InvalidInput(std::string(field) + " tidak valid pada rekening " + std::string(account) +
                       ": " + std::string(value));
}

}  // namespace rovalt::crs
