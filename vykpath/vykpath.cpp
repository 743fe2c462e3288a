// Memory helpers that end the program when memory is exhausted.
#include "vykpath/vykpath.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Each allocator here returns a non-null block or exits the process, so callers need no null
// check.
void* xmalloc(size_t n) {
  // malloc(0) may return null, which would look like exhaustion, so 0 becomes 1.
  void* p = std::malloc(n ? n : 1);
  if (!p) {
    std::fprintf(stderr, "fatal: memory exhausted (xmalloc of %u bytes).\n", static_cast<unsigned>(n));
    std::exit(75);
  }
  return p;
}

void* xcalloc(size_t n, size_t size) {
  void* p = std::calloc(n ? n : 1, size ? size : 1);
  if (!p) {
    std::fprintf(stderr, "fatal: memory exhausted (xmalloc of %u bytes).\n", static_cast<unsigned>(n * size));
    std::exit(75);
  }
  return p;
}

void* xrealloc(void* old, size_t n) {
  // Raising 0 to 1 keeps this from acting as a free; a null old simply allocates.
  void* p = std::realloc(old, n ? n : 1);
  if (!p) {
    std::fprintf(stderr, "fatal: memory exhausted (realloc of %u bytes).\n", static_cast<unsigned>(n));
    std::exit(66);
  }
  return p;
}

char* xstrdup(const char* s) {
  // Counts the terminator, so "abc" gives 4 and memcpy copies it too.
  const size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(xmalloc(n));
  std::memcpy(p, s, n);
  return p;
}
