// printpreview: the page that a captured printer stream of pcxdot or
// pcxlaser prints, as a PBM image, for a user without such a printer.
//
//   printpreview [--escp | --pcl] CAPTURE PAGE.pbm
//
// Unlike the four programs, this is an ordinary command-line tool. It
// refuses any stream that the two programs would not send, naming the
// first byte that does not fit, and writes nothing then.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/print_preview.h"

namespace {

constexpr std::string_view Usage =
    "usage: printpreview [--escp | --pcl] CAPTURE PAGE.pbm\n"
    "\n"
    "Writes the page that a captured printer stream prints as a PBM image,\n"
    "one pixel per dot, black where a dot is printed:\n"
    "  pcxdot's ESC/P bands (80 dots per inch across, 72 down), or\n"
    "  pcxlaser's PCL raster rows (150 dots per inch).\n"
    "The language is told by the stream's first bytes, or named by --escp\n"
    "or --pcl. CAPTURE may be - for standard input, PAGE.pbm - for\n"
    "standard output.\n"
    "\n"
    "Any byte that the two programs do not send is refused, with its offset\n"
    "(from 0) and the reason, and nothing is written.\n"
    "Exit status: 0 the page is written; 1 the stream is refused, prints\n"
    "nothing, or a file cannot be read or written; 2 wrong usage.\n";

struct Options {
  std::optional<PrinterLanguage> language;
  std::string capture;
  std::string page;
};

int Fail(const std::string& message) {
  std::cerr << "printpreview: " << message << "\n";
  return 1;
}

int WrongUsage(const std::string& message) {
  std::cerr << "printpreview: " << message << "\n" << Usage;
  return 2;
}

// The options, or the exit status when there is nothing more to do.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << Usage;
      return 0;
    }
    if (arg == "--escp" || arg == "--pcl") {
      const PrinterLanguage language =
          arg == "--escp" ? PrinterLanguage::EscP : PrinterLanguage::Pcl;
      if (options.language && *options.language != language) {
        return WrongUsage("--escp and --pcl exclude each other");
      }
      options.language = language;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      return WrongUsage("unknown option " + std::string(arg));
    }
    files.emplace_back(arg);
  }
  if (files.size() != 2) return WrongUsage("a capture file and a PBM file");
  options.capture = files[0];
  options.page = files[1];
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& name) {
  if (name == "-") {
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(std::cin),
                                    std::istreambuf_iterator<char>()};
    if (std::cin.bad()) return std::nullopt;
    return bytes;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool WriteAll(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const auto size = static_cast<std::streamsize>(bytes.size());
  const char* data = reinterpret_cast<const char*>(bytes.data());
  if (name == "-")
    return static_cast<bool>(std::cout.write(data, size).flush());
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  return out && out.write(data, size).flush();
}

std::string Hex(std::uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  return std::string(text) + "h";
}

// "byte 12 (1Bh): reason", or "at its end (12 bytes): reason".
std::string Where(const std::vector<std::uint8_t>& stream,
                  const StreamFault& fault) {
  if (fault.offset >= stream.size()) {
    return "at its end (" + std::to_string(stream.size()) +
           " bytes): " + fault.reason;
  }
  return "byte " + std::to_string(fault.offset) + " (" +
         Hex(stream[fault.offset]) + "): " + fault.reason;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const auto status = ParseOptions(argc, argv, options)) return *status;

  const auto stream = ReadAll(options.capture);
  if (!stream) return Fail("cannot read " + options.capture);
  if (stream->empty()) {
    return Fail(options.capture +
                " is empty: nothing was sent to the printer (a print "
                "declined or refused sends nothing)");
  }
  const std::optional<PrinterLanguage> language =
      options.language ? options.language : DetectLanguage(*stream);
  if (!language) {
    return Fail(options.capture + ": " +
                Where(*stream, {0,
                                "neither pcxdot's ESC/P stream (ESC @) "
                                "nor pcxlaser's PCL stream (ESC * t)"}));
  }
  const PreviewResult result = ReadPrinterStream(*stream, *language);
  if (result.fault) {
    return Fail(options.capture + ": " + Where(*stream, *result.fault));
  }
  const PrintedPage& page = result.page;
  if (page.width == 0 || page.height == 0) {
    return Fail(options.capture +
                ": nothing is printed: " + std::to_string(page.height) +
                " dot rows of " + std::to_string(page.width) + " dots");
  }
  if (!WriteAll(options.page, PbmImage(page))) {
    return Fail("cannot write " + options.page);
  }
  return 0;
}
