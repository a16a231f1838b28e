// SimFlightDictionary: the dictionary entries of the flight data model:
// its application tables, the demo tables and the BAPI structures.
#include "sim/engine/areas.h"
#include "sim/engine/dictionary.h"
#include "sim/flight/data.h"

#include <initializer_list>
#include <vector>

namespace {

using Fields = std::vector<SimFieldDef>;

// Fields every flight table starts with.
//
// The field texts of SCARR, SPFLI, SFLIGHT and SBOOK are R/3's, in English
// and German: the dictionary's short texts of the flight model as
// p36-io/cap-ui5-gpt-chat packages/server/src/repositories/
// PersonalitiesRespository.ts lists them, the English of SPFLI and SFLIGHT
// also as DataZooDE/erpl README.md shows them (SAP_DESCRIBE_FIELDS).
Fields key(std::initializer_list<SimFieldDef> more) {
  // Every flight table's key starts with the client (MANDT) and the airline (CARRID). Key fields
  // are the entries whose seventh value is true. Building that shared head in one place keeps
  // SCARR, SPFLI, SFLIGHT and SBOOK from drifting apart on it. For SBOOK the marked fields come
  // out as MANDT, CARRID, CONNID, FLDATE and BOOKID, the same columns that generate.cpp's flight
  // and booking inserts bind first.
  Fields f = {{"MANDT", "CLNT", 3, 0, "Client", "Mandant", true},
              {"CARRID", "CHAR", 3, 0, "Airline Code", "Kurzbezeichnung der Fluggesellschaft", true}};
  // The caller's fields are appended after the two shared ones, in the order given, so MANDT and
  // CARRID always lead these four tables. An empty list yields just those two fields.
  f.insert(f.end(), more);
  return f;
}

// SCUSTOM, the flight customers: R/3's fields, types and lengths as
// leanx.eu/en/sap/table/scustom.html lists them (ID of data element
// S_CUSTOMER; CUSTTYPE B business, P private customer), and the field texts
// in English and German as the dictionary dump of p36-io/cap-ui5-gpt-chat
// (PersonalitiesRespository.ts, above) gives them; leanx.eu has the same
// English texts but "Country code" for COUNTRY.
bool defineCustomers(SimDb &db, std::string *error) {
  // SCUSTOM does not go through key(), because its rows belong to a client but not to an airline.
  // Its marked fields are MANDT and the 8-digit NUMC ID, the number that SBOOK.CUSTOMID holds and
  // that generate.cpp draws from 1 to 4999. Like the flight tables it is passed true as the third
  // argument, and each entry gives its texts in English, then German.
  return SimDictionaryDefine(
      db, "SCUSTOM", true,
      {{"MANDT", "CLNT", 3, 0, "Client", "Mandant", true},
       {"ID", "NUMC", 8, 0, "Customer Number", "Flugkundennummer", true},
       {"NAME", "CHAR", 25, 0, "Customer name", "Name des Flugkunden"},
       {"FORM", "CHAR", 15, 0, "Form of address", "Anrede"},
       {"STREET", "CHAR", 30, 0, "Street", "Straße"},
       {"POSTBOX", "CHAR", 10, 0, "PO Box", "Postfach"},
       {"POSTCODE", "CHAR", 10, 0, "Postal Code", "Postleitzahl"},
       {"CITY", "CHAR", 25, 0, "City", "Ort"},
       {"COUNTRY", "CHAR", 3, 0, "Country Code", "Länderkennzeichen"},
       {"REGION", "CHAR", 3, 0, "Region", "Region"},
       {"TELEPHONE", "CHAR", 30, 0, "Telephone number of flight customer",
        "Telefonnummer eines Flugkunden"},
       {"CUSTTYPE", "CHAR", 1, 0, "Customer type", "Kundentyp"},
       {"DISCOUNT", "NUMC", 3, 0, "Discount rate", "Rabattsatz"},
       {"LANGU", "LANG", 1, 0, "Language Key", "Sprachenschlüssel"},
       {"EMAIL", "CHAR", 40, 0, "Customer e-mail address", "E-Mail-Adresse eines Flugkunden"},
       {"WEBUSER", "CHAR", 25, 0, "Web user name for customer", "Webusername für Flugkunden"}},
      error);
}

// Defines the four flight tables, SCARR to SBOOK, then SCUSTOM, then the two demo tables. The &&
// chain stops at the first definition that returns false, so every table after it stays undefined
// and false reaches the caller. ZWIDEDEMO mixes nearly every data type of the model with three
// long CHAR notes. ZLONGDEMO carries a single CHAR field of 600 characters. The header's comment
// gives what each is meant to exercise.
bool defineTables(SimDb &db, std::string *error) {
  // Each field entry reads: name, data type, length, decimals, English text, German text and, for
  // key fields only, true. The integer types carry their digit width as length: INT4 10, INT2 5,
  // INT1 3. QUAN and CURR use the decimals: DISTANCE QUAN 9,4 leaves 5 digits before the point,
  // and PRICE CURR 15,2 holds hundredths, the unit that generate.cpp and SimFlightAmount use for
  // amounts. Each CURR or QUAN field has a CUKY or UNIT field beside it, such as PRICE with
  // CURRENCY and DISTANCE with DISTID, which names its unit.
  return SimDictionaryDefine(
             db, "SCARR", true,
             key({{"CARRNAME", "CHAR", 20, 0, "Airline name", "Name einer Fluggesellschaft"},
                  {"CURRCODE", "CUKY", 5, 0, "Local currency of airline",
                   "Hauswährung der Fluggesellschaft"},
                  {"URL", "CHAR", 255, 0, "Airline URL", "URL einer Fluggesellschaft"}}),
             error) &&
         SimDictionaryDefine(
             db, "SPFLI", true,
             key({{"CONNID", "NUMC", 4, 0, "Flight Connection Number", "Code der Einzelflugverbindung", true},
                  {"COUNTRYFR", "CHAR", 3, 0, "Country Key", "Länderschlüssel"},
                  {"CITYFROM", "CHAR", 20, 0, "Departure city", "Abflugstadt"},
                  {"AIRPFROM", "CHAR", 3, 0, "Departure airport", "Abflughafen"},
                  {"COUNTRYTO", "CHAR", 3, 0, "Country Key", "Länderschlüssel"},
                  {"CITYTO", "CHAR", 20, 0, "Arrival city", "Ankunftstadt"},
                  {"AIRPTO", "CHAR", 3, 0, "Destination airport", "Zielflughafen"},
                  {"FLTIME", "INT4", 10, 0, "Flight time", "Flugdauer"},
                  {"DEPTIME", "TIMS", 6, 0, "Departure time", "Abflugzeit"},
                  {"ARRTIME", "TIMS", 6, 0, "Arrival time", "Ankunftzeit"},
                  {"DISTANCE", "QUAN", 9, 4, "Distance", "Entfernung"},
                  {"DISTID", "UNIT", 3, 0, "Mass unit of distance (kms, miles)", "Maß der Entfernung"},
                  {"FLTYPE", "CHAR", 1, 0, "Flight type", "Flugtyp"},
                  {"PERIOD", "INT1", 3, 0, "Arrival n day(s) later", "Ankunft n Tage später"}}),
             error) &&
         SimDictionaryDefine(
             db, "SFLIGHT", true,
             key({{"CONNID", "NUMC", 4, 0, "Flight Connection Number", "Code der Einzelflugverbindung", true},
                  {"FLDATE", "DATS", 8, 0, "Flight date", "Flugdatum", true},
                  {"PRICE", "CURR", 15, 2, "Airfare", "Flugpreis"},
                  {"CURRENCY", "CUKY", 5, 0, "Local currency of airline",
                   "Hauswährung der Fluggesellschaft"},
                  {"PLANETYPE", "CHAR", 10, 0, "Aircraft Type", "Flugzeugtyp"},
                  {"SEATSMAX", "INT4", 10, 0, "Maximum capacity in economy class",
                   "Maximale Belegung Economy Class"},
                  {"SEATSOCC", "INT4", 10, 0, "Occupied seats in economy class",
                   "Belegte Plätze Economy Class"},
                  {"PAYMENTSUM", "CURR", 17, 2, "Total of current bookings",
                   "Summe der bisherigen Buchungseinnahmen"},
                  {"SEATSMAX_B", "INT4", 10, 0, "Maximum capacity in business class",
                   "Maximale Belegung Business Class"},
                  {"SEATSOCC_B", "INT4", 10, 0, "Occupied seats in business class",
                   "Belegte Plätze Business Class"},
                  {"SEATSMAX_F", "INT4", 10, 0, "Maximum capacity in first class",
                   "Maximale Belegung First Class"},
                  {"SEATSOCC_F", "INT4", 10, 0, "Occupied seats in first class",
                   "Belegte Plätze First Class"}}),
             error) &&
         SimDictionaryDefine(
             db, "SBOOK", true,
             key({{"CONNID", "NUMC", 4, 0, "Flight Connection Number", "Code der Einzelflugverbindung", true},
                  {"FLDATE", "DATS", 8, 0, "Flight date", "Flugdatum", true},
                  {"BOOKID", "NUMC", 8, 0, "Booking number", "Buchungsnummer", true},
                  {"CUSTOMID", "NUMC", 8, 0, "Customer Number", "Flugkundennummer"},
                  {"CUSTTYPE", "CHAR", 1, 0, "Customer type", "Kundentyp"},
                  {"SMOKER", "CHAR", 1, 0, "Smoker", "Raucherplatz"},
                  {"LUGGWEIGHT", "QUAN", 8, 4, "Weight of Luggage", "Gewicht des Fluggepäcks"},
                  {"WUNIT", "UNIT", 3, 0, "Weight Unit", "Gewichtseinheit"},
                  {"INVOICE", "CHAR", 1, 0, "Invoice flag", "Rechnungsstellung"},
                  {"CLASS", "CHAR", 1, 0, "Flight Class", "Flugklasse"},
                  {"FORCURAM", "CURR", 15, 2,
                   "Booking price in foreign currency (dependent on location)",
                   "Preis der Buchung in Fremdwährung (abhängig vom Buch.-Ort)"},
                  {"FORCURKEY", "CUKY", 5, 0, "Payment currency", "Zahlungswährung"},
                  {"LOCCURAM", "CURR", 15, 2, "Price of booking in local currency of airline",
                   "Preis der Buchung in Hauswährung der Fluggesellschaft"},
                  {"LOCCURKEY", "CUKY", 5, 0, "Local currency of airline",
                   "Hauswährung der Fluggesellschaft"},
                  {"ORDER_DATE", "DATS", 8, 0, "Booking Date", "Buchungsdatum"},
                  {"COUNTER", "NUMC", 8, 0, "Number of sales office", "Nummer der Verkaufsstelle"},
                  {"AGENCYNUM", "NUMC", 8, 0, "Travel Agency Number", "Nummer des Reisebüros"},
                  {"CANCELLED", "CHAR", 1, 0, "Cancelation flag", "Stornierungskennzeichen"},
                  {"RESERVED", "CHAR", 1, 0, "Reservation flag", "Reservierungskennzeichen"},
                  {"PASSNAME", "CHAR", 25, 0, "Name of the Passenger", "Name des Passagiers"},
                  {"PASSFORM", "CHAR", 15, 0, "Form of address", "Anrede"},
                  {"PASSBIRTH", "DATS", 8, 0, "Date of Birth of a Passenger",
                   "Geburtsdatum eines Passagiers"}}),
             error) &&
         defineCustomers(db, error) &&
         SimDictionaryDefine(
             db, "ZWIDEDEMO", true,
             {{"MANDT", "CLNT", 3, 0, "Client", "Mandant", true},
              {"ID", "NUMC", 6, 0, "Row number", "Zeilennummer", true},
              {"TITLE", "CHAR", 40, 0, "Title", "Titel"},
              {"NOTE1", "CHAR", 200, 0, "First note", "Erste Notiz"},
              {"AMOUNT", "CURR", 15, 2, "Amount", "Betrag"},
              {"QUANTITY", "QUAN", 13, 3, "Quantity", "Menge"},
              {"COUNTER", "INT4", 10, 0, "Counter", "Zähler"},
              {"NOTE2", "CHAR", 200, 0, "Second note", "Zweite Notiz"},
              {"VALID_FROM", "DATS", 8, 0, "Valid from", "Gültig ab"},
              {"VALID_TIME", "TIMS", 6, 0, "Time of day", "Uhrzeit"},
              {"RATIO", "FLTP", 16, 0, "Ratio", "Verhältnis"},
              {"SMALL", "INT2", 5, 0, "Small number", "Kleine Zahl"},
              {"TINY", "INT1", 3, 0, "Tiny number", "Winzige Zahl"},
              {"CODE", "RAW", 8, 0, "Code", "Code"},
              {"NOTE3", "CHAR", 100, 0, "Third note", "Dritte Notiz"},
              {"NUMBER", "NUMC", 12, 0, "Number", "Nummer"}},
             error) &&
         SimDictionaryDefine(
             db, "ZLONGDEMO", true,
             {{"MANDT", "CLNT", 3, 0, "Client", "Mandant", true},
              {"ID", "NUMC", 4, 0, "Row number", "Zeilennummer", true},
              {"LONGTEXT", "CHAR", 600, 0, "Text of 600 characters", "Text mit 600 Zeichen"},
              {"SHORTTEXT", "CHAR", 20, 0, "Short text", "Kurzer Text"}},
             error);
}

// Defines the structures that the flight BAPIs exchange. The calls are chained like defineTables,
// so the first failure stops the rest. None of these entries has MANDT or a marked key field,
// because they describe parameters rather than stored rows.
bool defineBapiStructures(SimDb &db, std::string *error) {
  // The third argument is false here, and true for every table above. A worked length check
  // against the byte counts noted below: BAPISFLDST adds up to 3 + 20 + 3 + 2 = 28 characters.
  // BAPISFLAVA is six INT4 of 4 bytes each, so 24 bytes. BAPISBOPRI is two DEC 23,4 fields, each
  // packed into 12 bytes (23 digits plus a sign nibble), plus CUKY 5 and CHAR 3, so 12 + 12 + 5 +
  // 3 = 32. Keep these in step if a field changes.
  return SimDictionaryDefine(
             db, "BAPISFLDAT", false,
             {{"AIRLINEID", "CHAR", 3, 0, "Airline code", "Kurzbezeichnung der Fluggesellschaft"},
              {"AIRLINE", "CHAR", 20, 0, "Airline name", "Name der Fluggesellschaft"},
              {"CONNECTID", "NUMC", 4, 0, "Flight connection number", "Flugverbindungsnummer"},
              {"FLIGHTDATE", "DATS", 8, 0, "Flight date", "Flugdatum"},
              {"AIRPORTFR", "CHAR", 3, 0, "Airport of departure", "Abflughafen"},
              {"CITYFROM", "CHAR", 20, 0, "City of departure", "Abflugstadt"},
              {"AIRPORTTO", "CHAR", 3, 0, "Airport of arrival", "Zielflughafen"},
              {"CITYTO", "CHAR", 20, 0, "City of arrival", "Ankunftsstadt"},
              {"DEPTIME", "TIMS", 6, 0, "Departure time", "Abflugzeit"},
              {"ARRTIME", "TIMS", 6, 0, "Arrival time", "Ankunftszeit"},
              {"ARRDATE", "DATS", 8, 0, "Arrival date", "Ankunftsdatum"},
              {"PRICE", "DEC", 23, 4, "Airfare", "Flugpreis"},
              {"CURR", "CUKY", 5, 0, "Currency", "Währung"},
              {"CURR_ISO", "CHAR", 3, 0, "ISO code of the currency", "ISO-Code der Währung"}},
             error) &&
         SimDictionaryDefine(db, "BAPISFLDRA", false,
                             {{"SIGN", "CHAR", 1, 0, "I include, E exclude", "I ein-, E ausschließen"},
                              {"OPTION", "CHAR", 2, 0, "Comparison (EQ NE GT GE LT LE BT NB)",
                               "Vergleich (EQ NE GT GE LT LE BT NB)"},
                              {"LOW", "DATS", 8, 0, "Date or lower bound", "Datum oder Untergrenze"},
                              {"HIGH", "DATS", 8, 0, "Upper bound", "Obergrenze"}},
                             error) &&
         SimDictionaryDefine(
             db, "BAPISFLADD", false,
             {{"FLIGHTTIME", "INT4", 10, 0, "Flight time in minutes", "Flugdauer in Minuten"},
              {"DISTANCE", "QUAN", 9, 4, "Distance", "Entfernung"},
              {"UNIT", "UNIT", 3, 0, "Unit of the distance", "Maßeinheit der Entfernung"},
              {"UNIT_ISO", "CHAR", 3, 0, "ISO code of the unit", "ISO-Code der Maßeinheit"},
              {"PLANETYPE", "CHAR", 10, 0, "Aircraft type", "Flugzeugtyp"},
              {"FLIGHTTYPE", "CHAR", 1, 0, "Charter flight", "Charterflug"}},
             error) &&
         // BAPI_FLIGHT_GETDETAIL's keys and AVAILIBILITY, 24 bytes of six
         // INT4 (com/sun/jbi/sapbc/testutils/JUnitSAPRepository.java, Sun's
         // open-jbi-components, a JCo repository of BAPI_FLIGHT_GETDETAIL).
         SimDictionaryDefine(
             db, "BAPISFLKEY", false,
             {{"AIRLINEID", "CHAR", 3, 0, "Airline code", "Kurzbezeichnung der Fluggesellschaft"},
              {"CONNECTID", "NUMC", 4, 0, "Flight connection number", "Flugverbindungsnummer"},
              {"FLIGHTDATE", "DATS", 8, 0, "Flight date", "Flugdatum"}},
             error) &&
         SimDictionaryDefine(
             db, "BAPISFLAVA", false,
             {{"ECONOMAX", "INT4", 10, 0, "Seats in economy class", "Plätze in der Economy-Klasse"},
              {"ECONOFREE", "INT4", 10, 0, "Free seats in economy class",
               "Freie Plätze in der Economy-Klasse"},
              {"BUSINMAX", "INT4", 10, 0, "Seats in business class", "Plätze in der Business-Klasse"},
              {"BUSINFREE", "INT4", 10, 0, "Free seats in business class",
               "Freie Plätze in der Business-Klasse"},
              {"FIRSTMAX", "INT4", 10, 0, "Seats in first class", "Plätze in der ersten Klasse"},
              {"FIRSTFREE", "INT4", 10, 0, "Free seats in first class",
               "Freie Plätze in der ersten Klasse"}},
             error) &&
         SimDictionaryDefine(
             db, "BAPISBONEW", false,
             {{"AIRLINEID", "CHAR", 3, 0, "Airline code", "Kurzbezeichnung der Fluggesellschaft"},
              {"CONNECTID", "NUMC", 4, 0, "Flight connection number", "Flugverbindungsnummer"},
              {"FLIGHTDATE", "DATS", 8, 0, "Flight date", "Flugdatum"},
              {"CUSTOMERID", "NUMC", 8, 0, "Customer number", "Kundennummer"},
              {"CLASS", "CHAR", 1, 0, "Flight class (Y, C, F)", "Flugklasse (Y, C, F)"},
              {"COUNTER", "NUMC", 8, 0, "Sales office", "Verkaufsstelle"},
              {"AGENCYNUM", "NUMC", 8, 0, "Travel agency number", "Reisebüronummer"},
              {"PASSNAME", "CHAR", 25, 0, "Name of the passenger", "Name des Passagiers"},
              {"PASSFORM", "CHAR", 15, 0, "Form of address", "Anrede"},
              {"PASSBIRTH", "DATS", 8, 0, "Date of birth of the passenger",
               "Geburtsdatum des Passagiers"}},
             error) &&
         SimDictionaryDefine(
             db, "BAPISBOPRI", false,
             // CREATEFROMDATA's TICKET_PRICE, 32 bytes: PRICE and TAX of
             // BAPICURR, CURR, CURR_ISO (SAP's documentation of the mapping
             // to BAPISBOPRI, help.sap.com/saphelp_em700_ehp01/helpdata/en/a5/
             // 3ec9664ac011d1894e0000e829fbbd/content.htm; the length from
             // stechno.net, function BAPI_FLBOOKING_CREATEFROMDATA).
             {{"PRICE", "DEC", 23, 4, "Price of flight", "Flugpreis"},
              {"TAX", "DEC", 23, 4, "Tax on price of flight", "Steuer auf den Flugpreis"},
              {"CURR", "CUKY", 5, 0, "Currency of airline", "Währung der Fluggesellschaft"},
              {"CURR_ISO", "CHAR", 3, 0, "Currency key (ISO code)", "Währungsschlüssel (ISO-Code)"}},
             error) &&
         SimDictionaryDefine(
             db, "BAPISBOKEY", false,
             {{"AIRLINEID", "CHAR", 3, 0, "Airline code", "Kurzbezeichnung der Fluggesellschaft"},
              {"BOOKINGID", "NUMC", 8, 0, "Booking number", "Buchungsnummer"}},
             error) &&
         // CREATEFROMDATA's TEST_RUN is BAPISFLAUX-TESTRUN, RESERVE_ONLY
         // BAPISBODAT-RESERVED (SAP's tutorial "Create a Simple RFC
         // Interface" of SAP Application Interface Framework, which wraps
         // the module with R/3's parameter types). Of BAPISBODAT only that
         // field is known here.
         SimDictionaryDefine(
             db, "BAPISFLAUX", false,
             {{"BAPIMAXROW", "INT4", 10, 0, "Maximum number of rows (0: all)",
               "Maximale Anzahl der Zeilen (0: alle)"},
              {"TESTRUN", "CHAR", 1, 0, "X: test run, change nothing",
               "X: Testlauf, nichts ändern"}},
             error) &&
         SimDictionaryDefine(db, "BAPISBODAT", false,
                             {{"RESERVED", "CHAR", 1, 0, "Reservation flag",
                               "Reservierungskennzeichen"}},
                             error) &&
         // BAPI_FLIGHT_GETLIST's DESTINATION_FROM and DESTINATION_TO: 28
         // bytes (stechno.net, function BAPI_FLIGHT_GETLIST).
         SimDictionaryDefine(
             db, "BAPISFLDST", false,
             {{"AIRPORTID", "CHAR", 3, 0, "Airport", "Flughafen"},
              {"CITY", "CHAR", 20, 0, "City", "Stadt"},
              {"COUNTR", "CHAR", 3, 0, "Country", "Land"},
              {"COUNTR_ISO", "CHAR", 2, 0, "ISO code of the country", "ISO-Code des Landes"}},
             error);
}

} // namespace

// The unnamed bool is accepted and ignored. Both define steps run before SimFlightCreateTables
// because that call creates each missing table from its dictionary entry; run first, it would find
// no entries for SCARR to ZLONGDEMO.
bool SimFlightSeedDictionary(SimDb &db, bool, std::string *error) {
  // Short-circuits on the first false, so a failed definition skips table creation and the demo
  // rows entirely.
  return defineTables(db, error) && defineBapiStructures(db, error) &&
         SimFlightCreateTables(db, error);
}
