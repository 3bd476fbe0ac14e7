// The export program: a constants file in, a dBase III table out.
#pragma once

#include <array>
#include <cstdint>

#include "common/console.h"
#include "common/fixed_text.h"
#include "common/run.h"
#include "constants/chelator_record.h"
#include "constants/dbase_table.h"

// One working field text, at most 80 characters.
using WorkingText = FixedText<80>;
using FieldTexts = std::array<WorkingText, TableFieldCount>;
using TableRecordImage = std::array<std::uint8_t, TableRecordLength>;

// What the program keeps during a run.
struct ExportState {
  LineText constantsName;
  LineText tableName;
  FileHandle constantsFile = -1;
  FileHandle tableFile = -1;
  ConstantsTable table = {};
  FieldTexts texts = {};
};

// One run of the program: a fresh one for each run.
struct ExportRun : Run {
  using Run::Run;
  ExportState state;
};

// The whole program, from the first prompt to the flush of its last
// message; returns its exit code. A run-time error ends it inside.
int RunExport(ExportRun& run);

// The 161 bytes of one record: all blanks, then each text cut or filled with
// blanks to its field's length at its field's offset.
TableRecordImage BuildTableRecord(const FieldTexts& texts);
