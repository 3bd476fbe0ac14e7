#include "dbf2const/import.h"

#include "common/console.h"
#include "common/checked_io.h"
#include "common/stop.h"
#include "common/dialogue.h"
#include "constants/parse_constant.h"

namespace {

// Places of the checked steps, one each.
constexpr std::uint16_t Module = ImportProgram | 0x01;
constexpr Place AskTableName{Module, 0x0001};
constexpr Place ReadTableName{Module, 0x0002};
constexpr Place ReportNotFound{Module, 0x0004};
constexpr Place ReportNotProper{Module, 0x0005};
constexpr Place ReportNotOpened{Module, 0x0007};
constexpr Place ReadTable{Module, 0x0008};
constexpr Place CloseTable{Module, 0x0009};
constexpr Place ReportBadHeader{Module, 0x000A};
constexpr Place AskConstantsName{Module, 0x000B};
constexpr Place ReadConstantsName{Module, 0x000C};
constexpr Place ReportNotCreated{Module, 0x000D};
constexpr Place WriteRecord{Module, 0x000F};
constexpr Place CloseConstants{Module, 0x0010};
constexpr Place ReportSuccess{Module, 0x0011};
constexpr Place EndOfProgram{Module, 0x00FF};

constexpr std::size_t NameCapacity = 80;  // characters of a typed name
constexpr std::string_view TablePrompt = "NAME OF DBASEIII FILE TO CONVERT? ";
constexpr std::string_view ConstantsPrompt =
    "NAME OF PLIX CONSTANTS FILE TO SAVEAS? ";
constexpr std::string_view NotFound = " FILE NOT FOUND";
constexpr std::string_view NotProper = "NOT A PROPER PLIX DATABASE FILE";
constexpr std::string_view NotOpened = "UNABLE TO OPEN DBase FILE";
constexpr std::string_view NotCreated = "NOT UNABLE TO CREATE KDT FILE";
constexpr std::string_view Successful = "SUCCESSFUL";

// The program's data: zero at the start of every run.
struct ImportState {
  LineText tableName;
  LineText constantsName;
  FileHandle tableFile = -1;
  FileHandle constantsFile = -1;
  TableImage image;
  ConstantsTable table;
};
ImportState state;

// A message line and the program's own ending, exit code 0.
int Report(Platform& dos, std::string_view name, std::string_view message,
           Place place) {
  ReportLine(dos, name, message, place);
  return 0;
}

bool HeaderIsProper(const TableImage& image) {
  const DbfHeaderNumbers numbers =
      ReadHeaderNumbers(std::span<const std::uint8_t, sizeof(DbfHeader)>(
          image.data(), sizeof(DbfHeader)));
  return numbers.RecordCount == TableRecordCount &&
         numbers.HeaderLength == TableHeaderLength &&
         numbers.RecordLength == TableRecordLength;
}

std::span<const std::uint8_t, TableRecordLength> RecordOf(
    const TableImage& image, int r) {
  return std::span<const std::uint8_t, TableRecordLength>(
      image.data() + RecordOffset(r), TableRecordLength);
}

// The first `Capacity` characters of a field, unchanged, as a full string.
template <std::size_t Capacity>
void CopyText(LengthPrefixedString<Capacity>& target, std::string_view field) {
  target.Assign(field.substr(0, Capacity));
}

void WriteConstantsFile(Platform& dos) {
  for (int i = 1; i <= ChelatorCount; ++i) {
    const auto bytes =
        RecordBytes(state.table[static_cast<std::size_t>(i - 1)]);
    WriteExact(dos, state.constantsFile, bytes.data(), bytes.size());
    CheckIo(dos, WriteRecord);
  }
}

}  // namespace

void ClearConstantsTable(ConstantsTable& table) {
  for (ChelatorRecord& record : table) {
    record.ChelatorName.length = 0;
    record.HValues = {};
    record.DHValues = {};
    for (int j = 1; j <= MetalSlotCount; ++j) {
      record.MetalName(j).length = 0;
      record.Comment(j).length = 0;
    }
    record.MLValues = {};
    record.MHLValues = {};
    record.DMLValues = {};
    record.DMHLValues = {};
  }
}

void ConvertTableImage(const TableImage& image, ConstantsTable& table) {
  ClearConstantsTable(table);
  for (int i = 1; i <= ChelatorCount; ++i) {
    ChelatorRecord& chelator = table[static_cast<std::size_t>(i - 1)];
    // Only the first record of the chelator's nine gives its name and its
    // H and DH values.
    const auto first = RecordOf(image, RecordNumber(i, 1));
    CopyText(chelator.ChelatorName, FieldText(first, ChelatorField));
    for (int k = 1; k <= HCount; ++k) {
      chelator.H(k) = ParseConstant(FieldText(first, HField(k)));
      chelator.DH(k) = ParseConstant(FieldText(first, DHField(k)));
    }
    for (int j = 1; j <= MetalSlotCount; ++j) {
      const auto record = RecordOf(image, RecordNumber(i, j));
      CopyText(chelator.MetalName(j), FieldText(record, MetalField));
      chelator.ML(j) = ParseConstant(FieldText(record, MLField));
      chelator.MHL(j) = ParseConstant(FieldText(record, MHLField));
      chelator.DML(j) = ParseConstant(FieldText(record, DMLField));
      chelator.DMHL(j) = ParseConstant(FieldText(record, DMHLField));
      CopyText(chelator.Comment(j), FieldText(record, CommentsField));
    }
  }
}

int RunImport(Platform& dos) {
  StartRun(dos);
  state = {};
  AskName(dos, TablePrompt, AskTableName, state.tableName, NameCapacity,
          ReadTableName);
  std::uint64_t size = 0;
  if (LookUpFile(dos, state.tableName.View(), size) != 0) {
    return Report(dos, state.tableName.View(), NotFound, ReportNotFound);
  }
  if (size != TableFileSize) return Report(dos, "", NotProper, ReportNotProper);
  if (OpenByName(dos, state.tableName.View(), state.tableFile) != 0) {
    return Report(dos, "", NotOpened, ReportNotOpened);
  }
  ReadExact(dos, state.tableFile, state.image.data(), state.image.size());
  CheckIo(dos, ReadTable);
  CloseChecked(dos, state.tableFile);
  CheckIo(dos, CloseTable);
  if (!HeaderIsProper(state.image)) {
    return Report(dos, "", NotProper, ReportBadHeader);
  }
  AskName(dos, ConstantsPrompt, AskConstantsName, state.constantsName,
          NameCapacity, ReadConstantsName);
  if (CreateByName(dos, state.constantsName.View(), state.constantsFile) != 0) {
    return Report(dos, "", NotCreated, ReportNotCreated);
  }
  ConvertTableImage(state.image, state.table);
  WriteConstantsFile(dos);
  CloseChecked(dos, state.constantsFile);
  CheckIo(dos, CloseConstants);
  return Report(dos, "", Successful, ReportSuccess);
}

void ImportToEnd(Platform& dos) {
  const int exitCode = RunImport(dos);
  EndProgram(dos, EndOfProgram, exitCode);
}
