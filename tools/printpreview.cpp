// printpreview: the page that a captured printer stream of pcxdot or
// pcxlaser prints, as a PNG or PBM image, for a user without such a
// printer.
//
//   printpreview [--escp | --pcl] CAPTURE PAGE.png|PAGE.pbm
//   printpreview CAPTURE          (Windows: a capture dropped on its icon)
//
// Unlike the four programs, this is an ordinary command-line tool. It
// refuses any stream that the two programs would not send, naming the
// first byte that does not fit, and writes nothing then.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_text.h"
#include "host/file_replace.h"
#include "pcxdot/esc_p.h"
#include "pcxlaser/pcl.h"
#include "tools/print_preview.h"
#include "tools/tool_files.h"
#if TOOLSET_PNG
#include "tools/png_image.h"
#endif

namespace {

// The help, with each printer's resolution from its header.
std::string Usage() {
  return
    "usage: printpreview [--escp | --pcl] CAPTURE PAGE.png|PAGE.pbm\n"
    "\n"
    "Writes the page that a captured printer stream prints as an image,\n"
    "one pixel per dot, black where a dot is printed:\n"
    "  pcxdot's ESC/P bands (" +
    std::to_string(EscPDotsPerInchAcross) + " dots per inch across, " +
    std::to_string(EscPDotsPerInchDown) +
    " down), or\n"
    "  pcxlaser's PCL raster rows (" +
    std::to_string(PclDotsPerInch) +
    " dots per inch).\n"
    "A name ending in .png gives a PNG image that holds the printer's\n"
    "resolution, so that a viewer prints it at its true size; any other\n"
    "name a PBM image. The language is told by the stream's first bytes,\n"
    "or named by --escp or --pcl. CAPTURE may be - for standard input,\n"
    "the page - for a PBM image on standard output.\n"
#ifdef _WIN32
    "printpreview /? shows this text. A name that begins with / is taken\n"
    "as an option: write .\\ or the whole path before such a name.\n"
    "printpreview CAPTURE alone (a capture dropped on printpreview's icon)\n"
    "writes the PNG image beside it, its name ending in .png in place of\n"
    "the capture's ending (print.prn gives print.png), replaced whole as\n"
    "any page is.\n"
    "Blanks and dots that end the page's name are dropped, as Windows\n"
    "drops them: \"page.png.\" is a PNG image named page.png.\n"
#endif
    "\n"
    "Any byte that the two programs do not send is refused, with its offset\n"
    "(from 0) and the reason, and nothing is written.\n"
    "Exit status: 0 the page is written; 1 the stream is refused, prints\n"
    "nothing, or a file cannot be read or written; 2 wrong usage.\n";
}

// More than the longest stream either program sends (65536 rows of 120
// bytes, each with its row command, about 8.3 MB): anything longer, such as
// a device that never ends, is no capture of theirs.
constexpr std::size_t MostStreamBytes = 16 * 1024 * 1024;

#ifdef _WIN32
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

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
  std::cerr << "printpreview: " << message << "\n" << Usage();
  return 2;
}

// The name of the file that `name` makes: on Windows without the blanks
// and dots that end it, which Windows drops ("page.png " and "page.png."
// make page.png); elsewhere `name` itself.
std::string_view FileNameMade(std::string_view name) {
  if (!OnWindows) return name;
  const std::size_t kept = name.find_last_not_of(" .");
  return kept == std::string_view::npos ? std::string_view{}
                                        : name.substr(0, kept + 1);
}

// Whether the file that `name` makes ends in ".png", in any case
// (PAGE.PNG on Windows).
bool NamesPng(std::string_view typed) {
  constexpr std::string_view Png = ".png";
  const std::string_view name = FileNameMade(typed);
  if (name.size() < Png.size()) return false;
  for (std::size_t i = 1; i <= Png.size(); ++i) {
    const char c = name[name.size() - Png.size() + i - 1];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != Png[i - 1]) return false;
  }
  return true;
}

// The PNG image beside `capture`: its name with ".png" in place of the
// ending after its last dot (print.prn gives print.png), or added to a
// name without one.
std::string PageBeside(const std::string& capture) {
  const std::string_view name = FileNameMade(capture);
  const std::size_t folder = name.find_last_of("\\/:");
  const std::size_t dot = name.rfind('.');
  const bool hasEnding =
      dot != std::string_view::npos &&
      (folder == std::string_view::npos || dot > folder + 1);
  return std::string(hasEnding ? name.substr(0, dot) : name) + ".png";
}

// The options, or the exit status when there is nothing more to do.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help" || (OnWindows && arg == "/?")) {
      std::cout << Usage();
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
    // On Windows an argument that begins with / is an option, as Windows'
    // own tools take it.
    if ((arg.size() > 1 && arg[0] == '-') ||
        (OnWindows && !arg.empty() && arg[0] == '/')) {
      return WrongUsage("unknown option " + std::string(arg));
    }
    files.emplace_back(arg);
  }
  if (OnWindows && files.size() == 1 && files[0] != "-") {
    options.capture = files[0];
    options.page = PageBeside(files[0]);
    if (NamesPng(options.capture)) {
      return WrongUsage(options.capture +
                        " is a PNG image itself: name the page to write");
    }
    return std::nullopt;
  }
  if (files.size() != 2) return WrongUsage("a capture file and an image file");
  options.capture = files[0];
  options.page = files[1];
  return std::nullopt;
}

// What was read, or why nothing could be.
struct Capture {
  std::vector<std::uint8_t> bytes;
  std::string failure;  // empty when the whole stream was read
};

// The reason of the last failed C library call, as a sentence's end.
std::string Reason() { return errno == 0 ? "" : std::string(": ") + std::strerror(errno); }

// Reads the whole stream from `file`, at most MostStreamBytes of it. Never
// throws for what the file is (a folder, a device, unreadable).
void ReadStream(std::FILE* file, Capture& capture) {
  std::uint8_t block[65536];
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    capture.bytes.insert(capture.bytes.end(), block, block + got);
    if (capture.bytes.size() > MostStreamBytes) {
      capture.failure = "holds more than " + std::to_string(MostStreamBytes) +
                        " bytes, more than either program sends";
      return;
    }
    if (got < sizeof block) break;
  }
  if (std::ferror(file)) capture.failure = "cannot be read" + Reason();
}

Capture ReadAll(const std::string& name) {
  Capture capture;
  if (name == "-") {
    ReadStream(stdin, capture);
    return capture;
  }
  errno = 0;
  std::FILE* file = OpenNamed(name, "rb");
  if (file == nullptr) {
    capture.failure = "cannot be opened" + Reason();
    return capture;
  }
  ReadStream(file, capture);
  std::fclose(file);  // read only: its close loses nothing
  return capture;
}

// Writes every byte to the file `name`, replacing it whole
// (ReplaceWhole), or to standard output for "-": empty, or the whole line
// that says why nothing (or, on standard output, not all) was written.
// `capture` is the stamp of the capture as it was read, when it is a file.
std::string WriteAll(const std::string& name, const std::vector<std::uint8_t>& bytes,
                     const FileStamp* capture) {
  if (name != "-") return ReplaceWhole(name, bytes, capture);
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                       std::fflush(stdout) == 0;
  return written ? "" : "the page cannot be written to standard output" + Reason();
}

#ifndef TOOLSET_PNG
#define TOOLSET_PNG 0
#endif

// The page as a PNG image; empty when it cannot be made.
std::vector<std::uint8_t> Png([[maybe_unused]] const PrintedPage& page) {
#if TOOLSET_PNG
  return PngImage(page);
#else
  return {};
#endif
}

// The whole run: the exit status.
int Preview(const Options& options) {
  // An image is no text: on a terminal its bytes would be taken as
  // commands. Refused before anything is read.
  if (options.page == "-" && StandardOutputIsTerminal()) {
    return Fail("the page is an image and is not written to a terminal: name a file, or send "
                "standard output to a file or a pipe");
  }
  const std::string shownCapture = ShownName(options.capture);
  const std::string shownPage = ShownName(options.page);
  // Taken before the capture is read: a capture changed from then on is not
  // the page's.
  const bool fromFile = options.capture != "-";
  const std::optional<FileStamp> stamp =
      fromFile ? StampOf(options.capture) : std::optional<FileStamp>{};
  const Capture capture = ReadAll(options.capture);
  if (!capture.failure.empty()) {
    return Fail(shownCapture + " " + capture.failure);
  }
  if (fromFile && !stamp) return Fail(shownCapture + " cannot be looked up");
  if (options.page != "-" && stamp) {
    const std::optional<FileStamp> page = StampOf(options.page);
    if (page && page->device == stamp->device && page->file == stamp->file) {
      return Fail(shownPage + " is the capture itself, which the page would replace: nothing "
                  "is written");
    }
  }
  const StreamPreview preview =
      PreviewStream(capture.bytes, options.language);
  if (!preview.refusal.empty()) return Fail(shownCapture + preview.refusal);
  const PrintedPage& page = preview.page;
  const std::vector<std::uint8_t> image =
      NamesPng(options.page) ? Png(page) : PbmImage(page);
  if (image.empty()) {
    return Fail(shownPage + " cannot be made: " +
                (TOOLSET_PNG ? "no memory for the image"
                             : "this printpreview is built without zlib "
                               "and writes PBM images only"));
  }
  const std::string failure = WriteAll(options.page, image, stamp ? &*stamp : nullptr);
  if (!failure.empty()) return Fail(failure);
  return 0;
}

}  // namespace

int ToolMain(int argc, char** argv) {
  // Nothing here throws for an input; memory running out is the one
  // exception left, and it is a failure like any other.
  try {
    Options options;
    if (const auto status = ParseOptions(argc, argv, options)) return *status;
    return Preview(options);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
