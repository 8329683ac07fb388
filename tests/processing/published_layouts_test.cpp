// The column proposal on the statement layouts that distributors, stores and label systems
// publish in their help pages: each case names its source, lists the layout's columns with a
// value of the kind the source describes, and the header the proposal must take for each
// statement column (nullopt: the layout has no such column, or it must be chosen by hand).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "processing/report_preview.h"
#include "processing/result_bundle.h"
#include "tests/processing/temp_file.h"

namespace vantoro {
namespace {

using testing_support::temp_file;
using opt = std::optional<std::string>;

struct published_layout {
    const char* source;
    char delimiter;
    // Header and a value of each column, in the layout's order; a value holding "#" takes the
    // row number (1, 2, 3) there, so that numbers differ from row to row.
    std::vector<std::pair<const char*, const char*>> columns;
    // Store Name, Sales Region, Sales Type, Units of Sold, Final Royalty, Sales Period.
    std::vector<opt> picks;
};

std::string known_header_line() {
    return "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n";
}

std::string row_value(std::string value, int row) {
    for (std::size_t at = value.find('#'); at != std::string::npos; at = value.find('#'))
        value.replace(at, 1, std::to_string(row));
    return value;
}

std::string statement_text(const published_layout& l) {
    std::string text;
    for (int row = 0; row <= 3; ++row) {
        for (std::size_t c = 0; c < l.columns.size(); ++c) {
            if (c > 0) text += l.delimiter;
            text += row == 0 ? l.columns[c].first : row_value(l.columns[c].second, row);
        }
        text += '\n';
    }
    return text;
}

const published_layout layouts[] = {
    {"DistroKid earnings TSV (TrackShift wiki, 'Column Definitions: Distrokid')", '\t',
     {{"Reporting Date", "2024-03-0#"}, {"Sale Month", "2024-01"}, {"Store", "Spotify"}, {"Artist", "Mira Vale"},
      {"Title", "Lantern Street"}, {"ISRC", "QZK6H240001#"}, {"UPC", "019876540001#"}, {"Quantity", "1#0"},
      {"Team Percentage", "100"}, {"Song/Album", "Song"}, {"Country of Sale", "US"},
      {"Songwriter Royalties Withheld", "0.0#"}, {"Earnings (USD)", "0.4#1"}},
     {"Store", "Country of Sale", std::nullopt, "Quantity", "Earnings (USD)", "Sale Month"}},
    {"DistroKid earnings detail, 2014 (bobbyprincemusic.blogspot.com, March 2014 post on DistroKid's Bank page)", ',',
     {{"Sale Month", "2013-12"}, {"Store", "iTunes"}, {"Artist", "Mira Vale"}, {"Title", "Low Tide"},
      {"Quantity", "#"}, {"Customer Paid", "0.99"}, {"Your Royalties", "0.6#"}, {"Country of Sale", "GB"},
      {"Exchange Rate (USD)", "1.6#"}, {"Tax Withheld", "0"}, {"Earnings (USD)", "1.0#"}},
     {"Store", "Country of Sale", std::nullopt, "Quantity", "Earnings (USD)", "Sale Month"}},
    {"TuneCore sales report (TrackShift wiki, 'Column Definitions: Tunecore')", ',',
     {{"Sales Period", "2024-01-01"}, {"Posted Date", "2024-03-15"}, {"Store Name", "Apple Music"},
      {"Country Of Sale", "RU"}, {"Artist", "Mira Vale"}, {"Release Type", "Album"}, {"Release Title", "Low Tide"},
      {"Song Title", "Rivers"}, {"Label", "Tidewater"}, {"UPC", "019876540002#"}, {"Optional UPC", ""},
      {"TC Song ID", "99#"}, {"Optional ISRC", "QZK6H240002#"}, {"Sales Type", "Streaming"},
      {"# Units Sold", "2#"}, {"Per Unit Price", "0.004"}, {"Net Sales", "0.0#"}, {"Net Sales Currency", "USD"},
      {"Exchange Rate", "0.79"}, {"Total Earned", "0.0#5"}, {"Currency", "GBP"}},
     {"Store Name", "Country Of Sale", "Sales Type", "# Units Sold", "Total Earned", "Sales Period"}},
    {"Cargo Distribution royalty_extended.csv (TrackShift wiki, 'Column Definitions: Cargo Distribution')", ',',
     {{"Royalty ID", "88#"}, {"Asset ISRC", "QZK6H240003#"}, {"Asset Title", "Rivers"}, {"Asset Artist", "Mira Vale"},
      {"Sale net receipts calculation", "net"}, {"Sale net receipts", "1.#0"}, {"Contract deal term", "50%"},
      {"Reported Royalty", "0.#5"}, {"Asset/Product", "Asset"}, {"Territory", "GB"}, {"Quantity", "3#"},
      {"Sale Type", "Stream"}, {"Sale User Type", "Premium"}, {"Sale Start date", "2024-01-01"},
      {"Sale End date", "2024-01-31"}, {"Sale Store Name", "Deezer"}, {"DSP", "Deezer"},
      {"Exchange Rate", "1"}, {"Currency", "GBP"}, {"Product UPC", "019876540003#"}},
     {"Sale Store Name", "Territory", "Sale Type", "Quantity", "Reported Royalty", "Sale Start date"}},
    {"Reprtoir, supported statement columns (docs.reprtoir.com/docs/statements-files)", ',',
     {{"Sale Date", "2024-01"}, {"Reporting Date", "2024-03"}, {"Retailer", "Spotify"}, {"Country", "FR"},
      {"ISRC", "QZK6H240004#"}, {"Track Title", "Rivers"}, {"Track Artist", "Mira Vale"}, {"UPC code", "01987654#"},
      {"Sale Type", "Stream"}, {"Sale Subtype", "Premium"}, {"Quantity", "4#"}, {"Gross Amount", "0.2#"},
      {"Net Amount", "0.1#"}},
     {"Retailer", "Country", "Sale Type", "Quantity", "Net Amount", "Sale Date"}},
    {"SmartRights digital distribution sales export (smartrights.com help, 'Como exportar planilha de vendas "
     "de distribuição digital por período')",
     ',',
     {{"begin_date", "2024-01-01"}, {"end_date", "2024-01-31"}, {"import_date", "2024-03-02"},
      {"country_code", "BR"}, {"country", "Brazil"}, {"isrc", "QZK6H240005#"}, {"track_title", "Rivers"},
      {"store_name", "Deezer"}, {"offer_type", "premium"}, {"sale_type", "stream"}, {"usage_type", "on demand"},
      {"total_sales", "0.#2"}, {"distributor_tax", "0.01"}, {"distributor_net_sales", "0.#0"}, {"net_sales", "0.0#"},
      {"currency", "USD"}, {"currency_rate", "5.0#"}, {"real_total_sales", "1.#"}, {"real_net_sales", "0.#3"},
      {"units", "5#"}, {"distributor", "ONErpm"}},
     {"store_name", "country_code", "sale_type", "units", "real_net_sales", "begin_date"}},
    {"SmartRights digital mechanicals sales export (smartrights.com help, 'How to export a digital mechanical "
     "sales spreadsheet by period')",
     ',',
     {{"begin_date", "2024-02-01"}, {"end_date", "2024-02-29"}, {"country_code", "PT"}, {"country", "Portugal"},
      {"iswc", "T-12345678#-1"}, {"song_title", "Rivers"}, {"store_name", "Spotify"}, {"offer_type", "free"},
      {"sale_type", "stream"}, {"usage_type", "ad supported"}, {"total_sales", "0.#"}, {"net_sales", "0.0#"},
      {"currency", "EUR"}, {"currency_rate", "6.1"}, {"real_total_sales", "#.2"}, {"real_net_sales", "0.#1"},
      {"units", "7#"}},
     {"store_name", "country_code", "sale_type", "units", "real_net_sales", "begin_date"}},
    {"SmartRights licensing sales export (smartrights.com help, 'How to export licensing sales spreadsheet')", ',',
     {{"deal_scope_name", "Worldwide"}, {"begin_date", "2024-01-01"}, {"end_date", "2024-03-31"},
      {"country_code", "US"}, {"store_name", "Sync Shop"}, {"distribution_channel", "sync"},
      {"total_sales", "1#0.00"}, {"partner_sales", "#0.00"}, {"net_sales", "#5.00"}, {"currency", "USD"},
      {"currency_rate", "5.0"}, {"real_total_sales", "5#0.00"}, {"real_net_sales", "2#5.00"}, {"units", "#"}},
     {"store_name", "country_code", std::nullopt, "units", "real_net_sales", "begin_date"}},
    {"Confirmed sales report (sepulchralsilence.zendesk.com, article 17673834023954)", ',',
     {{"start_date", "2024-01-01"}, {"end_date", "2024-01-31"}, {"confirmation_report_date", "2024-03-10"},
      {"country", "ES"}, {"currency", "USD"}, {"type", "t"}, {"units", "1#"}, {"unit_price", "0.00#"},
      {"gross_total", "0.0#"}, {"channel_costs", "0.00#"}, {"taxes", "0"}, {"net_total", "0.0#"},
      {"currency_rate", "0.9#"}, {"gross_total_client_currency", "0.0#"}, {"net_total_client_currency", "0.0#1"},
      {"user", "label@example.org"}, {"channel", "Spotify"}, {"label", "Tidewater"}, {"release", "Low Tide"},
      {"upc", "019876540006#"}, {"track", "Rivers"}, {"isrc", "QZK6H240006#"}},
     {"channel", "country", "type", "units", "net_total_client_currency", "start_date"}},
    {"OFFstep detailed monthly report, Masters tab (support.offstep.com, 'Understanding the Detailed Monthly "
     "Report')",
     ',',
     {{"Album Title", "Low Tide"}, {"Track Title", "Rivers"}, {"Artists", "Mira Vale"}, {"Label", "Tidewater"},
      {"Product type", "track"}, {"Store", "Tidal"}, {"Territory", "NO"}, {"Sales type", "stream"},
      {"Transaction Month", "2024-01-01"}, {"Accounted Date", "2024-03-31"}, {"Original Currency", "NOK"},
      {"Gross (Original Currency)", "#.50"}, {"Exchange Rate", "0.09"}, {"Currency", "EUR"}, {"Gross", "0.#3"},
      {"Quantity", "9#"}, {"Average Unit", "0.003"}, {"Share", "85%"}, {"Fees", "0.0#"}, {"Net", "0.#1"}},
     {"Store", "Territory", "Sales type", "Quantity", "Net", "Transaction Month"}},
    {"Bandcamp sales report (get.bandcamp.help, 'Reading your sales report')", ',',
     {{"date", "1/0#/24 10:22am"}, {"paid to", "PayPal"}, {"item type", "album"}, {"item name", "Low Tide"},
      {"artist", "Mira Vale"}, {"currency", "USD"}, {"item price", "#.00"}, {"quantity", "1"},
      {"discount code", ""}, {"sub total", "#.00"}, {"additional fan contribution", "0"}, {"seller tax", ""},
      {"marketplace tax", "0.#0"}, {"tax rate", "0"}, {"collection society share", ""}, {"shipping", ""},
      {"transaction fee", "0.3#"}, {"fee type", "paypal"}, {"item total", "#.00"}, {"amount you received", "#.60"},
      {"paypal transaction id", "8TX#"}, {"net amount", "#.45"}, {"package", "digital download"}},
     {std::nullopt, std::nullopt, "item type", "quantity", "net amount", "date"}},
    {"The Orchard label statement (header as quoted in a public royalty importer's test file)", ',',
     {{"Period", "2017M10"}, {"Activity Period", "Oct 2017"}, {"Artist Name", "Mira Vale"},
      {"Imprint Label", "Tidewater"}, {"Release Name", "Low Tide"}, {"Track Name", "Rivers"},
      {"ISRC", "QZK6H240007#"}, {"Orchard UPC", "19348383838#"}, {"Trans Type", "Stream"}, {"DMS", "Spotify"},
      {"Territory", "ES"}, {"Quantity", "1500#"}, {"Label Share Net Receipts", "4#0.75"}},
     {"DMS", "Territory", "Trans Type", "Quantity", "Label Share Net Receipts", "Activity Period"}},
    {"iMusician sales report (de.support.imusiciandigital.com, article 1196)", ',',
     {{"Sales Date", "2024-01"}, {"Statement Date", "2024-04"}, {"Artist", "Mira Vale"},
      {"Release title", "Low Tide"}, {"Barcode", "019876540008#"}, {"Label", "Tidewater"},
      {"ISRC", "QZK6H240008#"}, {"Track Title", "Rivers"}, {"Track Version", ""}, {"Shop", "Deezer"},
      {"Transaction Type", "Stream"}, {"Country", "CH"}, {"Quantity", "3#"}, {"Revenue EUR", "0.0#7"}},
     {"Shop", "Country", "Transaction Type", "Quantity", "Revenue EUR", "Sales Date"}},
    {"Amuse financial statements (support.amuse.io, 'Financial Statements')", ',',
     {{"Transaction date", "2024-03-1#"}, {"Type", "credit"}, {"Source", "royalties"},
      {"Royalty Date", "2024-01-01"}, {"Service", "Spotify"}, {"UPC", "019876540009#"}, {"ISRC", "QZK6H240009#"},
      {"Artist", "Mira Vale"}, {"Release", "Low Tide"}, {"Track", "Rivers"}, {"Quantity", "2#0"},
      {"Amount", "0.#0"}, {"Split", "50"}, {"Total", "0.#5"}},
     {"Service", std::nullopt, std::nullopt, "Quantity", "Total", "Royalty Date"}},
    {"Nethansa sales, cost and profit report (help.nethansa.com, 'Sales, cost and profit report')", ',',
     {{"Order Number", "302-#"}, {"Product Name", "Low Tide LP"}, {"Marketplace", "amazon.de"},
      {"Fulfillment", "Merchant"}, {"Order Date", "2024-01-1#"}, {"Status", "Shipped"},
      {"Ship To Country", "DE"}, {"EAN", "019876540010#"}, {"Quantity", "#"}, {"Grand Total", "2#.90"},
      {"Grand Total (EUR)", "2#.90"}, {"Grand Total (base currency)", "1#4.00"}},
     {"Marketplace", "Ship To Country", std::nullopt, "Quantity", "Grand Total (base currency)", "Order Date"}},
    {"Beatport statement export (support.beatport.com, 'Understanding your .CSV export file')", ',',
     {{"PRODUCT_UPC", "019876540011#"}, {"TRACK_ISRC_CODE", "QZK6H240011#"}, {"LABEL", "Tidewater"},
      {"RELEASE", "Low Tide"}, {"TRACK_TITLE", "Rivers"}, {"TERRITORY", "DEU"}, {"PURCHASE_STATUS", "general"},
      {"FORMAT", "mp3"}, {"DELIVERY", "download"}, {"TRANSACTION_DATE", "2024-01-1#"}, {"CONTENT_TYPE", "single"},
      {"TRACK_COUNT", "1"}, {"GROSS_CONTENT_REVENUE", "1.#9"}, {"PAID_PRICE", "1.#9"},
      {"NET_CONTENT_REVENUE", "0.#5"}, {"MECHANICAL_WITHHOLDING", "0.1#"}},
     {std::nullopt, "TERRITORY", "CONTENT_TYPE", std::nullopt, "NET_CONTENT_REVENUE", "TRANSACTION_DATE"}},
};

TEST(published_layouts, the_proposal_takes_the_columns_the_sources_describe) {
    for (const published_layout& l : layouts) {
        SCOPED_TRACE(l.source);
        temp_file file(statement_text(l));
        const report_preview preview = preview_report(file.path(), {});
        std::vector<opt> picks;
        for (const auto& [name, header] : preview.proposal.picks) picks.push_back(header);
        EXPECT_EQ(picks, l.picks);
    }
}

// Headers met in statements users loaded, beside the published ones: a money column called
// "Subtotal", a store column called "DMS", units called "report_usage", two net amounts of which
// the one in the account's currency is the royalty.
TEST(published_layouts, the_proposal_reads_headers_met_in_statements) {
    struct Case { const char* name; std::string report; std::vector<opt> picks; };
    const Case cases[] = {
        {"a money column called Subtotal", "Retailer,Country,Quantity,Subtotal,Month\nA,US,10,1.50,2024-01\n",
         {"Retailer", "Country", std::nullopt, "Quantity", "Subtotal", "Month"}},
        {"a store column called DMS", "DMS,Territory,Units,Royalty,Period\nA,US,10,1.50,2024-01\n",
         {"DMS", "Territory", std::nullopt, "Units", "Royalty", "Period"}},
        {"units called report_usage", "dsp,territory,report_usage,net_revenue,period\nA,US,10,1.50,2024-01\n",
         {"dsp", "territory", std::nullopt, "report_usage", "net_revenue", "period"}},
        {"two net amounts, one in the account's currency",
         "Store,Country,Units,Net Revenue,Net Revenue (account currency),Month\nA,US,10,1.50,1.38,2024-01\n",
         {"Store", "Country", std::nullopt, "Units", "Net Revenue (account currency)", "Month"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.report);
        const report_preview preview = preview_report(file.path(), {});
        std::vector<opt> picks;
        for (const auto& [name, header] : preview.proposal.picks) picks.push_back(header);
        EXPECT_EQ(picks, c.picks);
    }
}

// Where two headers fit one column, the preview names the other one, for the dialog to show its
// values beside the pick's; a column the resolver settles, or one header alone, names none.
TEST(published_layouts, the_preview_names_a_second_header_that_fits) {
    using pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case { const char* name; std::string report; pairs runners_up; };
    const Case cases[] = {
        {"net in the sale's currency beside net in the client's",
         "channel,country,units,net_total,net_total_client_currency,start_date\nA,ES,10,0.05,0.04,2024-01-01\n",
         {{"Final Royalty", "net_total"}}},
        {"two store names", "Retailer,DSP,Territory,Quantity,Reported Royalty,Sale Start date\n"
                            "Deezer,Deezer,GB,3,0.25,2024-01-01\n",
         {{"Store Name", "DSP"}}},
        {"the known headers", known_header_line() + "A,US,S,1,2,2024-01\n", {}},
        {"one amount", "Retailer,Country,Quantity,Royalty,Month\nA,US,10,1.50,2024-01\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.report);
        EXPECT_EQ(preview_report(file.path(), {}).runners_up, c.runners_up);
    }
}

}  // namespace
}  // namespace vantoro
