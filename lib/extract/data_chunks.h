// DataChunks (module 15): one field group of a DataTable (extract/data_table.h):
// the FIELDS rows that name the group's fields for RFC_READ_TABLE and the
// DATA rows that receive the group's lines of the block fetched last.
//
// Owns: both tables and the internal tables behind them, except while a
// DataTable has lent those internal tables to its function for one call.
// Does not own the Structures the tables refer to (RFC_DB_FLD belongs to the
// session's dictionary cache, the group's layout to the DataTable).
#ifndef VORTEL_EXTRACT_DATA_CHUNKS_H
#define VORTEL_EXTRACT_DATA_CHUNKS_H

#include "dictionary/table.h"

struct DataChunks {
  Table *fieldsTable;  // "FIELDS", rows laid out by RFC_DB_FLD, FIELDNAME filled
  Table *linesTable;   // "DATA", rows of the group's length
};

// An empty record (both tables null), or null after recording
// kErrorDataChunksCreate.
DataChunks *DataChunksCreate(void);

// Destroys the tables that are present, then the record. Null is ignored
// without a code. Has the shape of a LinkedList item release routine.
void DataChunksDestroy(DataChunks *chunks);

#endif
