/*
 * Allocates a DataChunks record, recording kErrorDataChunksCreate when allocation fails, and
 * releases one by destroying whichever of its two tables are present before freeing the record.
 */
#include "extract/data_chunks.h"

#include "core/allocator.h"
#include "core/error.h"

DataChunks *DataChunksCreate(void) {
  auto *chunks = static_cast<DataChunks *>(AllocatorAlloc(sizeof(DataChunks)));
  if (!chunks)
    ErrorSet(kErrorDataChunksCreate);
  return chunks;
}

void DataChunksDestroy(DataChunks *chunks) {
  if (!chunks)
    return;
  if (chunks->fieldsTable)
    TableDestroy(chunks->fieldsTable);
  if (chunks->linesTable)
    TableDestroy(chunks->linesTable);
  AllocatorFree(chunks);
}
