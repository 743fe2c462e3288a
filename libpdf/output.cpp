// PDF text from the library, the font-file buffer, the length patch, the
// resource-name prefix and the library's finish.
#include "libpdf/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <zlib.h>

#include "engine/core/lifecycle/startup.h"
#include "engine/core/input/filenames.h"
#include "engine/core/text/strpool.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/stream.h"
#include "frame/options.h"
#include "libpdf/utils.h"
#include "vykpath/vykpath.h"

// Passes text and assembled font files to the engine's PDF buffer, and patches stream lengths
// directly in the PDF file. A font file is built byte by byte with ff_putchar, corrected in place
// by moving the position with ff_seek, and handed over by ff_flush. The three ff_ variables are
// the state these calls share; libpdffinish resets them.
uint8_t* ff_buf_tab = nullptr;
size_t ff_buf_ptr = 0;
size_t ff_buf_max = 0;

namespace {
constexpr size_t ff_step = 4096;
constexpr char banner[] = "This is Sorvan, Version 0.1-14.0";

std::string pool_text(strnumber s) {
  if (s == 0) return std::string();
  return std::string(reinterpret_cast<const char*>(strpool + strstart[s]),
                     static_cast<size_t>(length(s)));
}
}  // namespace

void pdf_puts(const char* s) { pdf_write_cstr(s); }

void pdf_printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string text = format_text(fmt, args);
  va_end(args);
  pdf_write_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void ff_putchar(int c) {
  if (ff_buf_tab == nullptr) {
    ff_buf_tab = static_cast<uint8_t*>(xmalloc(ff_step));
    ff_buf_max = ff_step;
    ff_buf_ptr = 0;
  } else if (ff_buf_ptr == ff_buf_max) {
    // Only equality triggers growth, so the position must never pass the capacity.
    ff_buf_tab = static_cast<uint8_t*>(xrealloc(ff_buf_tab, ff_buf_max + ff_step));
    ff_buf_max += ff_step;
  }
  ff_buf_tab[ff_buf_ptr++] = static_cast<uint8_t>(c);
}

// Since ff_flush writes just the bytes before the position, a caller that goes back to patch a
// field must return to the end before flushing. n is not checked.
void ff_seek(size_t n) { ff_buf_ptr = n; }

void ff_flush() {
  if (ff_buf_tab != nullptr) pdf_write_bytes(ff_buf_tab, ff_buf_ptr);
  // The memory is kept for the next font file.
  ff_buf_ptr = 0;
}

void writestreamlength(int64_t length, int64_t offset) {
  static std::string job;  // names the file in the seek and tell failures
  if (job.empty()) job = pool_text(jobname);
  xftell(pdffile, job.c_str());
  xfseek(pdffile, static_cast<long>(offset), SEEK_SET, job.c_str());
  // This overwrites bytes in place, so the placeholder must be at least as wide as the number.
  std::fprintf(pdffile, "%lld", static_cast<long long>(length));
  xfseek(pdffile, static_cast<long>(pdfoffset()), SEEK_SET, job.c_str());
}

strnumber getresnameprefix(integer year, integer month, integer day, integer minutes) {
  static const char alphabet[] = "@0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz*";
  char head[64];
  std::snprintf(head, sizeof head, "%.4d/%.2d/%.2d %.2d:%.2d ", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(day), static_cast<int>(minutes / 60),
                static_cast<int>(minutes % 60));
  std::string text = head;
  text += pool_text(jobname) + " " + pool_text(formatident) + " " + banner + " " +
          versionstring + " " + vykp_version_string;
  uLong digest = adler32(1L, reinterpret_cast<const Bytef*>(text.data()),
                         static_cast<uInt>(text.size()));
  // Thirty bits fill five groups of six, so the first of the six characters takes index 0, which
  // is "@".
  digest &= 0x3FFFFFFF;
  char prefix[7];
  for (int i = 0; i < 6; ++i) prefix[i] = alphabet[(digest >> (6 * (5 - i))) & 63];
  prefix[6] = '\0';
  return makevykstring(prefix);
}

integer extxnoverd(integer x, integer n, integer d) {
  long double r = static_cast<long double>(x) * n / d;
  // The cast below truncates, so the half gives the rounding: 5 * 1 / 2 is 2.5, then 3.0, and -2.5
  // gives -3.
  r += r > 0 ? 0.5L : -0.5L;
  if (r >= 2147483647.0L || r <= -2147483647.0L) {
    sorvan_warn("arithmetic: number too big");
    return r > 0 ? 2147483647 : -2147483647;
  }
  return static_cast<integer>(r);
}

void libpdffinish() {
  std::free(ff_buf_tab);
  ff_buf_tab = nullptr;
  // With the pointer null and both sizes 0, a later ff_putchar starts a new buffer.
  ff_buf_ptr = ff_buf_max = 0;
}
