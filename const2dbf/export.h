// The export program: a constants file in, a dBase III table out.
#pragma once

#include <array>
#include <cstdint>

#include "common/fixed_text.h"
#include "common/platform.h"
#include "constants/dbase_table.h"

// The whole program on `dos`, from the first prompt to its exit code; a
// run-time error ends it inside.
int RunExport(Platform& dos);
// RunExport, then the end of the program with its exit code.
[[noreturn]] void ExportToEnd(Platform& dos);

// One working field text, at most 80 characters.
using WorkingText = FixedText<80>;
using FieldTexts = std::array<WorkingText, TableFieldCount>;
using TableRecordImage = std::array<std::uint8_t, TableRecordLength>;

// The 161 bytes of one record: all blanks, then each text cut or filled with
// blanks to its field's length at its field's offset.
TableRecordImage BuildTableRecord(const FieldTexts& texts);
