// Scaled arithmetic: halving, decimal conversion, multiplication with an
// overflow bound, division with remainder, the ratio x*n/d and badness, all
// in exact integer steps so that every machine gets the same dimensions.
//
// Owns: aritherror, vykremainder. Reads dig (printing) in zrounddecimals.
//
// Every routine works in 64-bit intermediates and narrows at the end, so no
// input (the most negative value included) causes a signed overflow. Where
// the 32-bit steps are defined the results are the same as theirs; where a
// 32-bit step would overflow, the routine sets aritherror instead of
// producing an undefined value. Nothing here traps: a zero divisor sets
// aritherror and yields 0.
#include "engine/core/arith/arith.h"

#include "engine/core/text/print.h"

bool aritherror = false;
scaled vykremainder = 0;

namespace {
constexpr int64_t int32_lo = INT32_MIN, int32_hi = INT32_MAX;

// Narrows a 64-bit value that the caller has checked, or one whose wrap-around
// is acceptable because aritherror is already set.
int32_t narrow(int64_t v) { return static_cast<int32_t>(v); }
}  // namespace

integer zhalf(integer x) {
  const int64_t v = x;
  return narrow((v & 1) != 0 ? (v + 1) / 2 : v / 2);
}

// Works in units of two scaled points and halves at the end, which rounds to
// the nearest scaled value. dig has 23 places; more are never used.
scaled zrounddecimals(int k) {
  if (k > static_cast<int>(sizeof dig)) k = static_cast<int>(sizeof dig);
  int64_t a = 0;
  for (int j = k - 1; j >= 0; --j) a = (a + int64_t{dig[j]} * two) / 10;
  return narrow((a + 1) / 2);
}

// Prints just enough fraction digits that reading the decimal back gives s
// again; from the third digit on, the last digit is rounded to the nearest.
void zprintscaled(scaled s) {
  int64_t v = s;
  if (v < 0) {
    zprintchar('-');
    v = -v;
  }
  zprintint(narrow(v / unity));
  zprintchar('.');
  v = 10 * (v % unity) + 5;
  int64_t delta = 10;
  do {
    if (delta > unity) v = v + 0100000 - 50000;
    zprintchar(static_cast<int>('0' + v / unity));
    v = 10 * (v % unity);
    delta *= 10;
  } while (v > delta);
}

scaled zmultandadd(integer n, scaled x, scaled y, scaled maxanswer) {
  int64_t nn = n, xx = x;
  const int64_t yy = y, mx = maxanswer;
  if (nn < 0) {
    xx = -xx;
    nn = -nn;
  }
  if (nn == 0) return y;
  if (xx <= (mx - yy) / nn && -xx <= (mx + yy) / nn) {
    const int64_t r = nn * xx + yy;
    if (r >= int32_lo && r <= int32_hi) return narrow(r);
  }
  aritherror = true;
  return 0;
}

// The quotient of the most negative value by -1 does not fit: that case is
// an arithmetic error with the wrapped quotient and remainder 0.
scaled zxovern(scaled x, integer n) {
  if (n == 0) {
    aritherror = true;
    vykremainder = x;
    return 0;
  }
  int64_t xx = x, nn = n;
  const bool flipped = nn < 0;
  if (flipped) {
    xx = -xx;
    nn = -nn;
  }
  int64_t q, r;
  if (xx >= 0) {
    q = xx / nn;
    r = xx % nn;
  } else {
    q = -((-xx) / nn);
    r = -((-xx) % nn);
  }
  if (flipped) r = -r;
  if (q > int32_hi) aritherror = true;
  vykremainder = narrow(r);
  return narrow(q);
}

// x*n/d for 0 <= n, d <= 65536, split at 15 bits as the 32-bit form does;
// in 64 bits no step can overflow, whatever the arguments.
scaled zxnoverd(scaled x, integer n, integer d) {
  if (d == 0) {
    aritherror = true;
    vykremainder = x;
    return 0;
  }
  int64_t xx = x;
  const bool positive = xx >= 0;
  if (!positive) xx = -xx;
  const int64_t t = (xx % 0100000) * n;
  int64_t u = (xx / 0100000) * n + t / 0100000;
  const int64_t v = (u % d) * 0100000 + t % 0100000;
  if (u / d >= 0100000)
    aritherror = true;
  else
    u = 0100000 * (u / d) + v / d;
  vykremainder = narrow(positive ? v % d : -(v % d));
  return narrow(positive ? u : -u);
}

// About 100 (t/s)^3, with 297 as the factor that makes t = s give exactly 100.
int32_t zbadness(scaled t, scaled s) {
  if (t == 0) return 0;
  if (s <= 0) return inf_bad;
  int64_t r;
  if (t <= 7230584)
    r = int64_t{t} * 297 / s;
  else if (s >= 1663497)
    r = t / (s / 297);
  else
    r = t;
  if (r > 1290) return inf_bad;
  if (r < -1290) return -inf_bad;  // only for a negative t, which callers never pass
  return narrow((r * r * r + 0400000) / 01000000);
}

scaled zroundxnoverd(scaled x, integer n, integer d) {
  const bool positive = x >= 0;
  const uint32_t ax = positive ? static_cast<uint32_t>(x) : 0u - static_cast<uint32_t>(x);
  // In halves of 15 bits, so that no product passes 32 bits for n < 2^16;
  // 64-bit intermediates keep larger n exact as well.
  const int64_t t = int64_t{ax % 32768} * n;
  int64_t u = int64_t{ax / 32768} * n + t / 32768;
  const int64_t v = (u % d) * 32768 + t % 32768;
  if (u / d >= 32768)
    aritherror = true;
  else
    u = 32768 * (u / d) + v / d;
  if (2 * (v % d) >= d) ++u;
  const scaled r = static_cast<scaled>(u);
  return positive ? r : -r;
}
