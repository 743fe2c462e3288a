// vykt1: builds, converts and dumps Type 1 fonts (tools/README.md).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/vykt1/build.h"
#include "tools/vykt1/dump.h"
#include "tools/vykt1/t1file.h"

namespace {

// Checks the arguments, reads the whole input into memory and runs one command on it. The output
// file is opened only after the font has been built or read, so bad input leaves an existing one
// untouched. The exit status is 0 on success, 1 when the input or output fails and 2 for wrong
// usage.
const char* const usage =
    "usage: vykt1 build DESC OUT       a font from a description (OUT .pfb, .pfa, or the binary form)\n"
    "       vykt1 pfa FONT OUT.pfa     a PFA of a Type 1 font of any form\n"
    "       vykt1 pfb FONT OUT.pfb     a PFB of a Type 1 font of any form\n"
    "       vykt1 dump FILE            a font, or the font files embedded in a PDF, decrypted\n";

bool read_file(const std::string& name, std::string* bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  return true;
}

// Returns the exit status, so that callers can report and leave in one statement.
int fail(const std::string& what) {
  std::fprintf(stderr, "vykt1: %s\n", what.c_str());
  return 1;
}

int write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing before the test brings out errors that show up only when the buffered bytes are
  // flushed.
  out.close();
  if (!out) return fail("cannot write " + name);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  const bool two = argc == 4 && (cmd == "build" || cmd == "pfa" || cmd == "pfb");
  // Past this test argv[2] exists for each command, and argv[3] for the three that write a file.
  if (!two && !(argc == 3 && cmd == "dump")) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::string in;
  if (!read_file(argv[2], &in)) return fail(std::string("cannot read ") + argv[2]);
  std::string error;
  vykt1::font_parts font;
  if (cmd == "build") {
    if (!vykt1::build_font(in, &font, &error)) return fail(std::string(argv[2]) + ": " + error);
    return write_file(argv[3], vykt1::write_font(font, vykt1::form_of_name(argv[3])));
  }
  if (cmd == "dump") {
    std::string out;
    if (in.compare(0, 5, "%PDF-") == 0) {
      if (!vykt1::dump_pdf(in, &out, &error)) return fail(std::string(argv[2]) + ": " + error);
    } else {
      if (!vykt1::read_font(in, &font, &error)) return fail(std::string(argv[2]) + ": " + error);
      out = vykt1::dump_font(font);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  if (!vykt1::read_font(in, &font, &error)) return fail(std::string(argv[2]) + ": " + error);
  // The command decides the form here, whatever the output name ends in; build goes by the name
  // instead.
  return write_file(argv[3], vykt1::write_font(font, cmd == "pfa" ? vykt1::form::pfa : vykt1::form::pfb));
}
