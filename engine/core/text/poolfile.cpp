// The string-pool file. An INI run makes the 256 one-character strings and
// then one string per line of halvune.pool (sorvan.pool): two decimal
// digits giving the length, then that many characters (a short line is
// padded with blanks, anything after the length is ignored). The last line
// is "*" and the nine-digit check value of this build; lines after it are
// never read. Every byte, the length digits included, goes through xord.
//
// Writes the string pool (strpool, strstart, poolptr, strptr); reads
// nameoffile/namelength (file access), xord (character sets), poolsize and
// stringvacancies (size variables) and the build check value. Every failure
// prints one message to standard output and returns false; the caller ends
// the run, and the partly loaded pool is never used.
#include "engine/core/text/poolfile.h"

#include <string>

#include "engine/core/lifecycle/buildinfo.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "frame/charset.h"
#include "frame/fileio.h"
#include "vykpath/vykpath.h"

namespace {

constexpr int check_digits = 9;

// The next byte of f through xord; -1 at the end of the file.
int next_code(FILE* f) {
  const int c = std::getc(f);
  return c == EOF ? -1 : xord[c];
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Prints the message, closes the file and reports the failure.
bool fail(FILE* f, const std::string& message) {
  std::printf("%s\n", message.c_str());
  aclose(f);
  return false;
}

std::string named(const char* before, const char* after) {
  return std::string(before) + buildinfo::pool_name + after;
}

// The check line after its "*": n is the first digit already read.
bool check_line(FILE* f, int n) {
  int32_t value = 0;
  for (int k = 1;; ++k) {
    if (!is_digit(n)) return fail(f, named("! ", " check sum doesn't have nine digits."));
    value = 10 * value + (n - '0');
    if (k == check_digits) break;
    n = next_code(f);
  }
  if (value != buildinfo::check_value)
    return fail(f, named("! ", " doesn't match; gorble me again (or fix the path)."));
  aclose(f);
  return true;
}

// Skips the rest of the current line, its line feed included.
void skip_line(FILE* f) {
  for (int c; (c = std::getc(f)) != EOF && c != '\n';) {
  }
}

}  // namespace

bool readpoolfile(FILE* f) {
  for (;;) {
    if (eof(f)) return fail(f, named("! ", " has no check sum."));
    const int m = next_code(f);
    const int n = next_code(f);
    if (m == '*') return check_line(f, n);
    if (!is_digit(m) || !is_digit(n))
      return fail(f, named("! ", " line doesn't begin with two digits."));
    const int32_t l = 10 * (m - '0') + (n - '0');
    if (static_cast<int64_t>(poolptr) + l + stringvacancies > poolsize)
      return fail(f, "! You have to increase POOLSIZE.");
    for (int32_t k = 0; k < l; ++k) appendchar(eoln(f) ? ' ' : next_code(f));
    skip_line(f);
    makestring();
  }
}

bool getstringsstarted() {
  poolptr = 0;
  strptr = 0;
  strstart[0] = 0;
  for (int k = 0; k < 256; ++k) {
    appendchar(k);
    makestring();
  }
  set_nameoffile(buildinfo::pool_name);
  FILE* f = nullptr;
  if (!open_input(&f, vykp_pool_format, "rb")) return fail(f, named("! I can't read ", "; bad path?"));
  return readpoolfile(f);
}
