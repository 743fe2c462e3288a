// The PDF output buffer and its writers: every byte of PDF text the engine
// or the PDF resource library produces is assembled in pdfbuf and leaves it
// only through pdfflush (stream.h), plainly or through the compressor.
//
// Owns: pdfbuf, pdfptr, pdfgone, scaledout.
// Room rule: the buffer never holds more than pdf_buf_room bytes; a writer
// of k bytes calls pdfroom(k) first, which flushes when they would not fit.
// Longer texts go through pdf_write_bytes, the one chunking writer, which
// fills the buffer, flushes and goes on; nothing else copies into pdfbuf.
// File offsets are 64-bit: outside a compressed stream the offset of the
// next byte appended is pdfoffset() = pdfgone + pdfptr.
// The writers do no allocation and no formatting call: digits are produced
// into a small local array.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/memword.h"

namespace pdfsizes {
constexpr int32_t buf_size = 16384;        // bytes of pdfbuf
constexpr int32_t buf_room = 16383;        // the most it holds between flushes
constexpr int64_t max_file = 9999999999LL; // the largest offset a cross-reference entry holds
constexpr scaled hundred_bp = 6578176;     // one hundred big points, exactly, in scaled points
}  // namespace pdfsizes

// ---- changes during a run ----
extern uint8_t pdfbuf[pdfsizes::buf_size];  // the bytes not yet written; header first
extern int32_t pdfptr;                      // bytes in pdfbuf
extern int64_t pdfgone;                     // bytes already written to the PDF file
extern scaled scaledout;                    // what the last zdividescaled result stands for

// The buffer as at start-up: the nine header bytes, nothing written.
void initialize_pdfbuf();

// Empties the buffer into the file (defined with the streams, stream.cpp).
void pdfflush();

inline int64_t pdfoffset() { return pdfgone + pdfptr; }
inline void pdfroom(int32_t k) {
  if (pdfptr + k > pdfsizes::buf_room) pdfflush();
}
inline void pdfout(int c) {
  pdfroom(1);
  pdfbuf[pdfptr++] = static_cast<uint8_t>(c);
}
// Appends n bytes, flushing as often as the buffer fills.
void pdf_write_bytes(const uint8_t* p, size_t n);
void pdf_write_cstr(const char* s);

// Drops a trailing blank (not across a flush).
void removelastspace();
// The bytes of pool string s, unchanged.
void zpdfprint(strnumber s);
inline void pdfprintln(strnumber s) {
  zpdfprint(s);
  pdfout('\n');
}
// Character c (0..255) of font f inside a PDF string: codes up to 32 go
// through the font's replacement map first, the code written is marked
// used, and parentheses, the backslash, codes below 33 and above 127 are
// written as a backslash and three octal digits.
void zpdfprintchar(integer f, int c);
// n >= 0 in octal, at least three digits.
void zpdfprintoctal(integer n);
// n in decimal with "-" when negative (any 64-bit value).
void zpdfprintint(int64_t n);
// |n| mod 100 as two digits.
void zpdfprinttwo(integer n);
// n with exactly w digits (zero-padded, higher digits dropped), 1 <= w <= 19.
void zpdfprintfwint(int64_t n, int w);
// m / 10^d without trailing zeros ("-" first when negative), 0 <= d <= 9.
void zpdfprintreal(int64_t m, int d);

// True when r occurs in s at offset i.
bool zstrinstr(strnumber s, strnumber r, int32_t i);

// s * 10^dd / m rounded half away from zero (0 <= dd <= 7); scaledout is
// the dividend the result stands for. A zero or too large divisor is a
// PDF error.
integer zdividescaled(scaled s, scaled m, integer dd);
// x * n / d rounded half away from zero; sets aritherror on overflow.
// (The PDF error and warning reports are ship-out's: shipout.h.)
scaled zroundxnoverd(scaled x, integer n, integer d);
