// Pseudo files and nesting warnings (see pseudo.h).
//
// A pseudo file is a one-word header (info: first unread line, link: the
// next older pseudo file) and a chain of line nodes. A line node's word 0
// holds its size in words in the info half and the next line in the link;
// words 1.. hold the characters four to a word in the link half, the first
// in the most significant byte, the last word padded with spaces. Reading a
// line frees its node; ending the text level frees the rest.
//
// The warnings walk the file levels from inopen down while a level's
// recorded group (conditional) is the one being closed, move that record to
// the enclosing one so each mismatch is told once, and print only when one
// of those levels reads a file or a pseudo file (lognesting > 0);
// lognesting > 1 adds the context.
#include "engine/core/input/pseudo.h"

#include "engine/core/expansion/conditionals.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/input/scanner.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "engine/core/text/terminal.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/diagnostics/tracing.h"
#include "pool_strings.h"

pointer pseudofiles = null;

namespace {

integer nesting() { return int_par(layout::intpar::tracing_nesting); }

// The end of a warning: the line end, the context when asked, the history.
void finish_warning() {
  println();
  if (nesting() > 1) showcontext();
  if (history == hist::spotless) history = hist::warning_issued;
}

// While walking down to file level i: whether level i reads a file or a
// pseudo file, not the terminal or a read stream (baseptr steps down past
// token lists and the text levels above i).
bool file_level_at(int32_t i) {
  while (inputstack[baseptr].state == instate::token_list || inputstack[baseptr].index > i)
    --baseptr;
  return inputstack[baseptr].name > inname::terminal_read;
}

void print_if_line(integer l) {
  if (l != 0) {
    zprint(txt::nest_if_line);
    zprintint(l);
  }
}

// Packs the characters strpool[m..l) into a new line node appended after q.
pointer make_line(int32_t m, int32_t l, pointer q) {
  integer sz = (l - m + 7) / 4;
  if (sz < layout::expr::min_line_words) sz = layout::expr::min_line_words;
  pointer r = zgetnode(sz);
  setlink(q, r);
  q = r;
  setinfo(q, sz);
  for (integer w = 1; w < sz; ++w) {
    for (int k = 0; k < 4; ++k) zmem[q + w].setb(k, m < l ? strpool[m++] : ' ');
  }
  return q;
}

}  // namespace

void pseudostart() {
  scangeneraltext();
  const int old = selector;
  selector = sel::new_string;
  ztokenshow(temphead());
  selector = old;
  zflushlist(link(temphead()));
  strroom(1);
  const strnumber s = makestring();
  // Split at the new-line character; a space sentinel ends the pool so the
  // last comparison reads a defined byte.
  strpool[poolptr] = ' ';
  int32_t l = strstart[s];
  const integer nl = int_par(layout::intpar::new_line_char);
  const pointer p = getavail();
  pointer q = p;
  while (l < poolptr) {
    const int32_t m = l;
    while (l < poolptr && strpool[l] != nl) ++l;
    q = make_line(m, l, q);
    if (strpool[l] == nl) ++l;
  }
  setinfo(p, link(p));
  setlink(p, pseudofiles);
  pseudofiles = p;
  zflushstr(s);
  // A text level whose first line is read at once.
  beginfilereading();
  line = 0;
  curinput.limit = curinput.start;
  curinput.loc = curinput.limit + 1;
  if (int_par(layout::intpar::tracing_scan_tokens) > 0) {
    if (termoffset > maxprintline - layout::expr::pseudo_shown_mark_column) println();
    else if (termoffset > 0 || fileoffset > 0) zprintchar(' ');
    curinput.name = inname::pseudo_shown;
    zprint(txt::pseudo_open);
    ++openparens;
    updateterminal();
  } else {
    curinput.name = inname::pseudo;
  }
}

bool pseudoinput() {
  last = first;
  const pointer p = info(pseudofiles);
  if (p == null) return false;
  setinfo(pseudofiles, link(p));
  const integer sz = info(p);
  if (4 * sz - 3 >= bufsize - last) {
    curinput.loc = first;
    curinput.limit = first - 1;
    zoverflow(txt::buffer_size, bufsize);
  }
  for (pointer r = p + 1; r <= p + sz - 1; ++r) {
    for (int k = 0; k < 4; ++k) buffer[last + k] = static_cast<uint8_t>(zmem[r].b(k));
    last += 4;
  }
  if (last >= maxbufstack) maxbufstack = last + 1;
  while (last > first && buffer[last - 1] == ' ') --last;
  zfreenode(p, sz);
  return true;
}

void pseudoclose() {
  const pointer p = link(pseudofiles);
  pointer q = info(pseudofiles);
  freeavail(pseudofiles);
  pseudofiles = p;
  while (q != null) {
    const pointer r = q;
    q = link(r);
    zfreenode(r, info(r));
  }
}

void groupwarning() {
  baseptr = inputptr;
  inputstack[baseptr] = curinput;
  int32_t i = inopen;
  bool w = false;
  while (grpstack[i] == curboundary && i > 0) {
    if (nesting() > 0 && file_level_at(i)) w = true;
    grpstack[i] = saveindex(saveptr);
    --i;
  }
  if (w) {
    zprintnl(txt::nest_warning);
    zprintgroup(true);
    zprint(txt::nest_other_file);
    finish_warning();
  }
}

void ifwarning() {
  baseptr = inputptr;
  inputstack[baseptr] = curinput;
  int32_t i = inopen;
  bool w = false;
  while (ifstack[i] == condptr) {
    if (nesting() > 0 && file_level_at(i)) w = true;
    ifstack[i] = link(condptr);
    --i;
  }
  if (w) {
    zprintnl(txt::nest_warning);
    zprintcmdchr(layout::cmd::if_test, curif);
    print_if_line(ifline);
    zprint(txt::nest_other_file);
    finish_warning();
  }
}

void filewarning() {
  {
    const int32_t p = saveptr;
    const quarterword l = curlevel, c = curgroup;
    saveptr = curboundary;
    while (grpstack[inopen] != saveptr) {
      --curlevel;
      zprintnl(txt::nest_file_ended);
      zprintgroup(true);
      zprint(txt::nest_incomplete);
      curgroup = savelevel(saveptr);
      saveptr = saveindex(saveptr);
    }
    saveptr = p;
    curlevel = l;
    curgroup = c;
  }
  {
    const pointer p = condptr;
    const uint8_t l = iflimit, c = curif;
    const integer i = ifline;
    while (ifstack[inopen] != condptr) {
      zprintnl(txt::nest_file_ended);
      zprintcmdchr(layout::cmd::if_test, curif);
      if (iflimit == iflim::fi_code) zprintesc(txt::prim_otherwise);
      print_if_line(ifline);
      zprint(txt::nest_incomplete);
      ifline = iflinefield(condptr);
      curif = static_cast<uint8_t>(subtype(condptr));
      iflimit = static_cast<uint8_t>(type(condptr));
      condptr = link(condptr);
    }
    condptr = p;
    iflimit = l;
    curif = c;
    ifline = i;
  }
  finish_warning();
}

void initialize_pseudo() { pseudofiles = null; }

void groupfilecheck() {
  if (grpstack[inopen] == curboundary) groupwarning();
}
