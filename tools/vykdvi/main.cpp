// vykdvi: reads DVI files.
//   vykdvi dump FILE [FONTDIR...]  one line per command: h v name arguments
//   vykdvi check FILE             the file's own invariants
// Fonts for the dump's character widths are looked up as NAME.tfm in the
// font's own area, the folders given, the file's folder and the current one.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/vykdvi/dvifile.h"

namespace {
int usage() {
  std::fprintf(stderr, "usage: vykdvi dump FILE [FONTDIR...]\n       vykdvi check FILE\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string what = argv[1], file = argv[2];
  if (what != "dump" && what != "check") return usage();
  if (what == "check" && argc != 3) return usage();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vykdvi: cannot read %s\n", file.c_str());
    return 2;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<vykdvi::command> cmds;
  std::string error;
  if (!vykdvi::parse(bytes, &cmds, &error)) {
    std::fprintf(stderr, "vykdvi: %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  if (what == "check") {
    int64_t pages = 0;
    if (!vykdvi::check(bytes, cmds, &error, &pages)) {
      std::fprintf(stderr, "vykdvi: %s: %s\n", file.c_str(), error.c_str());
      return 1;
    }
    std::printf("%s: a valid DVI file of %lld page%s\n", file.c_str(), static_cast<long long>(pages),
                pages == 1 ? "" : "s");
    return 0;
  }
  std::vector<std::string> folders(argv + 3, argv + argc);
  const size_t slash = file.rfind('/');
  folders.push_back(slash == std::string::npos ? "." : file.substr(0, slash));
  folders.push_back(".");
  std::string out;
  if (!vykdvi::dump(cmds, vykdvi::tfm_widths(folders), &out, &error)) {
    std::fprintf(stderr, "vykdvi: %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
