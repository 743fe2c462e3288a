/*
 * Answers from constants what can be said with only font 0 present, and passes requests that need
 * real font data to not_yet_built; no font array is read or written here.
 */
#include "engine/typesetter/fonts/stubs.h"

#include "engine/core/diagnostics/errors.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/strpool.h"
#include "pool_strings.h"

scaled fontparam(integer f, [[maybe_unused]] integer n) {
  // Font 0 gets zero whatever n is; n is not range-checked.
  if (f != 0) not_yet_built("fontinfo");
  return 0;
}
integer fontdimenindex([[maybe_unused]] bool writing, [[maybe_unused]] integer n, [[maybe_unused]] integer f) {
  // This call must not return: running off the end of a value-returning function is undefined.
  not_yet_built("zfindfontdimen");
}
scaled fontdimenvalue([[maybe_unused]] integer k) { not_yet_built("fontinfo"); }
integer fontinteger([[maybe_unused]] integer f, [[maybe_unused]] int32_t which) { not_yet_built("hyphenchar"); }
scaled chardimension([[maybe_unused]] integer f, [[maybe_unused]] integer c, [[maybe_unused]] int32_t which) {
  not_yet_built("charinfo");
}
bool fontcharexists([[maybe_unused]] integer f, [[maybe_unused]] integer c) {
  not_yet_built("font character test");
}
pointer fontspaceglue([[maybe_unused]] integer f) { not_yet_built("fontglue"); }
font_view fontview(int32_t f) {
  font_view v;
  // The range test keeps hashtext within font_id_base..font_id_base + fontmax; f = -1 yields
  // empty_string.
  v.name = (f >= 0 && f <= fontmax) ? hashtext(layout::font_id_base + f) : empty_string;
  v.size = 0;
  v.dsize = 0;
  return v;
}
integer fontmemoryused() { return 7; }
integer lastfontloaded() { return 0; }
