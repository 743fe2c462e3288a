// The word builder: characters in horizontal mode become character nodes,
// with the font's ligature and kern program run between each pair, its
// boundary characters at both ends of the word, an empty break choice
// after its hyphen character, and the space factor kept up to date; and
// the interword glue of spaces, cached per font.
//
// Owns the character-loop globals (lists.h) and badligfont. Reads the font
// arrays (the interword glue through the font module's cache); writes the current list and its space factor;
// reads the input itself for the look-ahead (getnext first, expansion only
// for what is not a character).
//
// This is the engine's hottest path after expansion: character nodes come
// from the free list of single words inline, and the loop makes no
// indirect call per character.
#include <vector>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/input/scanner.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/core/text/print.h"
#include "engine/typesetter/fonts/fontload.h"
#include "engine/typesetter/lists/lists.h"
#include "pool_strings.h"

using namespace layout;

internalfont mainf = 0;
fontinfoword maini;
fontinfoword mainj;
integer maink = 0;
pointer mainp = null;
integer mains = 0;
int32_t bchar = fontlayout::non_char;
int32_t falsebchar = fontlayout::non_char;
int32_t curl = 0;
int32_t curr = 0;
pointer curq = null;
pointer ligstack = null;
bool ligaturepresent = false;
bool lfthit = false;
bool rthit = false;
bool insdisc = false;
bool cancelboundary = false;
internalfont badligfont = -1;

namespace {
void clear_program_index();
}

void initialize_lists() {
  clear_program_index();
  ligaturepresent = false;
  cancelboundary = false;
  lfthit = false;
  rthit = false;
  insdisc = false;
  badligfont = -1;
  curbox = null;
}

namespace {

constexpr int32_t non_char = fontlayout::non_char;
// A space factor from this on adds the font's extra space.
constexpr halfword sentence_space_factor = 2000;
// Instructions read for one cursor position before the program is taken
// to loop. A program has at most 65536 instructions, so one pass over it
// for every pair of characters (257 * 257 of them, boundaries included)
// stays below this; a program that never ends reaches it in well under a
// second.
constexpr integer max_program_steps = 65536 * 1024;

// A character node of font mainf for code c, from the free list inline.
inline pointer char_node(integer c) {
  const pointer p = avail != null ? fastgetavail() : getavail();
  setfont(p, mainf);
  setcharacter(p, c);
  return p;
}

bool is_word_character(quarterword c) {
  return c == cmd::letter || c == cmd::other_char || c == cmd::char_given;
}

// Packs the characters after curq into a ligature when one is pending;
// an empty break choice follows a hyphen character (in a paragraph).
// rthitrule: the ligature may have absorbed the right boundary.
[[gnu::always_inline]] inline void wrapup(bool rthitrule) {
  if (curl >= non_char) return;
  if (link(curq) != null && character(tail()) == hyphenchar[mainf]) insdisc = true;
  if (ligaturepresent) {
    mainp = znewligature(mainf, curl, link(curq));
    if (lfthit) {
      setsubtype(mainp, ligsub::left_boundary);
      lfthit = false;
    }
    if (rthitrule && rthit && ligstack == null) {
      setsubtype(mainp, subtype(mainp) + ligsub::right_boundary);
      rthit = false;
    }
    setlink(curq, mainp);
    tail() = mainp;
    ligaturepresent = false;
  }
  if (insdisc) {
    insdisc = false;
    if (mode() > 0) tailappend(newdisc());
  }
}

// The space factor after character c: a code below 1000 sets it, 0 leaves it, and a
// code above 1000 raises a factor below 1000 only to 1000.
inline void adjust_space_factor(integer c) {
  mains = sf_code(c);
  if (mains == normal_space_factor) {
    setspacefactor(normal_space_factor);
  } else if (mains < normal_space_factor) {
    if (mains > 0) setspacefactor(mains);
  } else if (spacefactor() < normal_space_factor) {
    setspacefactor(normal_space_factor);
  } else {
    setspacefactor(mains);
  }
}

// ---------------------------------------------------------------------------
// The index of the lig/kern programs. The scan of a character's program
// for the next character follows the same instructions whatever that
// character is, up to the first instruction that applies to it; so one
// walk over a program tells, for each next character, which instruction
// applies and after how many instructions read, or how many are read to
// the program's end. The loop then goes straight to the instruction (or
// past the end) and counts the instructions as the scan would have: the
// same instruction, the same count, no scan per character. A program is
// indexed the first time the loop runs it; the fonts' programs do not
// change once loaded, and each run starts with an empty index.
struct program_walk {
  integer start;     // the first instruction read (after an indirection)
  integer end_read;  // instructions read when none applies
  int32_t firsts;    // where the program's entries begin in applies
};
constexpr int32_t not_indexed = -1;  // a program the scan must walk
constexpr int32_t not_yet_seen = -2;
constexpr int32_t programs_per_font = 256;  // by the remainder of the character's info
std::vector<int32_t> program_of;            // font * 256 + program: index into walks
std::vector<program_walk> walks;
// Per indexed program, for each next character: instructions read up to the
// one that applies (0: none applies) and that instruction's index.
std::vector<integer> applies;

void clear_program_index() {
  program_of.clear();
  walks.clear();
  applies.clear();
}

// Walks the program of font f whose first instruction is at k (the
// character's info has the lig tag) and enters it into the index.
int32_t index_program(internalfont f, integer k) {
  fontinfoword w = fontinfo[k];
  if (skipbyte(w) > fontlayout::stop_flag) k = ligkernrestart(f, w);
  program_walk walk{k, 0, static_cast<int32_t>(applies.size())};
  applies.resize(applies.size() + 2 * 256, 0);
  for (integer read = 1;; ++read) {
    if (k < 0 || k >= fmemptr || read > max_program_steps) {
      // Damaged font data: no index; the scan itself runs into the
      // step limit or the stop as before.
      applies.resize(static_cast<size_t>(walk.firsts));
      return not_indexed;
    }
    w = fontinfo[k];
    const int sk = skipbyte(w);
    const size_t e = static_cast<size_t>(walk.firsts) + 2 * static_cast<size_t>(nextchar(w));
    if (sk <= fontlayout::stop_flag && applies[e] == 0) {
      applies[e] = read;
      applies[e + 1] = k;
    }
    if (sk >= fontlayout::stop_flag) {
      walk.end_read = read;
      break;
    }
    k += sk + 1;
  }
  walks.push_back(walk);
  return static_cast<int32_t>(walks.size() - 1);
}

// The index entry of font f's program for a character with info ci, made
// on first use; not_indexed for a program the scan must walk.
inline int32_t program_index(internalfont f, fontinfoword ci) {
  const size_t slot = static_cast<size_t>(f) * programs_per_font + static_cast<size_t>(rembyte(ci));
  if (slot >= program_of.size()) [[unlikely]]
    program_of.resize((static_cast<size_t>(f) + 1) * programs_per_font, not_yet_seen);
  int32_t& p = program_of[slot];
  if (p == not_yet_seen) [[unlikely]]
    p = index_program(f, ligkernstart(f, ci));
  return p;
}

// The entry of the index for next character c of indexed program p.
inline ligkern_stop stop_of(int32_t p, int32_t c) {
  const program_walk& walk = walks[static_cast<size_t>(p)];
  ligkern_stop stop;
  stop.end_read = walk.end_read;
  if (c >= 0 && c < 256) {
    const size_t e = static_cast<size_t>(walk.firsts) + 2 * static_cast<size_t>(c);
    stop.read = applies[e];
    stop.k = applies[e + 1];
  }
  return stop;
}

// A program that never ends: reported once, and the font's programs are
// not run again.
void report_looping_program() {
  printerr(txt::cl_lig_loop);
  printfontnameandsize(mainf);
  help(txt::cl_lig_loop_help);
  error();
  badligfont = mainf;
}

}  // namespace

// ---------------------------------------------------------------------------
bool maincharloop() {
  integer steps = 0;
  adjust_space_factor(curchr);
  mainf = curfont();
  bchar = fontbchar[mainf];
  falsebchar = fontfalsebchar[mainf];
  if (mode() > 0 && int_par(intpar::language) != clang()) fixlanguage();
  ligstack = char_node(curchr);
  curl = curchr;
  curq = tail();
  if (cancelboundary) {
    cancelboundary = false;
    maink = fontlayout::no_label;
  } else {
    maink = bcharlabel[mainf];
  }
  if (maink == fontlayout::no_label || mainf == badligfont) goto move2;
  curr = curl;
  curl = non_char;
  goto lig1;  // the left boundary's program runs first

wrapup_rt:
  wrapup(true);
move:
  if (ligstack == null) return true;
  curq = tail();
  curl = character(ligstack);
move1:
  if (!ischarnode(ligstack)) goto movelig;
move2: {
  const integer e = zeffectivechar(false, mainf, curchr);
  if (e > fontec[mainf] || e < fontbc[mainf]) {
    zcharwarning(mainf, curchr);
    freeavail(ligstack);
    return false;
  }
  maini = zeffectivecharinfo(mainf, curl);
  if (!charexists(maini)) {
    zcharwarning(mainf, curchr);
    freeavail(ligstack);
    return false;
  }
  setlink(tail(), ligstack);
  tail() = ligstack;
}
lookahead:
  steps = 0;
  getnext();
  if (is_word_character(curcmd)) goto lookahead1;
  xtoken();
  if (is_word_character(curcmd)) goto lookahead1;
  if (curcmd == cmd::char_num) {
    scancharnum();
    curchr = curval;
    goto lookahead1;
  }
  if (curcmd == cmd::no_boundary) bchar = non_char;
  curr = bchar;
  ligstack = null;
  goto lig;
lookahead1:
  adjust_space_factor(curchr);
  ligstack = char_node(curchr);
  curr = curchr;
  if (curr == falsebchar) curr = non_char;
lig:
  if (chartag(maini) != fontlayout::lig_tag || curr == non_char || mainf == badligfont)
    goto wrapup_rt;
  if (const int32_t p = program_index(mainf, maini); p != not_indexed) {
    // Straight to the instruction the scan would stop at, counting the
    // instructions it would have read; near the step limit the scan runs.
    const ligkern_stop stop = stop_of(p, curr);
    if (stop.read == 0) {
      if (steps + stop.end_read <= max_program_steps) {
        steps += stop.end_read;
        goto wrapup_rt;
      }
    } else if (steps + stop.read <= max_program_steps) {
      steps += stop.read - 1;
      maink = stop.k;
      mainj = fontinfo[maink];
      goto lig2;
    }
  }
  maink = ligkernstart(mainf, maini);
  mainj = fontinfo[maink];
  if (skipbyte(mainj) <= fontlayout::stop_flag) goto lig2;
  maink = ligkernrestart(mainf, mainj);
lig1:
  mainj = fontinfo[maink];
lig2:
  if (++steps > max_program_steps) {
    report_looping_program();
    goto wrapup_rt;
  }
  if (nextchar(mainj) == curr && skipbyte(mainj) <= fontlayout::stop_flag) {
    // The instruction applies.
    if (iskern(mainj)) {
      wrapup(true);
      tailappend(znewkern(charkern(mainf, mainj)));
      goto move;
    }
    if (curl == non_char)
      lfthit = true;
    else if (ligstack == null)
      rthit = true;
    if (interrupt != 0) pauseforinstructions();
    const int op = opbyte(mainj);
    switch (op) {
      case 1:
      case 5:  // =:| and =:|>
        curl = rembyte(mainj);
        maini = charinfo(mainf, curl);
        ligaturepresent = true;
        break;
      case 2:
      case 6:  // |=: and |=:>
        curr = rembyte(mainj);
        if (ligstack == null) {  // the right boundary is consumed
          ligstack = znewligitem(curr);
          bchar = non_char;
        } else if (ischarnode(ligstack)) {
          mainp = ligstack;
          ligstack = znewligitem(curr);
          setligptr(ligstack, mainp);
        } else {
          setcharacter(ligstack, curr);
        }
        break;
      case 3: {  // |=:|
        curr = rembyte(mainj);
        mainp = ligstack;
        ligstack = znewligitem(curr);
        setlink(ligstack, mainp);
        break;
      }
      case 7:
      case 11:  // |=:|> and |=:|>>
        wrapup(false);
        curq = tail();
        curl = rembyte(mainj);
        maini = charinfo(mainf, curl);
        ligaturepresent = true;
        break;
      default:  // =:
        curl = rembyte(mainj);
        ligaturepresent = true;
        if (ligstack == null) goto wrapup_rt;
        goto move1;
    }
    if (op > 4 && op != 7) goto wrapup_rt;
    if (curl < non_char) goto lig;
    maink = bcharlabel[mainf];
    goto lig1;
  }
  if (skipbyte(mainj) == 0) {
    ++maink;
  } else {
    if (skipbyte(mainj) >= fontlayout::stop_flag) goto wrapup_rt;
    maink += skipbyte(mainj) + 1;
  }
  goto lig1;

movelig:
  // The ligature stack holds a ligature item: the character it stands
  // for (if any) enters the list and the cursor moves past it.
  mainp = ligptr(ligstack);
  if (mainp != null) tailappend(mainp);
  {
    const pointer t = ligstack;
    ligstack = link(t);
    zfreenode(t, words::ligitem);
  }
  maini = charinfo(mainf, curl);
  ligaturepresent = true;
  if (ligstack == null) {
    if (mainp != null) goto lookahead;
    curr = bchar;
  } else {
    curr = character(ligstack);
  }
  goto lig;
}

bool ligkern_lookup(internalfont f, fontinfoword ci, int32_t c, ligkern_stop& stop) {
  const int32_t p = program_index(f, ci);
  if (p == not_indexed) return false;
  stop = stop_of(p, c);
  return true;
}

// ---------------------------------------------------------------------------
void appendnormalspace() {
  pointer q;
  if (glue_par(gluepar::space_skip) == staticmem::zeroglue) {
    mainp = fontspaceglue(curfont());
    q = znewglue(mainp);
  } else {
    q = znewparamglue(gluepar::space_skip);
  }
  tailappend(q);
}

void appspace() {
  const halfword f = spacefactor();
  pointer q;
  if (f >= sentence_space_factor && glue_par(gluepar::xspace_skip) != staticmem::zeroglue) {
    q = znewparamglue(gluepar::xspace_skip);
  } else {
    mainp = glue_par(gluepar::space_skip);
    if (mainp == staticmem::zeroglue) mainp = fontspaceglue(curfont());
    mainp = znewspec(mainp);
    if (f >= sentence_space_factor) setspecwidth(mainp, specwidth(mainp) + extraspace(curfont()));
    setstretch(mainp, zxnoverd(stretch(mainp), f, normal_space_factor));
    setshrink(mainp, zxnoverd(shrink(mainp), normal_space_factor, f));
    q = znewglue(mainp);
    setgluerefcount(mainp, null);  // the glue node holds the only reference
  }
  tailappend(q);
}

// ---------------------------------------------------------------------------
pointer znewlanguage(halfword l) {
  const pointer p = zgetnode(whatsitsize(whatsitkind::language));
  settype(p, nodetype::whatsit);
  setsubtype(p, whatsitkind::language);
  setwhatlang(p, l);
  setwhatlhm(p, static_cast<quarterword>(znormmin(int_par(intpar::left_hyphen_min))));
  setwhatrhm(p, static_cast<quarterword>(znormmin(int_par(intpar::right_hyphen_min))));
  return p;
}

void fixlanguage() {
  const integer language = int_par(intpar::language);
  const halfword l = language <= 0 || language > 255 ? 0 : language;
  if (l == clang()) return;
  tailappend(znewlanguage(l));
  setclang(l);
}
