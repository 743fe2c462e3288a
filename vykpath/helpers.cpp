// The memory and file helpers of the library, the line reader, string
// joining, and the library's version and report lines.
//
// Every helper here either succeeds or ends the program: allocation
// failures with the fixed "memory exhausted" messages (status 75 for
// fresh blocks, 66 for reallocation), file failures with
// "PROGRAM: fatal: ..." naming the file and the system's error text
// (status 1). Reads the program name only, for those messages.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vykpath/internal.h"
#include "vykpath/vykpath.h"

unsigned vykp_debug = 0;

const char* const vykp_version_string = "vykpath 0.1";
const char* const vykp_bug_address = "Please report problems through the project's issue tracker.";

namespace {

// Sizes in the memory messages are printed with %u, as the messages are
// fixed; a larger request shows as the largest unsigned value.
unsigned shown_size(size_t n) { return n > UINT_MAX ? UINT_MAX : static_cast<unsigned>(n); }

[[noreturn]] void out_of_memory(const char* what, size_t n, int status) {
  std::fprintf(stderr, "fatal: memory exhausted (%s of %u bytes).\n", what, shown_size(n));
  std::exit(status);
}

const char* shown_name(const char* name) { return name ? name : "(unnamed file)"; }

}  // namespace

namespace vykpath_internal {

void debug(unsigned bit, const char* fmt, ...) {
  if ((vykp_debug & bit) == 0) return;
  std::fputs("vykpath: ", stderr);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
}

}  // namespace vykpath_internal

void vykp_fatal(const char* fmt, ...) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: fatal: ", vykpath_internal::message_name());
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputs(".\n", stderr);
  std::exit(1);
}

void* xmalloc(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) out_of_memory("xmalloc", n, 75);
  return p;
}

void* xcalloc(size_t n, size_t size) {
  if (size != 0 && n > SIZE_MAX / size) out_of_memory("xmalloc", SIZE_MAX, 75);
  void* p = std::calloc(n ? n : 1, size ? size : 1);
  if (!p) out_of_memory("xmalloc", n * size, 75);
  return p;
}

void* xrealloc(void* old, size_t n) {
  void* p = std::realloc(old, n ? n : 1);
  if (!p) out_of_memory("realloc", n, 66);
  return p;
}

char* xstrdup(const char* s) {
  if (!s) s = "";
  const size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(xmalloc(n));
  std::memcpy(p, s, n);
  return p;
}

char* concat(const char* a, const char* b) { return concat3(a, b, nullptr); }

char* concat3(const char* a, const char* b, const char* c) {
  const char* parts[3] = {a ? a : "", b ? b : "", c ? c : ""};
  size_t lengths[3];
  size_t total = 1;
  for (int k = 0; k < 3; ++k) {
    lengths[k] = std::strlen(parts[k]);
    total += lengths[k];
  }
  char* p = static_cast<char*>(xmalloc(total));
  char* q = p;
  for (int k = 0; k < 3; ++k) {
    std::memcpy(q, parts[k], lengths[k]);
    q += lengths[k];
  }
  *q = '\0';
  return p;
}

char* read_line(FILE* f) {
  size_t capacity = 128;
  size_t length = 0;
  char* line = static_cast<char*>(xmalloc(capacity));
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n' && c != '\r') {
    if (length + 1 >= capacity) {
      capacity *= 2;
      line = static_cast<char*>(xrealloc(line, capacity));
    }
    line[length++] = static_cast<char>(c);
  }
  if (c == EOF && length == 0) {
    std::free(line);
    return nullptr;
  }
  line[length] = '\0';
  if (c == '\r') {  // "\r\n" is one line end, a lone "\r" another
    const int next = std::getc(f);
    if (next != '\n' && next != EOF) std::ungetc(next, f);
  }
  return line;
}

FILE* vykp_fopen(const char* name, const char* mode) {
  char m[16];
  const size_t n = std::strlen(mode);
  if (n + 2 > sizeof m) return std::fopen(name, mode);
  std::memcpy(m, mode, n);
  m[n] = 'e';  // O_CLOEXEC
  m[n + 1] = '\0';
  return std::fopen(name, m);
}

FILE* xfopen(const char* name, const char* mode) {
  if (!name) vykp_fatal("could not open a file without a name");
  FILE* f = vykp_fopen(name, mode);
  const int err = errno;
  vykpath_internal::debug(vykp_debug_fopen, "fopen(%s, %s) => %s", name, mode, f ? "open" : "failed");
  if (!f) vykp_fatal("could not open %s: %s", name, std::strerror(err));
  return f;
}

void xfclose(FILE* f, const char* name) {
  if (!f) return;
  vykpath_internal::debug(vykp_debug_fopen, "fclose(%s)", shown_name(name));
  if (std::fclose(f) != 0) vykp_fatal("could not close %s: %s", shown_name(name), std::strerror(errno));
}

void xfseek(FILE* f, long offset, int whence, const char* name) {
  if (std::fseek(f, offset, whence) != 0)
    vykp_fatal("could not seek in %s: %s", shown_name(name), std::strerror(errno));
}

long xftell(FILE* f, const char* name) {
  const long position = std::ftell(f);
  if (position < 0)
    vykp_fatal("could not tell the position in %s: %s", shown_name(name), std::strerror(errno));
  return position;
}
