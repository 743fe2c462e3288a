// Expressions of the extended mode: the values of evalnumber, evallength,
// evalglue and evalmathglue. An expression combines factors of its type with
// + - * / and parentheses; multipliers and divisors are integers, and a
// multiplication followed by a division is one exactly rounded step.
//
// Owns: nothing beyond one call of scanexpr (its stack of suspended levels
// lives in main memory and is empty between calls).
// Reads and writes: curval, curvallevel (scanning.h), aritherror (arith.h),
// the input (tokens are read expanded and put back).
// Invariant: scanexpr leaves aritherror as it found it; every overflow inside
// the expression becomes one error at its end and the value 0 (zero glue).
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// x + y (x - y when negative); outside -maxanswer..maxanswer: aritherror and 0.
integer zaddorsub(integer x, integer y, integer maxanswer, bool negative);
// n / d rounded to the nearest integer, halves away from zero; d = 0:
// aritherror and 0.
integer zquotient(integer n, integer d);
// x * n / d rounded to the nearest integer, halves away from zero, without
// intermediate overflow; d = 0 or a result above maxanswer: aritherror and 0.
integer zfract(integer x, integer n, integer d, integer maxanswer);

// An expression of the level in curvallevel (integer, dimension, glue or
// math glue): the value in curval (a glue value with one reference), the
// level in curvallevel.
void scanexpr();

