// Extension commands 0-5.
#include "engine/typesetter/extensions/extensions.h"

#include <cstdlib>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/input/filenames.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/input/scanner.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/output/writes/writes.h"
#include "engine/typesetter/extensions/pdfcommands.h"
#include "engine/typesetter/control/maincontrol.h"
#include "engine/typesetter/lists/lists.h"
#include "pool_strings.h"

using namespace layout;

namespace {

constexpr integer language_count = 256;  // languages 1..255; anything else is 0

void do_open() {
  znewwritewhatsit(words::open);
  scanoptionalequals();
  scanfilename();
  setopenname(tail(), curname);
  setopenarea(tail(), curarea);
  setopenext(tail(), curext);
}

void do_write() {
  // Scanning the stream number overwrites curcs, so the write command's own value is kept here.
  const pointer k = curcs;
  znewwritewhatsit(2);
  curcs = k;  // a runaway text is reported against the write command
  // The text is stored unexpanded, whereas do_special passes true to expand it at once.
  zscantoks(false, false);
  setwritetokens(tail(), defref);
}

// A close scans a stream number like a write but has no text, hence the null.
void do_close() {
  znewwritewhatsit(2);
  setwritetokens(tail(), null);
}

void do_special() {
  znewwhatsit(whatsitkind::special, 2);
  setwhatstream(tail(), null);  // a special has no stream: the field is null
  zscantoks(false, true);
  setwritetokens(tail(), defref);
}

void do_immediate() {
  getxtoken();
  if (curcmd == cmd::extension && curchr <= extcode::close) {
    // The node that doextension appends is carried out and freed at once; the list is then cut
    // back to p, whose link would otherwise point at freed memory.
    const pointer p = tail();
    doextension();
    zoutwhat(tail());
    zflushnodelist(tail());
    tail() = p;
    setlink(p, null);
    return;
  }
  if (curcmd == cmd::extension && (curchr == 7 || curchr == 9 || curchr == 11))
    not_yet_built("immediate PDF objects");
  backinput();
}

void do_language() {
  // The absolute value also admits restricted horizontal mode, whose code is negative.
  if (std::abs(static_cast<int32_t>(mode())) != listmode::horizontal) {
    reportillegalcase();
    return;
  }
  scanint();
  setclang(curval > 0 && curval < language_count ? curval : 0);
  tailappend(znewlanguage(clang()));
}

}  // namespace

// Only type and subtype are set; callers fill the rest through tail(), which is now this node.
void znewwhatsit(quarterword s, integer w) {
  const pointer p = zgetnode(w);
  settype(p, nodetype::whatsit);
  setsubtype(p, s);
  tailappend(p);
}

void znewwritewhatsit(integer w) {
  // curchr is taken as the subtype first, since scanning the number below changes it.
  znewwhatsit(static_cast<quarterword>(curchr), w);
  // The size tells open from write and close: open takes 0 to 15, the others any integer, so -1
  // becomes log_only.
  if (w != words::open) {
    scanint();
    if (curval < 0)
      curval = stream::log_only;
    else if (curval >= stream::files && curval != stream::shell)
      curval = stream::term_and_log;
  } else {
    scanfourbitint();
  }
  setwhatstream(tail(), curval);
}

void doextension() {
  switch (curchr) {
    case extcode::open: do_open(); break;
    case extcode::write: do_write(); break;
    case extcode::close: do_close(); break;
    case extcode::special: do_special(); break;
    case extcode::immediate: do_immediate(); break;
    case extcode::language: do_language(); break;
    default:
      // Codes above language up to last go to the PDF commands; any other unlisted code is an
      // internal error.
      if (curchr > extcode::language && curchr <= extcode::last) {
        pdfextension();
        return;
      }
      zconfusion(txt::ext_confusion);
  }
}
