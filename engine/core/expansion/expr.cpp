// Expressions of the extended mode (see expr.h). One level of the expression
// holds e (expression so far), t (term so far), f (the factor just read),
// n (the numerator of a pending scale), r (the pending + or -) and s (the
// pending *, / or scale). A left parenthesis suspends the level in a node of
// main memory and starts a fresh one of the factor's type; the closing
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

// e plus or minus t for glue: widths combined, and for stretch and shrink
// either the two values of one order combined or the one of the higher
// order kept (negated when it is subtracted). t is released.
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
  uint8_t l = curvallevel;
  const bool a = aritherror;
  bool b = false;
  pointer p = null;  // the stack of suspended levels
  integer r, s, o, e, t, f = 0, n;
  bool scan_factor = true;
restart:
  r = ex::none;
  e = 0;
  s = ex::none;
  t = 0;
  n = 0;
  for (;;) {
    if (scan_factor) {
      o = s == ex::none ? l : int_val;
      next_nonblank();
      if (curtok == ex::lparen) {
        const pointer q = zgetnode(ex::node_size);
        setlink(q, p);
        settype(q, l);
        setsubtype(q, static_cast<quarterword>(4 * s + r));
        setwordint(q + ex::e_word, e);
        setwordint(q + ex::t_word, t);
        setwordint(q + ex::n_word, n);
        p = q;
        l = static_cast<uint8_t>(o);
        goto restart;
      }
      backinput();
      if (o == int_val) scanint();
      else if (o == dimen_val) zscandimen(false, false, false);
      else if (o == glue_val) scannormalglue();
      else scanmuglue();
      f = curval;
    }
    scan_factor = true;
    // The operator after the factor.
    next_nonblank();
    if (curtok == ex::plus) o = ex::add;
    else if (curtok == ex::minus) o = ex::sub;
    else if (curtok == ex::times) o = ex::mult;
    else if (curtok == ex::over) o = ex::div;
    else {
      o = ex::none;
      if (p == null) {
        if (curcmd != layout::cmd::do_nothing) backinput();
      } else if (curtok != ex::rparen) {
        printerr(txt::expr_missing_paren);
        help(txt::expr_missing_paren_help);
        backerror();
      }
    }
    aritherror = b;
    // The factor's range: an integer, multiplier or divisor may not be -2^31
    // (it has no negation); dimensions and glue components stay within the
    // dimension limit.
    if (l == int_val || s > ex::sub) {
      if (beyond(f, ex::int_limit)) num_error(f);
    } else if (l == dimen_val) {
      if (beyond(f, ex::dimen_limit)) num_error(f);
    } else if (beyond(specwidth(f), ex::dimen_limit) || beyond(stretch(f), ex::dimen_limit) ||
               beyond(shrink(f), ex::dimen_limit)) {
      glue_error(f);
    }
    // The term.
    const auto each = [&](auto op) {
      if (l < glue_val) {
        t = op(t);
      } else {
        setspecwidth(t, op(specwidth(t)));
        setstretch(t, op(stretch(t)));
        setshrink(t, op(shrink(t)));
      }
    };
    switch (s) {
      case ex::none:
        if (l >= glue_val && o != ex::none) {
          t = znewspec(f);
          zdeleteglueref(f);
          normalize_glue(t);
        } else {
          t = f;
        }
        break;
      case ex::mult:
        if (o == ex::div) {
          n = f;
          o = ex::scale;
        } else if (l == int_val) {
          t = zmultintegers(t, f);
        } else {
          each([&](integer v) { return znxplusy(v, f, 0); });
        }
        break;
      case ex::div: each([&](integer v) { return zquotient(v, f); }); break;
      case ex::scale:
        if (l == int_val) t = zfract(t, n, f, ex::int_limit);
        else each([&](integer v) { return zfract(v, n, f, ex::dimen_limit); });
        break;
      default: break;
    }
    if (o > ex::sub) {
      s = o;
    } else {
      // The term is complete: add it to the expression.
      s = ex::none;
      if (r == ex::none) e = t;
      else if (l == int_val) e = zaddorsub(e, t, ex::int_limit, r == ex::sub);
      else if (l == dimen_val) e = zaddorsub(e, t, ex::dimen_limit, r == ex::sub);
      else add_glue(e, t, r == ex::sub);
      r = o;
    }
    b = aritherror;
    if (o != ex::none) continue;
    if (p == null) break;
    // A closing parenthesis: the inner value is the outer level's factor.
    f = e;
    const pointer q = p;
    e = wordint(q + ex::e_word);
    t = wordint(q + ex::t_word);
    n = wordint(q + ex::n_word);
    s = subtype(q) / 4;
    r = subtype(q) % 4;
    l = static_cast<uint8_t>(type(q));
    p = link(q);
    zfreenode(q, ex::node_size);
    scan_factor = false;
  }
  if (b) {
    printerr(txt::expr_overflow);
    help(txt::expr_overflow_help);
    error();
    if (l >= glue_val) {
      zdeleteglueref(e);
      e = zeroglue;
      addglueref(e);
    } else {
      e = 0;
    }
  }
  aritherror = a;
  curval = e;
  curvallevel = l;
}

