// The binary data files of a JEDEC parse: created in the directory of parserJedecFileSetup,
// filled row by row, removed again when the record is released.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cpld/jedec_parser.h"

namespace qz2_jedec {

// Creates (or empties) data file `which` of `record` ("%s/NVCM0_Data.bin" and so on), keeps its
// handle and path in the record. False when the path does not fit or the file does not open.
bool createDataFile(jedecFields* record, int which);
// Writes `count` bytes at `offset` of the open data file; bytes between its end and `offset`
// take `fill`.
bool writeDataAt(FILE* file, uint32_t offset, const uint8_t* bytes, size_t count, uint8_t fill);
// Closes the file if open and removes it when it was created; false when the removal failed.
bool removeDataFile(jedecFields* record, int which);
// Data file `which` of `record` was created and holds at least one byte.
bool hasData(jedecFields* record, int which);

} // namespace qz2_jedec
