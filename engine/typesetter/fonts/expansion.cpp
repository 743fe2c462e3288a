// Font expansion: expanded instances, their chains and the character
// amounts (see expansion.h).
#include "engine/typesetter/fonts/expansion.h"

#include <vector>

#include "engine/core/arith/arith.h"
#include "engine/core/layout.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "engine/output/shipout.h"
#include "engine/typesetter/fonts/fontload.h"
#include "pool_strings.h"

using fontlayout::null_font;

namespace {

constexpr integer max_code = 1000;  // expansion codes count up to this

// Instances that could not be loaded, as (base font, ratio): each is asked
// for once, so that a missing metric file is reported once and not for
// every character of every line. Filled only on that failure path.
struct failed_instance {
  internalfont base;
  integer ratio;
};
std::vector<failed_instance> failed;

bool failed_before(internalfont f, integer e) {
  for (const failed_instance& x : failed)
    if (x.base == f && x.ratio == e) return true;
  return false;
}

integer clamped_code(integer c) {
  const integer v = ef_code(c);
  return v < 0 ? 0 : v > max_code ? max_code : v;
}

// The width of c in f through character substitution.
scaled width_in(internalfont f, integer c) {
  return charwidth(f, fontinfo[charbase[f] + zeffectivechar(true, f, c)]);
}

// (width in a) - (width in b) of c, scaled by c's code; 0 without a code.
scaled char_amount(internalfont a, internalfont b, integer c) {
  const integer code = clamped_code(c);
  if (code == 0) return 0;
  return zroundxnoverd(width_in(a, c) - width_in(b, c), code, max_code);
}

}  // namespace

scaled zcharstretchamount(internalfont f, integer c) {
  const internalfont k = pdfmaxfontstretch[f];
  return k > null_font ? char_amount(k, f, c) : 0;
}

scaled zcharshrinkamount(internalfont f, integer c) {
  const internalfont k = pdfmaxfontshrink[f];
  return k > null_font ? char_amount(f, k, c) : 0;
}

internalfont zreadexpandfont(internalfont f, integer e) {
  const strnumber base = fontname[f];
  strroom(length(base) + 12);  // the name, a sign and the ratio's digits
  const int saved = selector;
  selector = sel::new_string;
  zprint(base);
  if (e > 0) zprintchar('+');
  zprintint(e);
  selector = saved;
  const strnumber made = makestring();
  strnumber s = made;
  for (internalfont k = 1; k <= fontptr; ++k) {
    if (!zstreqstr(fontname[k], s)) continue;
    if (s == made) zflushstr(made);  // gone only when it is still the newest
    s = fontname[k];
    if (fontdsize[k] == fontdsize[f] && fontsize[k] == fontsize[f]) return k;
  }
  // Reported under the base font's identifier: the instance has none.
  return zreadfontinfo(layout::font_id_base + f, s, empty_string, fontsize[f]);
}

void zsetexpandparam(internalfont k, internalfont f, integer e) {
  pdfexpandratio[k] = e;
  pdffontstep[k] = pdffontstep[f];
  pdfexpandfactor[k] = pdfexpandfactor[f];
}

internalfont znewexfont(internalfont f, integer e) {
  for (internalfont k = pdffontlink[f]; k != null_font; k = pdffontlink[k])
    if (pdfexpandratio[k] == e) return k;
  if (failed_before(f, e)) return null_font;
  const internalfont k = zreadexpandfont(f, e);
  if (k == null_font) {
    // The loader has reported it; the null font takes no ratio and no chain.
    failed.push_back({f, e});
    return null_font;
  }
  // A font on another base font's chain (the same metrics loaded twice as
  // base fonts) is used as it is: linking it here would cut that chain.
  if (pdfexpandratio[k] != 0) return k;
  zsetexpandparam(k, f, e);
  pdffontlink[k] = pdffontlink[f];
  pdffontlink[f] = k;
  return k;
}

integer zgetexpandvalue(internalfont f, integer e, integer m) {
  const integer s = pdffontstep[f];
  if (e == 0 || s <= 0) return 0;
  const bool negative = e < 0;
  if (negative) {
    e = -e;
    m = -m;
  }
  if (e % s > 0) e = s * zroundxnoverd(e, 1, s);
  if (e > m) e = m - m % s;
  return negative ? -e : e;
}

internalfont zexpandfont(internalfont f, integer e) {
  if (pdffontlink[f] == null_font) zpdferror(txt::exp_title, txt::exp_not_expandable);
  if (e != 0) {
    const internalfont limit = e < 0 ? pdfmaxfontshrink[f] : pdfmaxfontstretch[f];
    e = zgetexpandvalue(f, e, pdfexpandratio[limit]);
    if (e != 0) {
      const internalfont k = znewexfont(f, e);
      return k == null_font ? f : k;
    }
  }
  return f;
}

integer zgetexpandfactor(internalfont f) {
  const integer r = pdfexpandratio[f];
  if (r == 0) return 0;
  return zgetexpandvalue(f, zroundxnoverd(r, pdfexpandfactor[f], max_code), r);
}

void set_expansion_limits(internalfont f, integer stretch, integer shrink, integer step,
                          integer factor) {
  stretch -= stretch % step;
  shrink -= shrink % step;
  pdffontstep[f] = step;
  pdfexpandfactor[f] = factor;
  pdfmaxfontstretch[f] = stretch > 0 ? znewexfont(f, stretch) : null_font;
  pdfmaxfontshrink[f] = shrink > 0 ? znewexfont(f, -shrink) : null_font;
}

void initialize_expansion() { failed.clear(); }
