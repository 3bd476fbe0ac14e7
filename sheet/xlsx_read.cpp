/*
 * Turns the bytes of a ZIP package into the grid of the workbook's first sheet. The package is
 * opened in memory through minizip callbacks, and each part is unpacked whole into a string before
 * ParseXml runs expat over it with a reader made for that kind of part. ReadWorkbookParts follows
 * the chain from package relationships to workbook, to the workbook's relationships, to shared
 * strings and styles, and last to the sheet, whose cells point into the two before it. One failure
 * string runs through all steps: an empty one means go on, and the first message set ends the
 * read.
 */
#include "sheet/xlsx_read.h"

#include <expat.h>
#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"

namespace {

// The limit is for one unpacked part, not for the workbook as a whole. A part of exactly 67108864
// bytes still passes.
constexpr std::size_t MostPartBytes = 64u * 1024 * 1024;

// The workbook's bytes as minizip's file: reads and seeks within them only.
struct MemoryFile {
  // Borrowed, not copied: the caller's buffer has to outlive the Zip that holds this.
  std::span<const std::uint8_t> bytes;
  // Stays within 0 to bytes.size(): reads advance it by what they copied, and seeks beyond the end
  // are refused.
  std::uint64_t at = 0;
};

// Refuses any mode but reading. The MemoryFile passed as `opaque` comes back as the stream, which
// is why the callbacks below cast `stream` to it.
voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  static_cast<MemoryFile*>(opaque)->at = 0;
  return opaque;
}

// Gives fewer bytes than asked at the end of the file, and 0 once there: with 10 bytes left and a
// size of 16 it copies 10. The count is at most `size`, so the cast back to uLong loses nothing.
uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  const std::uint64_t left = file->at < file->bytes.size() ? file->bytes.size() - file->at : 0;
  const std::uint64_t count = std::min<std::uint64_t>(left, size);
  // The data pointer of an empty span may be null, which memcpy must not be given even for a
  // length of 0.
  if (count != 0) std::memcpy(buffer, file->bytes.data() + file->at, static_cast<std::size_t>(count));
  file->at += count;
  return static_cast<uLong>(count);
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->at; }

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  std::uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->at; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file->bytes.size(); break;
    default: return -1;
  }
  // Compared by subtraction so that base + offset cannot wrap. With 100 bytes and a base of 60, an
  // offset of 40 lands on the end and is allowed, while 50 fails since 60 > 50. The offset is
  // unsigned, so no seek goes back from its base.
  if (offset > file->bytes.size() || base > file->bytes.size() - offset) return -1;
  file->at = base + offset;
  return 0;
}

// Nothing to release: the MemoryFile is a member of Zip and the bytes are the caller's.
int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

// One opened workbook; closes itself.
class Zip {
 public:
  // minizip keeps the address of file_ as its opaque pointer, so the object must stay where it is;
  // a copy would also close the same handle twice. When opening fails zip_ stays null, and Open()
  // has to be checked before Member is called.
  explicit Zip(std::span<const std::uint8_t> bytes) : file_{bytes, 0} {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenMemory;
    functions.zread_file = ReadMemory;
    functions.zwrite_file = WriteMemory;
    functions.ztell64_file = TellMemory;
    functions.zseek64_file = SeekMemory;
    functions.zclose_file = CloseMemory;
    functions.zerror_file = ErrorMemory;
    functions.opaque = &file_;
    zip_ = unzOpen2_64("workbook", &functions);
  }
  ~Zip() {
    if (zip_ != nullptr) unzClose(zip_);
  }
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;
  bool Open() const { return zip_ != nullptr; }

  // The member's bytes; nullopt with `failure` empty when it is missing,
  // with `failure` set when it cannot be read.
  std::optional<std::string> Member(const std::string& name, std::string& failure) {
    // Part names are compared without case, as the package format wants.
    if (unzLocateFile(zip_, name.c_str(), 2) != UNZ_OK) return std::nullopt;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      failure = name + " cannot be read: the ZIP file is damaged";
      return std::nullopt;
    }
    // Bit 0 of a member's general purpose flag marks it as encrypted. Asked before opening, so
    // that the message names the real reason.
    if ((info.flag & 1u) != 0) {
      failure = name + " is encrypted";
      return std::nullopt;
    }
    if (unzOpenCurrentFile(zip_) != UNZ_OK) {
      failure = name + " cannot be unpacked";
      return std::nullopt;
    }
    std::string bytes;
    char block[65536];
    // A negative count is an error, 0 the end of the member, anything else the number of bytes now
    // in the block.
    for (;;) {
      const int got = unzReadCurrentFile(zip_, block, sizeof block);
      if (got < 0) {
        failure = name + " cannot be unpacked: the ZIP file is damaged";
        break;
      }
      if (got == 0) break;
      // Counts the bytes that really come out, not the size that the ZIP directory declares, and
      // does so before appending, so the string never grows past the limit.
      if (bytes.size() + static_cast<std::size_t>(got) > MostPartBytes) {
        failure = name + " unpacks to more than 64 MiB: no sheet of a table";
        break;
      }
      bytes.append(block, static_cast<std::size_t>(got));
    }
    // The check of the member's CRC-32 comes at its close.
    if (unzCloseCurrentFile(zip_) != UNZ_OK && failure.empty()) {
      failure = name + " is damaged (its checksum is wrong)";
    }
    // `failure` has to be empty on entry: text left in it from before would turn a good read into
    // nullopt here and hide a checksum error above.
    if (!failure.empty()) return std::nullopt;
    return bytes;
  }

 private:
  MemoryFile file_;
  unzFile zip_ = nullptr;
};

// Expat with namespaces: a name is "URI\x01local", or "local" alone.
constexpr char NamespaceSeparator = '\x01';

// "URI\x01row" gives "row", and a plain "row" stays as it is. Readers thus match elements by local
// name whatever namespace URI the workbook was written with.
std::string_view LocalName(const XML_Char* name) {
  const std::string_view full = name;
  const std::size_t at = full.rfind(NamespaceSeparator);
  return at == std::string_view::npos ? full : full.substr(at + 1);
}

bool InNamespace(const XML_Char* name) {
  return std::string_view(name).find(NamespaceSeparator) != std::string_view::npos;
}

// The value of the attribute of local name `local`, without namespace
// (`qualified` false) or with one.
std::optional<std::string_view> Attribute(const XML_Char** attributes, std::string_view local,
                                          bool qualified = false) {
  // Expat passes names and values in turn, ended by a null pointer, hence the step of 2. The view
  // returned points into the parser's memory and holds only during the handler call; readers copy
  // what they keep.
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
    if (LocalName(a[0]) == local && InNamespace(a[0]) == qualified) return std::string_view(a[1]);
  }
  return std::nullopt;
}

// What one part's elements do, for the parser below.
class XmlReader {
 public:
  virtual ~XmlReader() = default;
  virtual void Start(std::string_view local, const XML_Char** attributes) = 0;
  virtual void End(std::string_view local) = 0;
  // Expat may hand over one run of text in several calls, so an override has to append and take
  // the text as complete only at the element's end.
  virtual void Characters(std::string_view) {}
  // Set by a reader that finds the part wrong: the parse stops.
  std::string failure;
};

// The user data of the expat callbacks. It carries the parser so that a callback can stop it, and
// `doctype` so that ParseXml can tell this stop from one asked for by the reader.
struct ParseState {
  XML_Parser parser;
  XmlReader* reader;
  bool doctype = false;
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParseState*>(data);
  state->reader->Start(LocalName(name), attributes);
  // A stop makes XML_Parse return an error, and ParseXml then reports the reader's own text. Expat
  // may still deliver the end of an empty element after it, so End has to cope with a Start that
  // failed.
  if (!state->reader->failure.empty()) XML_StopParser(state->parser, XML_FALSE);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  auto* state = static_cast<ParseState*>(data);
  state->reader->End(LocalName(name));
  if (!state->reader->failure.empty()) XML_StopParser(state->parser, XML_FALSE);
}

void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
  static_cast<ParseState*>(data)->reader->Characters(
      std::string_view(text, static_cast<std::size_t>(length)));
}

// No part of a workbook declares a document type; one that does may define
// entities, and is refused before any is expanded.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* state = static_cast<ParseState*>(data);
  state->doctype = true;
  XML_StopParser(state->parser, XML_FALSE);
}

// Parses the part `name`; "" when it parsed, else why not.
std::string ParseXml(const std::string& name, const std::string& xml, XmlReader& reader) {
  XML_Parser parser = XML_ParserCreateNS(nullptr, NamespaceSeparator);
  if (parser == nullptr) return "no memory for the XML parser";
  ParseState state{parser, &reader};
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnCharacters);
  XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
  std::string failure;
  // Parsed in pieces: the length of one call is an int.
  constexpr std::size_t Piece = 1u << 20;
  for (std::size_t at = 0;; at += Piece) {
    // A part of 2.5 MiB goes in as 1, 1 and 0.5 MiB, the third marked as last. An empty part is
    // one call of length 0 marked as last, which expat rejects because there is no root element.
    const std::size_t size = std::min(Piece, xml.size() - std::min(at, xml.size()));
    const bool last = at + size >= xml.size();
    if (XML_Parse(parser, xml.data() + std::min(at, xml.size()), static_cast<int>(size),
                  last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      // The two deliberate stops are asked about first, since for them expat's own error says
      // merely that parsing was aborted.
      if (state.doctype) {
        failure = name + " declares a document type: no part of a workbook does";
      } else if (!reader.failure.empty()) {
        failure = name + ": " + reader.failure;
      } else {
        failure = name + " is no well-formed XML (line " +
                  std::to_string(XML_GetCurrentLineNumber(parser)) + "): " +
                  XML_ErrorString(XML_GetErrorCode(parser));
      }
      break;
    }
    if (last) break;
  }
  XML_ParserFree(parser);
  return failure;
}

// _rels/.rels or a part's relationships: each Id's target, and the
// target of the first relationship of a type.
class RelationshipsReader : public XmlReader {
 public:
  // An attribute that is not there is kept as an empty string.
  struct Relationship {
    std::string id, type, target;
  };
  std::vector<Relationship> relationships;
  void Start(std::string_view local, const XML_Char** attributes) override {
    if (local != "Relationship") return;
    Relationship r;
    r.id = Attribute(attributes, "Id").value_or("");
    r.type = Attribute(attributes, "Type").value_or("");
    r.target = Attribute(attributes, "Target").value_or("");
    relationships.push_back(r);
  }
  void End(std::string_view) override {}
  // Compares the end of the type URI, because its front differs between the transitional and the
  // strict form of the format. The first match in document order wins. The pointer is into
  // `relationships` and holds while that vector is unchanged.
  const Relationship* OfType(std::string_view suffix) const {
    for (const Relationship& r : relationships) {
      if (r.type.size() >= suffix.size() && r.type.ends_with(suffix)) return &r;
    }
    return nullptr;
  }
  const Relationship* WithId(std::string_view id) const {
    for (const Relationship& r : relationships) {
      if (r.id == id) return &r;
    }
    return nullptr;
  }
};

// The workbook part: the relationship id of its first sheet.
class WorkbookReader : public XmlReader {
 public:
  std::string firstSheetId;
  bool found = false;
  void Start(std::string_view local, const XML_Char** attributes) override {
    // Later sheets are passed over: the first in document order is the one read.
    if (local != "sheet" || found) return;
    found = true;
    // The id is the namespaced attribute (r:id), which points into the workbook's relationships;
    // it is not the plain sheetId beside it. `found` is set even without it, so the lookup of the
    // id decides what happens then.
    firstSheetId = Attribute(attributes, "id", true).value_or("");
  }
  void End(std::string_view) override {}
};

// Texts inside <t> elements, the phonetic runs (<rPh>) left out.
class TextCollector {
 protected:
  // A depth, not a flag: text counts again when the outermost <rPh> has closed.
  int phonetic_ = 0;
  bool inT_ = false;
  std::string text_;
  void StartText(std::string_view local) {
    if (local == "rPh") ++phonetic_;
    if (local == "t" && phonetic_ == 0) inT_ = true;
  }
  void EndText(std::string_view local) {
    if (local == "rPh" && phonetic_ > 0) --phonetic_;
    if (local == "t") inT_ = false;
  }
};

// Collects each <si> as one text, joining the <t> of its formatted runs: runs "AB" and "C" with a
// phonetic "x" give "ABC". Escapes are left in; SheetReader decodes them when a cell uses the
// text.
class SharedStringsReader : public XmlReader, TextCollector {
 public:
  std::vector<std::string> strings;
  std::size_t bytes = 0;
  void Start(std::string_view local, const XML_Char**) override {
    if (local == "si") text_.clear();
    StartText(local);
  }
  void End(std::string_view local) override {
    EndText(local);
    if (local != "si") return;
    if (strings.size() >= MostCells) {
      failure = "more than " + std::to_string(MostCells) + " texts";
      return;
    }
    // An empty text is stored too, since cells name texts by position and leaving one out would
    // shift all that follow.
    strings.push_back(text_);
  }
  void Characters(std::string_view text) override {
    if (inT_) text_ += text;
  }
};

// A cell reference's column and row ("AB12": 28, 12); false when it is none.
bool ParseReference(std::string_view reference, int& column, int& row) {
  // Letters are digits of base 26 that run from 1 to 26: "AB" is 1, then 1 * 26 + 2 = 28. The
  // limits (column XFD, row 1048576) are checked after each character, which also keeps the ints
  // from overflowing. Lower case, "A", "12" and "A0" give false, and the outputs then hold no
  // usable value.
  std::size_t i = 0;
  column = 0;
  while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z') {
    column = column * 26 + (reference[i] - 'A' + 1);
    if (column > 16384) return false;
    ++i;
  }
  if (i == 0 || i == reference.size()) return false;
  row = 0;
  for (; i < reference.size(); ++i) {
    if (reference[i] < '0' || reference[i] > '9') return false;
    row = row * 10 + (reference[i] - '0');
    if (row > 1048576) return false;
  }
  return row >= 1;
}

// Takes digits alone, with no sign or blank, from 1 to 1048576. The check within the loop stops
// long input before `row` can overflow.
bool ParseRowNumber(std::string_view text, int& row) {
  row = 0;
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    row = row * 10 + (c - '0');
    if (row > 1048576) return false;
  }
  return row >= 1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string DecodeEscapes(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // An escape is 7 characters long, so the closing underscore at i + 6 must still be inside the
    // text. "_x005F_x000D_" becomes "_x000D_": the first escape yields an underscore, and reading
    // goes on behind it, so the rest is not decoded a second time.
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      int value = 0;
      bool hex = true;
      for (std::size_t k = 2; k < 6; ++k) {
        const int d = HexDigit(text[i + k]);
        if (d < 0) hex = false;
        value = value * 16 + d;
      }
      // Half of a surrogate pair has no UTF-8 form of its own, so such an escape stays in the text
      // as written, as does one with a character that is no hex digit.
      if (hex && !(value >= 0xD800 && value <= 0xDFFF)) {
        AppendUtf8(out, static_cast<char32_t>(value));
        i += 7;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

namespace {

// Whether a number format shows a date or a time: one of the built-in ones
// that do (14 to 22, 27 to 36, 45 to 47, 50 to 58), or a format code with a
// day, month, year, hour or second in it outside its quoted texts, escaped
// characters and [colour] or [condition] brackets.
bool IsDateFormat(int id, std::string_view code) {
  // Built-in formats are known by number and need no code in the styles part, so these are decided
  // before the code is looked at.
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
      (id >= 50 && id <= 58)) {
    return true;
  }
  bool quoted = false;
  // "yyyy-mm-dd" is a date at its first letter, and "[h]:mm" at its bracket. `0.0" mm"` is none,
  // as its letters are quoted, and neither is "[Red]0.00", whose "d" would count if brackets were
  // not skipped.
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is shown as it is
      continue;
    }
    if (c == '[') {
      // [h], [mm], [ss]: elapsed time; any other bracket is a colour, a
      // condition or a locale.
      const std::size_t end = code.find(']', i);
      if (end == std::string_view::npos) return false;
      const std::string_view inside = code.substr(i + 1, end - i - 1);
      if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) return true;
      i = end;
      continue;
    }
    if (std::string_view("dDmMyYhHsS").find(c) != std::string_view::npos) return true;
  }
  return false;
}

// The styles part: for each cell style (cellXfs, by number from 0) whether
// its number format shows a date.
class StylesReader : public XmlReader {
 public:
  std::vector<bool> dated;
  void Start(std::string_view local, const XML_Char** attributes) override {
    if (local == "numFmt") {
      int id = 0;
      if (ParseNumber(Attribute(attributes, "numFmtId").value_or(""), id)) {
        // Must be known before the <xf> elements that use it: codes are looked up as each <xf>
        // starts. The format puts numFmts ahead of cellXfs.
        codes_.push_back({id, std::string(Attribute(attributes, "formatCode").value_or(""))});
      }
    }
    if (local == "cellXfs") inCellXfs_ = true;
    // The <xf> elements of cellStyleXfs are left out. A cell's "s" counts those in cellXfs alone,
    // and others in `dated` would shift the numbers.
    if (local == "xf" && inCellXfs_) {
      if (dated.size() >= MostCells) {
        failure = "more than " + std::to_string(MostCells) + " cell styles";
        return;
      }
      int id = 0;
      ParseNumber(Attribute(attributes, "numFmtId").value_or("0"), id);
      std::string_view code;
      // Without a break, the last code wins where a number is defined twice. A number with no code
      // leaves it empty, so IsDateFormat judges by the number alone.
      for (const auto& [number, text] : codes_) {
        if (number == id) code = text;
      }
      dated.push_back(IsDateFormat(id, code));
    }
  }
  void End(std::string_view local) override {
    if (local == "cellXfs") inCellXfs_ = false;
  }

 private:
  std::vector<std::pair<int, std::string>> codes_;
  bool inCellXfs_ = false;
  static bool ParseNumber(std::string_view text, int& number) {
    number = 0;
    // Six digits at most, so the value stays below 1000000 and the int cannot overflow.
    if (text.empty() || text.size() > 6) return false;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + (c - '0');
    }
    return true;
  }
};

// The sheet part: its rows and cells.
class SheetReader : public XmlReader, TextCollector {
 public:
  // Holds references, not copies: both vectors must be filled before the parse and outlive the
  // reader.
  SheetReader(const std::vector<std::string>& strings, const std::vector<bool>& dated)
      : strings_(strings), dated_(dated) {}
  Grid grid;

  void Start(std::string_view local, const XML_Char** attributes) override {
    if (local == "sheetData") inData_ = true;
    if (!inData_) return;
    if (local == "row") StartRow(attributes);
    if (local == "c") StartCell(attributes);
    // StartCell has set inCell_ by now if this element is a good cell; <v>, <f> and <is> outside a
    // cell are ignored.
    if (!inCell_) return;
    if (local == "v") {
      inV_ = true;
      hasV_ = true;
    }
    // That there is a formula is noted, but its text is not collected: Characters takes text from
    // <v> and inline strings.
    if (local == "f") hasF_ = true;
    if (local == "is") inInline_ = true;
    if (inInline_) StartText(local);
  }

  void End(std::string_view local) override {
    if (local == "sheetData") inData_ = false;
    if (!inData_) return;
    if (local == "v") inV_ = false;
    // Comes before inInline_ is cleared, so that the closing tags inside <is> still reach the text
    // collector.
    if (inInline_) EndText(local);
    if (local == "is") inInline_ = false;
    if (local == "c" && inCell_) EndCell();
    if (local == "row") inRow_ = false;
  }

  void Characters(std::string_view text) override {
    if (inV_) value_ += text;
    if (inInline_ && inT_) text_ += text;
  }

 private:
  const std::vector<std::string>& strings_;
  const std::vector<bool>& dated_;
  bool dateStyle_ = false;
  bool inData_ = false, inRow_ = false, inCell_ = false, inV_ = false, inInline_ = false;
  bool hasV_ = false, hasF_ = false;
  // The last row and column seen, 0 before the first. New ones must be greater, which rules out
  // duplicates as well as wrong order.
  int row_ = 0, column_ = 0;
  std::string type_, value_;
  std::size_t cells_ = 0;

  void StartRow(const XML_Char** attributes) {
    // The number is optional: a row without one follows the row before it, so after row 5 it is
    // row 6.
    int number = row_ + 1;
    if (const auto r = Attribute(attributes, "r")) {
      if (!ParseRowNumber(*r, number)) {
        failure = "a row numbered \"" + std::string(*r) + "\"";
        return;
      }
    }
    if (number <= row_) {
      failure = "row " + std::to_string(number) + " comes after row " + std::to_string(row_);
      return;
    }
    row_ = number;
    column_ = 0;
    inRow_ = true;
    // Added before its cells are known, so that EndCell has a row to append to. Rows that stay
    // empty are dropped by ReadWorkbookParts.
    grid.rows.push_back({row_, {}});
  }

  void StartCell(const XML_Char** attributes) {
    if (!inRow_) {
      failure = "a cell outside a row";
      return;
    }
    // As with rows, a cell without a reference takes the next column: after C5 comes D5. A
    // reference that is given must also name the row it stands in.
    int column = column_ + 1;
    if (const auto r = Attribute(attributes, "r")) {
      int row = 0;
      if (!ParseReference(*r, column, row) || row != row_) {
        failure = "a cell named \"" + std::string(*r) + "\" in row " + std::to_string(row_);
        return;
      }
    }
    if (column <= column_) {
      failure = "cell " + CellName(column, row_) + " comes after column " + ColumnName(column_);
      return;
    }
    column_ = column;
    type_ = Attribute(attributes, "t").value_or("n");
    // A number shown as a date: Excel's own for "1-2" typed into a cell.
    dateStyle_ = false;
    if (const auto style = Attribute(attributes, "s")) {
      std::size_t index = 0;
      // At most 6 digits are accepted. The sum goes on over other characters, but `number` is then
      // false and the index is not used.
      bool number = !style->empty() && style->size() < 7;
      for (const char c : *style) {
        if (c < '0' || c > '9') number = false;
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      // A style beyond the list, or a workbook without a styles part, leaves the cell a plain
      // number.
      dateStyle_ = number && index < dated_.size() && dated_[index];
    }
    // The buffers are shared by all cells, so what the last one left must be gone before this
    // one's text arrives.
    value_.clear();
    text_.clear();
    hasV_ = hasF_ = false;
    inCell_ = true;
  }

  void EndCell() {
    inCell_ = false;
    Cell cell;
    cell.column = column_;
    if (type_ == "s") {
      std::size_t index = 0;
      // Fewer than 10 digits, so the index fits in any std::size_t before it is compared with the
      // number of texts.
      bool number = !value_.empty() && value_.size() < 10;
      for (const char c : value_) {
        if (c < '0' || c > '9') number = false;
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      if (!number || index >= strings_.size()) {
        failure = "cell " + CellName(column_, row_) + " names text " + value_ +
                  ", which the workbook does not hold";
        return;
      }
      cell.kind = CellKind::Text;
      cell.text = DecodeEscapes(strings_[index]);
    } else if (type_ == "inlineStr") {
      cell.kind = CellKind::Text;
      cell.text = DecodeEscapes(text_);
    } else if (type_ == "str") {
      // A formula's result; openpyxl writes an empty one for none.
      cell.kind = hasV_ && !(hasF_ && value_.empty()) ? CellKind::Text
                                                       : (hasF_ ? CellKind::NoValue : CellKind::Empty);
      // An empty <v> beside a formula counts as no result (NoValue). Without a formula it is first
      // a Text and is turned into Empty further down.
      cell.text = DecodeEscapes(value_);
    } else if (type_ == "b") {
      cell.kind = CellKind::Boolean;
      cell.text = value_ == "1" ? "TRUE" : "FALSE";
    } else if (type_ == "e") {
      cell.kind = CellKind::Error;
      cell.text = value_;
    } else if (type_ == "d") {
      cell.kind = CellKind::Date;
      cell.text = value_;
    } else if (type_ == "n") {
      cell.kind = hasV_ ? CellKind::Number : (hasF_ ? CellKind::NoValue : CellKind::Empty);
      // The digits stay as the file has them; nothing is converted here, so no precision is lost.
      cell.text = value_;
      // A value of only blanks is none: a formula's result that is not
      // kept, or an empty cell.
      if (cell.kind == CellKind::Number && cell.text.find_first_not_of(" \t\r\n") == std::string::npos) {
        cell.kind = hasF_ ? CellKind::NoValue : CellKind::Empty;
      }
      // Comes after the test for blanks, so a date-styled cell without a value does not become a
      // date. The text stays the stored number: 45658 under "yyyy-mm-dd" is a Date with the text
      // "45658".
      if (cell.kind == CellKind::Number && dateStyle_) cell.kind = CellKind::Date;
    } else {
      failure = "cell " + CellName(column_, row_) + " of unknown type \"" + type_ + "\"";
      return;
    }
    // A formula's empty text is kept, while an empty text that was merely stored counts as no
    // cell.
    if ((cell.kind == CellKind::Text || cell.kind == CellKind::NoValue) && cell.text.empty() &&
        !hasF_) {
      cell.kind = CellKind::Empty;
    }
    if (cell.kind == CellKind::Empty) return;
    // Counts the cells kept, not those dropped as empty above; exactly MostCells of them are
    // allowed.
    if (++cells_ > MostCells) {
      failure = "more than " + std::to_string(MostCells) + " cells";
      return;
    }
    // The row is there: StartCell refuses a cell outside a row, and StartRow has added one.
    grid.rows.back().cells.push_back(std::move(cell));
  }
};

// A part's name for a relationship's target, relative to the folder of the
// part that names it ("xl/"), or absolute ("/xl/worksheets/sheet1.xml").
std::string PartName(const std::string& folder, std::string_view target) {
  // From "xl/", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml". The result has no
  // leading slash, as ZIP member names have none.
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  std::string base = folder;
  while (target.starts_with("./") || target.starts_with("../")) {
    if (target.starts_with("./")) {
      target.remove_prefix(2);
      continue;
    }
    target.remove_prefix(3);
    // Taking off the closing slash first makes rfind find the parent's: "xl/sub/" becomes "xl/",
    // and "xl/" becomes "". Further "../" at the root change nothing.
    if (!base.empty()) base.pop_back();
    base.erase(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
  }
  return base + std::string(target);
}

// Keeps the closing slash, so that a name can be appended directly; a part at the root gives "".
std::string FolderOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

}  // namespace

// Looks for the signature of a first member, so an archive without members, which starts with its
// end record, gives false. Fewer than 4 bytes give false too.
bool LooksLikeZip(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 && bytes[3] == 4;
}

ReadResult ReadXlsx(std::span<const std::uint8_t> bytes) {
  Zip zip(bytes);
  if (!zip.Open()) {
    ReadResult result;
    result.failure = "no .xlsx workbook: not a ZIP file, or a damaged one";
    return result;
  }
  // The lambda refers to the local `zip`, which is sound because ReadWorkbookParts calls it before
  // returning and does not keep it.
  return ReadWorkbookParts([&zip](const std::string& name, std::string& failure) {
    return zip.Member(name, failure);
  });
}

ReadResult ReadWorkbookParts(const PartReader& parts) {
  ReadResult result;
  struct {
    const PartReader& parts;
    std::optional<std::string> Member(const std::string& name, std::string& failure) const {
      return parts(name, failure);
    }
  } zip{parts};
  // Another name for the field in the result, so each early return carries the reason with it. It
  // has to be empty whenever a part is asked for.
  std::string& failure = result.failure;
  // The package names its workbook part; xl/workbook.xml where it does not.
  std::string workbookPart = "xl/workbook.xml";
  if (const auto rels = zip.Member("_rels/.rels", failure)) {
    RelationshipsReader reader;
    failure = ParseXml("_rels/.rels", *rels, reader);
    if (!failure.empty()) return result;
    if (const auto* r = reader.OfType("/officeDocument")) workbookPart = PartName("", r->target);
  }
  // Reached with nullopt in two cases: a missing _rels/.rels leaves `failure` empty and the
  // default name stands, while an unreadable one ends here.
  if (!failure.empty()) return result;
  const auto workbook = zip.Member(workbookPart, failure);
  if (!workbook) {
    if (failure.empty()) {
      // Both branches are errors; the lookup just picks the more helpful text. Anything it writes
      // into `failure` is replaced by this assignment.
      failure = zip.Member("content.xml", failure)
                    ? "an OpenDocument spreadsheet (.ods), no .xlsx: save it as .xlsx"
                    : "a ZIP file without a workbook: no .xlsx";
    }
    return result;
  }
  WorkbookReader workbookReader;
  failure = ParseXml(workbookPart, *workbook, workbookReader);
  if (!failure.empty()) return result;
  if (!workbookReader.found) {
    failure = "the workbook holds no sheet";
    return result;
  }
  const std::string folder = FolderOf(workbookPart);
  // The relationships of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels".
  const std::string relsPart = folder + "_rels/" + workbookPart.substr(folder.size()) + ".rels";
  const auto rels = zip.Member(relsPart, failure);
  if (!rels) {
    if (failure.empty()) failure = relsPart + " is missing: the workbook does not say where its sheets are";
    return result;
  }
  RelationshipsReader relations;
  failure = ParseXml(relsPart, *rels, relations);
  if (!failure.empty()) return result;
  const auto* sheetRelation = relations.WithId(workbookReader.firstSheetId);
  if (sheetRelation == nullptr) {
    failure = "the workbook's first sheet has no part";
    return result;
  }
  std::vector<std::string> strings;
  // A workbook of numbers or inline texts may have no shared strings, so neither a missing
  // relationship nor a missing part is an error here. A cell that then names a text fails in
  // EndCell.
  if (const auto* r = relations.OfType("/sharedStrings")) {
    const std::string part = PartName(folder, r->target);
    const auto shared = zip.Member(part, failure);
    if (!failure.empty()) return result;
    if (shared) {
      SharedStringsReader reader;
      failure = ParseXml(part, *shared, reader);
      if (!failure.empty()) return result;
      strings = std::move(reader.strings);
    }
  }
  std::vector<bool> dated;
  if (const auto* r = relations.OfType("/styles")) {
    const std::string part = PartName(folder, r->target);
    const auto styles = zip.Member(part, failure);
    if (!failure.empty()) return result;
    if (styles) {
      StylesReader reader;
      failure = ParseXml(part, *styles, reader);
      if (!failure.empty()) return result;
      dated = std::move(reader.dated);
    }
  }
  const std::string sheetPart = PartName(folder, sheetRelation->target);
  const auto sheet = zip.Member(sheetPart, failure);
  if (!sheet) {
    if (failure.empty()) failure = sheetPart + ", the first sheet, is missing";
    return result;
  }
  // Parsed last: cells look up their texts and date styles while the sheet is being read.
  SheetReader reader(strings, dated);
  failure = ParseXml(sheetPart, *sheet, reader);
  if (!failure.empty()) return result;
  // Rows without a kept cell are left out. Each row carries its own number, so the gaps do not
  // renumber the others.
  for (GridRow& row : reader.grid.rows) {
    if (!row.cells.empty()) result.grid.rows.push_back(std::move(row));
  }
  return result;
}
