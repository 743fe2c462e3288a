// The PDF file, streams, real numbers and the content-stream writers.
#include "engine/output/pdf/stream.h"
#include "engine/typesetter/fonts/fonts.h"
#include "libpdf/writefont.h"

#include <cstdlib>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/filenames.h"
#include "engine/core/layout.h"
#include "engine/core/tables/eqtb.h"
#include "engine/output/pdf/pagezip.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/vf.h"
#include "frame/fileio.h"
#include "libpdf/config.h"
#include "engine/output/dvi/dvi.h"
#include "engine/output/pdf/objects.h"
#include "engine/output/shipout.h"
#include "libpdf/output.h"
#include "libpdf/utils.h"
#include "libpdf/writezip.h"
#include "pool_strings.h"

FILE* pdffile;
strnumber pdffilename;
integer zipwritestate;
int64_t pdfstreamlength;
int64_t pdfstreamlengthoffset;
int64_t pdfsaveoffset;
scaled pdforiginh, pdforiginv;
scaled pdfh, pdfv;
scaled pdflasth, pdflastv;
bool pdfdoingtext;
bool pdfdoingstring;
integer pdff;
bool pdffontchanged;
integer pdffirstspacecorr;
scaled minbpval;

namespace {
// Indexed by the decimal digits plus 2, so the clamp to 0..5 in pdf_decimal_digits keeps the index
// within 2..7.
constexpr integer ten_pow[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
constexpr integer cfg_pdf12 = 28;  // configuration code of the header version

// The file may not outgrow what the cross-reference table can hold.
void check_file_size() {
  if (pdfgone > pdfsizes::max_file) zpdferror(0, txt::pdf_file_too_large);
}
}  // namespace

void initialize_pdf_stream() {
  pdffile = nullptr;
  pdffilename = 0;
  zipwritestate = 0;
  pdfstreamlength = pdfstreamlengthoffset = pdfsaveoffset = 0;
  pdforiginh = pdforiginv = pdfh = pdfv = pdflasth = pdflastv = 0;
  pdfdoingtext = pdfdoingstring = pdffontchanged = false;
  pdff = 0;
  pdffirstspacecorr = 0;
  minbpval = dim1bp;
}

integer pdf_decimal_digits() {
  const integer d = int_par(layout::intpar::pdf_decimal_digits);
  return d < 0 ? 0 : d > 5 ? 5 : d;
}

void pdf_set_minbpval() {
  minbpval = zdividescaled(pdfsizes::hundred_bp, ten_pow[pdf_decimal_digits() + 2], 0);
}

void ensurepdfopen() {
  if (pdffile != nullptr) return;
  if (dvifile != nullptr) zpdferror(0, txt::out_format_change);
  fixoutputformat();
  if (jobname == 0) openlogfile();
  zpackjobname(txt::pdf_ext);
  while (!open_output(&pdffile, "wb")) zpromptfilename(txt::pdf_prompt, txt::pdf_ext);
  pdffilename = zbmakenamestring(pdffile);
  // The version digit is changed in the buffer, so this must run before the header leaves it; that
  // is why pdfflush opens the file before it writes anything.
  if (cfgpar(cfg_pdf12) > 0) pdfbuf[7] = '2';
}

void pdfflush() {
  ensurepdfopen();
  switch (zipwritestate) {
    case 0:
      if (pdfptr > 0) {
        xfwrite(pdfbuf, 1, static_cast<size_t>(pdfptr), pdffile);
        pdfgone += pdfptr;
      }
      break;
    case 1:
      writezip(false);
      break;
    case 2:
      writezip(true);
      zipwritestate = 0;
      break;
    case 3:
      pagezip_collect(pdfbuf, static_cast<size_t>(pdfptr));
      break;
  }
  pdfptr = 0;
  check_file_size();
}

void pdfbeginstream() {
  ensurepdfopen();
  pdfprintln(txt::pdf_length_entry);
  pdfstreamlengthoffset = pdfoffset() - stream_length_placeholder_back;
  pdfstreamlength = 0;
  if (pdf_compress_level() > 0) {
    pdfprintln(txt::pdf_flate_entry);
    pdfprintln(txt::pdf_dict_close);
    pdfprintln(txt::kw_stream);
    // The dictionary and the stream keyword must leave while the state is still 0; after the
    // switch to 1 they would go through the compressor with the data.
    pdfflush();
    zipwritestate = 1;
  } else {
    pdfprintln(txt::pdf_dict_close);
    pdfprintln(txt::kw_stream);
    pdfsaveoffset = pdfoffset();
  }
}

void pdfendstream() {
  if (zipwritestate == 1)
    zipwritestate = 2;
  else
    pdfstreamlength = pdfoffset() - pdfsaveoffset;
  // The flush finishes a compressed stream; for a short plain one it also brings the dictionary
  // into the file, so the placeholder is there to be patched.
  pdfflush();
  writestreamlength(pdfstreamlength, pdfstreamlengthoffset);
  pdfprintln(txt::pdf_endstream);
  pdfendobj();
}

// Dividing by one hundred big points with two extra digits counts in units of the last digit:
// 65536 at 3 digits gives 996, written as 0.996. Callers that track a position read scaledout
// right afterwards, here about 65519, before another division replaces it.
void zpdfprintbp(scaled s) {
  const integer d = pdf_decimal_digits();
  zpdfprintreal(zdividescaled(s, pdfsizes::hundred_bp, d + 2), d);
}

// Applies the magnification itself, for numbers outside the page content such as the media box;
// the content already opens with a scaling, so its writers use zpdfprintbp.
void zpdfprintmagbp(scaled s) {
  const integer mag = int_par(layout::intpar::mag);
  if (mag != 0 && mag != 1000) s = zroundxnoverd(s, mag, 1000);
  zpdfprintbp(s);
}

// No text object may be open here. The origin advances by scaledout, the distance really written,
// so the rounding rest stays in the next difference. The vertical difference is reversed because
// curv grows downward and PDF coordinates upward. Afterwards the text position restarts at the
// origin.
void pdfsetorigin() {
  if (std::abs(curh - pdforiginh) >= minbpval || std::abs(curv - pdforiginv) >= minbpval) {
    zpdfprint(txt::pdf_translate);
    zpdfprintbp(curh - pdforiginh);
    pdforiginh += scaledout;
    pdfout(' ');
    zpdfprintbp(pdforiginv - curv);
    pdforiginv -= scaledout;
    pdfprintln(txt::pdf_cm);
  }
  pdfh = pdflasth = pdforiginh;
  pdfv = pdflastv = pdforiginv;
}

void pdfbegintext() {
  if (pdfdoingtext) return;
  pdfsetorigin();
  pdfprintln(txt::pdf_bt);
  pdfdoingtext = true;
  pdff = 0;
  pdffirstspacecorr = 0;
  pdfdoingstring = false;
}

void pdfendtext() {
  if (!pdfdoingtext) return;
  pdfendstring();
  pdfout('\n');
  pdfprintln(txt::pdf_et);
  pdfdoingtext = false;
}

void pdfendstring() {
  if (!pdfdoingstring) return;
  zpdfprint(txt::pdf_tj);
  if (pdffirstspacecorr != 0) {
    pdfh -= pdffirstspacecorr;
    pdffirstspacecorr = 0;
  }
  pdfdoingstring = false;
}

// The move counts from the previous move, pdflasth and pdflastv, not from where the text ended. v
// is already divided and vout is the distance it stands for; both are passed in because the
// horizontal division here overwrites scaledout.
void zpdfmoveto(integer v, scaled vout) {
  pdfout(' ');
  zpdfprintbp(curh - pdflasth);
  pdfh = pdflasth + scaledout;
  pdfout(' ');
  zpdfprintreal(v, pdf_decimal_digits());
  zpdfprint(txt::pdf_td);
  pdfv = pdflastv - vout;
  pdflasth = pdfh;
  pdflastv = pdfv;
}

// The last widths seen at their sizes and what each adds to pdfh: a page
// has few different widths, and each is divided once.
namespace {
struct width_memo {
  scaled w = 0, size = 0, out = 0;
};
width_memo width_memos[256];
}  // namespace

void pdf_add_char_width(scaled w, scaled size) {
  width_memo& m = width_memos[static_cast<uint32_t>(w ^ (size * 31)) & 255];
  // Full keys are compared, so widths that share a slot only replace each other. An unused slot
  // would match width 0 at size 0, so a zero size is sent to the division regardless.
  if (m.size != size || m.w != w || size == 0) {
    zdividescaled(w, size, 3);
    m = {w, size, scaledout};
  }
  scaledout = m.out;
  pdfh += m.out;
}

void pdfsetfont(integer f) {
  pdf_check_font_kind(f);
  const integer o = pdf_font_owner(f);
  pdf_page_uses_font(o);
  pdf_print_font_name(o);
  pdfout(' ');
  zpdfprintbp(fontsize[f]);
  zpdfprint(txt::pdf_tf);
  pdff = f;
  pdffontchanged = true;
}

void pdfbeginstring(integer f, scaled size) {
  pdfbegintext();
  if (f != pdff) {
    pdfendstring();
    pdfsetfont(f);
  }
  // The gap in thousandths of the font size: 32768 at size 655360 gives 50, written below as -50
  // because a positive number in the array moves left. scaledout is saved before the vertical
  // division replaces it.
  integer s = zdividescaled(curh - pdfh, size, 3);
  scaled sout = scaledout;
  integer v = 0;
  scaled vout = 0;
  if (std::abs(curv - pdfv) >= minbpval) {
    const integer d = pdf_decimal_digits();
    v = zdividescaled(pdflastv - curv, pdfsizes::hundred_bp, d + 2);
    vout = scaledout;
  }
  // A new font, a changed line or a gap beyond 32767 thousandths closes the array and makes a text
  // move, which takes up the gap, so no kern remains.
  if (pdffontchanged || v != 0 || std::abs(s) > 32767) {
    pdfendstring();
    zpdfmoveto(v, vout);
    pdffontchanged = false;
    s = 0;
    sout = 0;
  }
  bool kern_opens = false;
  // A kern of 50 is written )-50( inside an open string and [-50( at the start of an array;
  // without a kern a new array starts with [( and an open string just goes on.
  if (pdfdoingstring) {
    if (s != 0) pdfout(')');
  } else {
    pdfout('[');
    if (s == 0)
      pdfout('(');
    else
      kern_opens = true;
    pdfdoingstring = true;
  }
  if (s != 0) {
    zpdfprintint(-s);
    if (kern_opens) pdffirstspacecorr = sout;
    pdfout('(');
    pdfh += sout;
  }
}

void zpdfsetrule(scaled x, scaled y, scaled w, scaled h) {
  pdfendtext();
  // The origin moves before the graphics state is saved; otherwise the restore would undo the
  // translation while pdforiginh and pdforiginv still counted it.
  pdfsetorigin();
  pdfprintln(txt::pdf_gsave);
  if (h <= dim1bp || w <= dim1bp) {
    // A thin rule is a stroked line along its middle, from the origin.
    pdfprintln(txt::pdf_line_cap);
    pdfprintln(txt::pdf_line_dash);
    const bool horizontal = h <= dim1bp;
    const scaled thick = horizontal ? h : w;
    // A height of 26214 gives a stroke that thick, centred 13107 above the origin. When both sides
    // are thin, the height decides and the line runs horizontally.
    const scaled t = (thick + 1) / 2;
    zpdfprintbp(thick);
    pdfprintln(txt::pdf_linewidth);
    zpdfprintbp(horizontal ? 0 : t);
    pdfout(' ');
    zpdfprintbp(horizontal ? t : 0);
    pdfprintln(txt::pdf_moveto);
    zpdfprintbp(horizontal ? w : t);
    pdfout(' ');
    zpdfprintbp(horizontal ? t : h);
    pdfprintln(txt::pdf_lineto);
    pdfprintln(txt::pdf_stroke);
  } else {
    // Any other rule is a filled rectangle at its exact corner.
    zpdfprintbp(x - pdforiginh);
    pdfout(' ');
    zpdfprintbp(pdforiginv - y);
    pdfout(' ');
    zpdfprintbp(w);
    pdfout(' ');
    zpdfprintbp(h);
    pdfprintln(txt::pdf_rect_fill);
  }
  pdfprintln(txt::pdf_grestore);
}

void zpdfrectangle(scaled left, scaled top, scaled right, scaled bottom) {
  preparemag();
  zpdfprint(txt::pdf_rect_key);
  zpdfprintmagbp(left - pdforiginh);
  pdfout(' ');
  zpdfprintmagbp(pdforiginv - bottom);
  pdfout(' ');
  zpdfprintmagbp(right - pdforiginh);
  pdfout(' ');
  zpdfprintmagbp(pdforiginv - top);
  pdfout(']');
  pdfout('\n');
}

namespace {
void print_key(strnumber key) {
  pdfout('/');
  zpdfprint(key);
  pdfout(' ');
}
}  // namespace

void pdf_print_ref(integer n) {
  zpdfprintint(n);
  zpdfprint(txt::pdf_ref);
}

void zpdfintentry(strnumber key, integer v) {
  print_key(key);
  zpdfprintint(v);
}
void zpdfintentryln(strnumber key, integer v) {
  zpdfintentry(key, v);
  pdfout('\n');
}
void zpdfindirect(strnumber key, integer n) {
  print_key(key);
  zpdfprintint(n);
  zpdfprint(txt::pdf_ref_tail);
}
void zpdfindirectln(strnumber key, integer n) {
  zpdfindirect(key, n);
  pdfout('\n');
}
void zpdfprintstr(strnumber s) {
  pdfout('(');
  zpdfprint(s);
  pdfout(')');
}
void zpdfprintstrln(strnumber s) {
  zpdfprintstr(s);
  pdfout('\n');
}
void zpdfstrentry(strnumber key, strnumber s) {
  if (s == 0) return;
  print_key(key);
  zpdfprintstr(s);
}
void zpdfstrentryln(strnumber key, strnumber s) {
  // Tested here as well, so that an absent string leaves no empty line behind.
  if (s == 0) return;
  zpdfstrentry(key, s);
  pdfout('\n');
}
