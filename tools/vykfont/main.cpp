// vykfont: makes, checks and imports font metric files.
//
//   vykfont make DESC OUT.tfm          a metric file from a description
//   vykfont check FILE                 "good", or the rule the file breaks
//   vykfont import AFM OUTBASE [--fontfile NAME]
//                                      OUTBASE.tfm, OUTBASE.enc, OUTBASE.map
//   vykfont import AFM OUTBASE --expand E
//                                      OUTBASE.tfm alone: the metrics of an
//                                      instance expanded by E thousandths
//                                      (-1000 < E <= 1000); its encoding and
//                                      map entry are the base font's
//
// Exit status: 0 done (or a good file), 1 a bad input or file, 2 wrong use.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/vykfont/afm.h"
#include "tools/vykfont/desc.h"
#include "tools/vykfont/tfm.h"

namespace {

int usage() {
  std::fputs("usage: vykfont make DESC OUT.tfm\n"
             "       vykfont check FILE\n"
             "       vykfont import AFM OUTBASE [--fontfile NAME]\n"
             "       vykfont import AFM OUTBASE --expand E\n",
             stderr);
  return 2;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "vykfont: %s\n", what.c_str());
  return 1;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int make(const std::string& desc, const std::string& out) {
  vykfont::font_spec font;
  std::string error;
  if (!vykfont::read_description(desc, font, error)) return fail(error);
  const std::vector<uint8_t> bytes = vykfont::assemble(font, error);
  if (bytes.empty()) return fail(desc + ": " + error);
  if (!write_file(out, std::string(bytes.begin(), bytes.end()))) return fail("cannot write " + out);
  return 0;
}

int check(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open " + path);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string rule = vykfont::check_file(bytes);
  if (rule.empty()) {
    std::printf("%s: good\n", path.c_str());
    return 0;
  }
  std::printf("%s: bad: %s\n", path.c_str(), rule.c_str());
  return 1;
}

// The font of an AFM file expanded by e thousandths (0: as it is), with the
// bytes of its metric file; false after the message.
bool import_font(const std::string& afm, int e, vykfont::imported_font& f, std::string& bytes) {
  std::string error;
  if (!vykfont::import_afm(afm, f, error, e)) {
    fail(error);
    return false;
  }
  const std::vector<uint8_t> b = vykfont::assemble(f.font, error);
  if (b.empty()) {
    fail(afm + ": " + error);
    return false;
  }
  bytes.assign(b.begin(), b.end());
  return true;
}

int import(const std::string& afm, const std::string& outbase, std::string fontfile) {
  vykfont::imported_font f;
  std::string bytes;
  if (!import_font(afm, 0, f, bytes)) return 1;
  const std::string metric = base_name(outbase);
  if (fontfile.empty()) {
    fontfile = base_name(afm);
    if (fontfile.size() > 4 && fontfile.compare(fontfile.size() - 4, 4, ".afm") == 0) fontfile.resize(fontfile.size() - 4);
    fontfile += ".t1";
  }
  const std::string encname = f.ps_name + "-Encoding";
  const std::string mapline = metric + " " + f.ps_name + " <" + metric + ".enc <" + fontfile + "\n";
  if (!write_file(outbase + ".tfm", bytes) ||
      !write_file(outbase + ".enc", vykfont::encoding_file(encname, f.encoding)) ||
      !write_file(outbase + ".map", mapline))
    return fail("cannot write the files of " + outbase);
  return 0;
}

int import_expanded(const std::string& afm, const std::string& outbase, const std::string& amount) {
  char* end = nullptr;
  const long e = std::strtol(amount.c_str(), &end, 10);
  if (amount.empty() || *end != '\0' || e <= -1000 || e > 1000 || e == 0)
    return fail("the expansion must be a number of thousandths, not 0, above -1000 and at most 1000: " + amount);
  vykfont::imported_font f;
  std::string bytes;
  if (!import_font(afm, static_cast<int>(e), f, bytes)) return 1;
  if (!write_file(outbase + ".tfm", bytes)) return fail("cannot write " + outbase + ".tfm");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 3 && a[0] == "make") return make(a[1], a[2]);
  if (a.size() == 2 && a[0] == "check") return check(a[1]);
  if (a.size() == 3 && a[0] == "import") return import(a[1], a[2], "");
  if (a.size() == 5 && a[0] == "import" && a[3] == "--fontfile") return import(a[1], a[2], a[4]);
  if (a.size() == 5 && a[0] == "import" && a[3] == "--expand") return import_expanded(a[1], a[2], a[4]);
  return usage();
}
