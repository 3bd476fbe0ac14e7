// The first sheet of an .xlsx workbook (Office Open XML), as Excel,
// LibreOffice Calc, Google Sheets and openpyxl write one.
//
// The ZIP container is minizip's and the XML expat's; what is read here is
// the workbook's own structure: the workbook names its sheets and their
// parts (xl/workbook.xml and its relationships), the sheet holds the cells,
// and the shared strings the texts that cells point to by number.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sheet/grid.h"

// The first sheet's cells: numbers with the text of their value (a number
// whose cell style shows it as a date or a time is a date), texts
// (shared, inline or a formula's result) in UTF-8 with the _xHHHH_ escapes
// of the format decoded, a formula without its result, an error or a
// boolean as such. Fails, with the reason, for bytes that are no .xlsx
// workbook (no ZIP file, a damaged or encrypted member, no workbook part, XML
// that does not parse or declares a document type), for a part of more than
// 64 MiB unpacked, and for more than MostCells cells. Never throws for what
// the bytes hold; never reads outside them.
ReadResult ReadXlsx(std::span<const std::uint8_t> bytes);

// The part of a workbook by its name (compared without case): its bytes;
// nullopt with `failure` empty when there is none, with `failure` set when
// it cannot be read.
using PartReader =
    std::function<std::optional<std::string>(const std::string& name, std::string& failure)>;

// ReadXlsx after the ZIP file: the first sheet from the parts that `parts`
// gives. Never throws for what the parts hold.
ReadResult ReadWorkbookParts(const PartReader& parts);

// Whether the bytes begin as a ZIP file does.
bool LooksLikeZip(std::span<const std::uint8_t> bytes);

// A text of a workbook with the format's escapes decoded: _xHHHH_ (a UTF-16
// unit, for a character that XML cannot carry) as that character.
std::string DecodeEscapes(std::string_view text);
