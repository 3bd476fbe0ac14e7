#include "const2dbf/export.h"

#include <cstdlib>

#include "common/console.h"
#include "common/checked_io.h"
#include "common/stop.h"
#include "common/dialogue.h"
#include "constants/chelator_record.h"
#include "constants/format_constant.h"

namespace {

// Places of the checked steps, one each.
constexpr std::uint16_t Module = ExportProgram | 0x01;
constexpr Place AskConstantsName{Module, 0x0001};
constexpr Place ReadConstantsName{Module, 0x0002};
constexpr Place ReportNotFound{Module, 0x0004};
constexpr Place ReadRecords{Module, 0x0005};
constexpr Place CloseConstants{Module, 0x0006};
constexpr Place AskTableName{Module, 0x0007};
constexpr Place ReadTableName{Module, 0x0008};
constexpr Place ReportNotCreated{Module, 0x000A};
constexpr Place GetTableDate{Module, 0x000B};
constexpr Place WriteHeader{Module, 0x000C};
constexpr Place WriteRecord{Module, 0x000D};
constexpr Place CloseTable{Module, 0x000E};
constexpr Place ReportSuccess{Module, 0x000F};
constexpr Place EndOfProgram{Module, 0x00FF};

constexpr std::size_t NameCapacity = 80;  // characters of a typed name
constexpr std::string_view ConstantsPrompt =
    "NAME OF PLIX CONSTANTS FILE TO CONVERT? ";
constexpr std::string_view TablePrompt = "NAME OF DBASEIII FILE TO SAVE TO? ";
constexpr std::string_view NotFound = " FILE NOT FOUND OR UNABLE TO OPEN";
constexpr std::string_view NotCreated = "UNABLE TO CREATE DBase FILE";
constexpr std::string_view Successful = "SUCCESSFUL";

// The program's data: zero at the start of every run.
struct ExportState {
  LineText constantsName;
  LineText tableName;
  FileHandle constantsFile = -1;
  FileHandle tableFile = -1;
  ConstantsTable table;
  FieldTexts texts;
};
ExportState state;

// A message line and the program's own ending, exit code 0.
int Report(Platform& dos, std::string_view name, std::string_view message,
           Place place) {
  ReportLine(dos, name, message, place);
  return 0;
}

// The twelve records, one read of 497 bytes each; a short file stops the
// program at the first record that cannot be read whole.
void ReadConstantsFile(Platform& dos) {
  for (int i = 1; i <= ChelatorCount; ++i) {
    const auto bytes =
        RecordBytes(state.table[static_cast<std::size_t>(i - 1)]);
    ReadExact(dos, state.constantsFile, bytes.data(), bytes.size());
    CheckIo(dos, ReadRecords);
  }
  CloseChecked(dos, state.constantsFile);
  CheckIo(dos, CloseConstants);
}

// The header image stamped with today's date, in one write.
void WriteTableHeader(Platform& dos) {
  const DosDate today = GetDateChecked(dos);
  CheckIo(dos, GetTableDate);
  const TableHeaderImage header =
      BuildTableHeader(today.year, today.month, today.day);
  WriteExact(dos, state.tableFile, header.data(), header.size());
  CheckIo(dos, WriteHeader);
}

void SetNumber(int n, const Real6& value) {
  state.texts[static_cast<std::size_t>(n - 1)].Assign(
      FormatConstant(value).View());
}

void SetText(int n, std::string_view value) {
  state.texts[static_cast<std::size_t>(n - 1)].Assign(value);
}

// The 108 records, chelator by chelator and slot by slot, one write each.
// The chelator's texts are made once and serve all nine of its records.
void WriteTableRecords(Platform& dos) {
  for (int i = 1; i <= ChelatorCount; ++i) {
    const ChelatorRecord& chelator =
        state.table[static_cast<std::size_t>(i - 1)];
    SetText(ChelatorField, chelator.ChelatorName.Text());
    for (int k = 1; k <= HCount; ++k) {
      SetNumber(HField(k), chelator.H(k));
      SetNumber(DHField(k), chelator.DH(k));
    }
    for (int j = 1; j <= MetalSlotCount; ++j) {
      SetText(MetalField, chelator.MetalName(j).Text());
      SetNumber(MLField, chelator.ML(j));
      SetNumber(MHLField, chelator.MHL(j));
      SetNumber(DMLField, chelator.DML(j));
      SetNumber(DMHLField, chelator.DMHL(j));
      SetText(CommentsField, chelator.Comment(j).Text());
      const TableRecordImage record = BuildTableRecord(state.texts);
      WriteExact(dos, state.tableFile, record.data(), record.size());
      CheckIo(dos, WriteRecord);
    }
  }
}

}  // namespace

TableRecordImage BuildTableRecord(const FieldTexts& texts) {
  TableRecordImage record;
  record.fill(' ');
  for (int n = 1; n <= TableFieldCount; ++n) {
    const TableField& field = Field(n);
    const std::string_view text = texts[static_cast<std::size_t>(n - 1)].View();
    const std::size_t kept =
        text.size() < field.FieldLength ? text.size() : field.FieldLength;
    for (std::size_t c = 1; c <= kept; ++c) {
      record[field.offset + c - 1] = static_cast<std::uint8_t>(text[c - 1]);
    }
  }
  return record;
}

int RunExport(Platform& dos) {
  StartRun(dos);
  state = {};
  AskName(dos, ConstantsPrompt, AskConstantsName, state.constantsName,
          NameCapacity, ReadConstantsName);
  if (OpenByName(dos, state.constantsName.View(), state.constantsFile) != 0) {
    return Report(dos, state.constantsName.View(), NotFound, ReportNotFound);
  }
  ReadConstantsFile(dos);
  AskName(dos, TablePrompt, AskTableName, state.tableName, NameCapacity,
          ReadTableName);
  if (CreateByName(dos, state.tableName.View(), state.tableFile) != 0) {
    return Report(dos, "", NotCreated, ReportNotCreated);
  }
  WriteTableHeader(dos);
  WriteTableRecords(dos);
  CloseChecked(dos, state.tableFile);
  CheckIo(dos, CloseTable);
  return Report(dos, "", Successful, ReportSuccess);
}

void ExportToEnd(Platform& dos) {
  const int exitCode = RunExport(dos);
  EndProgram(dos, EndOfProgram, exitCode);
}
