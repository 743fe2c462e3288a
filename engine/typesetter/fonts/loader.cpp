// Loading a font metric file into font memory, character nodes and the
// missing-character warning.
//
// Writes fontinfo from fmemptr on and the new font's per-font entries; a
// failed load changes neither fmemptr nor fontptr (words written beyond
// fmemptr are reused by the next load). Reads the default hyphen and skew
// characters and the lost-character tracing parameter.
//
// Every test of the file is made against the font being loaded: its own
// counts and its own character words, never through the lookups of fonts
// already loaded. A file is bad as soon as a byte it must have is missing;
// bytes beyond its stated length are ignored.
#include <cstdio>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/input/filenames.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/fonts/fontload.h"
#include "frame/fileio.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

using namespace fontlayout;

namespace {

constexpr scaled unity = 65536;
constexpr scaled size_bound = 2048 * unity;  // a scaled size the fix-word arithmetic cannot take
constexpr integer header_words = 6;          // the twelve 16-bit counts

// The metric file as a byte stream; the first byte was read by the opening.
struct tfm_reader {
  FILE* file;
  int next;          // the byte to hand out next, EOF at the end
  bool short_file = false;

  int byte() {
    const int b = next;
    if (b == EOF) {
      short_file = true;
      return 0;
    }
    next = std::getc(file);
    return b;
  }
  // A 16-bit count; false when its first byte is above 127.
  bool half(integer& v) {
    const int a = byte();
    if (a > 127) return false;
    v = a * 256 + byte();
    return true;
  }
  fontinfoword word() {
    const int a = byte(), b = byte(), c = byte();
    return fontinfoword::of_bytes(a, b, c, byte());
  }
};

struct tfm_counts {
  integer lf, lh, bc, ec, nw, nh, nd, ni, nl, nk, ne, np;
};

// The scaling of fix-words to the font's size z.
struct fix_scale {
  integer alpha, beta, z;
};

fix_scale scaling_for(scaled z) {
  fix_scale s{16, 0, z};
  while (s.z >= 8388608) {
    s.z /= 2;
    s.alpha *= 2;
  }
  s.beta = 256 / s.alpha;
  s.alpha *= s.z;
  return s;
}

// A fix-word scaled to the font's size; false when its first byte is neither 0 nor 255.
bool scaled_word(fontinfoword w, const fix_scale& s, scaled& out) {
  const int64_t z = s.z;
  const int64_t sw = (((w.b3() * z) / 256 + w.b2() * z) / 256 + w.b1() * z) / s.beta;
  if (w.b0() == 0)
    out = static_cast<scaled>(sw);
  else if (w.b0() == 255)
    out = static_cast<scaled>(sw - s.alpha);
  else
    return false;
  return true;
}

// The font being loaded: its counts and where its words go.
struct loading_font {
  tfm_counts n;
  integer first;  // fontinfo index of its first character word
  fontinfoword info(integer c) const { return fontinfo[first + c - n.bc]; }
  bool in_range(integer c) const { return c >= n.bc && c <= n.ec; }
  bool exists(integer c) const { return in_range(c) && charexists(info(c)); }
};

bool read_counts(tfm_reader& in, tfm_counts& n) {
  integer* order[] = {&n.lf, &n.lh, &n.bc, &n.ec, &n.nw, &n.nh, &n.nd, &n.ni,
                      &n.nl, &n.nk, &n.ne, &n.np};
  for (integer* v : order)
    if (!in.half(*v)) return false;
  if (in.short_file || n.bc > n.ec + 1 || n.ec > 255) return false;
  if (n.bc > 255) {  // an empty font
    n.bc = 1;
    n.ec = 0;
  }
  if (n.lf != header_words + n.lh + (n.ec - n.bc + 1) + n.nw + n.nh + n.nd + n.ni + n.nl + n.nk +
                  n.ne + n.np)
    return false;
  // Every table starts with its zero entry, so none can be empty.
  return n.nw > 0 && n.nh > 0 && n.nd > 0 && n.ni > 0;
}

void set_bases(internalfont f, const tfm_counts& n) {
  charbase[f] = fmemptr - n.bc;
  widthbase[f] = charbase[f] + n.ec + 1;
  heightbase[f] = widthbase[f] + n.nw;
  depthbase[f] = heightbase[f] + n.nh;
  italicbase[f] = depthbase[f] + n.nd;
  ligkernbase[f] = italicbase[f] + n.ni;
  kernbase[f] = ligkernbase[f] + n.nl - kern_base_offset;
  extenbase[f] = kernbase[f] + kern_base_offset + n.nk;
  parambase[f] = extenbase[f] + n.ne;
}

// Header: check sum and design size; the size the font is used at in z.
bool read_header(tfm_reader& in, internalfont f, const tfm_counts& n, scaled s, scaled& z) {
  if (n.lh < 2) return false;
  fontcheck[f] = in.word();
  if (!in.half(z)) return false;
  z = z * 256 + in.byte();
  z = z * 16 + in.byte() / 16;
  if (z < unity) return false;
  for (integer k = 2; k < n.lh; ++k) in.word();
  fontdsize[f] = z;
  // A scaled size at or above the bound cannot be computed, let alone used.
  if (s < 0 && s != -1000 && static_cast<int64_t>(z) * -s >= static_cast<int64_t>(size_bound) * 1000)
    return false;
  if (s != -1000) z = s >= 0 ? s : zxnoverd(z, -s, 1000);
  fontsize[f] = z;
  return z < size_bound && !in.short_file;
}

// A character's word must index existing table entries; chains of larger
// characters must not come back to where they started.
bool check_char_word(const loading_font& lf, integer c) {
  const tfm_counts& n = lf.n;
  const fontinfoword w = lf.info(c);
  if (w.b0() >= n.nw || w.b1() / 16 >= n.nh || w.b1() % 16 >= n.nd || w.b2() / 4 >= n.ni)
    return false;
  switch (chartag(w)) {
    case lig_tag: return rembyte(w) < n.nl;
    case ext_tag: return rembyte(w) < n.ne;
    case list_tag: {
      integer d = rembyte(w);
      if (!lf.in_range(d)) return false;
      while (d < c) {
        const fontinfoword q = lf.info(d);
        if (chartag(q) != list_tag) return true;
        d = rembyte(q);
      }
      return d != c;
    }
    default: return true;
  }
}

bool read_char_words(tfm_reader& in, const loading_font& lf) {
  for (integer c = lf.n.bc; c <= lf.n.ec; ++c) {
    fontinfo[lf.first + c - lf.n.bc] = in.word();
    if (!check_char_word(lf, c)) return false;
  }
  return true;
}

bool read_scaled_words(tfm_reader& in, integer from, integer count, const fix_scale& s) {
  for (integer k = from; k < from + count; ++k) {
    scaled v;
    if (!scaled_word(in.word(), s, v)) return false;
    fontinfo[k].setsc(v);
  }
  return true;
}

// The lig/kern program; sets the right boundary character and the label
// of the left boundary program (nl when there is none).
bool read_ligkern(tfm_reader& in, const loading_font& lf, internalfont f, integer& bchar,
                  integer& label) {
  const tfm_counts& n = lf.n;
  bchar = non_char;
  label = 32767;
  fontinfoword w;
  for (integer k = 0; k < n.nl; ++k) {
    w = in.word();
    fontinfo[ligkernbase[f] + k] = w;
    const int a = skipbyte(w), b = nextchar(w), c = opbyte(w), d = rembyte(w);
    if (a > stop_flag) {
      if (256 * c + d >= n.nl) return false;
      if (a == 255 && k == 0) bchar = b;
      continue;
    }
    if (b != bchar && !lf.exists(b)) return false;
    if (c < kern_flag) {
      if (!lf.exists(d)) return false;
    } else if (256 * (c - kern_flag) + d >= n.nk) {
      return false;
    }
    if (a < stop_flag && k + a + 1 >= n.nl) return false;
  }
  if (n.nl > 0 && skipbyte(w) == 255) label = 256 * opbyte(w) + rembyte(w);
  return true;
}

bool read_recipes(tfm_reader& in, const loading_font& lf, internalfont f) {
  for (integer k = 0; k < lf.n.ne; ++k) {
    const fontinfoword r = in.word();
    fontinfo[extenbase[f] + k] = r;
    for (int piece : {exttop(r), extmid(r), extbot(r)})
      if (piece != 0 && !lf.exists(piece)) return false;
    if (!lf.exists(extrep(r))) return false;
  }
  return true;
}

// Parameter k goes to parambase[f] + k - 1 while loading (the base is
// lowered by one when the load succeeds).
bool read_params(tfm_reader& in, internalfont f, const tfm_counts& n, const fix_scale& s) {
  for (integer k = 1; k <= n.np; ++k) {
    const fontinfoword w = in.word();
    if (k == layout::font_param::slant) {
      const integer sb0 = w.b0() > 127 ? w.b0() - 256 : w.b0();
      fontinfo[parambase[f] + k - 1].setsc(((sb0 * 256 + w.b1()) * 256 + w.b2()) * 16 + w.b3() / 16);
    } else {
      scaled v;
      if (!scaled_word(w, s, v)) return false;
      fontinfo[parambase[f] + k - 1].setsc(v);
    }
  }
  if (in.short_file) return false;
  for (integer k = n.np + 1; k <= layout::font_param::count; ++k) fontinfo[parambase[f] + k - 1].setsc(0);
  return true;
}

// Everything after the counts; f's words go from fmemptr on.
bool read_body(tfm_reader& in, internalfont f, const tfm_counts& n, scaled s) {
  loading_font lf{n, fmemptr};
  set_bases(f, n);
  scaled z;
  if (!read_header(in, f, n, s, z) || !read_char_words(in, lf)) return false;
  const fix_scale scale = scaling_for(z);
  if (!read_scaled_words(in, widthbase[f], n.nw + n.nh + n.nd + n.ni, scale)) return false;
  if (fontinfo[widthbase[f]].sc() != 0 || fontinfo[heightbase[f]].sc() != 0 ||
      fontinfo[depthbase[f]].sc() != 0 || fontinfo[italicbase[f]].sc() != 0)
    return false;
  integer bchar, label;
  if (!read_ligkern(in, lf, f, bchar, label)) return false;
  if (!read_scaled_words(in, kernbase[f] + kern_base_offset, n.nk, scale)) return false;
  if (!read_recipes(in, lf, f) || !read_params(in, f, n, scale)) return false;
  bcharlabel[f] = label < n.nl ? label + ligkernbase[f] : no_label;
  fontbchar[f] = static_cast<uint16_t>(bchar);
  fontfalsebchar[f] = static_cast<uint16_t>(lf.exists(bchar) ? non_char : bchar);
  return true;
}

enum class load_failure { none, no_room, bad_file, not_found };

// "Font \id=name at 10.0pt" or "... scaled 2000".
void print_font_request(pointer u, strnumber nom, strnumber aire, scaled s) {
  printerr(txt::fnt_font);
  zsprintcs(u);
  zprintchar('=');
  zprintfilename(nom, aire, empty_string);
  if (s >= 0) {
    zprint(txt::fnt_at);
    zprintscaled(s);
    zprint(txt::fnt_pt);
  } else if (s != -1000) {
    zprint(txt::fnt_scaled);
    zprintint(-s);
  }
}

void report_failure(load_failure why, pointer u, strnumber nom, strnumber aire, scaled s) {
  print_font_request(u, nom, aire, s);
  if (why == load_failure::no_room) {
    zprint(txt::fnt_no_room);
    help(txt::fnt_no_room_help);
  } else {
    zprint(txt::fnt_not_loadable);
    zprint(why == load_failure::bad_file ? txt::fnt_bad_file : txt::fnt_not_found);
    help(txt::fnt_bad_help);
  }
  error();
}

// The words the font will take in font memory (parameters at least seven).
integer words_needed(const tfm_counts& n) {
  return n.lf - header_words - n.lh + (n.np < layout::font_param::count ? layout::font_param::count - n.np : 0);
}

load_failure load(FILE* file, internalfont f, strnumber nom, strnumber aire, scaled s) {
  tfm_reader in{file, tfmtemp};
  tfm_counts n;
  if (!read_counts(in, n)) return load_failure::bad_file;
  const integer words = words_needed(n);
  if (fontptr == fontmax || fmemptr + words > fontmemsize) return load_failure::no_room;
  if (!read_body(in, f, n, s)) return load_failure::bad_file;
  fontparams[f] = n.np < layout::font_param::count ? layout::font_param::count : n.np;
  hyphenchar[f] = int_par(layout::intpar::default_hyphen_char);
  skewchar[f] = int_par(layout::intpar::default_skew_char);
  fontname[f] = static_cast<uint16_t>(nom);
  fontarea[f] = static_cast<uint16_t>(aire);
  fontbc[f] = static_cast<uint8_t>(n.bc);
  fontec[f] = static_cast<uint8_t>(n.ec);
  fontglue[f] = null;
  parambase[f] -= 1;
  fmemptr += words;
  fontptr = f;
  return load_failure::none;
}

}  // namespace

internalfont zreadfontinfo(pointer u, strnumber nom, strnumber aire, scaled s) {
  zpackfilename(nom, aire, empty_string);
  FILE* file = nullptr;
  load_failure why = load_failure::not_found;
  if (open_input(&file, vykp_tfm_format, "rb")) why = load(file, fontptr + 1, nom, aire, s);
  if (file != nullptr) aclose(file);
  if (why == load_failure::none) return fontptr;
  report_failure(why, u, nom, aire, s);
  return null_font;
}

// ---------------------------------------------------------------------------
// Missing characters and character nodes.

void zcharwarning(internalfont f, integer c) {
  if (int_par(layout::intpar::tracing_lost_chars) <= 0) return;
  const integer saved = int_par(layout::intpar::tracing_online);
  if (layout::extended && Ozramode == 1 && int_par(layout::intpar::tracing_lost_chars) > 1)
    set_int_par(layout::intpar::tracing_online, 1);
  begindiagnostic();
  zprintnl(txt::fnt_missing_char);
  zprint(c);
  zprint(txt::fnt_in_font);
  zprint(fontname[f]);
  zprintchar('!');
  zenddiagnostic(false);
  set_int_par(layout::intpar::tracing_online, saved);
}

pointer znewcharacter(internalfont f, integer c) {
  if (rawcharexists(f, zeffectivechar(false, f, c))) return znewcharnode(f, c);
  zcharwarning(f, c);
  return null;
}
