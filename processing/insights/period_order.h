// Sales periods in calendar order, when every one of them reads as a date, a month, a quarter or
// a year.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantoro {

/// A sortable key of the calendar time `period` names (year * 10000 + month * 100 + day; a
/// quarter counts as its first month, a month or quarter as its first day), or nullopt when it
/// names none. Read: 2024-01, 2024/01, 2024.01, 202401, 2024-01-15, 20240115, 01/2024, 1-2024,
/// 01.2024, 15.01.2024, 01/15/2024 (month first unless the first number is above 12), Jan 2024,
/// January 2024, Jan-2024, Jan-24, 2024 Jan, 2024-Q1, 2024Q1, Q1 2024, Q1-2024, and a year alone.
/// Surrounding blanks are ignored; letter case does not matter.
std::optional<std::int64_t> period_key(std::string_view period);

}  // namespace vantoro
