#include "processing/reading/delimiter_detection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/processing/temp_file.h"
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "processing/reading/delimiter_value_types.h"
#include "processing/report_table.h"

namespace vantoro {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

const std::nullopt_t undecided = std::nullopt;

struct sniff_case {
    const char* name;
    std::string sample;
    std::optional<char32_t> want;
};

// Cases of the kinds real reports and exports come in; each names what makes it hard.
const sniff_case sniff_cases[] = {
    // The usual four.
    {"comma report", "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty\nSpotify,ID,Stream,120,1.50\n"
                     "Deezer,US,Download,4,0.36\nApple Music,GB,Stream,77,0.98\n", ','},
    {"semicolon report", "Store Name;Sales Region;Units;Royalty\nSpotify;ID;120;1.50\nDeezer;US;4;0.36\n", ';'},
    {"tab report", "Store Name\tSales Region\tUnits\tRoyalty\nSpotify\tID\t120\t1.50\nDeezer\tUS\t4\t0.36\n", '\t'},
    {"pipe report", "Store Name|Sales Region|Units|Royalty\nSpotify|ID|120|1.50\nDeezer|US|4|0.36\n", '|'},
    {"numbers only, comma", "1,2,3\n4,5,6\n7,8,9\n", ','},
    {"numbers only, semicolon", "1;2;3\n4;5;6\n", ';'},
    {"US decimals, comma", "1.5,2.25,3.75\n4.5,5.25,6.75\n", ','},
    {"every field quoted", "\"a\",\"b\",\"c\",\"d\"\n\"1\",\"2\",\"3\",\"4\"\n", ','},
    {"blank after each comma", "a, b, c\n1, 2, 3\n4, 5, 6\n", ','},
    {"trailing delimiters", "a;b;c;\n1;2;3;\n4;5;6;\n", ';'},
    {"empty cells", "a,b,c,d\n1,,,4\n,,3,\n5,6,,\n", ','},
    {"comma with blanks after, no header", "Budi's Cafe, Jakarta, ID, 1/2/03, Live\nToko Musik, Bandung, ID, 12/28/02, DJ\n", ','},
    {"large numbers and exponents, semicolon", "2147483648;43.0e12;17;abc\n147483648;43.0e2;17;abc\n47483648;43.0;170;abc\n", ';'},
    {"tab with empty last fields", "aaa\tbbb\nAAA\t\nBBB\t\n", '\t'},
    {"wide table", "c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15,c16,c17,c18,c19,c20\n"
                   "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n", ','},

    // Decimal commas make a comma look regular too.
    {"semicolon with decimal commas", "Store;Region;Units;Royalty\nA;ID;10;12,50\nB;US;5;3,25\nC;GB;7;0,75\n", ';'},
    {"semicolon with grouped amounts", "Datum;Betrag;Saldo\n05.01.2024;1.234,56;-12,00\n06.01.2024;-99,90;1.134,66\n", ';'},
    {"semicolon, headerless, decimal commas", "1;2,5;3\n4;5,5;6\n", ';'},
    {"semicolon, one decimal column", "Store;Royalty\nSpotify;12,50\nDeezer;3,25\nJoox;0,01\n", ';'},
    {"tab with decimal commas", "Store\tRoyalty\tShare\nSpotify\t12,50\t3,5%\nDeezer\t3,25\t1,0%\n", '\t'},
    {"pipe with currency and commas", "Store|Royalty\nSpotify|Rp 1.250,50\nDeezer|Rp 300,00\n", '|'},
    {"comma with quoted decimal commas", "Store,Royalty\nSpotify,\"12,50\"\nDeezer,\"3,25\"\n", ','},
    {"semicolon, every row one decimal comma, no header", "Spotify;ID;12,50\nDeezer;US;3,25\nJoox;MY;1,75\n", ';'},

    // Quoted fields hold other candidates.
    {"quoted commas in a comma file", "id,name,city\n1,\"Smith, John\",Berlin\n2,\"Doe, Jane\",\"Paris, FR\"\n", ','},
    {"quoted semicolons in a comma file", "id,note\n1,\"a;b;c\"\n2,\"d;e;f\"\n3,\"g;h;i\"\n", ','},
    {"quoted pipes in a pipe file", "a|b|c\n\"x|y\"|2|3\n4|5|6\n", '|'},
    {"quoted tabs and commas in a semicolon file", "a;b\n\"x\ty, z\";1\n\"u\tv, w\";2\n", ';'},
    {"doubled quotes", "id,text\n1,\"He said \"\"hi, there\"\"\"\n2,\"plain\"\n", ','},
    {"JSON in a quoted field", "id,data\n1,\"{\"\"a\"\": 1, \"\"b\"\": 2}\"\n2,\"{\"\"a\"\": 3}\"\n", ','},
    {"quoted line breaks", "id;text;n\n1;\"line one\nline two, with comma\";5\n2;\"x\";6\n", ';'},
    {"quotes after a blank", "id, name, city\n1, \"Smith, John\", Berlin\n2, \"Doe, Jane\", Paris\n", ','},

    // Text that carries punctuation.
    {"apostrophes in titles", "Title,Artist,Plays\nRock 'n' Roll,Led Zeppelin,12\nDon't Stop Me Now,Queen,40\n"
                              "Sweet Child o' Mine,Guns N' Roses,33\n", ','},
    {"apostrophes, semicolon", "Title;Plays\nRock 'n' Roll;12\nL'amour toujours;40\n", ';'},
    {"unquoted commas in semicolon text", "Name;Address;City\nSmith, John;Main St 1, Apt 2;Berlin\n"
                                          "Doe, Jane;Baker St 5;London\nRoe, Max;Elm St 9;Paris\n", ';'},
    {"names written last, first, semicolon", "Smith, John;ID;12\nDoe, Jane;US;4\nKim, Lee;KR;9\n", ';'},
    {"commas in tab text", "title\tartist\tplays\nHello, World\tAdele\t5\nFoo\tBar, Baz\t7\n", '\t'},
    {"markup and formulas in a pipe file", "id|html|formula\n1|<b>bold</b>|=SUM(A1:A3)\n2|<i>x</i>|=A1*2\n"
                                           "3|{\"k\": 1}|=B2\n", '|'},
    {"prose with semicolons in a comma file", "id,comment\n1,\"Paid; no dispute\"\n2,Late fee applies\n3,OK\n", ','},
    {"region NA and other codes", "Store,Region\nSpotify,NA\nDeezer,N/A\nJoox,ID\n", ','},
    {"unicode text", "Toko;Wilayah;Unit\nCaf\xC3\xA9 Nada;\xE6\x9D\xB1\xE4\xBA\xAC;5\nStra\xC3\x9F" "e;DE;7\n", ';'},

    // Dates, times and timestamps.
    {"timestamps with colons", "ts,a,b\n2024-01-05 12:30:00,5,6\n2024-01-05 12:31:00,5,6\n", ','},
    {"timestamps, no header", "2024-01-05 12:30:00,5,6\n2024-01-05 12:31:00,7,8\n2024-01-05 12:32:00,9,1\n", ','},
    {"ISO timestamps with zones", "created_at;value\n2024-01-05T12:30:00Z;1\n2024-01-05T12:30:00.123+07:00;2\n", ';'},
    {"times in a tab file", "time\tvalue\n12:30:00\t5\n12:31:00\t6\n", '\t'},
    {"slash dates", "date,amount\n2024/01/05,10\n2024/01/06,20\n", ','},
    {"dotted dates, semicolon", "Datum;Menge\n05.01.2024;3\n06.01.2024;4\n", ';'},
    {"US dates with AM/PM", "When,What\n1/5/24 12:30 PM,Stream\n1/6/24 9:05 AM,Download\n", ','},
    {"periods", "Sales Period|Units\n2024-01|5\n2024-02|7\n", '|'},

    // Addresses.
    {"web addresses", "id,url\n1,https://example.com/a?b=1&c=2\n2,http://example.org/x/y\n", ','},
    {"e-mail addresses, semicolon", "name;email\nJohn;john.doe@example.com\nJane;jane@mail.example.org\n", ';'},

    // Short files.
    {"header only, comma", "Store Name,Sales Region,Units of Sold\n", ','},
    {"header only, semicolon", "Store Name;Sales Region;Units of Sold\n", ';'},
    {"header only, tab", "Store Name\tSales Region\n", '\t'},
    {"header only, pipe, no line end", "Store Name|Sales Region|Units", '|'},
    {"header only, quoted, comma", "\"Store, Name\",\"Region\"\n", ','},
    {"one row and header, pipe", "a|b\n1|2\n", '|'},
    {"two rows, tab", "x\ty\n1\t2\n3\t4\n", '\t'},
    {"three lines, semicolon with decimals", "a;b\n1,5;2,5\n3,5;4,5\n", ';'},

    // Layout oddities.
    {"leading blank lines", "\n\n\nStore,Units\nA,1\nB,2\n", ','},
    {"blank lines between rows", "Store;Units\n\nA;1\n\nB;2\n", ';'},
    {"title line above the table", "Royalty Report\nStore,Region,Units,Royalty\nSpotify,ID,10,1.5\nDeezer,US,5,0.75\n", ','},
    {"title lines and a blank line", "Royalty Report\nPeriod: January 2024\n\nStore;Region;Units\nA;ID;1\nB;US;2\nC;GB;3\n", ';'},
    {"comment lines", "# exported 2024-01-05\n# columns: a, b, c\na|b|c\n1|2|3\n4|5|6\n", '|'},
    {"ragged rows", "name,value,notes\nx,1\ny,2,hello\nz,3,,extra\nw,4\n", ','},
    {"spreadsheet separator line", "sep=;\nStore;Units\nA;1\n", ';'},
    {"index column without a name", ",Store,Units\n0,A,1\n1,B,2\n", ','},

    // Exports as banks, shops and distributors write them.
    {"bank export with a key-value preamble",
     "Umsatzanzeige;Datei erstellt am: 05.01.2024 12:30\n\nIBAN;DE12 3456 7890\nKontoname;Girokonto\n"
     "Zeitraum;01.12.2023 - 05.01.2024\nSaldo;1.234,56;EUR\n\nHinweis: alle gebuchten Ums\xC3\xA4tze.\n\n"
     "Buchung;Valuta;Auftraggeber/Empf\xC3\xA4nger;Buchungstext;Verwendungszweck;Saldo;W\xC3\xA4hrung;Betrag;W\xC3\xA4hrung\n"
     "04.01.2024;04.01.2024;Markt GmbH;Lastschrift;DANKE 12345;1.234,56;EUR;-15,67;EUR\n"
     "03.01.2024;03.01.2024;Arbeitgeber AG;Gehalt;Gehalt Januar;1.250,23;EUR;3.200,00;EUR\n"
     "02.01.2024;02.01.2024;Stadtwerke;Lastschrift;Abschlag Strom, Gas;-1.949,77;EUR;-85,00;EUR\n", ';'},
    {"all-quoted export with trailing semicolons",
     "\"Konto:\";\"DE1234 / Girokonto\";\n\n\"Von:\";\"01.12.2023\";\n\n"
     "\"Buchungstag\";\"Buchungstext\";\"Auftraggeber / Beg\xC3\xBCnstigter\";\"Betrag (EUR)\";\n"
     "\"04.01.2024\";\"Lastschrift\";\"Markt GmbH\";\"-15,67\";\n\"03.01.2024\";\"Gutschrift\";\"Arbeitgeber AG\";\"3.200,00\";\n", ';'},
    {"distributor statement, tab",
     "Reporting Date\tSale Month\tStore\tArtist\tTitle\tISRC\tQuantity\tCountry of Sale\tEarnings (USD)\n"
     "2024-01-05\t2023-11\tSpotify\tThe Band\tRock 'n' Roll, Pt. 2\tUSRC12345678\t1234\tUS\t4.123456789\n"
     "2024-01-05\t2023-11\tApple Music\tThe Band\tHello\tUSRC12345679\t12\tGB\t0.09\n", '\t'},
    {"pipe statement with grouped units", "STORE|TERRITORY|PERIOD|UNITS|ROYALTY\nSPOTIFY|ID|202311|1,234|12.3456\n"
                                          "DEEZER|FR|202311|5|0.0123\n", '|'},
    {"blank-grouped amounts, semicolon", "Nom;Pr\xC3\xA9nom;Naissance;Montant\nDupont;Jean;12/03/1980;1 234,56\n"
                                         "Martin;Zo\xC3\xA9;01/01/1990;-12,00\n", ';'},
    {"addresses and amounts quoted, comma", "Name,Address,Amount\n\"Smith, John\",\"123 Main St, Apt 4, Springfield, IL\",\"$1,234.56\"\n"
                                            "\"Doe, Jane\",\"5 Oak Ave, Chicago, IL\",\"$99.00\"\n", ','},

    // Rare delimiters.
    {"caret", "a^b^c\n1^2^3\n4^5^6\n", '^'},
    {"tilde", "name~value\nfoo~1\nbar~2\n", '~'},
    {"colon", "name:value:other\nfoo:1:x\nbar:2:y\n", ':'},
    {"hash with quotes, header only", "\"Amount\"#\"Rate\"#\"Region\"\n", '#'},
    {"colon with apostrophe quoting", "'Budi''s Cafe':'Jakarta':'ID':'1/2/03'\n'Toko Musik':'Bandung':'ID':'12/28/02'\n"
                                      "'Warung ''Kopi''':'Medan':'ID':'12/19/02'\n", ':'},
    {"question mark between dates", "01/02/03?04/05/06?07/08/09\n01/02/03?04/05/06?07/08/09\n", '?'},
    {"plus with blanks after", "Budi's Cafe+ Jakarta+ ID+ 1/2/03\nToko Musik+ Bandung+ ID+ 12/28/02\n"
                               "Warung Kopi+ Medan+ ID+ 12/19/02\n", '+'},
    {"caret under a title line", "Royalty report 2024\nlink^Time\nhttps://a.com/x?id=1^12:43:58\nhttps://b.com/y?id=2^09:05:00\n", '^'},
    {"blank-separated numbers", "x y z\n1 2 3\n4 5 6\n7 8 9\n", ' '},
    {"blank-aligned columns", "x    y    z\n1    2    3\n4    5    6\n", ' '},
    {"colon with commas in fields", "Name:City:Amount\nSmith, John:Paris, FR:1,234.56\nDoe, Jane:Berlin, DE:99.00\n", ':'},
    {"colon with decimal commas", "Store:Units:Royalty\nSpotify:12:3,50\nDeezer:4:0,25\n", ':'},

    // Characters beyond ASCII punctuation.
    {"section sign", "Store\xC2\xA7Region\xC2\xA7Units\nSpotify\xC2\xA7ID\xC2\xA7" "12\n", U'\u00A7'},
    {"broken bar with decimal commas", "Store\xC2\xA6Royalty\nSpotify\xC2\xA6" "12,50\nDeezer\xC2\xA6" "3,25\n", U'\u00A6'},
    {"not sign", "a\xC2\xAC" "b\xC2\xAC" "c\n1\xC2\xAC" "2\xC2\xAC" "3\n", U'\u00AC'},
    {"bullet", "Store\xE2\x80\xA2Units\nSpotify\xE2\x80\xA2" "12\n", U'\u2022'},
    {"section sign, commas in text", "Name\xC2\xA7" "City\xC2\xA7" "Amount\nSmith, John\xC2\xA7Paris, FR\xC2\xA7" "1,234.56\n", U'\u00A7'},
    {"unit separator", "Store\x1FRegion\x1FUnits\nSpotify\x1FID\x1F" "12\n", U'\x1F'},
    {"unit separator, header only", "Store Name\x1FSales Region\n", U'\x1F'},
    {"start of heading", "Store\x01Units\nSpotify\x01" "12\n", U'\x01'},
    {"unit separator with commas and semicolons in text", "Note\x1FUnits\nPaid; late, partly\x1F" "12\n", U'\x1F'},
    {"symbols inside values, comma", "Title,Label,Temp\nSong\xE2\x84\xA2,Label \xE2\x80\xA2 Records,31\xC2\xB0" "C\n"
                                     "Other\xE2\x84\xA2,X \xE2\x80\xA2 Y,24\xC2\xB0" "C\n", ','},
    {"euro amounts, semicolon", "Store;Royalty\nSpotify;\xE2\x82\xAC" "12,50\nDeezer;\xE2\x82\xAC" "3,25\n", ';'},
    {"quoted blank-separated table", "\"Store\" \"Type\" \"Units\" \"Royalty\"\n\"Store A\" \"DOWNLOAD\" 12 3.5\n", ' '},
    {"quoted blank-separated table, more rows", "\"Store\" \"Type\" \"Units\" \"Royalty\"\n\"Store A\" \"DOWNLOAD\" 12 3.5\n"
                                                 "\"Store B\" \"STREAM\" 4 0,25\n\"Store; C\" \"STREAM\" 9 1,5\n", ' '},
    {"header only, exclamation marks", "Store!Region!Units!Royalty!Period\n", '!'},

    // Nothing convincing: the fallback decides.
    {"empty sample", "", undecided},
    {"one word", "hello\n", undecided},
    {"one-column header", "Store Name\n", undecided},
    {"one column of words", "Name\nAlice\nBob\nCarol\n", undecided},
    {"one column of decimals", "Amount\n47362.7\n1308.9073\n85857.6\n", undecided},
    {"one column of dates", "Date\n2011-09-21\n2023-09-14\n2022-09-28\n", undecided},
    {"one column of dotted dates", "Datum\n21.09.2011\n14.09.2023\n", undecided},
    {"one column of times", "time\n12:30\n13:45\n14:00\n", undecided},
    {"one column of web addresses", "url\nhttps://a.com/x/y\nhttps://b.com/z/w\nhttps://c.org/p/q\n", undecided},
    {"one column of paths", "path\n/usr/bin/a\n/usr/lib/b\n/opt/x/c\n", undecided},
    {"one column of versions", "ver\n1.2.3\n4.5.6\n7.8.9\n", undecided},
    {"one column of hyphenated names", "name\nfoo-bar-baz\nqux-quux-corge\naa-bb-cc\n", undecided},
    {"two lines of two words", "Track Title\nL'amour toujours\n", undecided},
    {"one column of two-word titles", "Track Title\nHey Jude\nHello Goodbye\nPurple Rain\nSweet Dreams\n", undecided},
    {"one multi-word line", "Sales report for the first quarter\n", undecided},
    {"one column of key=value pairs", "k=v&x=1\nk=w&x=2\nk=z&x=3\n", undecided},
    {"one column with a semicolon in a value: the fallback", "Name\nSmith; John\nAlice\n", undecided},
};

TEST(delimiter_detection, sniffs_the_delimiter_of_varied_files) {
    for (const auto& c : sniff_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sniff_delimiter(c.sample), c.want);
    }
}

// A sample cut by the 4096-character limit: the partial last record is not scored, and a
// sample that stops inside a quoted field still decides.
// A single column whose values hold commas, under a header without one: reading it at ',' would
// fail on a field count, so detection names a character that is not there, and the file reads
// as one column (the user then learns which columns are missing).
TEST(delimiter_detection, reads_one_column_with_commas_as_one_column) {
    const std::string samples[] = {
        "Amount\n1,234.56\n12.50\n",
        "Royalty\n12,50\n3,25\n",
        "Name\nSmith, John\nAlice\nBob\nCarol\n",
        "Total\n1,234,567.00\n",
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample);
        const std::optional<char32_t> got = sniff_delimiter(sample);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, one_column_delimiter(sample));
    }
    // The character named is one the sample does not hold.
    EXPECT_EQ(one_column_delimiter("a,b"), U'\x1F');
    EXPECT_EQ(one_column_delimiter("a\x1F" "b\x1E" "c\x1D" "d\x1C"), U'\uE000');
}

TEST(delimiter_detection, ignores_a_record_cut_by_the_sample_limit) {
    std::string semicolons = "Store;Region;Units;Royalty\n";
    while (semicolons.size() < 8000) semicolons += "Spotify;ID;120;12,50\n";
    // Cut inside a row, right after a decimal comma's digits would have been split.
    std::string cut = delimiter_sample(semicolons.substr(0, 4096 - 3) + "12,");
    ASSERT_EQ(cut.size(), 4096u);
    EXPECT_EQ(sniff_delimiter(cut), std::optional<char32_t>(';'));

    std::string quoted = "id,text\n";
    for (int i = 0; i < 40; ++i) quoted += std::to_string(i) + ",\"short, quoted\"\n";
    quoted += "99,\"";
    while (quoted.size() < 5000) quoted += "a long note; with semicolons; that never closes within the sample\n";
    std::string sample = delimiter_sample(quoted);
    ASSERT_EQ(sample.size(), 4096u);
    EXPECT_EQ(sniff_delimiter(sample), std::optional<char32_t>(','));

    // A header longer than the sample is all there is; it still decides.
    std::string wide;
    for (int i = 0; wide.size() < 5000; ++i) wide += "Column number " + std::to_string(i) + "|";
    EXPECT_EQ(sniff_delimiter(delimiter_sample(wide)), std::optional<char32_t>('|'));
}

TEST(delimiter_detection, samples_the_first_4096_decoded_characters) {
    // A byte-order mark is skipped, invalid bytes are dropped, CR and CRLF become LF, and the
    // limit counts characters, not bytes.
    EXPECT_EQ(delimiter_sample("\xEF\xBB\xBF" "a;b\r\n1;2\r3;4"), "a;b\n1;2\n3;4");
    EXPECT_EQ(delimiter_sample("Caf\xE9;b\n"), "Caf;b\n");
    std::string accented;
    for (int i = 0; i < 5000; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(delimiter_sample(accented).size(), 2 * 4096u);
}

TEST(delimiter_detection, falls_back_to_tab_then_semicolon_then_comma) {
    EXPECT_EQ(fallback_delimiter("a\tb;c,d"), '\t');
    EXPECT_EQ(fallback_delimiter("a;b,c"), ';');
    EXPECT_EQ(fallback_delimiter("a,b"), ',');
    EXPECT_EQ(fallback_delimiter(""), ',');
}

using testing_support::temp_file;

TEST(delimiter_detection, detects_from_the_file) {
    struct file_case {
        const char* name;
        std::string bytes;
        char32_t want;
    };
    const file_case cases[] = {
        {"byte-order mark and CRLF", "\xEF\xBB\xBF" "Sales Period;Store\r\n2024-01;A\r\n2024-02;B\r\n", ';'},
        {"CR line ends", "a|b\r1|2\r3|4\r", '|'},
        {"invalid UTF-8 is dropped from the sample", "Store\tRegion\nCaf\xE9\tFR\nBar\xFF\tDE\n", '\t'},
        {"empty file falls back to comma", "", ','},
        {"undecided, tab and semicolon present: tab", "Note\nsee; this\tone\n", '\t'},
        {"undecided, semicolon present: semicolon", "Note\nfirst; second\n", ';'},
        {"undecided, nothing present: comma", "Note\nplain\n", ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_file f(c.bytes);
        EXPECT_EQ(detect_delimiter(f.path()), c.want);
    }
    EXPECT_EQ(detect_delimiter(std::string(VANTORO_TEST_DATA) + "/reader/bom_crlf.csv"), ',');
}

TEST(delimiter_detection, fails_when_the_file_cannot_be_opened) {
    EXPECT_THAT([] { detect_delimiter("/nonexistent/report.csv"); },
                ThrowsMessage<processing_error>(HasSubstr("Cannot open the file '/nonexistent/report.csv'")));
    const std::string dir = std::filesystem::temp_directory_path().string();
    EXPECT_THAT([&] { detect_delimiter(dir); },
                ThrowsMessage<processing_error>(HasSubstr("Cannot read the file '" + dir + "'")));
}

TEST(delimiter_value_types, tell_values_from_pieces) {
    struct type_case {
        const char* text;
        value_type want;
    };
    const type_case cases[] = {
        {"", value_type::empty},          {"  ", value_type::empty},        {"-", value_type::empty},
        {"12", value_type::number},       {"-3.5", value_type::number},     {"1,234.56", value_type::number},
        {"1.234,56", value_type::number}, {"12,50", value_type::number},    {"(1,234)", value_type::number},
        {"$3.50", value_type::number},    {"Rp 1.000", value_type::number}, {"45%", value_type::number},
        {"1e-3", value_type::number},     {"12,50 EUR", value_type::number},
        {"2024-01-05", value_type::date_time},          {"05.01.2024", value_type::date_time},
        {"1/5/24", value_type::date_time},              {"2024-01", value_type::date_time},
        {"12:30", value_type::date_time},               {"12:30:00.5", value_type::date_time},
        {"2024-01-05T12:30:00Z", value_type::date_time}, {"2024-01-05 12:30:00+07:00", value_type::date_time},
        {"https://example.com/a?b=1", value_type::web_address}, {"john.doe@example.com", value_type::web_address},
        {"Rock 'n' Roll", value_type::text},            {"Smith, John", value_type::text},
        {"Caf\xC3\xA9", value_type::text},              {"Top 1,000 hits", value_type::text},
        {"see https://example.com/a?b=1", value_type::text}, {"=SUM(B2:B9)", value_type::text},
        {"Yahoo! #1 hit", value_type::text},            {"Name*Country", value_type::untyped},
        {"555-123-4567", value_type::code},             {"192.168.0.1", value_type::code},
        // Pieces a wrong split leaves behind.
        {"A;ID;10;12", value_type::untyped},            {"00,5,6", value_type::untyped},
        {"2024-01-05 12", value_type::code},            {"x|y", value_type::untyped},
        {"ab\"c", value_type::untyped},                 {"a~b", value_type::untyped},
        {"1,2,3", value_type::untyped},                 {"Smith,John", value_type::untyped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(classify_value(c.text), c.want);
    }
}

}  // namespace
}  // namespace vantoro
