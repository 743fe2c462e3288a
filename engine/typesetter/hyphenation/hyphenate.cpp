// The word after a glue: its letters (one font, lower-case codes not
// zero, through ligatures and implicit kerns) go to hc, its characters to
// hu; the patterns and the exceptions give the odd values of hyf; the
// nodes of the word are then rebuilt from hu with discretionaries at those
// positions, the ligatures and kerns of the font made again on both sides
// of each break.
#include "engine/typesetter/hyphenation/hyphenate.h"

#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/typesetter/fonts/fontload.h"
#include "engine/typesetter/fonts/fonts.h"
#include "engine/typesetter/hyphenation/hyph_format.h"
#include "engine/typesetter/hyphenation/patterns.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/paragraph/linebreak.h"

using namespace layout;
using fontlayout::non_char;

namespace {

constexpr int32_t max_word = 63;

// The word being hyphenated.
int32_t hc[max_word + 3];  // its letters (lower-case codes), with room for the edges
int32_t hu[max_word + 2];  // its characters; hu[0] the one before, 256 = none
uint8_t hyf[max_word + 2]; // odd: a hyphen may follow position j
int32_t hn = 0;            // letters in the word
pointer ha = null, hb = null;  // the nodes before the word and its last node
internalfont hf = 0;       // the word's font
int32_t hyfchar = 0;       // the hyphen of hf
int32_t hyfbchar = non_char;  // the right boundary after the word
int32_t hyphindex = 0;     // extended mode: the language's saved codes, 0 = \charlower

// The state of reconstitute.
pointer initlist = null;   // the characters of a ligature before the word
bool initlig = false, initlft = false;
int32_t hyphenpassed = 0;
int32_t curl = 0, curr = 0;
pointer curq = null, ligstack = null;
bool ligaturepresent = false, lfthit = false, rthit = false;

void set_hyph_index() {
  hyphindex = 0;
  if constexpr (extended) {
    // The first pass may meet a language node before the trie is packed.
    const fmt_pending::trie_tables& t = fmt_pending::trie;
    if (t.trienotready) return;
    if (t.trietrc[t.hyphstart + curlang] == curlang) hyphindex = t.trietrl[t.hyphstart + curlang];
  }
}

int32_t letter_code(int32_t c) {
  if (hyphindex == 0) return lc_code(c);
  const fmt_pending::trie_tables& t = fmt_pending::trie;
  return t.trietrc[hyphindex + c] == c ? t.trietro[hyphindex + c] : 0;
}

// ---------------------------------------------------------------------------
// Reconstitution: hu[j..] from position j in the font's ligatures and
// kerns, at hold_head; returns the last position used.

pointer tail = null;  // the end of the list at hold_head
int32_t curj = 0;     // the position reconstitute has reached
int32_t rbchar = non_char;
int32_t currh = non_char;
int32_t rn = 0;

void append_char_to_t(int32_t c) {
  const pointer p = getavail();
  setlink(tail, p);
  tail = p;
  setfont(p, static_cast<quarterword>(hf));
  setcharacter(p, static_cast<quarterword>(c));
}

void set_cur_r(int32_t hchar) {
  curr = curj < rn ? hu[curj + 1] : rbchar;
  currh = (hyf[curj] & 1) ? hchar : non_char;
}

void wrap_lig(bool right) {
  if (!ligaturepresent) return;
  const pointer p = znewligature(static_cast<quarterword>(hf), static_cast<quarterword>(curl), link(curq));
  if (lfthit) {
    setsubtype(p, ligsub::left_boundary);
    lfthit = false;
  }
  if (right && ligstack == null) {
    setsubtype(p, subtype(p) + ligsub::right_boundary);
    rthit = false;
  }
  setlink(curq, p);
  tail = p;
  ligaturepresent = false;
}

void pop_lig_stack(int32_t hchar) {
  if (ligptr(ligstack) > null) {
    setlink(tail, ligptr(ligstack));
    tail = link(tail);
    ++curj;
  }
  const pointer p = ligstack;
  ligstack = link(p);
  zfreenode(p, words::ligitem);
  if (ligstack == null)
    set_cur_r(hchar);
  else
    curr = character(ligstack);
}

int32_t reconstitute(int32_t j, int32_t n, int32_t bchar, int32_t hchar) {
  hyphenpassed = 0;
  tail = holdhead();
  scaled w = 0;
  setlink(holdhead(), null);
  curj = j;
  rn = n;
  rbchar = bchar;
  curl = hu[j];
  curq = tail;
  if (j == 0) {
    ligaturepresent = initlig;
    if (ligaturepresent) lfthit = initlft;
    for (pointer p = initlist; p > null; p = link(p)) append_char_to_t(character(p));
  } else if (curl < non_char) {
    append_char_to_t(curl);
  }
  ligstack = null;
  set_cur_r(hchar);
  for (;;) {
    // A ligature or kern at the cursor: update, maybe advance, until the cursor moves.
    bool again = false;
    integer k = 0;
    fontinfoword q{};
    bool program = true;
    if (curl == non_char) {
      k = bcharlabel[hf];
      if (k == fontlayout::no_label)
        program = false;
      else
        q = fontinfo[k];
    } else {
      q = charinfo(hf, curl);
      ligkern_stop stop;
      if (chartag(q) != fontlayout::lig_tag) {
        program = false;
      } else if (ligkern_lookup(hf, q, currh < non_char ? currh : curr, stop)) {
        // The scan below starts at the instruction that applies, or is
        // past the program's end at once.
        if (stop.read == 0) {
          program = false;
          if (currh != non_char) {
            currh = non_char;
            again = true;
          }
        } else {
          k = stop.k;
          q = fontinfo[k];
        }
      } else {
        k = ligkernstart(hf, q);
        q = fontinfo[k];
        if (skipbyte(q) > fontlayout::stop_flag) {
          k = ligkernrestart(hf, q);
          q = fontinfo[k];
        }
      }
    }
    while (program) {
      const int32_t testchar = currh < non_char ? currh : curr;
      if (nextchar(q) == testchar && skipbyte(q) <= fontlayout::stop_flag) {
        if (currh < non_char) {
          hyphenpassed = curj;
          hchar = non_char;
          currh = non_char;
          again = true;
          break;
        }
        if (hchar < non_char && (hyf[curj] & 1)) {
          hyphenpassed = curj;
          hchar = non_char;
        }
        if (!iskern(q)) {
          if (curl == non_char) lfthit = true;
          if (curj == rn && ligstack == null) rthit = true;
          const int op = opbyte(q);
          bool stop = false;
          switch (op) {
            case 1:
            case 5:
              curl = rembyte(q);
              ligaturepresent = true;
              break;
            case 2:
            case 6:
              curr = rembyte(q);
              if (ligstack > null) {
                setcharacter(ligstack, static_cast<quarterword>(curr));
              } else {
                ligstack = znewligitem(static_cast<quarterword>(curr));
                if (curj == rn) {
                  rbchar = non_char;
                } else {
                  const pointer p = getavail();
                  setligptr(ligstack, p);
                  setcharacter(p, static_cast<quarterword>(hu[curj + 1]));
                  setfont(p, static_cast<quarterword>(hf));
                }
              }
              break;
            case 3: {
              curr = rembyte(q);
              const pointer p = ligstack;
              ligstack = znewligitem(static_cast<quarterword>(curr));
              setlink(ligstack, p);
              break;
            }
            case 7:
            case 11:
              wrap_lig(false);
              curq = tail;
              curl = rembyte(q);
              ligaturepresent = true;
              break;
            default:
              curl = rembyte(q);
              ligaturepresent = true;
              if (ligstack > null) {
                pop_lig_stack(hchar);
              } else if (curj == rn) {
                stop = true;
              } else {
                append_char_to_t(curr);
                ++curj;
                set_cur_r(hchar);
              }
              break;
          }
          if (stop || (op > 4 && op != 7)) break;
          again = true;
          break;
        }
        w = charkern(hf, q);
        break;
      }
      if (skipbyte(q) >= fontlayout::stop_flag) {
        if (currh != non_char) {
          currh = non_char;
          again = true;
        }
        break;
      }
      k += skipbyte(q) + 1;
      q = fontinfo[k];
    }
    if (again) continue;
    // The ligature and the kern go to the list.
    wrap_lig(rthit);
    if (w != 0) {
      const pointer p = znewkern(w);
      setlink(tail, p);
      tail = p;
      w = 0;
    }
    if (ligstack > null) {
      curq = tail;
      curl = character(ligstack);
      ligaturepresent = true;
      pop_lig_stack(hchar);
      continue;
    }
    break;
  }
  return curj;
}

// ---------------------------------------------------------------------------
// Hyphenation of hc[1..hn].

bool find_hyphens() {
  for (int32_t j = 0; j <= hn; ++j) hyf[j] = 0;
  const int32_t list = find_exception(hc, hn, curlang);
  if (list >= 0) {
    for (pointer s = list; s != null; s = link(s)) hyf[info(s)] = 1;
  } else {
    const fmt_pending::trie_tables& t = fmt_pending::trie;
    if (t.trietrc[curlang + 1] != curlang) return false;  // no patterns for the language
    hc[0] = 0;
    hc[hn + 1] = 0;
    hc[hn + 2] = 256;
    for (int32_t j = 0; j <= hn - rhyf + 1; ++j) {
      int32_t z = t.trietrl[curlang + 1] + hc[j];
      for (int32_t l = j; hc[l] == t.trietrc[z]; ++l) {
        if (t.trietro[z] != 0) {
          int32_t v = t.trietro[z];
          do {
            v += t.opstart[curlang];
            const int32_t i = l - t.hyfdistance[v];
            if (t.hyfnum[v] > hyf[i]) hyf[i] = t.hyfnum[v];
            v = t.hyfnext[v];
          } while (v != 0);
        }
        z = t.trietrl[z] + hc[l + 1];
      }
    }
  }
  for (int32_t j = 0; j < lhyf; ++j) hyf[j] = 0;
  for (int32_t j = 0; j < rhyf; ++j) hyf[hn - j] = 0;
  for (int32_t j = lhyf; j <= hn - rhyf; ++j)
    if (hyf[j] & 1) return true;
  return false;
}

pointer last_of(pointer p) {
  while (link(p) > null) p = link(p);
  return p;
}

// The word's nodes replaced by their reconstitution with discretionaries.
void hyphenate() {
  if (!find_hyphens()) return;
  const pointer q = link(hb);
  setlink(hb, null);
  pointer r = link(ha);
  setlink(ha, null);
  const int32_t bchar = hyfbchar;
  pointer s = null;
  int32_t j = 0;
  bool from_scratch = false;
  if (ischarnode(ha)) {
    if (font(ha) != hf) {
      from_scratch = true;
    } else {
      initlist = ha;
      initlig = false;
      hu[0] = character(ha);
    }
  } else if (type(ha) == nodetype::ligature) {
    if (font(ligchar(ha)) != hf) {
      from_scratch = true;
    } else {
      initlist = ligptr(ha);
      initlig = true;
      initlft = subtype(ha) > 1;
      hu[0] = character(ligchar(ha));
      if (initlist == null && initlft) {
        hu[0] = 256;
        initlig = false;
      }
      zfreenode(ha, words::ligature);
    }
  } else {
    // No character before the word: a left boundary ligature stays as it was.
    if (!ischarnode(r) && type(r) == nodetype::ligature && subtype(r) > 1) {
      from_scratch = true;
    } else {
      j = 1;
      s = ha;
      initlist = null;
    }
  }
  if (from_scratch) {
    s = ha;
    j = 0;
    hu[0] = 256;
    initlig = false;
    initlist = null;
  } else if (s == null) {
    s = curp;  // curp is the glue before ha
    while (link(s) != ha) s = link(s);
    j = 0;
  }
  zflushnodelist(r);
  do {
    int32_t l = j;
    j = reconstitute(j, hn, bchar, hyfchar) + 1;
    if (hyphenpassed == 0) {
      setlink(s, link(holdhead()));
      s = last_of(s);
      if (hyf[j - 1] & 1) {
        l = j;
        hyphenpassed = j - 1;
        setlink(holdhead(), null);
      }
    }
    if (hyphenpassed > 0) {
      do {
        r = zgetnode(words::disc);
        setlink(r, link(holdhead()));
        settype(r, nodetype::disc);
        pointer majortail = r;
        int32_t rcount = 0;
        while (link(majortail) > null) majortail = link(majortail), ++rcount;
        int32_t i = hyphenpassed;
        hyf[i] = 0;
        // The characters hu[l..i] and a hyphen before the break.
        pointer minortail = null;
        setsubtype(r, 0);
        setprebreak(r, null);
        const pointer hyfnode = znewcharacter(hf, hyfchar);
        int32_t c = 0;
        if (hyfnode != null) {
          ++i;
          c = hu[i];
          hu[i] = hyfchar;
          freeavail(hyfnode);
        }
        while (l <= i) {
          l = reconstitute(l, i, fontbchar[hf], non_char) + 1;
          if (link(holdhead()) > null) {
            if (minortail == null)
              setprebreak(r, link(holdhead()));
            else
              setlink(minortail, link(holdhead()));
            minortail = last_of(link(holdhead()));
          }
        }
        if (hyfnode != null) {
          hu[i] = c;
          l = i;
          --i;
        }
        // The characters hu[i + 1..] after the break, until both branches agree.
        minortail = null;
        setpostbreak(r, null);
        int32_t cloc = 0;
        if (bcharlabel[hf] != fontlayout::no_label) {
          --l;
          c = hu[l];
          cloc = l;
          hu[l] = 256;
        }
        while (l < j) {
          do {
            l = reconstitute(l, hn, bchar, non_char) + 1;
            if (cloc > 0) {
              hu[cloc] = c;
              cloc = 0;
            }
            if (link(holdhead()) > null) {
              if (minortail == null)
                setpostbreak(r, link(holdhead()));
              else
                setlink(minortail, link(holdhead()));
              minortail = last_of(link(holdhead()));
            }
          } while (l < j);
          while (l > j) {
            j = reconstitute(j, hn, bchar, non_char) + 1;
            setlink(majortail, link(holdhead()));
            while (link(majortail) > null) majortail = link(majortail), ++rcount;
          }
        }
        if (rcount > 127) {  // too long to replace: the hyphen is dropped
          setlink(s, link(r));
          setlink(r, null);
          zflushnodelist(r);
        } else {
          setlink(s, r);
          setreplacecount(r, static_cast<quarterword>(rcount));
        }
        s = majortail;
        hyphenpassed = j - 1;
        setlink(holdhead(), null);
      } while (hyf[j - 1] & 1);
    }
  } while (j <= hn);
  setlink(s, q);
  zflushlist(initlist);
  initlist = null;
}

}  // namespace

void start_hyphenation_pass() {
  init_trie();
  set_hyph_index();
}

void language_changed_in_paragraph() { set_hyph_index(); }

void hyphenate_following_word() {
  // Without pattern operations and exceptions no word gets a hyphen, and
  // the search would only read the nodes.
  if (fmt_pending::trie.trieopptr == 0 && fmt_pending::hyph.hyphcount == 0) return;
  pointer prevs = curp;
  pointer s = link(prevs);
  if (s == null) return;
  // Up to the first letter: ha is the node before it.
  int32_t c = 0;
  for (;; prevs = s, s = link(prevs)) {
    if (s == null) return;
    if (ischarnode(s)) {
      c = character(s);
      hf = font(s);
    } else if (type(s) == nodetype::ligature) {
      if (ligptr(s) == null) continue;
      c = character(ligptr(s));
      hf = font(ligptr(s));
    } else if (type(s) == nodetype::kern && subtype(s) == kernsub::normal) {
      continue;
    } else if (type(s) == nodetype::whatsit) {
      if (subtype(s) == whatsitkind::language) {
        curlang = whatlang(s);
        lhyf = whatlhm(s);
        rhyf = whatrhm(s);
        set_hyph_index();
      }
      continue;
    } else {
      return;
    }
    const int32_t lc = letter_code(c);
    if (lc != 0) {
      if (lc == c || int_par(intpar::uc_hyph) > 0) break;
      return;
    }
  }
  hyfchar = hyphenchar[hf];
  if (hyfchar < 0 || hyfchar > 255) return;
  ha = prevs;
  // The letters up to hb. A same-font character that ends the word (a
  // period, say) is the right boundary of its ligatures and kerns.
  hn = 0;
  for (;; s = link(s)) {
    if (s == null) break;
    if (ischarnode(s)) {
      if (font(s) != hf) break;
      hyfbchar = character(s);
      c = character(s);
      const int32_t lc = letter_code(c);
      if (lc == 0 || hn == max_word) break;
      hb = s;
      hu[++hn] = c;
      hc[hn] = lc;
      hyfbchar = non_char;
    } else if (type(s) == nodetype::ligature) {
      if (font(ligchar(s)) != hf) break;
      int32_t j = hn;
      pointer q = ligptr(s);
      if (q > null) hyfbchar = character(q);
      bool letters = true;
      for (; q > null; q = link(q)) {
        c = character(q);
        const int32_t lc = letter_code(c);
        if (lc == 0 || j == max_word) {
          letters = false;
          break;
        }
        hu[++j] = c;
        hc[j] = lc;
      }
      if (!letters) break;
      hb = s;
      hn = j;
      hyfbchar = (subtype(s) & 1) ? fontbchar[hf] : non_char;
    } else if (type(s) == nodetype::kern && subtype(s) == kernsub::normal) {
      hb = s;
      hyfbchar = fontbchar[hf];
    } else {
      break;
    }
  }
  // What follows must allow hyphenation, and the word be long enough.
  if (hn < lhyf + rhyf) return;
  for (; s != null; s = link(s)) {
    if (ischarnode(s)) continue;
    const quarterword t = type(s);
    if (t == nodetype::ligature) continue;
    if (t == nodetype::kern) {
      if (subtype(s) != kernsub::normal) break;
      continue;
    }
    if (t == nodetype::whatsit || t == nodetype::glue || t == nodetype::penalty ||
        t == nodetype::ins || t == nodetype::adjust || t == nodetype::mark)
      break;
    return;
  }
  hyphenate();
}
