// The DVI writer: the output buffer with its two halves, numbers, font
// definitions, specials, the movement optimiser that reuses the w, x, y
// and z registers, the list writers (the shared walker of listout.h over
// the DVI back end), the page ship-out, and the end of the file (pages
// left open by a stop, postamble, padding, summary line).
//
// Owns: dvibuf, halfbuf, dvilimit, dviptr, dvioffset, dvigone, dvifile,
// dvioutputname, dvih, dviv, dvif, maxpush, lastbop, downptr, rightptr,
// and the per-font "definition written" flags of the DVI file.
// Reads: the shared ship-out state (shipout.h), count registers 0..9,
// integer parameters 17 (magnification) and 20-23 (time and date),
// dimension parameters 18 and 19, the font arrays, the output comment of
// the command line, the job name.
// Invariant: the next byte's file offset is dvioffset + dviptr; bytes
// below dvigone are in the file; dviptr < dvilimit between calls.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/memory/memword.h"

namespace dvicmd {
constexpr int set1 = 128, set_rule = 132, put_rule = 137, bop = 139, eop = 140;
constexpr int push = 141, pop = 142, right1 = 143, w0 = 147, w1 = 148, x0 = 152, x1 = 153;
constexpr int down1 = 157, y0 = 161, y1 = 162, z0 = 166, z1 = 167;
constexpr int fnt_num_0 = 171, fnt1 = 235, fnt2 = 236, xxx1 = 239, xxx4 = 242;
constexpr int fnt_def1 = 243, fnt_def2 = 244, pre = 247, post = 248, post_post = 249;
constexpr int id_byte = 2, padding = 223;
constexpr integer numerator = 25400000, denominator = 473628672;  // units of 10^-7 m per sp
}  // namespace dvicmd

// ---- changes during a run ----
extern uint8_t* dvibuf;     // dvibufsize + 1 bytes, allocated when the file opens
extern int32_t halfbuf;     // dvibufsize / 2
extern int32_t dvilimit;    // end of the half being filled
extern int32_t dviptr;      // next free position in dvibuf
extern int32_t dvioffset;   // file offset of dvibuf[0] in this cycle
extern int32_t dvigone;     // bytes already written to the file
extern FILE* dvifile;       // the DVI file, null until the first page
extern strnumber dvioutputname;  // its name, once open
extern scaled dvih, dviv;   // where the DVI reader stands
extern int32_t dvif;        // the font selected in the file (0: none on this page)
extern int32_t maxpush;     // deepest push level written
extern int32_t lastbop;     // offset of the last page's beginning, -1 before the first
extern pointer downptr, rightptr;  // movement chains, newest first

// Start values (every run).
void initialize_dvi();

void dviswap();
inline void dviout(int b) {
  dvibuf[dviptr++] = static_cast<uint8_t>(b);
  if (dviptr == dvilimit) dviswap();
}
void zdvifour(integer x);
void zdvipop(integer l);
void zdvifontdef(int32_t f);
void zmovement(scaled w, int o);
void zprunemovements(integer l);
void zspecialout(pointer p);
// The box in tempptr at (curh, curv).
void hlistout();
void vlistout();
// Ships box p as a DVI page (zshipout's DVI branch); p is freed.
void zdvishipout(pointer p);

// The end of the run's DVI branch: pages a stop left open are closed, then
// the postamble, or the no-pages notice when nothing was shipped.
void finishdvifile();
