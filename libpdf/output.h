// The library's side of the PDF output: PDF text into the engine's output
// buffer (pdf_puts, pdf_printf, both through the buffer's one chunking
// writer), the font-file buffer in which font files are assembled, the
// patch of a stream's length, the resource-name prefix digest, a rounding
// division for image sizes, and the release of the library's tables.
//
// Owns: the font-file buffer (ff_buf_tab, ff_buf_ptr, ff_buf_max).
// Writes: pdfbuf and pdfptr (pdfbuf.h) through pdf_write_bytes; the PDF
// file's position (writestreamlength).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern uint8_t* ff_buf_tab;  // the font-file buffer; null until the first byte
extern size_t ff_buf_ptr;    // bytes in it
extern size_t ff_buf_max;    // its capacity (grows by 4096 bytes)

void pdf_puts(const char* s);
void pdf_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void ff_putchar(int c);
inline size_t ff_offset() { return ff_buf_ptr; }
void ff_seek(size_t n);
// Copies the whole font-file buffer into the PDF buffer and empties it.
void ff_flush();

// Writes length in decimal into the stream's placeholder at offset and
// returns the file position to the end of what was written.
void writestreamlength(int64_t length, int64_t offset);
// Six characters, the first "@", from a digest of the date and time, the
// job name, the format and the versions.
strnumber getresnameprefix(integer year, integer month, integer day, integer minutes);
// x * n / d rounded half away from zero; out of range: a warning and the
// nearest 32-bit value.
integer extxnoverd(integer x, integer n, integer d);
// Releases every table of the library (at the end of a finished PDF).
void libpdffinish();
