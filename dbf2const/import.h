// The import program: a dBase III table in, a constants file out.
#pragma once

#include "common/platform.h"
#include "constants/chelator_record.h"
#include "constants/dbase_table.h"

// The whole program on `dos`, from the first prompt to its exit code; a
// run-time error ends it inside.
int RunImport(Platform& dos);
// RunImport, then the end of the program with its exit code.
[[noreturn]] void ImportToEnd(Platform& dos);

using TableImage = std::array<std::uint8_t, TableFileSize>;

// Sets every string length of the table to 0 and every number to six bytes
// 00h; the characters behind the lengths stay as they were.
void ClearConstantsTable(ConstantsTable& table);
// Fills the table from the image of a table file: names, metals and
// comments copied unchanged, numbers parsed. Never fails.
void ConvertTableImage(const TableImage& image, ConstantsTable& table);
