// The import program: a dBase III table in, a constants file out.
#pragma once

#include <array>
#include <cstdint>

#include "common/console.h"
#include "common/converter.h"
#include "common/run.h"
#include "constants/chelator_record.h"
#include "constants/dbase_table.h"

using TableImage = std::array<std::uint8_t, TableFileSize>;

// What the program keeps during a run: the files it names, the table file
// read whole and the constants made of it.
struct ImportState : ConverterFiles {
  TableImage image = {};
  ConstantsTable table = {};
};
using ImportRun = RunOf<ImportState>;

// The whole program, from the first prompt to the flush of its last
// message; returns its exit code. A run-time error ends it inside.
int RunImport(ImportRun& run);

// Fills the table from the image of a table file: names, metals and
// comments copied unchanged, numbers parsed. Every string length and number
// is set; the characters past a string's length are left as they were (0 in
// a fresh table). Never fails.
void ConvertTableImage(const TableImage& image, ConstantsTable& table);
