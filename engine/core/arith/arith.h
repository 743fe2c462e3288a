// Scaled arithmetic: fixed-point dimensions with 16 fractional bits,
// bit-exact rounding, and the overflow flag the callers test. No routine
// traps: overflow and zero divisors set aritherror (result 0 for a zero
// divisor and for a product out of bounds).
//
// Owns: aritherror, vykremainder.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

constexpr scaled unity = 65536;              // 1 pt
constexpr scaled two = 131072;               // 2 pt
constexpr scaled max_dimen = 1073741823;     // the largest dimension
constexpr int32_t inf_bad = 10000;           // infinitely bad

extern bool aritherror;        // set by an operation whose result does not fit
extern scaled vykremainder;    // remainder of the last zxovern or zxnoverd

integer zhalf(integer x);
scaled zrounddecimals(int k);
void zprintscaled(scaled s);
scaled zmultandadd(integer n, scaled x, scaled y, scaled maxanswer);
inline scaled znxplusy(integer n, scaled x, scaled y) { return zmultandadd(n, x, y, 07777777777); }
inline scaled zmultintegers(integer n, scaled x) { return zmultandadd(n, x, 0, 017777777777); }
scaled zxovern(scaled x, integer n);
scaled zxnoverd(scaled x, integer n, integer d);
int32_t zbadness(scaled t, scaled s);
// x * n / d rounded, halves away from zero (n >= 0, d > 0); on overflow
// aritherror is set and the result is not meaningful.
scaled zroundxnoverd(scaled x, integer n, integer d);
