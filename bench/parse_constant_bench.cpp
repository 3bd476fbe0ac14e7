// Times ParseConstant on whole tables of field texts against the obvious
// peer, strtod followed by EncodeReal6 (which rounds twice and so is not
// exact), and prints both and their ratio. A figure, never a pass or fail.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "constants/parse_constant.h"
#include "constants/real6.h"

namespace {

constexpr const char* Texts[] = {"    1.063", "-9999.999", "  1.5E+03",
                                 "   12.500", "    0.000", " 9.87E-37",
                                 "   -2.500", "12345.678"};
constexpr int FieldsPerTable = 108 * 12;

template <typename Parse>
double MicrosecondsPerTable(int tables, Parse parse, unsigned& sum) {
  const auto start = std::chrono::steady_clock::now();
  for (int t = 1; t <= tables; ++t) {
    for (int f = 1; f <= FieldsPerTable; ++f) sum += parse(Texts[f % 8])[1];
  }
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  return elapsed.count() / tables;
}

}  // namespace

int main(int argc, char** argv) {
  const int tables = argc > 1 ? std::atoi(argv[1]) : 2000;
  unsigned sum = 0;
  const double ours = MicrosecondsPerTable(
      tables, [](const char* text) { return ParseConstant(text); }, sum);
  const double peer = MicrosecondsPerTable(
      tables,
      [](const char* text) {
        return EncodeReal6(std::strtod(text, nullptr)).value_or(Real6Zero);
      },
      sum);
  std::printf("ParseConstant      %8.1f us per table of %d fields\n", ours,
              FieldsPerTable);
  std::printf("strtod+EncodeReal6 %8.1f us per table\n", peer);
  std::printf("ratio ours/peer    %8.2f   (checksum %u)\n", ours / peer, sum);
}
