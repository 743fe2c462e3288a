// Token lists as PDF text; literals and specials in the content stream.
#include "engine/output/pdf/toktext.h"

#include "engine/core/diagnostics/display.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/stream.h"
#include "pool_strings.h"

strnumber lasttokensstring;

// Prints the list after head p into the string pool by switching selector, which is restored
// before the string is made. The caller must flush the result.
strnumber ztokenstostring(pointer p) {
  const int old = selector;
  selector = sel::new_string;
  zshowtokenlist(link(p), null, poolsize - poolptr);
  selector = old;
  lasttokensstring = makestring();
  return lasttokensstring;
}

void zpdfprinttoks(pointer p) {
  const strnumber s = ztokenstostring(p);
  if (length(s) > 0) zpdfprint(s);
  zflushstr(s);
}

void pdf_print_toks_ln(pointer p) {
  const strnumber s = ztokenstostring(p);
  // An empty text writes nothing, not even the line end.
  if (length(s) > 0) {
    zpdfprint(s);
    pdfout('\n');
  }
  zflushstr(s);
}

void zliteral(strnumber s, bool resetorigin, bool special, bool warn) {
  int32_t j = strstart[s];
  bool direct = !resetorigin;
  if (special) {
    if (!(zstrinstr(s, txt::pdf_special_prefix, 0) || zstrinstr(s, txt::pdf_special_prefix_alt, 0))) {
      if (warn) {
        zprintnl(txt::pdf_special_ignored);
        println();
      }
      return;
    }
    // Either prefix is skipped by the length of the first, so the two must be equally long.
    j += length(txt::pdf_special_prefix);
    direct = zstrinstr(s, txt::pdf_special_direct, length(txt::pdf_special_prefix));
    if (direct) j += length(txt::pdf_special_direct);
  }
  // A direct literal closes only the kerning array and stays inside an open text object. Otherwise
  // the text object ends and the origin follows curh and curv, so the literal's own coordinates
  // start at the current position.
  if (direct) {
    pdfendstring();
    pdfout('\n');
  } else {
    pdfendtext();
    pdfsetorigin();
  }
  pdf_write_bytes(strpool + j, static_cast<size_t>(strstart[s + 1] - j));
  pdfout('\n');
}

void zpdfoutliteral(pointer p) {
  const strnumber s = ztokenstostring(literaldata(p));
  // Mode 1 alone writes directly, without moving the origin.
  zliteral(s, literalmode(p) != 1, false, false);
  zflushstr(s);
}

void zpdfspecial(pointer p) {
  const strnumber s = ztokenstostring(writetokens(p));
  zliteral(s, true, true, true);
  zflushstr(s);
}
