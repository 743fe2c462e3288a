// The DVI writer. The list walking is the shared walker (listout.h) over
// dvi_backend below; this file holds what is DVI's own: the buffer, the
// numbers, fonts, specials, movements, pages and the postamble.
#include "engine/output/dvi/dvi.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/input/filenames.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "engine/output/dvi/dvifonts.h"
#include "engine/output/dvi/movement.h"
#include "engine/output/listout.h"
#include "engine/output/shipout.h"
#include "engine/output/writes/writes.h"
#include "frame/fileio.h"
#include "frame/options.h"
#include "vykpath/vykpath.h"
#include "pool_strings.h"

using namespace layout;

// Turns pages into DVI bytes that gather in a two-half buffer and reach the file half by half, so
// a recent command can still be changed or taken back in memory. zdvishipout opens the file for
// the first page that fits, then the shared walker calls dvi_backend for boxes, characters, rules
// and whatsits. curh and curv say where the next item belongs, dvih and dviv where a DVI reader
// stands; the sync functions write the difference. initialize_dvi comes before the first page;
// finishdvifile ends an open page, writes the postamble and flushes the rest.
uint8_t* dvibuf = nullptr;
int32_t halfbuf = 0;
int32_t dvilimit = 0;
int32_t dviptr = 0;
// The next byte lands at file position dvioffset + dviptr; this part grows by a whole dvibufsize
// when dviptr returns to 0.
int32_t dvioffset = 0;
// Count of bytes handed to the file; a command at a position below it can no longer be altered in
// dvibuf.
int32_t dvigone = 0;
FILE* dvifile = nullptr;
strnumber dvioutputname = 0;
scaled dvih = 0, dviv = 0;
int32_t dvif = 0;
int32_t maxpush = 0;
// File position of the latest bop; -1 ends the backward chain of pages.
int32_t lastbop = -1;
// Heads of the vertical and horizontal movement stacks, newest node first, which zmovement
// searches for a distance to reuse.
pointer downptr = null, rightptr = null;

namespace {

// Per font: its definition is in the DVI file (the DVI writer's own flag).
uint8_t* fontdefined = nullptr;
int32_t fontdefinedsize = 0;

constexpr int32_t max_comment = 255;  // the preamble's comment length is one byte
constexpr int32_t max_name_bytes = 255;

[[noreturn]] void write_failed() {
  std::fprintf(stderr, "%s: ", vykp_invocation_name ? vykp_invocation_name : "vyk");
  std::perror("fwrite");
  std::exit(1);
}

void write_bytes(int32_t from, int32_t n) {
  if (n > 0 && std::fwrite(dvibuf + from, 1, static_cast<size_t>(n), dvifile) != static_cast<size_t>(n))
    write_failed();
}

// Four bytes of x, most significant first (as an unsigned pattern).
void dvi_bytes(uint32_t x, int n) {
  for (int k = n - 1; k >= 0; --k) dviout(static_cast<int>((x >> (8 * k)) & 0xFFu));
}

// Before the table is allocated its size is 0, so the bounds test answers false without touching
// the null pointer.
bool defined(int32_t f) { return f < fontdefinedsize && fontdefined[f] != 0; }

// A font's definition has to precede its first selection. Font 1 is written as fnt_num_0, font 64
// as fnt_num_0 + 63, font 65 as fnt1 with the byte 64, and font 257 as fnt2 with 256 in two bytes.
void select_font(int32_t f) {
  if (!defined(f)) {
    zdvifontdef(f);
    if (f < fontdefinedsize) fontdefined[f] = 1;
  }
  if (f <= 64)
    dviout(dvicmd::fnt_num_0 + f - 1);
  else if (f <= 256) {
    dviout(dvicmd::fnt1);
    dviout(f - 1);
  } else {
    dviout(dvicmd::fnt2);
    dvi_bytes(static_cast<uint32_t>(f - 1), 2);
  }
  dvif = f;
}

inline void sync_h() {
  if (curh != dvih) {
    zmovement(curh - dvih, dvicmd::right1);
    dvih = curh;
  }
}
inline void sync_v() {
  if (curv != dviv) {
    zmovement(curv - dviv, dvicmd::down1);
    dviv = curv;
  }
}

void pdf_only_dropped(pointer p) {
  zpdfwarning(0, txt::out_pdf_only_dropped, false);
  const strnumber name = primitive_name(cmd::extension, subtype(p));
  if (name != 0) zprintesc(name);
  println();
}

void dvi_whatsit(pointer p) {
  // Subtypes up to language go to zoutwhat; higher ones give a warning and put nothing into the
  // DVI file.
  if (subtype(p) <= whatsitkind::language)
    zoutwhat(p);
  else
    pdf_only_dropped(p);
}

// The DVI back end of the shared walker.
struct dvi_backend {
  struct box_state {
    integer saveloc;
  };
  struct position {
    scaled h, v;
  };
  static box_state open_box(pointer, bool, scaled, scaled) {
    if (curs > 0) dviout(dvicmd::push);
    if (curs > maxpush) maxpush = curs;
    // Taken after the push, so an unchanged position at close_box means that the box wrote
    // nothing.
    return {dvioffset + dviptr};
  }
  static void close_box(box_state& s) {
    // The movements made inside the box are forgotten along with it, because a pop restores the
    // reader's w, x, y and z registers and their values can't be reused afterwards.
    zprunemovements(s.saveloc);
    if (curs > 0) zdvipop(s.saveloc);
  }
  static void sync_h() { ::sync_h(); }
  static void sync_v() { ::sync_v(); }
  static position save_position() { return {dvih, dviv}; }
  static void restore_position(position p) {
    dvih = p.h;
    dviv = p.v;
  }
  // A set character moves the reader by its own width, so curh advances here while dvih lags
  // behind until characters_done makes them equal.
  static void character(pointer p) {
    const int32_t f = ::font(p);
    const int c = ::character(p);
    if (f != dvif) select_font(f);
    const dvi_glyph g = dviglyph(f, c);
    if (g.exists) [[likely]] {
      glyph(c);
      curh += g.width;
    } else if (quilbenabledp) {
      composite_out(f, c);
    }
  }
  static void glyph(int c) {
    // Codes 0 to 127 are commands that set themselves; from 128 on the code has to follow set1.
    if (c >= 128) dviout(dvicmd::set1);
    dviout(c);
  }
  // The accent over the base, each set where the plan puts it; the run of
  // characters goes on after the base.
  static void composite_out(int32_t f, int c) {
    const composite k = plancomposite(f, c);
    if (!k.ok) return;
    const scaled baseline = curv;
    // The characters set so far have already carried the reader to curh. Without this, sync_h
    // would write their widths again as a movement.
    dvih = curh;
    curh += k.delta;
    ::sync_h();
    if (k.raised) curv = baseline - k.raise;
    ::sync_v();
    glyph(k.accent);
    curv = baseline;
    curh += k.accentwidth;
    dvih = curh;
    // Goes back to where the composite began. With delta 20 and accentwidth 50, curh runs from 100
    // to 120 for the accent, to 170 after it, and back to 100 for the base.
    curh -= k.accentwidth + k.delta;
    ::sync_h();
    ::sync_v();
    glyph(k.base);
    curh += k.basewidth;
    dvih = curh;
  }
  static void characters_done() { dvih = curh; }
  static void set_rule(scaled ht, scaled wd) {
    ::sync_h();
    ::sync_v();
    dviout(dvicmd::set_rule);
    zdvifour(ht);
    zdvifour(wd);
    // set_rule carries the reader to the right by wd, so the record follows; put_rule leaves the
    // reader in place and needs no such step.
    dvih += wd;
  }
  static void put_rule(scaled ht, scaled wd) {
    ::sync_h();
    ::sync_v();
    dviout(dvicmd::put_rule);
    zdvifour(ht);
    zdvifour(wd);
  }
  static void hwhatsit(box_state&, pointer p, pointer, scaled&, scaled&) { dvi_whatsit(p); }
  static void vwhatsit(box_state&, pointer p, pointer, scaled&, scaled&) { dvi_whatsit(p); }
};

void allocate_buffer() {
  if (dvibuf != nullptr) return;
  dvibuf = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(dvibufsize) + 1, 1));
  if (dvibuf == nullptr) zoverflow(txt::out_dvi_buffer, dvibufsize);
  halfbuf = dvibufsize / 2;
  dvilimit = dvibufsize;
  // One entry for each font number from 0 to fontmax.
  fontdefinedsize = fontmax + 1;
  fontdefined = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(fontdefinedsize), 1));
  if (fontdefined == nullptr) zoverflow(txt::out_dvi_buffer, fontdefinedsize);
}

void open_dvi_file() {
  if (jobname == 0) openlogfile();
  zpackjobname(txt::out_dvi_ext);
  // A name that is not usable is never opened, because the test on the left comes first; the
  // prompt repeats until a file opens.
  while (!(packed_name_usable() && open_output(&dvifile, "wb")))
    zpromptfilename(txt::out_dvi_file_kind, txt::out_dvi_ext);
  dvioutputname = zbmakenamestring(dvifile);
  fixoutputformat();
}

// The date comment: the pool prefix, then year.month.day:hhmm.
void write_preamble() {
  dviout(dvicmd::pre);
  dviout(dvicmd::id_byte);
  zdvifour(dvicmd::numerator);
  zdvifour(dvicmd::denominator);
  preparemag();
  zdvifour(int_par(intpar::mag));
  if (outputcomment != nullptr) {
    const size_t n = std::strlen(outputcomment);
    const int32_t l = n > max_comment ? max_comment : static_cast<int32_t>(n);
    dviout(l);
    for (int32_t k = 0; k < l; ++k) dviout(static_cast<uint8_t>(outputcomment[k]));
    return;
  }
  // The comment is built as the unfinished string at the top of the pool. makestring is not
  // called, so setting poolptr back at the end discards the text without using a string number.
  const int old = selector;
  selector = sel::new_string;
  zprint(txt::out_dvi_comment);
  zprintint(int_par(intpar::year));
  zprintchar('.');
  zprinttwo(int_par(intpar::month));
  zprintchar('.');
  zprinttwo(int_par(intpar::day));
  zprintchar(':');
  // The time counts minutes, so 754 gives 12 and 34 and prints as 1234.
  zprinttwo(int_par(intpar::time) / 60);
  zprinttwo(int_par(intpar::time) % 60);
  selector = old;
  const int32_t l = curlength() > max_comment ? max_comment : curlength();
  dviout(l);
  for (int32_t k = strstart[strptr]; k < strstart[strptr] + l; ++k) dviout(strpool[k]);
  poolptr = strstart[strptr];
}

void print_summary() {
  zprintnl(txt::out_written_on);
  zprint(dvioutputname);
  zprint(txt::out_summary_open);
  zprintint(totalpages);
  zprint(txt::out_summary_page);
  if (totalpages != 1) zprintchar('s');
  zprint(txt::out_summary_sep);
  zprintint(dvioffset + dviptr);
  zprint(txt::out_summary_bytes);
}

}  // namespace

void initialize_dvi() {
  // A new run (or test) starts with new tables of its own sizes.
  std::free(dvibuf);
  dvibuf = nullptr;
  std::free(fontdefined);
  fontdefined = nullptr;
  fontdefinedsize = 0;
  dvifile = nullptr;
  dvioutputname = 0;
  halfbuf = dvibufsize / 2;
  dvilimit = dvibufsize;
  dviptr = dvioffset = dvigone = 0;
  downptr = rightptr = null;
  dvih = dviv = 0;
  dvif = 0;
  maxpush = 0;
  lastbop = -1;
}

// Writes the older half and lets the newer one stay within reach of zmovement and zdvipop. With
// dvibufsize 1000, a full buffer sends out bytes 0..499, dviptr returns to 0 and dvilimit becomes
// 500; at 500, bytes 500..999 go out and dvilimit is 1000 again.
void dviswap() {
  if (dvilimit == dvibufsize) {
    write_bytes(0, halfbuf);
    dvilimit = halfbuf;
    dvioffset += dvibufsize;
    dviptr = 0;
  } else {
    write_bytes(halfbuf, dvibufsize - halfbuf);
    dvilimit = dvibufsize;
  }
  dvigone += halfbuf;
}

// Negative values go out in two's complement, so a lastbop of -1 becomes four bytes of 255.
void zdvifour(integer x) { dvi_bytes(static_cast<uint32_t>(x), 4); }

void zdvipop(integer l) {
  // Nothing was written since position l, so the push just before it is taken back instead of
  // being matched by a pop. When dviptr is 0 that push lies at the far end of the buffer, where
  // stepping back can't reach it, and a pop is written.
  if (l == dvioffset + dviptr && dviptr > 0)
    --dviptr;
  else
    dviout(dvicmd::pop);
}

void zdvifontdef(int32_t f) {
  if (f <= 256) {
    dviout(dvicmd::fnt_def1);
    dviout(f - 1);
  } else {
    dviout(dvicmd::fnt_def2);
    dvi_bytes(static_cast<uint32_t>(f - 1), 2);
  }
  const dvi_font_data d = dvifontdata(f);
  for (int k = 0; k < 4; ++k) dviout(d.check[k]);
  zdvifour(d.size);
  zdvifour(d.dsize);
  // The lengths are one byte each: an area that does not fit is left out,
  // and a name is cut at the byte's limit.
  const int32_t al = length(d.area) <= max_name_bytes ? length(d.area) : 0;
  const int32_t nl = length(d.name) <= max_name_bytes ? length(d.name) : max_name_bytes;
  dviout(al);
  dviout(nl);
  for (int32_t k = 0; k < al; ++k) dviout(strpool[strstart[d.area] + k]);
  for (int32_t k = 0; k < nl; ++k) dviout(strpool[strstart[d.name] + k]);
}

// Looks for an earlier movement by the same distance on the same stack. If it can be made to load
// a register, or has done so, this movement shrinks to one byte; otherwise the distance is written
// in full. Two equal downs of 655360 become y3 with three bytes, then y0.
void zmovement(scaled w, int o) {
  using namespace movement;
  pointer q = zgetnode(node_size);
  setmovamount(q, w);
  setmovlocation(q, dvioffset + dviptr);
  if (o == dvicmd::down1) {
    setlink(q, downptr);
    downptr = q;
  } else {
    setlink(q, rightptr);
    rightptr = q;
  }
  pointer p = link(q);
  // Records which register the nodes passed so far have set to another distance; added to a node's
  // state it gives one case for each combination.
  halfword m = none_seen;
  bool found = false;
  while (p != null && !found) {
    if (movamount(p) == w) {
      switch (m + movstate(p)) {
        case none_seen + yz_ok:
        case none_seen + y_ok:
        case z_seen + yz_ok:
        case z_seen + y_ok:
        case none_seen + z_ok:
        case y_seen + yz_ok:
        case y_seen + z_ok: {
          if (movlocation(p) < dvigone) {
            p = null;  // already in the file: give up
            continue;
          }
          // y is the first choice when both registers are free; z is taken when y is in use or
          // closed to this node.
          const bool as_y = (m + movstate(p) == none_seen + yz_ok || m + movstate(p) == none_seen + y_ok ||
                             m == z_seen);
          // A location from before the last wrap gives a negative index. With dvibufsize 1000,
          // dvioffset 1000 and location 700, k is -300 and becomes 700, in the half still held.
          int32_t k = movlocation(p) - dvioffset;
          if (k < 0) k += dvibufsize;
          // Changes the opcode in place and keeps its operand length, so down3 becomes y3. The
          // same step turns right into w or x, since DVI orders both groups alike.
          dvibuf[k] = static_cast<uint8_t>(dvibuf[k] + (as_y ? dvicmd::y1 - dvicmd::down1
                                                              : dvicmd::z1 - dvicmd::down1));
          setmovstate(p, as_y ? y_here : z_here);
          found = true;
          continue;
        }
        // The register still holds this distance, as no node in between has loaded it with
        // another.
        case none_seen + y_here:
        case none_seen + z_here:
        case y_seen + z_here:
        case z_seen + y_here:
          found = true;
          continue;
        default:
          break;
      }
    } else {
      switch (m + movstate(p)) {
        // A different distance now occupies this register, hiding older uses of it; once both are
        // occupied, no earlier node can help and the search ends.
        case none_seen + y_here: m = y_seen; break;
        case none_seen + z_here: m = z_seen; break;
        case y_seen + z_here:
        case z_seen + y_here: p = null; continue;  // give up
        default: break;
      }
    }
    p = link(p);
  }
  if (found) {
    // Reuse: the registers of the nodes in between may no longer change.
    setmovstate(q, movstate(p));
    // y has to keep its value from p up to here, so the nodes in between lose the choice of y:
    // yz_ok becomes z_ok and y_ok becomes d_fixed. The other branch does the same for z.
    if (movstate(q) == y_here) {
      dviout(o + dvicmd::y0 - dvicmd::down1);
      while (link(q) != p) {
        q = link(q);
        if (movstate(q) == yz_ok) setmovstate(q, z_ok);
        else if (movstate(q) == y_ok) setmovstate(q, d_fixed);
      }
    } else {
      dviout(o + dvicmd::z0 - dvicmd::down1);
      while (link(q) != p) {
        q = link(q);
        if (movstate(q) == yz_ok) setmovstate(q, y_ok);
        else if (movstate(q) == z_ok) setmovstate(q, d_fixed);
      }
    }
    return;
  }
  // The full command stays open to becoming y or z if the same distance comes again.
  setmovstate(q, yz_ok);
  // Widened first because the most negative 32-bit value has no positive counterpart. The size
  // test treats both signs alike: 127 takes one byte, while 128 and -128 take two.
  const int64_t a = w < 0 ? -static_cast<int64_t>(w) : w;
  if (a >= 0x800000) {
    dviout(o + 3);
    zdvifour(w);
  } else if (a >= 0x8000) {
    dviout(o + 2);
    dvi_bytes(static_cast<uint32_t>(w < 0 ? w + 0x1000000 : w), 3);
  } else if (a >= 0x80) {
    dviout(o + 1);
    dvi_bytes(static_cast<uint32_t>(w < 0 ? w + 0x10000 : w), 2);
  } else {
    dviout(o);
    // A negative distance is stored in one byte of two's complement, so -5 is written as 251.
    dviout(w < 0 ? w + 0x100 : w);
  }
}

void zprunemovements(integer l) {
  // Locations fall from the head of the stack downwards, so the loop can stop at the first node
  // made before l.
  while (downptr != null && movlocation(downptr) >= l) {
    const pointer p = downptr;
    downptr = link(p);
    zfreenode(p, movement::node_size);
  }
  while (rightptr != null && movlocation(rightptr) >= l) {
    const pointer p = rightptr;
    rightptr = link(p);
    zfreenode(p, movement::node_size);
  }
}

void zspecialout(pointer p) {
  sync_h();
  sync_v();
  const int old = selector;
  selector = sel::new_string;
  // The text may fill what is left of the pool but not more; strroom(1) afterwards ends the run
  // when no free byte remains, since the text may then have been cut short.
  zshowtokenlist(link(writetokens(p)), null, poolsize - poolptr);
  selector = old;
  strroom(1);
  const int32_t l = curlength();
  if (l < 256) {
    dviout(dvicmd::xxx1);
    dviout(l);
  } else {
    dviout(dvicmd::xxx4);
    zdvifour(l);
  }
  for (int32_t k = strstart[strptr]; k < poolptr; ++k) dviout(strpool[k]);
  poolptr = strstart[strptr];
}

// The walker's list comes through tempptr, so the caller sets it just before the call.
void hlistout() { listout::hlistout<dvi_backend>(tempptr); }
void vlistout() { listout::vlistout<dvi_backend>(tempptr); }

void zdvishipout(pointer p) {
  shipout_announce(p, true);
  if (shipout_fits(p)) {
    shipout_measure(p);
    dvih = dviv = 0;
    curh = dimen_par(dimenpar::h_offset);
    dvif = 0;
    allocate_buffer();
    if (dvifile == nullptr) open_dvi_file();
    if (totalpages == 0) write_preamble();
    // Taken before bop is written: bop carries the position of the previous page, and only then
    // does lastbop move on to this one.
    const integer pageloc = dvioffset + dviptr;
    dviout(dvicmd::bop);
    for (int32_t k = 0; k <= 9; ++k) zdvifour(count(k));
    zdvifour(lastbop);
    lastbop = pageloc;
    // The page's reference point lies its height below the vertical offset, which puts the top
    // edge at the offset itself.
    curv = height(p) + dimen_par(dimenpar::v_offset);
    tempptr = p;
    if (type(p) == nodetype::vlist)
      vlistout();
    else
      hlistout();
    dviout(dvicmd::eop);
    ++totalpages;
    // -1 means that no page is in progress, which finishdvifile tests.
    curs = -1;
  }
  shipout_finish(p, true);
}

void finishdvifile() {
  // If the run stops inside a page, each open box level gets its pop, and level 0 gets the eop and
  // counts as a page.
  while (curs > -1) {
    if (curs > 0) {
      dviout(dvicmd::pop);
    } else {
      dviout(dvicmd::eop);
      ++totalpages;
    }
    --curs;
  }
  if (totalpages == 0) {
    zprintnl(txt::end_no_pages);
    return;
  }
  dviout(dvicmd::post);
  zdvifour(lastbop);
  // The post byte and its four-byte pointer have just been written, so five bytes back is the
  // position of post, which post_post has to name.
  lastbop = dvioffset + dviptr - 5;
  zdvifour(dvicmd::numerator);
  zdvifour(dvicmd::denominator);
  preparemag();
  zdvifour(int_par(intpar::mag));
  zdvifour(maxv);
  zdvifour(maxh);
  dviout(maxpush / 256);
  dviout(maxpush % 256);
  // The page count has two bytes and wraps: 65537 pages are written as 0 and 1.
  dviout((totalpages / 256) % 256);
  dviout(totalpages % 256);
  for (int32_t f = dvifontcount(); f >= 1; --f)
    if (defined(f)) zdvifontdef(f);
  dviout(dvicmd::post_post);
  zdvifour(lastbop);
  dviout(dvicmd::id_byte);
  // At least four padding bytes, and up to seven, bring the file to a multiple of four when
  // dvibufsize is one. With dvibufsize 1000 and dviptr 30, 970 % 4 is 2, so six bytes bring it to
  // 36.
  for (int32_t k = 4 + ((dvibufsize - dviptr) % 4); k > 0; --k) dviout(dvicmd::padding);
  // In this state the upper half holds older bytes than the lower one, so it has to go out first.
  if (dvilimit == halfbuf) write_bytes(halfbuf, dvibufsize - halfbuf);
  if (dviptr > 0) write_bytes(0, dviptr);
  print_summary();
  // Closing flushes what stdio still holds, so a failed write can show up here for the first time.
  if (std::fclose(dvifile) != 0) write_failed();
  dvifile = nullptr;
}
