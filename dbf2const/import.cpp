/*
 * Converts a dBase III table into a constants file, by way of memory. RunImport asks for the
 * table's name, checks that the file is there and has the one accepted size, reads it whole,
 * closes it and checks its header. Then it asks for the second name, creates that file, fills the
 * constants from the image and writes them record by record. The run state carries both files, the
 * image and the constants from step to step, and a refusal ends the run early with its own
 * message.
 */
#include "dbf2const/import.h"

#include "common/checked_index.h"
#include "common/checked_io.h"
#include "common/converter.h"
#include "common/failure_places.h"
#include "common/stop.h"
#include "constants/parse_constant.h"

namespace {

// Places of the checked steps, one each, from the table of them.
consteval Place Step(std::string_view step) {
  return PlaceOf("dbf2const", step);
}
constexpr Place AskTableName = Step("AskTableName");
constexpr Place ReadTableName = Step("ReadTableName");
constexpr Place ReportNotFound = Step("ReportNotFound");
constexpr Place ReportNotProper = Step("ReportNotProper");
constexpr Place ReportNotOpened = Step("ReportNotOpened");
constexpr Place ReadTable = Step("ReadTable");
constexpr Place CloseTable = Step("CloseTable");
// Shows the same text as ReportNotProper, but as a place of its own it tells a failed message
// after the header check from one after the size check.
constexpr Place ReportBadHeader = Step("ReportBadHeader");
constexpr Place AskConstantsName = Step("AskConstantsName");
constexpr Place ReadConstantsName = Step("ReadConstantsName");
constexpr Place ReportNotCreated = Step("ReportNotCreated");
constexpr Place WriteRecord = Step("WriteRecord");
constexpr Place CloseConstants = Step("CloseConstants");
constexpr Place ReportSuccess = Step("ReportSuccess");

constexpr std::string_view TablePrompt = "NAME OF DBASEIII FILE TO CONVERT? ";
constexpr std::string_view ConstantsPrompt =
    "NAME OF PLIX CONSTANTS FILE TO SAVEAS? ";
// The leading blank parts this from the typed name shown before it: "MISSING FILE NOT FOUND".
constexpr std::string_view NotFound = " FILE NOT FOUND";
constexpr std::string_view NotProper = "NOT A PROPER PLIX DATABASE FILE";
constexpr std::string_view NotOpened = "UNABLE TO OPEN DBase FILE";
constexpr std::string_view NotCreated = "NOT UNABLE TO CREATE KDT FILE";

// A file of the right size can still claim 109 records or another record length, and then the
// fixed offsets used below would not fit it.
bool HeaderIsProper(const TableImage& image) {
  const DbfHeaderNumbers numbers =
      ReadHeaderNumbers(std::span(image).first<sizeof(DbfHeader)>());
  return numbers.RecordCount == TableRecordCount &&
         numbers.HeaderLength == TableHeaderLength &&
         numbers.RecordLength == TableRecordLength;
}

std::span<const std::uint8_t, TableRecordLength> RecordOf(
    const TableImage& image, int r) {
  // A run-time offset loses the span's fixed length, so first puts it back into the type. r counts
  // from 1 and must name a record of the table.
  return std::span(image).subspan(RecordOffset(r)).first<TableRecordLength>();
}

void WriteConstantsFile(ImportRun& run) {
  for (const ChelatorRecord& chelator : run.state.table) {
    WriteExact(run, run.state.constantsFile, RecordBytes(chelator),
               WriteRecord);
  }
}

}  // namespace

void ConvertTableImage(const TableImage& image, ConstantsTable& table) {
  for (int i = 1; i <= ChelatorCount; ++i) {
    ChelatorRecord& chelator = table[Index1(i, table.size())];
    // Only the first record of the chelator's nine gives its name and its
    // H and DH values. A text longer than its string keeps the string's
    // capacity of characters.
    const auto first = RecordOf(image, RecordNumber(i, 1));
    chelator.ChelatorName.Assign(FieldText(first, ChelatorField));
    for (int k = 1; k <= HCount; ++k) {
      chelator.H(k) = ParseConstant(FieldText(first, HField(k)));
      chelator.DH(k) = ParseConstant(FieldText(first, DHField(k)));
    }
    // Slot 1 lies in the same record that gave the name, so the group's first record is read again
    // here.
    for (int j = 1; j <= MetalSlotCount; ++j) {
      const auto record = RecordOf(image, RecordNumber(i, j));
      chelator.MetalName(j).Assign(FieldText(record, MetalField));
      chelator.ML(j) = ParseConstant(FieldText(record, MLField));
      chelator.MHL(j) = ParseConstant(FieldText(record, MHLField));
      chelator.DML(j) = ParseConstant(FieldText(record, DMLField));
      chelator.DMHL(j) = ParseConstant(FieldText(record, DMHLField));
      chelator.Comment(j).Assign(FieldText(record, CommentsField));
    }
  }
}

int RunImport(ImportRun& run) {
  ImportState& state = run.state;
  AskFileName(run, TablePrompt, AskTableName, state.tableName, ReadTableName);
  std::uint64_t size = 0;
  if (LookUpFile(run, state.tableName.Typed(), size) != 0) {
    return Report(run, state.tableName.View(), NotFound, ReportNotFound);
  }
  if (size != TableFileSize) return Report(run, "", NotProper, ReportNotProper);
  if (OpenByName(run, state.tableName.Typed(), state.tableFile) != 0) {
    return Report(run, "", NotOpened, ReportNotOpened);
  }
  ReadExact(run, state.tableFile, state.image, ReadTable);
  // Closed before the second file is created, so both prompts may get the same name: from here on
  // the image stands in for the table.
  CloseChecked(run, state.tableFile, CloseTable);
  if (!HeaderIsProper(state.image)) {
    return Report(run, "", NotProper, ReportBadHeader);
  }
  AskFileName(run, ConstantsPrompt, AskConstantsName, state.constantsName,
              ReadConstantsName);
  if (CreateByName(run, state.constantsName.Typed(), state.constantsFile) !=
      0) {
    return Report(run, "", NotCreated, ReportNotCreated);
  }
  ConvertTableImage(state.image, state.table);
  WriteConstantsFile(run);
  CloseChecked(run, state.constantsFile, CloseConstants);
  return Report(run, "", Successful, ReportSuccess);
}
