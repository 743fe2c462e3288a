// The initial values of the engine tables. Each module gives its own
// globals their start values in initialize_<module>() (INI-only values in
// initialize_<module>_ini()); this file calls them in the order the engine
// needs: the character tables first (printing depends on them), then the
// interaction, the lists, the table of equivalents and the save stack,
// and, in INI mode, fixed memory before the table of equivalents (which
// counts its references to the zero glue) and the identification last.
//
// Writes, through those calls, nearly every module's globals; itself it
// sets only the start-up globals (startup.h): the format identification
// and the extended-mode switch with its register limit.
// Pieces that have no module yet are marked "pending" where their call goes.
#include "engine/core/lifecycle/init.h"
#include "engine/typesetter/hyphenation/hyph_format.h"

#include "engine/core/expansion/conditionals.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/filenames.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/nest.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/print.h"
#include "engine/core/input/pseudo.h"
#include "engine/core/tables/save.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/control/maincontrol.h"
#include "engine/typesetter/control/modeind.h"
#include "engine/typesetter/page/page.h"
#include "engine/output/dvi/dvi.h"
#include "engine/output/shipout.h"
#include "engine/output/writes/writes.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/pdfship.h"
#include "engine/output/pdf/stream.h"
#include "engine/typesetter/fonts/expansion.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/pack/pack.h"
#include "frame/charset.h"
#include "frame/options.h"
#include "pool_strings.h"

namespace {

// Every run.
void initialize_every_run() {
  initialize_charset();   // xchr, xord, then setupcharset
  initialize_errors();    // interaction from the option, error counters
  initialize_print();
  initialize_nest();      // outermost vertical list
  initialize_page();      // empty page, no insertions, no page routine
  initialize_eqtb();      // word-region levels, nonewcontrolsequence, magset
  initialize_save();      // empty save stack at level 1
  initialize_expand();        // no macro call in progress, the current marks null
  initialize_scanning();      // curval, curvallevel, radix, curorder
  initialize_toklists();
  initialize_conditionals();  // no conditional open, the read streams closed
  initialize_shipout();       // no page shipped, no output format fixed
  initialize_dvi();           // DVI buffer halves, no movements, no page before
  initialize_pack();           // nothing collected, no badness
  initialize_expansion();      // no expanded instance has failed to load
  // pending: alignment pointers
  // pending: hyphenation exceptions
  initialize_lists();         // the character loop's flags, no block in construction
  initialize_assign();
  initialize_modeind();       // read streams closed
  initialize_writes();        // write streams closed
  // pending: PDF extension state, extended-mode bidirectional state,
  // pseudo files
  initialize_sparse();        // no saved sparse records, no mark class
  initialize_pseudo();        // no pseudo file open
  initialize_filenames();     // stopatspace
  initialize_display();
  initialize_tracing();
  initialize_pdfbuf();        // the file header in the buffer, nothing written
  initialize_pdf_stream();    // no PDF file, no stream, no text object
  initialize_pdf_ship();      // no page shipped
  formatident = 0;
  initialize_primitives();  // quilbenabledp off
}

// INI mode only: the tables a format would otherwise supply.
void initialize_ini_tables() {
  initialize_memory_ini();  // fixed memory; the table below refers to its zero glue
  initialize_eqtb_ini();  // whole table, hash counters, frozen names
  // pending: pattern counters (operation hash, trieused)
  fmt_pending::trie.trienotready = true;  // nothing packed in this run (an earlier run in the process may have)
  formatident = txt::init_ini_ident;
  Ozramode = 0;
  maxregnum = layout::max_reg_num_base;
  maxreghelpline = txt::init_reg_limit_base;
  initialize_sparse_ini();    // sparse-register trees empty
}

}  // namespace

void initialize() {
  initialize_every_run();
  if (iniversion) initialize_ini_tables();
}
