// Times the table checker in process against the import it comes before:
// CheckTable of a table (which makes the mended table as it checks) beside
// ConvertTableImage of the mended table, and prints both and their ratio.
// A figure, never a pass or fail.
//
//   table_check_bench TABLE [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "dbf2const/import.h"
#include "tools/table_check.h"

namespace {

template <typename Step>
double MicrosecondsPerRun(int runs, Step step) {
  const auto start = std::chrono::steady_clock::now();
  for (int run = 1; run <= runs; ++run) step();
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  return elapsed.count() / runs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: table_check_bench TABLE [RUNS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> table{std::istreambuf_iterator<char>(in), {}};
  const int runs = argc > 2 ? std::atoi(argv[2]) : 2000;
  const TableCheck first = CheckTable(table);
  if (!first.Mendable() || first.repaired.size() != TableFileSize) {
    std::fprintf(stderr, "table_check_bench: %s is no table that dbfcheck mends\n", argv[1]);
    return 1;
  }
  static TableImage image;
  std::copy(first.repaired.begin(), first.repaired.end(), image.begin());
  static ConstantsTable constants;
  std::size_t sum = 0;
  const double check = MicrosecondsPerRun(runs, [&] { sum += CheckTable(table).repaired.size(); });
  const double import = MicrosecondsPerRun(runs, [&] {
    ConvertTableImage(image, constants);
    sum += constants[0].H(1)[1];
  });
  std::printf("CheckTable, check and repair  %8.1f us per table (%zu findings)\n", check,
              first.findings.size());
  std::printf("ConvertTableImage, the import %8.1f us per table\n", import);
  std::printf("ratio check+repair/import     %8.2f   (checksum %zu)\n", check / import, sum);
}
