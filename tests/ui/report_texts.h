// Report texts that several window tests load.
#pragma once

namespace vantoro::testing {

// The header line of a report, its columns in the usual order.
inline constexpr const char* report_header =
    "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n";

// A one-row report unlike the others the tests load, for a load that replaces what is shown.
inline constexpr const char* other_report_text =
    "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n"
    "Zeta,SG,Stream,10,1,2024-03\n";

}  // namespace vantoro::testing
