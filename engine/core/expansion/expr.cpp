// Expressions of the extended mode (see expr.h). One level of the expression
// holds the expression so far, the term so far, the factor just read, the
// numerator of a pending scale, the pending + or - and the pending *, / or
// scale. A left parenthesis suspends the level in a node of main memory
// (nodes.h) and starts a fresh one of the factor's type; the closing
// parenthesis returns the inner value as the factor of the outer level.
//
// Reads and writes curval, curvallevel and aritherror; reads tokens through
// getxtoken and puts back the one that ends the expression. Glue values are
// specifications owned by this code until the result is handed over with
// its single reference.
#include "engine/core/expansion/expr.h"

#include <cstdlib>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/input/scanner.h"
#include "engine/core/expansion/scanning.h"
#include "pool_strings.h"

namespace {

namespace ex = layout::expr;
using namespace vallevel;
using staticmem::zeroglue;

// The next token that is not a blank, expanded.
void next_nonblank() {
  do {
    getxtoken();
  } while (curcmd == layout::cmd::spacer);
}

// A zero stretch or shrink has no infinite order.
void normalize_glue(pointer g) {
  if (stretch(g) == 0) setstretchorder(g, glueorders::normal);
  if (shrink(g) == 0) setshrinkorder(g, glueorders::normal);
}

// A value out of range: aritherror, and 0 (or a fresh zero glue).
void num_error(integer& v) {
  aritherror = true;
  v = 0;
}
void glue_error(integer& g) {
  aritherror = true;
  zdeleteglueref(g);
  g = znewspec(zeroglue);
}

bool beyond(integer v, integer limit) { return v > limit || v < -limit; }

// e plus or minus t for glue (the expression and a term): widths combined,
// and for stretch and shrink either the two values of one order combined or
// the one of the higher order kept (negated when it is subtracted). t is
// released.
void add_glue(pointer e, pointer t, bool negative) {
  setspecwidth(e, zaddorsub(specwidth(e), specwidth(t), ex::dimen_limit, negative));
  if (stretchorder(e) == stretchorder(t)) {
    setstretch(e, zaddorsub(stretch(e), stretch(t), ex::dimen_limit, negative));
  } else if (stretchorder(e) < stretchorder(t) && stretch(t) != 0) {
    setstretch(e, negative ? -stretch(t) : stretch(t));
    setstretchorder(e, stretchorder(t));
  }
  if (shrinkorder(e) == shrinkorder(t)) {
    setshrink(e, zaddorsub(shrink(e), shrink(t), ex::dimen_limit, negative));
  } else if (shrinkorder(e) < shrinkorder(t) && shrink(t) != 0) {
    setshrink(e, negative ? -shrink(t) : shrink(t));
    setshrinkorder(e, shrinkorder(t));
  }
  zdeleteglueref(t);
  normalize_glue(e);
}

}  // namespace

integer zaddorsub(integer x, integer y, integer maxanswer, bool negative) {
  const int64_t s = negative ? int64_t{x} - y : int64_t{x} + y;
  if (s > maxanswer || s < -int64_t{maxanswer}) {
    aritherror = true;
    return 0;
  }
  return static_cast<integer>(s);
}

integer zquotient(integer n, integer d) {
  if (d == 0) {
    aritherror = true;
    return 0;
  }
  bool negative = false;
  int64_t dd = d, nn = n;
  if (dd < 0) {
    dd = -dd;
    negative = true;
  }
  if (nn < 0) {
    nn = -nn;
    negative = !negative;
  }
  int64_t a = nn / dd;
  nn -= a * dd;
  if (2 * nn >= dd) ++a;  // the remainder is at least half the divisor
  if (negative) a = -a;
  if (a > INT32_MAX || a < INT32_MIN) {  // only -2^31 / -1 rounds out of range
    aritherror = true;
    return 0;
  }
  return static_cast<integer>(a);
}

integer zfract(integer x0, integer n0, integer d0, integer maxanswer) {
  if (d0 == 0) {
    aritherror = true;
    return 0;
  }
  // 64-bit copies: negating -2^31 is safe, and every step below stays
  // within the bounds of 32-bit arithmetic otherwise.
  int64_t x = x0, n = n0, d = d0;
  const int64_t max = maxanswer;
  bool positive = true;
  if (d < 0) {
    d = -d;
    positive = false;
  }
  if (x < 0) {
    x = -x;
    positive = !positive;
  } else if (x == 0) {
    return 0;
  }
  if (n < 0) {
    n = -n;
    positive = !positive;
  }
  int64_t a = 0;
  const auto too_big = [] {
    aritherror = true;
    return 0;
  };
  int64_t t = n / d;
  if (t > max / x) return too_big();
  a = t * x;
  n -= t * d;
  if (n != 0) {
    t = x / d;
    if (t > (max - a) / n) return too_big();
    a += t * n;
    x -= t * d;
    if (x != 0) {
      if (x < n) std::swap(x, n);  // now 0 < n <= x < d
      // f = floor(x * n / d + 1/2) by halving n and doubling x, r the
      // running remainder offset by d/2 - d.
      int64_t f = 0, r = d / 2 - d;
      const int64_t h = -r;
      for (;;) {
        if (n & 1) {
          r += x;
          if (r >= 0) {
            r -= d;
            ++f;
          }
        }
        n /= 2;
        if (n == 0) break;
        if (x < h) {
          x += x;
        } else {
          t = x - d;
          x += t;
          f += n;
          if (x < n) {
            if (x == 0) break;
            std::swap(x, n);
          }
        }
      }
      if (f > max - a) return too_big();
      a += f;
    }
  }
  if (!positive) a = -a;
  return static_cast<integer>(a);
}

void scanexpr() {
  uint8_t level = curvallevel;          // the value type of the current level
  const bool outer_aritherror = aritherror;
  bool overflowed = false;              // an operation of this expression went out of range
  pointer suspended = null;             // the stack of suspended levels
  integer add_op, mult_op, op;          // the pending + or -, the pending *, / or scale, the next one
  integer expr, term, factor = 0, numerator;
  bool scan_factor = true;
restart:
  add_op = ex::none;
  expr = 0;
  mult_op = ex::none;
  term = 0;
  numerator = 0;
  for (;;) {
    if (scan_factor) {
      // A multiplier or divisor is an integer; any other factor has the
      // level's type.
      const uint8_t factor_level = mult_op == ex::none ? level : int_val;
      next_nonblank();
      if (curtok == ex::lparen) {
        const pointer q = zgetnode(words::exprlevel);
        setlink(q, suspended);
        settype(q, level);
        setsubtype(q, static_cast<quarterword>(4 * mult_op + add_op));
        setexprsaved(q, expr, term, numerator);
        suspended = q;
        level = factor_level;
        goto restart;
      }
      backinput();
      if (factor_level == int_val) scanint();
      else if (factor_level == dimen_val) zscandimen(false, false, false);
      else if (factor_level == glue_val) scannormalglue();
      else scanmuglue();
      factor = curval;
    }
    scan_factor = true;
    // The operator after the factor.
    next_nonblank();
    if (curtok == ex::plus) op = ex::add;
    else if (curtok == ex::minus) op = ex::sub;
    else if (curtok == ex::times) op = ex::mult;
    else if (curtok == ex::over) op = ex::div;
    else {
      op = ex::none;
      if (suspended == null) {
        if (curcmd != layout::cmd::do_nothing) backinput();
      } else if (curtok != ex::rparen) {
        printerr(txt::expr_missing_paren);
        help(txt::expr_missing_paren_help);
        backerror();
      }
    }
    aritherror = overflowed;
    // The factor's range: an integer, multiplier or divisor may not be -2^31
    // (it has no negation); dimensions and glue components stay within the
    // dimension limit.
    if (level == int_val || mult_op > ex::sub) {
      if (beyond(factor, ex::int_limit)) num_error(factor);
    } else if (level == dimen_val) {
      if (beyond(factor, ex::dimen_limit)) num_error(factor);
    } else if (beyond(specwidth(factor), ex::dimen_limit) || beyond(stretch(factor), ex::dimen_limit) ||
               beyond(shrink(factor), ex::dimen_limit)) {
      glue_error(factor);
    }
    // The term.
    const auto each = [&](auto operation) {
      if (level < glue_val) {
        term = operation(term);
      } else {
        setspecwidth(term, operation(specwidth(term)));
        setstretch(term, operation(stretch(term)));
        setshrink(term, operation(shrink(term)));
      }
    };
    switch (mult_op) {
      case ex::none:
        if (level >= glue_val && op != ex::none) {
          term = znewspec(factor);
          zdeleteglueref(factor);
          normalize_glue(term);
        } else {
          term = factor;
        }
        break;
      case ex::mult:
        if (op == ex::div) {
          numerator = factor;
          op = ex::scale;
        } else if (level == int_val) {
          term = zmultintegers(term, factor);
        } else {
          each([&](integer v) { return znxplusy(v, factor, 0); });
        }
        break;
      case ex::div: each([&](integer v) { return zquotient(v, factor); }); break;
      case ex::scale:
        if (level == int_val) term = zfract(term, numerator, factor, ex::int_limit);
        else each([&](integer v) { return zfract(v, numerator, factor, ex::dimen_limit); });
        break;
      default: break;
    }
    if (op > ex::sub) {
      mult_op = op;
    } else {
      // The term is complete: add it to the expression.
      mult_op = ex::none;
      if (add_op == ex::none) expr = term;
      else if (level == int_val) expr = zaddorsub(expr, term, ex::int_limit, add_op == ex::sub);
      else if (level == dimen_val) expr = zaddorsub(expr, term, ex::dimen_limit, add_op == ex::sub);
      else add_glue(expr, term, add_op == ex::sub);
      add_op = op;
    }
    overflowed = aritherror;
    if (op != ex::none) continue;
    if (suspended == null) break;
    // A closing parenthesis: the inner value is the outer level's factor.
    factor = expr;
    const pointer q = suspended;
    expr = exprsavedexpr(q);
    term = exprsavedterm(q);
    numerator = exprsavednumerator(q);
    mult_op = subtype(q) / 4;
    add_op = subtype(q) % 4;
    level = static_cast<uint8_t>(type(q));
    suspended = link(q);
    zfreenode(q, words::exprlevel);
    scan_factor = false;
  }
  if (overflowed) {
    printerr(txt::expr_overflow);
    help(txt::expr_overflow_help);
    error();
    if (level >= glue_val) {
      zdeleteglueref(expr);
      expr = zeroglue;
      addglueref(expr);
    } else {
      expr = 0;
    }
  }
  aritherror = outer_aritherror;
  curval = expr;
  curvallevel = level;
}
