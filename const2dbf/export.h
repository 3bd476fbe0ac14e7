// The export program: a constants file in, a dBase III table out.
#pragma once

#include <array>
#include <cstdint>

#include "common/console.h"
#include "common/converter.h"
#include "common/fixed_text.h"
#include "common/run.h"
#include "constants/chelator_record.h"
#include "constants/dbase_table.h"

// One working field text, at most 80 characters.
using WorkingText = FixedText<80>;
using FieldTexts = std::array<WorkingText, TableFieldCount>;
using TableRecordImage = std::array<std::uint8_t, TableRecordLength>;

// What the program keeps during a run: the files it names, the table read
// and the texts of the record being written.
struct ExportState : ConverterFiles {
  ConstantsTable table = {};
  FieldTexts texts = {};
};
using ExportRun = RunOf<ExportState>;

// The whole program, from the first prompt to the flush of its last
// message; returns its exit code. A run-time error ends it inside.
int RunExport(ExportRun& run);

// The 161 bytes of one record: all blanks, then each text cut or filled with
// blanks to its field's length at its field's offset.
TableRecordImage BuildTableRecord(const FieldTexts& texts);
