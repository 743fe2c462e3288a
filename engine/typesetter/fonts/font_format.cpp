// The format section of the fonts, over the font arrays. The loader
// widens font_mem_size and font_max to what the format holds (every font
// of the format gets its entries, and the PDF and virtual-font values of
// fonts 0 .. fontmax start as at start-up), and refuses names that are not
// strings, parameter counts and boundary labels outside the font words,
// and font glue that is not null or a location of the variable-size region;
// after the load, a font's glue must be a glue specification.
#include "engine/typesetter/fonts/font_format.h"

#include "engine/core/arith/arith.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/fmtio.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/memory/loadcheck.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/fonts/fonts.h"
#include "pool_strings.h"

using namespace fontlayout;

namespace {

constexpr int32_t sup_font_mem_size = 1000000;

void report_fonts() {
  for (internalfont k = 0; k <= fontptr; ++k) {
    zprintnl(empty_string);
    zprintesc(hashtext(layout::font_id_base + k));
    zprintchar('=');
    zprintfilename(fontname[k], fontarea[k], empty_string);
    if (fontsize[k] != fontdsize[k]) {
      zprint(txt::fmt_stat_font_at);
      zprintscaled(fontsize[k]);
      zprint(txt::fmt_stat_pt);
    }
  }
  println();
  zprintint(fmemptr - null_font_words);
  zprint(txt::fmt_stat_font_words);
  fmtio::print_count(fontptr, txt::fmt_stat_fonts);
}

template <class Io>
bool walk_fonts(Io& io) {
  if (!io.sized(fmemptr, null_font_words, sup_font_mem_size, "font mem size")) return false;
  if constexpr (Io::loading) {
    if (fontmemsize < fmemptr) fontmemsize = fmemptr;
    allocfontinfo(fontmemsize);
  }
  io.array(fontinfo, fmemptr);
  if (!io.sized(fontptr, 0, layout::font_max_ids, "font max")) return false;
  if constexpr (Io::loading) {
    if (fontmax < fontptr) fontmax = fontptr;
    allocfontarrays();
  }
  const int32_t n = fontptr + 1;
  io.array(fontcheck, n);
  io.array(fontsize, n);
  io.array(fontdsize, n);
  io.checked_array(fontparams, n, null, maxhalfword, true);
  io.array(hyphenchar, n);
  io.array(skewchar, n);
  io.checked_array(fontname, n, 0, static_cast<int64_t>(strptr) - 1, false);
  io.checked_array(fontarea, n, 0, static_cast<int64_t>(strptr) - 1, false);
  io.array(fontbc, n);
  io.array(fontec, n);
  for (integer* v : {charbase, widthbase, heightbase, depthbase, italicbase, ligkernbase, kernbase,
                     extenbase, parambase})
    io.array(v, n);
  io.checked_array(fontglue, n, null, lomemmax, true);
  io.checked_array(bcharlabel, n, 0, static_cast<int64_t>(fmemptr) - 1, true);
  io.checked_array(fontbchar, n, 0, non_char, true);
  io.checked_array(fontfalsebchar, n, 0, non_char, true);
  if constexpr (!Io::loading) report_fonts();
  return true;
}

}  // namespace

bool verify_loaded_fonts() {
  for (internalfont k = 0; k <= fontptr; ++k)
    if (fontglue[k] != null && !loadcheck::glue_spec(fontglue[k])) return false;
  return true;
}

int32_t loaded_font_max() { return fontptr; }

bool font_format_section(fmt_dumper& io) { return walk_fonts(io); }
bool font_format_section(fmt_undumper& io) { return walk_fonts(io); }
