#pragma once
// Form 17, the property: one row per acquisition (code 400) up to the month end whose value still
// exceeds its share of the asset's depreciation.

#include <cstdint>
#include <string>
#include <vector>

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

// The coordinate every row carries: one fixed point of the installation.
inline constexpr const char* kForm17Koordinat = "-6.1754, 106.8272";

const std::vector<std::string>& Form17ColumnNames();

// An asset's depreciation (whole rupiah) shared over its acquisitions by their values (cents):
// each share rounded down, the remainder on the last; with no positive total all of it on the last.
std::vector<int64_t> Form17Shares(int64_t depreciation, const std::vector<int64_t>& pokok_cents);

// The address as written: trimmed, "Alamat" when empty or when all three parts were, at most
// 50 bytes ending on a whole character.
std::string Form17Address(const std::string& built);

// The single-mode calculator: the form is replaced in one transaction, or left as it was.
void HitungForm17Task(const Job& job);

}  // namespace rovalt::lapbul::calc
