// The usage texts of vortel and vortel-sim as their users see them, kept
// here independently of the commands' own copies so that tests compare the
// two byte for byte.
#ifndef VORTEL_TESTS_SUPPORT_EXPECTED_USAGE_H
#define VORTEL_TESTS_SUPPORT_EXPECTED_USAGE_H

// Note the blank after "The file" on the line that ends with it.
inline constexpr char kExpectedUsage[] = R"(
vortel -- Command line interface for Remote Function Calls

Syntax:
 vortel -c "[connection_parameters]" <options>

Options:
 -c "[connection_parameters]"
 -C "[connection_parameters]"
      the connection parameters (see below). -c and -F must be given.

 -F RfcFunction
      where RfcFunction is an RFC enabled function module in R/3.

 -I parameter=value
 -I parameter.element=value
      where parameter is an input parameter of the function module.
      The parameter must be defined as import parameter in the function module.

 -O parameter<,s=filenameForStructure><,w=filenameForData>
      where parameter is an output parameter of the function module.
      The parameter must be defined as an export parameter in the function
      module interface. Metadata describing the structure of the data is written
      to <filenameForStructure>, the data is written to <filenameForData>.

 -T table,r=filenameForInputData
 -T table<,s=filenameForStructure><,w=filenameForData>
      where table is a table parameter of the function module. The file )"
                                         "\n" R"(      <filenameForInputData> contains data to be filled into the table before
      the function module is called. Metadata describing the structure of the
      data is written to <filenameForStructure>, the data is written to
      <filenameForData>.

 -D delimiter
      where delimiter is used in the output data files to separate the fields.
      If no delimiter is specified the data is written in binary format.
      The delimiter is exactly one character; a blank means binary format.

 -K
      commits the work of the function module after a successful call with
      BAPI_TRANSACTION_COMMIT, unless its RETURN holds a message of type E
      or A: then the work is rolled back with BAPI_TRANSACTION_ROLLBACK.
      When nothing was kept, the exit code is 3. When the connection failed
      after the commit was sent, the exit code is 4: the outcome is unknown:
      check R/3 before you run it again.

 -j filenameForJsonInput
      reads one JSON object (UTF-8) naming import parameters and table
      parameters and fills them before the call: a scalar as a string or a
      number, a structure as an object of its fields, a table as an array of
      row objects; null keeps a field's initial value. Values are checked as
      -I values are; a parameter also given by -I or -T r= is refused.
      '-' reads standard input.

 -J filenameForJsonOutput
      writes, after a successful call, one JSON object (UTF-8) with every
      export parameter and every table parameter: numbers as JSON numbers,
      dates and times in ISO form (null when initial), raw bytes as
      hexadecimal digits. '-' writes to standard output.

 -h, -H, -?, --help
      prints this text.

 --version
      prints the version of vortel and its RFC backend.

Connection parameters:
 The connection options are used directly as parameters
 to connect to the R/3 system. The options are specified in the
 following structure:
   ID=value ID=value ... ID=value
 Values are case-sensitive but ID's are not.
 Blanks included in values must be set in inverted commas.

 client=... user=... passwd=... lang=...

 The IDs vortel knows, one each:
 CLIENT=nnn       the client, three digits
 USER=name        the user
 PASSWD=password  the password
 PASSWDX=value    the password scrambled by vortel-passwdx, for PASSWD
 LANG=E           logon language E, D, EN or DE: field texts in s= files
 ASHOST=host      the server; without it the simulated system in vortel
 SYSNR=nn         the system number of ASHOST: port 3300 + nn
 DEST=name        the keys of entry name in saprfc.ini (or RFC_INI's file)
 SIMDB=file       the simulated system's SQLite file (else demo data)
 TIMEOUT=seconds  the wait for an answer over TCP, 1 to 86400 (300)
 TRACE=1          one line per RFC operation on standard error
 Built with SAP's NW RFC SDK, vortel passes any other ID to the SDK.
)";

// vortel-sim's usage: on standard output when asked for, on standard error
// (exit code 2) after a command line it cannot run.
inline constexpr char kExpectedSimUsage[] =
    "usage: vortel-sim init FILE [--release 46C|31I] [--date YYYYMMDD]\n"
    "       vortel-sim generate FILE --bookings N [--client NNN]\n"
    "       vortel-sim serve [FILE] [--sysnr NN] [--listen ADDRESS] [--max-request BYTES]\n"
    "                        [--idle-timeout SECONDS] [--work-processes N] [--date YYYYMMDD]\n"
    "       vortel-sim -h | --help | --version\n";

#endif
