// The end of the run: write streams closed, the memory statistics written
// straight into the transcript when statistics tracing is on, the output
// finished or the no-pages notice, the transcript closed (and named on the
// terminal when only the terminal still listens), the editor started when
// the user asked for it.
//
// Owns endrunhooks. Reads the usage counters of the pool, main memory, the
// hash and the stacks, the size variables, history, interaction, the edit
// request; writes logfile, logopened and selector.
// The statistics use fixed C texts (they bypass the print routines, as the
// transcript's own heading does). Pool strings are printed only when the
// pool holds this build's texts: a stop during start-up may end the run
// before they are loaded. Whatever ends the process, the transcript is
// closed: a stop inside this routine exits through jumpout without coming
// back here, so an exit handler closes what is still open.
#include "engine/output/endrun.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/filenames.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/nest.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "engine/output/pdf/document.h"
#include "engine/output/dvi/dvi.h"
#include "engine/output/shipout.h"
#include "engine/output/writes/writes.h"
#include "engine/typesetter/hyphenation/patterns.h"
#include "engine/typesetter/fonts/fonts.h"
#include "pool_strings.h"

using namespace layout;

namespace {

// Default seams: a run in which nothing has been shipped or opened.
endrun_counts counts_without_fonts() { return {7, 0, 0}; }
void call_editor_pending() { not_yet_built("calledit"); }

// The pool holds the texts of this build (loaded from the pool file or a format).
bool pool_ready() { return strstart != nullptr && strptr >= txt::first_unused; }

void write_statistics(FILE* f) {
  const endrun_counts c = endrunhooks.counts();
  std::fprintf(f, "%c\n", ' ');
  std::fprintf(f, "%s%s\n", "Here is how much of Vyk's memory", " you used:");
  std::fprintf(f, "%c%ld%s", ' ', static_cast<long>(strptr - initstrptr), " string");
  if (strptr != initstrptr + 1) std::fprintf(f, "%c", 's');
  std::fprintf(f, "%s%ld\n", " out of ", static_cast<long>(maxstrings - initstrptr));
  std::fprintf(f, "%c%ld%s%ld\n", ' ', static_cast<long>(poolptr - initpoolptr),
               " string characters out of ", static_cast<long>(poolsize - initpoolptr));
  std::fprintf(f, "%c%ld%s%ld\n", ' ', static_cast<long>(memwordsused()), " words of memory out of ",
               static_cast<long>(memwordstotal()));
  std::fprintf(f, "%c%ld%s%ld%c%ld\n", ' ', static_cast<long>(cscount),
               " multiletter control sequences out of ", static_cast<long>(hash_size), '+',
               static_cast<long>(hashextra));
  std::fprintf(f, "%c%ld%s%ld%s", ' ', static_cast<long>(c.fmemptr), " words of font info for ",
               static_cast<long>(c.fontptr), " font");
  if (c.fontptr != 1) std::fprintf(f, "%c", 's');
  std::fprintf(f, "%s%ld%s%ld\n", ", out of ", static_cast<long>(fontmemsize), " for ",
               static_cast<long>(fontmax));
  std::fprintf(f, "%c%ld%s", ' ', static_cast<long>(c.hyphcount), " hyphenation exception");
  if (c.hyphcount != 1) std::fprintf(f, "%c", 's');
  std::fprintf(f, "%s%ld\n", " out of ", static_cast<long>(hyphsize));
  std::fprintf(f, "%c%ld%s%ld%s%ld%s%ld%s%ld%s%ld%s%ld%s%ld%s%ld%s%ld%c\n", ' ',
               static_cast<long>(maxinstack), "i,", static_cast<long>(maxneststack), "n,",
               static_cast<long>(maxparamstack), "p,", static_cast<long>(maxbufstack) + 1, "b,",
               static_cast<long>(maxsavestack) + 6, "s stack positions out of ",
               static_cast<long>(stacksize), "i,", static_cast<long>(nestsize), "n,",
               static_cast<long>(paramsize), "p,", static_cast<long>(bufsize), "b,",
               static_cast<long>(savesize), 's');
}

void no_pages_notice() {
  if (pool_ready()) zprintnl(txt::end_no_pages);
}

void finish_pdf_output() {
  if (history == hist::fatal_error_stop) {
    if (pool_ready()) printerr(txt::end_pdf_unfinished);
  } else if (totalpages == 0) {
    no_pages_notice();
  } else {
    pdf_finish_document();
  }
}

void finish_dvi_output() {
  if (totalpages == 0 && curs < 0)
    no_pages_notice();
  else
    finishdvifile();
}

void close_transcript() {
  std::fputc('\n', logfile);
  std::fclose(logfile);
  logfile = nullptr;
  logopened = false;  // nothing may print into the closed file any more
  selector -= 2;
  if (selector == sel::term_only && pool_ready()) {
    zprintnl(txt::end_transcript_in);
    zprint(vykdologname);
    zprintchar('.');
  }
}

// At process exit: a transcript that a stop left open is closed, so that
// nothing written to it is lost.
void close_transcript_at_exit() {
  if (logopened && logfile != nullptr) {
    std::fclose(logfile);
    logfile = nullptr;
    logopened = false;
  }
}

}  // namespace

endrun_hooks default_endrun_hooks() {
  endrun_hooks h;
  h.counts = counts_without_fonts;
  h.calledit = call_editor_pending;
  return h;
}

endrun_hooks endrunhooks = default_endrun_hooks();

void closefilesandterminate() {
  // A stop inside the end of the run comes back here through jumpout: the
  // files are closed by the exit handler then, not by a second pass.
  static bool running = false;
  if (running) {
    // A stop inside the PDF finish leaves the file unfinished: say so.
    if (pdf_finishing() && pool_ready()) printerr(txt::end_pdf_unfinished);
    return;
  }
  running = true;
  closewritestreams();
  if (logopened && logfile != nullptr && zeqtb != nullptr &&
      int_par(intpar::tracing_stats) > 0)
    write_statistics(logfile);
  if (fixedoutput > 0)
    finish_pdf_output();
  else
    finish_dvi_output();
  if (logopened && logfile != nullptr) close_transcript();
  if (pool_ready()) println();  // ends the last line printed here
  if (editnamestart != 0 && interaction > mode_interaction::batch) endrunhooks.calledit();
  running = false;
}

endrun_counts run_counts() { return {fmemptr, fontptr, hyphexceptioncount()}; }

void close_transcript_at_exit_once() {
  static bool registered = false;
  if (!registered) {
    std::atexit(close_transcript_at_exit);
    registered = true;
  }
}
