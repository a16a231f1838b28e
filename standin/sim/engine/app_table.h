// SimAppTable: the application tables of the simulated system (the flight
// data model and the demo tables): the tables that RFC_READ_TABLE reads and
// the flight BAPIs write.
//
// Each is a transparent table of the dictionary and an SQLite table of the
// same name with one column per field; its primary key is the dictionary's
// key fields and it is stored WITHOUT ROWID, so rows lie in key order. A
// column holds its field's value by ABAP type:
//   C (CHAR, CLNT, LANG, CUKY, UNIT)  TEXT without trailing blanks
//   N, D, T                           TEXT of all the field's digits
//   P (DEC, CURR, QUAN)               INTEGER: the value in units of its last
//                                     decimal (CURR 15,2 1234.56 is 123456)
//   I, s, b                           INTEGER
//   F                                 REAL
//   X                                 BLOB of the field's bytes
// Only the tables named in the catalogue below are application tables. The
// system's own tables (users, password hashes, dictionary, repository; all
// named sim_...) are never among them, so no function module reads them.
//
// Owns: the catalogue (static). Rows live in the database.
#ifndef VORTEL_SIM_ENGINE_APP_TABLE_H
#define VORTEL_SIM_ENGINE_APP_TABLE_H

#include "sim/engine/db.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Authorization groups of the application tables (S_TABU_DIS values).
constexpr const char *kSimAuthFlights = "SFLI";  // carriers, connections, flights
constexpr const char *kSimAuthBookings = "SBOO"; // bookings and customers: names, addresses
constexpr const char *kSimAuthDemo = "ZDEM";     // the wide demo tables

// One field of an application table.
struct SimAppField {
  std::string name;
  char inttype = 'C';     // ABAP type letter: C N D T P I s b F X
  uint32_t intlength = 0; // bytes of the internal form
  uint32_t leng = 0;      // characters or digits
  uint32_t decimals = 0;
  bool key = false;
  std::string text; // field text in the language asked for
};

struct SimAppTable {
  std::string name;
  std::string authGroup;
  bool clientDependent = false; // its first field is MANDT
  std::vector<SimAppField> fields;
};

// The authorization group of an application table; null when name is none.
const char *SimAppTableAuthGroup(std::string_view name);

// Loads the fields of the application table name with texts in language;
// false when name is no application table or the dictionary lacks it.
bool SimAppTableLoad(SimDb &db, std::string_view name, std::string_view language,
                     SimAppTable *table);

// Creates the SQLite table of the application table name from its
// dictionary entry when it does not exist yet; *created tells whether it
// did. false with *error set.
bool SimAppTableCreate(SimDb &db, const char *name, bool *created, std::string *error);

// The stored value of a text in R/3's notation for field: characters (not
// longer than the field), digits for N, D (8) and T (6), a decimal number
// for P and F (a sign before or after it), an integer for I, s and b,
// hexadecimal for X. An empty text gives the field's initial value. false
// with *why set when the text is no value of the field's type or does not
// fit it: a value is never cut or rounded.
bool SimAppValueFromText(const SimAppField &field, std::string_view text, SimSqlValue *value,
                         std::string *why);

// The initial stored value of field.
SimSqlValue SimAppInitialValue(const SimAppField &field);

// Characters of field's column in RFC_READ_TABLE's lines: its length in
// the dictionary (LENG: characters or digits, bytes for RAW), as R/3's
// RFC_READ_TABLE takes the column width from the name table's DDLEN.
uint32_t SimAppColumnWidth(const SimAppField &field);

// Writes a stored value as text into the SimAppColumnWidth(field)
// characters at column, as ABAP's MOVE of a value of the field's type to a
// character field of that length writes it (ABAP keyword documentation,
// "Conversion Rules for Elementary Data Types", source types c, n, d, t, x,
// p, i, f):
//   C N D T  the characters, left-aligned, blank-padded, cut on the right
//            (dates YYYYMMDD and times HHMMSS, their internal form)
//   X        two hexadecimal digits per byte, left-aligned, cut on the right
//   P I s b  the number with its decimals after a point, right-aligned,
//            then '-' for a negative or a blank for a positive value; a
//            text one character too wide drops a positive value's blank;
//            wider still, it is cut on the left and '*' marks the first
//            character
//   F        scientific notation with 17 significant digits ("-" before a
//            negative mantissa, an exponent with its sign and at least two
//            digits), right-aligned; the mantissa is rounded to fewer digits
//            when the column is narrower, and a column that holds not even
//            one digit is filled with '*'
// Writes nothing else; never allocates.
void SimAppWriteColumn(const SimAppField &field, const SimSqlCell &value, char *column);

// The INSERT of one row: (field, text) pairs converted by
// SimAppValueFromText; fields not given take their initial values. The
// statement's text goes to *sql, its values, in order, to *row. false with
// *error set for an unknown field or a text the field cannot take.
bool SimAppInsertStatement(const SimAppTable &table,
                           const std::vector<std::pair<std::string, std::string>> &values,
                           std::string *sql, std::vector<SimSqlValue> *row, std::string *error);

// Inserts one row built by SimAppInsertStatement. false with *error set.
bool SimAppInsert(SimDb &db, const SimAppTable &table,
                  const std::vector<std::pair<std::string, std::string>> &values,
                  std::string *error);

// "\"NAME\"": a column or table name of the dictionary, quoted for SQL.
// Only names that SimAppTableLoad accepted reach it.
std::string SimAppQuote(std::string_view name);

#endif
