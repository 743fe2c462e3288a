// Character sets: xord (external byte to internal code), xchr (internal
// code to external byte) and isprintable (codes printed as themselves).
//
// The tables are set once per run by setupcharset, called at the start of
// initialize; no format file stores them. A translation file (".xlt",
// framework files of the path library) overrides the identity maps line by
// line; without one, codes the locale calls printable become printable.
// Reads translate_filename (options) and replaces it by the name found, or
// clears it when the file is missing, so the banner names only a file in
// force.
#include "frame/charset.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/options.h"
#include "vykpath/vykpath.h"

uint8_t xord[256];
uint8_t xchr[256];
bool isprintable[256];

namespace {

constexpr int invalid_code = 127;

// Whether the last path component of name has an extension.
bool has_extension(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const char* base = slash ? slash + 1 : name;
  return std::strchr(base, '.') != nullptr;
}

}  // namespace

void initialize_charset() {
  for (int k = 0; k < 256; ++k) xord[k] = invalid_code;
  for (int k = 0; k < 256; ++k) xchr[k] = static_cast<uint8_t>(k);
  setupcharset();
}

void setupcharset() {
  for (int k = 0; k < 256; ++k) {
    xord[k] = static_cast<uint8_t>(k);
    xchr[k] = static_cast<uint8_t>(k);
    isprintable[k] = k >= 32 && k <= 126;
  }
  if (translate_filename) {
    load_translation_file();
    return;
  }
  for (int k = 0; k < 256; ++k)
    if (std::isprint(k)) isprintable[k] = true;
}

int translation_number(const char* filename, int lineno, const char* text, const char** after) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 0);
  *after = end;
  if (end == text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p)
      std::fprintf(stderr, "%s:%d: Expected numeric constant, not `%s'.\n", filename, lineno, p);
    return -1;
  }
  if (v < 0 || v > 255) {
    // strtol saturates out-of-range texts at LONG_MIN/LONG_MAX; print within int.
    const int shown = v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
    std::fprintf(stderr, "%s:%d: Destination charcode %d <0 or >255.\n", filename, lineno, shown);
    return -1;
  }
  return static_cast<int>(v);
}

void apply_translation_line(const char* filename, int lineno, char* line) {
  if (char* comment = std::strchr(line, '%')) *comment = '\0';
  const char* rest = nullptr;
  const int source = translation_number(filename, lineno, line, &rest);
  if (source < 0) return;
  const char* tail = nullptr;
  const int dest = translation_number(filename, lineno, rest, &tail);
  if (dest < 0) {
    isprintable[source] = true;
    return;
  }
  xord[source] = static_cast<uint8_t>(dest);
  xchr[dest] = static_cast<uint8_t>(source);
  isprintable[dest] = true;
}

void load_translation_file() {
  char* wanted = has_extension(translate_filename) ? xstrdup(translate_filename)
                                                   : concat(translate_filename, ".xlt");
  char* found = vykp_find_file(wanted, vykp_framework_format, true);
  if (!found) {
    std::fprintf(stderr, "warning: ");
    std::fprintf(stderr, "Could not open char translation file `%s'", wanted);
    std::fprintf(stderr, ".\n");
    std::fflush(stderr);
    std::free(wanted);
    std::free(translate_filename);
    translate_filename = nullptr;
    return;
  }
  std::free(wanted);
  std::free(translate_filename);
  translate_filename = found;
  FILE* f = xfopen(translate_filename, "r");
  int lineno = 0;
  while (char* line = read_line(f)) {
    apply_translation_line(translate_filename, ++lineno, line);
    std::free(line);
  }
  xfclose(f, translate_filename);
}
