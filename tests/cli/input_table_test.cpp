// vortel run as a process: input table files (-T table,r=file) read into
// RFCTABLE of Z_VORTEL_ALL_TYPES, which sends its rows back followed by one copy
// of IMPORTSTRUCT (here at its initial value), written as delimited text.
#include "tests/support/vortel_process.h"

#include <string>
#include <vector>

namespace {

// One delimited RFCTABLE line with the four fields the tests fill; an empty
// text is written as a blank.
std::string Row(const std::string &char4, const std::string &int4, const std::string &data1,
                const std::string &data2 = "") {
  // An empty text becomes one blank because the delimited output writes an empty character field
  // that way, as in "| |". RFCINT4 does not pass through this lambda, so callers give its digits;
  // "0" is its initial value.
  auto field = [](const std::string &text) { return text.empty() ? std::string(" ") : text; };
  // Fields the tests leave alone keep their initial text in the order the output writes them. The
  // float field comes first as 31 blanks and a 0. For example, Row("AB", "1", "") yields "...0|
  // |0|0|AB|1|000000| |000000|00000000| | |0000000000|0.000000".
  return std::string(31, ' ') + "0| |0|0|" + field(char4) + "|" + int4 +
         "|000000| |000000|00000000|" + field(data1) + "|" + field(data2) + "|0000000000|0.000000\n";
}
// Every successful case ends with this row, because the function sends IMPORTSTRUCT after
// RFCTABLE's rows. No -I is given, so it shows RFCCHAR4 blank and RFCINT4 0.
const std::string kImportRow = Row("", "0", "");

// Builds the command line for one call of Z_VORTEL_ALL_TYPES. "-D |" asks for delimited text with
// the same separator that Row writes, so expected rows compare byte for byte.
std::vector<std::string> ReadInto(std::vector<std::string> tableOptions) {
  std::vector<std::string> words{"-c", kLogon, "-F", "Z_VORTEL_ALL_TYPES", "-D", "|"};
  // Each option becomes its own -T request, in the order given. The standard-input-twice case
  // needs two requests to exist. In the two-files case, first.txt's row AB with second.txt's
  // RFCINT4 1 shows the first request writing over the second.
  for (const std::string &option : tableOptions)
    words.insert(words.end(), {"-T", option});
  return words;
}

// 5000 characters against RFCDATA1's 50 is refused. The case with 50 x's followed by 5000 blanks
// is accepted, so trailing blanks are dropped before the length check.
const std::string kLongValue(5000, 'x');

// Each case gives a title, the words, input files, standard input, the expected exit code,
// standard output and standard error. Every case here leaves the last member empty.
const VortelCase kInputs[] = {
    {"two names and four value lines: two rows",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}), {{"in.txt", "RFCCHAR4 RFCINT4\nAB\n1\nCD\n2\n"}}, {}, 0,
     Row("AB", "1", "") + Row("CD", "2", "") + kImportRow, "", {}},
    {"five value lines for two names: the third row is cut short",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}), {{"in.txt", "RFCCHAR4 RFCINT4\nAB\n1\nCD\n2\nEF"}}, {}, 1, "",
     "ERROR: File in.txt ends within row 3 of table RFCTABLE: no value for field RFCINT4.\n", {}},
    {"a last row without its last value, as a selection table",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}),
     {{"in.txt", "RFCCHAR1 RFCCHAR2 RFCDATA1 RFCDATA2\nI\nBT\n20250201\n"}}, {}, 1, "",
     "ERROR: File in.txt ends within row 1 of table RFCTABLE: no value for field RFCDATA2.\n", {}},
    {"names in any case, separated by any number of blanks",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}), {{"in.txt", "  rfcData1   RfcChar4 \nvalue\nAB\n"}}, {},
     0, Row("AB", "0", "value") + kImportRow, "", {}},
    {"leading blanks belong to the value; an empty line is an empty value",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}), {{"in.txt", "RFCDATA1 RFCCHAR4 RFCDATA2\n  two\n\nz\n"}}, {},
     0, Row("", "0", "  two", "z") + kImportRow, "", {}},
    {"a line longer than its field stops the run",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}), {{"in.txt", "RFCDATA1 RFCCHAR4\n" + kLongValue + "\nAB\n"}},
     {}, 1, "", "ERROR: Value for table RFCTABLE field RFCDATA1 is longer than 50 characters.\n", {}},
    {"blanks beyond the field are no part of the value",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}),
     {{"in.txt", "RFCDATA1 RFCCHAR4\n" + std::string(50, 'x') + std::string(5000, ' ') + "\nAB\n"}}, {},
     0, Row("AB", "0", std::string(50, 'x')) + kImportRow, "", {}},
    {"a header of any length; a name given twice fills one field",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}),
     {{"in.txt", [] {
         std::string text;
         // The header names RFCINT4 40 times before RFCDATA2, 41 names in all, so one row takes 41
         // value lines.
         for (int i = 0; i < 40; ++i)
           text += "RFCINT4 ";
         text += "RFCDATA2\n";
         // The values 1 to 40 all go into the one RFCINT4 field, each overwriting the last, so the
         // row ends with 40.
         for (int i = 1; i <= 40; ++i)
           text += std::to_string(i) + "\n";
         // "last" is the 41st value line, for RFCDATA2. It completes row 1 with no further row
         // begun.
         return text + "last\n";
       }()}},
     {}, 0, Row("", "40", "", "last") + kImportRow, "", {}},
    {"an empty file fills nothing", ReadInto({"RFCTABLE,r=in.txt,w=-"}), {{"in.txt", ""}}, {}, 0,
     kImportRow, "", {}},
    {"a header of blanks fills nothing",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}), {{"in.txt", "   \n"}}, {}, 0, kImportRow, "", {}},
    {"value lines under a header that names no field are refused",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}), {{"in.txt", "   \nAB\nCD\n"}}, {}, 1, "",
     "ERROR: The header of file in.txt names no field, yet value lines follow.\n", {}},
    {"a tab belongs to the name",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}), {{"in.txt", "RFCCHAR4\tRFCINT4\nAB\n"}}, {}, 1, "",
     "ERROR: The header of file in.txt names RFCCHAR4\tRFCINT4, which is no field of table "
     "RFCTABLE.\n", {}},
    {"a name that is no field is refused with the header, before any value",
     ReadInto({"RFCTABLE,r=in.txt,w=-"}), {{"in.txt", "RFCCHAR4 OPTON\n"}}, {}, 1, "",
     "ERROR: The header of file in.txt names OPTON, which is no field of table RFCTABLE.\n", {}},
    {"rows from standard input",
     ReadInto({"RFCTABLE,r=-,w=-"}), {}, std::string("RFCCHAR4\nAB\nCD\n"), 0,
     Row("AB", "0", "") + Row("CD", "0", "") + kImportRow, "", {}},
    {"a second request on standard input is refused: it would find it at its end",
     ReadInto({"RFCTABLE,r=-", "RFCTABLE,r=-,w=-"}), {}, std::string("RFCCHAR4\nAB\n"), 1, "",
     "ERROR: Standard input is named twice, by -T RFCTABLE,r=- and by -T RFCTABLE,r=-: it can be read "
     "only once.\n", {}},
    {"two files into one table both start at row 1: the first given writes last",
     ReadInto({"RFCTABLE,r=first.txt,w=-", "RFCTABLE,r=second.txt"}),
     {{"first.txt", "RFCCHAR4\nAB\n"}, {"second.txt", "RFCCHAR4 RFCINT4\nXY\n1\nZZ\n2\n"}}, {}, 0,
     Row("AB", "1", "") + Row("ZZ", "2", "") + kImportRow, "", {}},
    // POSIX opens a directory and fails the read; Windows refuses to open it.
    {"a file that cannot be read (a directory) stops the run",
     ReadInto({"RFCTABLE,r=/,w=-"}), {}, {}, 1, "",
     CommandsAreWindows() ? "ERROR: Cannot open file /.\n" : "ERROR: Cannot read file /.\n", {}},
};

// Runs every case of kInputs in table order, each with its own files and standard input as listed.
TEST(VortelInputTable, FilesAndStandardInput) {
  for (const VortelCase &c : kInputs)
    ExpectVortelCase(c);
}

// A file with CR LF line ends reads as one with LF line ends; a carriage
// return elsewhere belongs to its line. No line is read beyond its limit,
// blanks included.
const VortelCase kLineEnds[] = {
    {"CR LF line ends", ReadInto({"RFCTABLE,r=in.txt,w=-"}),
     {{"in.txt", "RFCCHAR4 RFCINT4\r\nAB\r\n1\r\nCD\r\n2\r\n"}}, {}, 0,
     Row("AB", "1", "") + Row("CD", "2", "") + kImportRow, "", {}},
    {"CR LF from standard input, the last line without its line end", ReadInto({"RFCTABLE,r=-,w=-"}), {},
     std::string("RFCDATA1 RFCINT4\r\n\r\n7"), 0, Row("", "7", "") + kImportRow, "", {}},
    {"a carriage return within a line belongs to it", ReadInto({"RFCTABLE,r=in.txt,w=-"}),
     {{"in.txt", "RFCDATA1\r\na\rb\r\n"}}, {}, 0, Row("", "0", "a\rb") + kImportRow, "", {}},
    {"a header name with a carriage return before a blank", ReadInto({"RFCTABLE,r=in.txt,w=-"}),
     {{"in.txt", "RFCCHAR4\r RFCINT4\r\nAB\r\n1\r\n"}}, {}, 1, "",
     "ERROR: The header of file in.txt names RFCCHAR4\r, which is no field of table RFCTABLE.\n", {}},
    {"a value line of blanks beyond 1048576 bytes", ReadInto({"RFCTABLE,r=in.txt,w=-"}),
     {{"in.txt", "RFCDATA1\nx" + std::string(1048576, ' ') + "\n"}}, {}, 1, "",
     "ERROR: A line of file in.txt is longer than 1048576 bytes.\n", {}},
    {"a value line of blanks up to 1048576 bytes", ReadInto({"RFCTABLE,r=in.txt,w=-"}),
     {{"in.txt", "RFCDATA1\nx" + std::string(1048575, ' ') + "\r\n"}}, {}, 0, Row("", "0", "x") + kImportRow,
     "", {}},
    {"a header beyond 65536 characters", ReadInto({"RFCTABLE,r=in.txt,w=-"}),
     {{"in.txt", std::string(65536, ' ') + "RFCDATA1\nx\n"}}, {}, 1, "",
     "ERROR: The header of file in.txt is longer than 65536 characters.\n", {}},
};

// The limits are exact. "x" plus 1048576 blanks is 1048577 bytes before LF and is refused. "x"
// plus 1048575 blanks is 1048576 bytes before CR LF and is read, so the CR of a CR LF line end
// does not count toward the limit. The header limit of 65536 characters likewise counts leading
// blanks.
TEST(VortelInputTable, LineEndsAndLineLimits) {
  for (const VortelCase &c : kLineEnds)
    ExpectVortelCase(c);
}

} // namespace
