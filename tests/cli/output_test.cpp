// vortel run as a process: the structure description files and data files
// of -T and -O requests, in delimited and binary form, with and without
// field texts in the logon language, to files and to standard output; the
// names of streams the shell opened (/dev/stdout, /dev/fd/N), which continue
// what the shell wrote there; a write-protected file, which stays as it is.
#include "sim/engine/text.h"
#include "tests/support/vortel_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The layout of the structure ZALLTYPES as the embedded system reports it,
// with the field texts of its dictionary.
struct Field {
  const char *line; // name, length, offset, decimals, type code
  const char *english;
  const char *german;
};
const Field kRfcTest[] = {
    {"RFCFLOAT,8,0,16,7", "Float field", "Gleitpunktfeld"},
    {"RFCCHAR1,1,8,0,0", "Character field of length 1", "Zeichenfeld der Länge 1"},
    {"RFCINT2,2,10,0,9", "INT2 field", "INT2-Feld"},
    {"RFCINT1,1,12,0,10", "INT1 field", "INT1-Feld"},
    {"RFCCHAR4,4,13,0,0", "Character field of length 4", "Zeichenfeld der Länge 4"},
    {"RFCINT4,4,20,0,8", "INT4 field", "INT4-Feld"},
    {"RFCHEX3,3,24,0,4", "HEX field of length 3", "HEX-Feld der Länge 3"},
    {"RFCCHAR2,2,27,0,0", "Character field of length 2", "Zeichenfeld der Länge 2"},
    {"RFCTIME,6,29,0,3", "Time field", "Zeitfeld"},
    {"RFCDATE,8,35,0,1", "Date field", "Datumsfeld"},
    {"RFCDATA1,50,43,0,0", "Comment", "Kommentar"},
    {"RFCDATA2,50,93,0,0", "Comment", "Kommentar"},
    {"RFCNUMC,10,143,0,6", "Numeric text of length 10", "Numerischer Text der Länge 10"},
    {"RFCPACKED,8,153,2,2", "Packed number with 2 decimals", "Gepackte Zahl mit 2 Dezimalstellen"},
};

enum class Labels { kNone, kEnglish, kGerman };

// The structure description of ZALLTYPES (168 bytes a record).
std::string RfcTestDescription(Labels labels) {
  std::string text;
  for (const Field &f : kRfcTest) {
    text += std::string(f.line) + ",168,";
    if (labels == Labels::kEnglish)
      text += f.english;
    if (labels == Labels::kGerman)
      text += SimLatin1(f.german); // the system's code page
    text += "\n";
  }
  return text;
}

// A ZALLTYPES record in the RFC layout: every field at its initial bytes
// (padding bytes zero), then the given character and 4-byte integer fields.
// The NW RFC backend: linked by the build, or loaded at run time.
bool nwrfcBackend() {
#ifdef VORTEL_TEST_NWRFC_BACKEND
  return true;
#else
  const char *library = std::getenv("VORTEL_NWRFC_LIBRARY");
  return library != nullptr && *library != '\0';
#endif
}

struct RfcTestRecord {
  std::string bytes;
  RfcTestRecord() : bytes(168, '\0') {
    put(8, " ");
    put(27, "  ");
    put(29, "000000");
    put(35, "00000000");
    put(43, std::string(100, ' '));
    put(143, "0000000000");
    // The NW RFC API carries a packed number as its value: the zero bytes of
    // an unset packed field go out as 0 and come back as a packed zero, sign C.
    if (nwrfcBackend())
      put(160, "\x0C");
  }
  RfcTestRecord &put(size_t offset, const std::string &text) {
    bytes.replace(offset, text.size(), text);
    return *this;
  }
  RfcTestRecord &int4(int32_t value) {
    char raw[4];
    std::memcpy(raw, &value, 4); // the host's byte order, as the RFC library keeps it
    return put(20, std::string(raw, 4));
  }
};

const std::string kInitialFloat(31, ' ');
const std::string kResponse = "SAP R/3 Rel. 46C   Sysid: SIM   Logon_Data: 800/DEMO/E   2 rows received";

// Two rows of input for RFCTABLE: RFCCHAR4, RFCINT4 and RFCDATA1 named in
// the header (lower case too), the others left at their initial values.
const FileMap kTableInput = {{"in.txt", "rfcchar4 RFCINT4  RfcData1\nABCD\n12\nfirst; row\nWXYZ\n-7\n\n"}};

const std::vector<std::string> StructureCall(const std::string &logon,
                                             std::vector<std::string> outputs) {
  std::vector<std::string> words{"-c", logon, "-F", "Z_VORTEL_ALL_TYPES", "-I",
                                 "IMPORTSTRUCT.RFCCHAR4=IMPO", "-I", "IMPORTSTRUCT.RFCINT4=5"};
  words.insert(words.end(), outputs.begin(), outputs.end());
  return words;
}

const VortelCase kOutputs[] = {
    {"delimited text: table, structure and scalar exports",
     StructureCall(kLogon, {"-T", "RFCTABLE,r=in.txt,s=t.s,w=t.d", "-O", "ECHOSTRUCT,s=e.s,w=e.d",
                            "-O", "RESPTEXT,s=r.s,w=r.d", "-D", ";"}),
     kTableInput, {}, 0, "", "",
     {{"t.s", RfcTestDescription(Labels::kNone)},
      {"t.d", kInitialFloat + "0; ;0;0;ABCD;12;000000; ;000000;00000000;first; row; ;0000000000;0.000000\n" +
                  kInitialFloat + "0; ;0;0;WXYZ;-7;000000; ;000000;00000000; ; ;0000000000;0.000000\n" +
                  kInitialFloat + "0; ;0;0;IMPO;5;000000; ;000000;00000000; ; ;0000000000;0.000000\n"},
      {"e.s", RfcTestDescription(Labels::kNone)},
      {"e.d", kInitialFloat + "0; ;0;0;IMPO;5;000000; ;000000;00000000; ; ;0000000000;0.000000\n"},
      {"r.s", "RESPTEXT,255,0,0,0,255,\n"},
      {"r.d", kResponse + "\n"}}},
    {"binary: rows and values as the RFC library holds them",
     StructureCall(kLogon, {"-T", "RFCTABLE,r=in.txt,w=t.d", "-O", "ECHOSTRUCT,w=e.d", "-O",
                            "RESPTEXT,w=r.d"}),
     kTableInput, {}, 0, "", "",
     {{"t.d", RfcTestRecord().put(13, "ABCD").int4(12).put(43, "first; row").bytes +
                  RfcTestRecord().put(13, "WXYZ").int4(-7).bytes +
                  RfcTestRecord().put(13, "IMPO").int4(5).bytes},
      {"e.d", RfcTestRecord().put(13, "IMPO").int4(5).bytes},
      {"r.d", kResponse + std::string(255 - kResponse.size(), ' ')}}},
    {"a blank delimiter selects the binary form",
     StructureCall(kLogon, {"-O", "ECHOSTRUCT,w=e.d", "-D", " "}), {}, {}, 0, "", "",
     {{"e.d", RfcTestRecord().put(13, "IMPO").int4(5).bytes}}},
    {"field texts in English",
     StructureCall(kLogon + " LANG=E", {"-T", "RFCTABLE,s=t.s", "-O", "ECHOSTRUCT,s=e.s", "-O",
                                        "RESPTEXT,s=r.s"}),
     {}, {}, 0, "", "",
     {{"t.s", RfcTestDescription(Labels::kEnglish)},
      {"e.s", RfcTestDescription(Labels::kEnglish)},
      {"r.s", "RESPTEXT,255,0,0,0,255,Text line\n"}}},
    {"field texts in German, the ID in any case",
     StructureCall(kLogon + " lang=D", {"-T", "RFCTABLE,s=t.s", "-O", "RESPTEXT,s=r.s"}), {}, {},
     0, "", "",
     {{"t.s", RfcTestDescription(Labels::kGerman)}, {"r.s", "RESPTEXT,255,0,0,0,255,Textzeile\n"}}},
    {"an empty LANG gives no field texts",
     StructureCall(kLogon + " LANG=", {"-O", "RESPTEXT,s=r.s"}), {}, {}, 0, "", "",
     {{"r.s", "RESPTEXT,255,0,0,0,255,\n"}}},
    {"scalar: an empty value is one blank without line feed",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-D", ",", "-O", "ECHOTEXT,w=e.d"}, {}, {}, 0, "", "",
     {{"e.d", " "}}},
    {"scalar: a value and a line feed",
     {"-c", kLogon, "-F", "Z_VORTEL_ALL_TYPES", "-D", ",", "-O", "RESPTEXT,w=r.d"}, {}, {}, 0, "",
     "", {{"r.d", "SAP R/3 Rel. 46C   Sysid: SIM   Logon_Data: 800/DEMO/E   0 rows received\n"}}},
    {"texts are not quoted: a delimiter inside a value stays as it is",
     {"-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=a,b \"c\"", "-D", ",", "-O",
      "ECHOTEXT,w=e.d"},
     {}, {}, 0, "", "", {{"e.d", "a,b \"c\"\n"}}},
};

TEST(VortelOutput, FilesInBothFormsWithAndWithoutFieldTexts) {
  for (const VortelCase &c : kOutputs)
    ExpectVortelCase(c);
}

// Several outputs on standard output: table requests before export
// requests, each list in the reverse of its order on the command line, and
// per request the structure description before the data.
TEST(VortelOutput, StandardOutputInTheOrderOfWriting) {
  ExpectVortelCase(
      {"order on standard output",
       {"-c", kLogon + " LANG=E", "-F", "Z_VORTEL_ALL_TYPES", "-I", "IMPORTSTRUCT.RFCCHAR4=IMPO", "-O",
        "ECHOSTRUCT,w=-", "-T", "RFCTABLE,s=-,w=-", "-O", "RESPTEXT,s=-,w=-", "-D", "|"},
       {}, {}, 0,
       RfcTestDescription(Labels::kEnglish) + kInitialFloat +
           "0| |0|0|IMPO|0|000000| |000000|00000000| | |0000000000|0.000000\n" +
           "RESPTEXT,255,0,0,0,255,Text line\n" +
           "SAP R/3 Rel. 46C   Sysid: SIM   Logon_Data: 800/DEMO/E   0 rows received\n" +
           kInitialFloat + "0| |0|0|IMPO|0|000000| |000000|00000000| | |0000000000|0.000000\n",
       "", {}});
}

// German texts come in the system's code page, ISO-8859-1, one byte per
// character, into the files as they are: field texts and messages.
TEST(VortelOutput, GermanTextsInTheSystemsCodePage) {
  ExpectVortelCase(
      {"field texts of BAPISFLADD in German",
       {"-c", kLogon + " LANG=D", "-F", "BAPI_FLIGHT_GETDETAIL", "-I", "AIRLINEID=LH", "-I", "CONNECTIONID=0400",
        "-I", "FLIGHTDATE=20250215", "-O", "ADDITIONAL_INFO,s=-"},
       {}, {}, 0,
       "FLIGHTTIME,4,0,0,8,28,Flugdauer in Minuten\n"
       "DISTANCE,5,4,4,2,28,Entfernung\n"
       "UNIT,3,9,0,0,28,Ma\xDF" "einheit der Entfernung\n"
       "UNIT_ISO,3,12,0,0,28,ISO-Code der Ma\xDF" "einheit\n"
       "PLANETYPE,10,15,0,0,28,Flugzeugtyp\n"
       "FLIGHTTYPE,1,25,0,0,28,Charterflug\n",
       "", {}});
  ExpectVortelCase(
      {"a message in German",
       {"-c", kLogon + " LANG=D", "-F", "BAPI_FLIGHT_GETLIST", "-I", "AIRLINE=LH", "-T", "RETURN,w=-", "-D", ";"},
       {}, {}, 0,
       "S;BC_IBF;000;Methode wurde erfolgreich ausgef\xFChrt; ;000000; ; ; ; ; ;0; ;SIMCLNT800\n", "", {}});
}

// vortel's words for STFC_CONNECTION echoing "hi" to the file named out.
std::vector<std::string> EchoTo(const std::string &out) {
  return {CommandPath("vortel"), "-c", kLogon, "-F", "STFC_CONNECTION", "-I", "REQUTEXT=hi",
          "-D", ";", "-O", "ECHOTEXT,w=" + out};
}

// A shell script running vortel ("$0" with its words "$@") with its output
// named by a stream the shell opened: the shell wrote to the file before
// the run, and the echo goes after that, as the shell's own redirection
// would put it.
TEST(VortelOutput, NamesOfOpenStreamsContinueWhatTheShellWrote) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "/dev/stdout and /dev/fd/N are POSIX's names";
  const struct {
    const char *title;
    const char *script;
    const char *out; // the name vortel writes to
    const char *file;
    const char *content;
  } cases[] = {
      {"a group's standard output", "(echo header; \"$0\" \"$@\") > out.txt", "/dev/stdout", "out.txt",
       "header\nhi\n"},
      {"standard output appended to a log", "echo earlier > log.txt; \"$0\" \"$@\" >> log.txt", "/dev/stdout",
       "log.txt", "earlier\nhi\n"},
      {"standard error", "(echo header >&2; \"$0\" \"$@\") 2> err.txt", "/dev/stderr", "err.txt",
       "header\nhi\n"},
      {"a descriptor of the script's own", "exec 3> out.txt; echo header >&3; \"$0\" \"$@\"", "/dev/fd/3",
       "out.txt", "header\nhi\n"},
      {"the file's own name while standard output goes there", "(echo header; \"$0\" \"$@\") > out.txt",
       "out.txt", "out.txt", "header\nhi\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    std::vector<std::string> argv{"/bin/sh", "-c", c.script};
    for (const std::string &word : EchoTo(c.out))
      argv.push_back(word);
    ProcessResult r = RunProcess(argv, std::nullopt, dir.path().string());
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(ReadFiles(dir.path()), (FileMap{{c.file, c.content}}));
  }
}

// A file its owner made read-only is not replaced, not even by root: the
// run says it cannot open the file (exit code 2, as for any file it cannot
// open), and the file stays as it was.
TEST(VortelOutput, AWriteProtectedFileIsNotReplaced) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "the test makes the file read-only by POSIX mode bits";
  TempDir dir;
  std::string file = dir.file("e.txt");
  WriteBytes(file, "old\n");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ProcessResult r = RunProcess(EchoTo("e.txt"), std::nullopt, dir.path().string());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.stderrText, "ERROR: Cannot open file e.txt.\n");
  EXPECT_EQ(ReadFiles(dir.path()), (FileMap{{"e.txt", "old\n"}}));
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
}

} // namespace
