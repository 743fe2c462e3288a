// The PDF output buffer, its number and string writers, the two rounding
// divisions and the PDF error and warning reports.
#include "engine/output/pdf/pdfbuf.h"

#include <cstring>

#include "engine/core/arith/arith.h"
#include "engine/output/shipout.h"
#include "engine/typesetter/fonts/fonts.h"
#include "engine/core/text/strpool.h"
#include "pool_strings.h"

uint8_t pdfbuf[pdfsizes::buf_size];
int32_t pdfptr;
int64_t pdfgone;
scaled scaledout;

namespace {
constexpr char header[] = "%PDF-1.3\n";
constexpr integer ten_pow[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Writes the len digits of d (most significant first) under one room check.
inline void put_digits(const char* d, int len) {
  pdfroom(len);
  std::memcpy(pdfbuf + pdfptr, d, static_cast<size_t>(len));
  pdfptr += len;
}
}  // namespace

void initialize_pdfbuf() {
  std::memcpy(pdfbuf, header, sizeof header - 1);
  pdfptr = sizeof header - 1;
  pdfgone = 0;
  scaledout = 0;
}

void pdf_write_bytes(const uint8_t* p, size_t n) {
  while (n > 0) {
    size_t room = static_cast<size_t>(pdfsizes::buf_room - pdfptr);
    if (room == 0) {
      pdfflush();
      room = pdfsizes::buf_room;
    }
    const size_t k = n < room ? n : room;
    std::memcpy(pdfbuf + pdfptr, p, k);
    pdfptr += static_cast<int32_t>(k);
    p += k;
    n -= k;
  }
}

void pdf_write_cstr(const char* s) {
  pdf_write_bytes(reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

void removelastspace() {
  if (pdfptr > 0 && pdfbuf[pdfptr - 1] == ' ') --pdfptr;
}

void zpdfprint(strnumber s) {
  pdf_write_bytes(strpool + strstart[s], static_cast<size_t>(length(s)));
}

void zpdfprintchar(integer f, int c) {
  if (c <= 32) c = pdfcharmap[f][c];
  pdfcharused[f][c / 8] |= static_cast<uint8_t>(1u << (c % 8));
  if (c > 32 && c < 128 && c != '(' && c != ')' && c != '\\') {
    pdfout(c);
    return;
  }
  const char d[4] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                     static_cast<char>('0' + (c & 7))};
  put_digits(d, 4);
}

void zpdfprintoctal(integer n) {
  char d[12];
  int k = 0;
  uint32_t m = static_cast<uint32_t>(n);
  do {
    d[k++] = static_cast<char>('0' + (m & 7));
    m >>= 3;
  } while (m != 0);
  while (k < 3) d[k++] = '0';
  char out[12];
  for (int i = 0; i < k; ++i) out[i] = d[k - 1 - i];
  put_digits(out, k);
}

void zpdfprintint(int64_t n) {
  // Digits of the magnitude, taken as unsigned so that the most negative
  // value has one too.
  uint64_t m = static_cast<uint64_t>(n);
  if (n < 0) {
    pdfout('-');
    m = ~m + 1;
  }
  char d[20];
  int k = 20;
  do {
    d[--k] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  put_digits(d + k, 20 - k);
}

void zpdfprinttwo(integer n) {
  int64_t m = n < 0 ? -static_cast<int64_t>(n) : n;
  m %= 100;
  const char d[2] = {static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)};
  put_digits(d, 2);
}

void zpdfprintfwint(int64_t n, int w) {
  uint64_t m = static_cast<uint64_t>(n < 0 ? -n : n);
  char d[19];
  for (int k = w - 1; k >= 0; --k) {
    d[k] = static_cast<char>('0' + m % 10);
    m /= 10;
  }
  put_digits(d, w);
}

void zpdfprintreal(int64_t m, int d) {
  if (m < 0) {
    pdfout('-');
    m = -m;
  }
  int64_t p = 1;
  for (int k = 0; k < d; ++k) p *= 10;
  zpdfprintint(m / p);
  int64_t f = m % p;
  if (f == 0) return;
  // The fraction's d digits, trailing zeros dropped.
  char digits[10];
  int len = d;
  for (int k = d - 1; k >= 0; --k) {
    digits[k] = static_cast<char>('0' + f % 10);
    f /= 10;
  }
  while (len > 0 && digits[len - 1] == '0') --len;
  pdfout('.');
  put_digits(digits, len);
}

bool zstrinstr(strnumber s, strnumber r, int32_t i) {
  if (length(s) < i + length(r)) return false;
  return std::memcmp(strpool + strstart[s] + i, strpool + strstart[r],
                     static_cast<size_t>(length(r))) == 0;
}

integer zdividescaled(scaled s, scaled m, integer dd) {
  int sign = 1;
  if (s < 0) {
    sign = -sign;
    s = -s;
  }
  if (m < 0) {
    sign = -sign;
    m = -m;
  }
  if (m == 0) zpdferror(txt::pdf_division_title, txt::pdf_division_zero);
  if (m >= 214748364) zpdferror(txt::pdf_division_title, txt::pdf_division_large);
  // The quotient of s * 10^dd by m and its remainder, in one division;
  // digit by digit long division gives the same pair.
  // The common case (a width at a font size) fits 32 bits, whose
  // division is the quicker.
  const int64_t scaled_up = static_cast<int64_t>(s) * ten_pow[dd];
  integer q, r;
  if (scaled_up < m) {  // the position after a character: a quotient of 0
    q = 0;
    r = static_cast<integer>(scaled_up);
  } else if (scaled_up <= INT32_MAX) {
    const uint32_t u = static_cast<uint32_t>(scaled_up), um = static_cast<uint32_t>(m);
    q = static_cast<integer>(u / um);
    r = static_cast<integer>(u % um);
  } else {
    q = static_cast<integer>(scaled_up / m);
    r = static_cast<integer>(scaled_up % m);
  }
  if (2 * r >= m) {
    ++q;
    r -= m;
  }
  scaledout = sign * (s - r / ten_pow[dd]);
  return sign * q;
}

