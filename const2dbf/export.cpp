#include "const2dbf/export.h"

#include <algorithm>
#include <span>

#include "common/checked_index.h"
#include "common/checked_io.h"
#include "common/converter.h"
#include "common/failure_places.h"
#include "common/stop.h"
#include "constants/format_constant.h"

namespace {

// Places of the checked steps, one each, from the table of them.
consteval Place Step(std::string_view step) {
  return PlaceOf("const2dbf", step);
}
constexpr Place AskConstantsName = Step("AskConstantsName");
constexpr Place ReadConstantsName = Step("ReadConstantsName");
constexpr Place ReportNotFound = Step("ReportNotFound");
constexpr Place ReadRecords = Step("ReadRecords");
constexpr Place CloseConstants = Step("CloseConstants");
constexpr Place AskTableName = Step("AskTableName");
constexpr Place ReadTableName = Step("ReadTableName");
constexpr Place ReportNotCreated = Step("ReportNotCreated");
constexpr Place GetTableDate = Step("GetTableDate");
constexpr Place WriteHeader = Step("WriteHeader");
constexpr Place WriteRecord = Step("WriteRecord");
constexpr Place CloseTable = Step("CloseTable");
constexpr Place ReportSuccess = Step("ReportSuccess");

constexpr std::string_view ConstantsPrompt =
    "NAME OF PLIX CONSTANTS FILE TO CONVERT? ";
constexpr std::string_view TablePrompt = "NAME OF DBASEIII FILE TO SAVE TO? ";
constexpr std::string_view NotFound = " FILE NOT FOUND OR UNABLE TO OPEN";
constexpr std::string_view NotCreated = "UNABLE TO CREATE DBase FILE";

// The twelve records, one read of 497 bytes each; a short file stops the
// program at the first record that cannot be read whole.
void ReadConstantsFile(ExportRun& run) {
  ExportState& state = run.state;
  for (ChelatorRecord& chelator : state.table) {
    ReadExact(run, state.constantsFile, RecordBytes(chelator), ReadRecords);
  }
  CloseChecked(run, state.constantsFile, CloseConstants);
}

// The header image stamped with today's date, in one write.
void WriteTableHeader(ExportRun& run) {
  const DosDate today = GetDateChecked(run, GetTableDate);
  const TableHeaderImage header =
      BuildTableHeader(today.year, today.month, today.day);
  WriteExact(run, run.state.tableFile, header, WriteHeader);
}

void SetNumber(FieldTexts& texts, int n, const Real6& value) {
  texts[Index1(n, texts.size())].Assign(FormatConstant(value).View());
}

void SetText(FieldTexts& texts, int n, std::string_view value) {
  texts[Index1(n, texts.size())].Assign(value);
}

// The 108 records, chelator by chelator and slot by slot, one write each.
// The chelator's texts are made once and serve all nine of its records.
void WriteTableRecords(ExportRun& run) {
  FieldTexts& texts = run.state.texts;
  for (const ChelatorRecord& chelator : run.state.table) {
    SetText(texts, ChelatorField, chelator.ChelatorName.Text());
    for (int k = 1; k <= HCount; ++k) {
      SetNumber(texts, HField(k), chelator.H(k));
      SetNumber(texts, DHField(k), chelator.DH(k));
    }
    for (int j = 1; j <= MetalSlotCount; ++j) {
      SetText(texts, MetalField, chelator.MetalName(j).Text());
      SetNumber(texts, MLField, chelator.ML(j));
      SetNumber(texts, MHLField, chelator.MHL(j));
      SetNumber(texts, DMLField, chelator.DML(j));
      SetNumber(texts, DMHLField, chelator.DMHL(j));
      SetText(texts, CommentsField, chelator.Comment(j).Text());
      WriteExact(run, run.state.tableFile, BuildTableRecord(texts),
                 WriteRecord);
    }
  }
}

}  // namespace

TableRecordImage BuildTableRecord(const FieldTexts& texts) {
  TableRecordImage record;
  record.fill(' ');  // each field padded with blanks
  record[0] = DeletionFlagKept;
  for (int n = 1; n <= TableFieldCount; ++n) {
    const TableField& field = Field(n);
    const std::string_view text = texts[Index1(n, texts.size())].View();
    const std::size_t kept =
        text.size() < field.FieldLength ? text.size() : field.FieldLength;
    // The fields lie within the record (FieldsFillRecord), and `kept` is
    // within the field.
    std::copy_n(
        text.begin(), kept,
        std::span(record).subspan(field.offset, field.FieldLength).begin());
  }
  return record;
}

int RunExport(ExportRun& run) {
  ExportState& state = run.state;
  AskFileName(run, ConstantsPrompt, AskConstantsName, state.constantsName,
              ReadConstantsName);
  if (OpenByName(run, state.constantsName.Typed(), state.constantsFile) != 0) {
    return Report(run, state.constantsName.View(), NotFound, ReportNotFound);
  }
  ReadConstantsFile(run);
  AskFileName(run, TablePrompt, AskTableName, state.tableName, ReadTableName);
  if (CreateByName(run, state.tableName.Typed(), state.tableFile) != 0) {
    return Report(run, "", NotCreated, ReportNotCreated);
  }
  WriteTableHeader(run);
  WriteTableRecords(run);
  CloseChecked(run, state.tableFile, CloseTable);
  return Report(run, "", Successful, ReportSuccess);
}
