// The frame of the PDF resource library: messages, string bridges and the
// checked standard-I/O calls.
//
// Owns cur_file_name, last_vyk_string and the name buffer of makecstring.
// The messages format into a growing buffer (no length limit) and print
// byte by byte through the engine's print routines, so that a message never
// needs room in the string pool: a pool overflow can itself be reported.
// Appends strings to the pool (makevykstring); reads it (makecstring).
#include "libpdf/utils.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/text/print.h"
#include "frame/options.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "vykpath/vykpath.h"

const char* cur_file_name = nullptr;
strnumber last_vyk_string = 0;

namespace {

constexpr int32_t name_buffer_size = 1024;
char name_buffer[name_buffer_size];


void print_text(const std::string& text) {
  for (const char c : text) zprintchar(static_cast<unsigned char>(c));
}

// The head of a library message: a new line, the kind, the program and
// the file being read.
void message_head(const char* kind) {
  println();
  print_cstr(kind);
  print_cstr(vykp_invocation_name ? vykp_invocation_name : "");
  if (cur_file_name) {
    print_cstr(" (file ");
    print_cstr(cur_file_name);
    print_cstr(")");
  }
  print_cstr(": ");
}

}  // namespace

std::string format_text(const char* fmt, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  va_end(again);
  return text;
}

void vyk_printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  print_text(format_text(fmt, args));
  va_end(args);
  xfflush(stdout);
}

void sorvan_fail(const char* fmt, ...) {
  message_head("Error: ");
  va_list args;
  va_start(args, fmt);
  print_text(format_text(fmt, args));
  va_end(args);
  println();
  // Through the frame's exit routine (which flushes standard output): in
  // another file, so that an exit that does return by an exception (the
  // fuzz harness wraps exit) unwinds through this frame.
  uexit(-1);
}

void sorvan_warn(const char* fmt, ...) {
  message_head("Warning: ");
  va_list args;
  va_start(args, fmt);
  print_text(format_text(fmt, args));
  va_end(args);
  println();
}

strnumber makevykstring(const char* s) {
  if (s == nullptr || *s == '\0') return empty_string;
  const std::size_t l = std::strlen(s);
  if (static_cast<int64_t>(poolptr) + static_cast<int64_t>(l) >= static_cast<int64_t>(poolsize) - 2)
    sorvan_fail("buffer overflow [%i bytes]", static_cast<int>(poolsize));
  for (std::size_t k = 0; k < l; ++k) appendchar(static_cast<unsigned char>(s[k]));
  last_vyk_string = makestring();
  return last_vyk_string;
}

char* makecstring(integer n) {
  const int32_t l = length(n);
  if (l > name_buffer_size - 3) sorvan_fail("buffer overflow [%i bytes]", name_buffer_size);
  std::memcpy(name_buffer, strpool + strstart[n], static_cast<std::size_t>(l));
  name_buffer[l] = '\0';
  return name_buffer;
}

int str_eq_cstr(strnumber n, const char* s) {
  if (s == nullptr || n == 0) return 0;
  int32_t j = strstart[n];
  const int32_t end = strstart[n + 1];
  // A byte of 128 or more in s is taken as negative and never matches a pool byte.
  for (; j < end && *s != '\0'; ++j, ++s) {
    if (static_cast<int>(static_cast<signed char>(*s)) != strpool[j]) return 0;
  }
  return j == end && *s == '\0' ? 1 : 0;
}

size_t xfwrite(const void* data, size_t size, size_t count, FILE* f) {
  if (std::fwrite(data, size, count, f) != count) sorvan_fail("fwrite() failed");
  return count;
}

int xfflush(FILE* f) {
  if (std::fflush(f) != 0) sorvan_fail("fflush() failed");
  return 0;
}

int xputc(int c, FILE* f) {
  const int r = std::putc(c, f);
  if (r < 0) sorvan_fail("putc() failed");
  return r;
}

int xgetc(FILE* f) {
  for (;;) {
    const int c = std::getc(f);
    if (c != EOF || !std::ferror(f) || errno != EINTR) return c;
    std::clearerr(f);  // a read cut short by a signal is tried again
  }
}
