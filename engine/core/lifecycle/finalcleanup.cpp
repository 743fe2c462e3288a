// The final clean-up after the main loop. It makes sure a transcript
// exists, ends every input level still open (closing their files), prints
// the parentheses still owed for files, reports the groups and conditionals
// the document left open, hints at the transcript after trouble, and
// writes the format file when an INI run ended with the format command.
//
// Reads curchr (0 end, 1 format), curlevel,
// history, interaction, iniversion, jobname, the extended-mode switch.
// Writes the input stack, openparens, the condition stack (every node is
// popped and freed, restoring ifline and curif as it goes), the selector
// for the hint, and the current marks before a dump.
#include "engine/core/lifecycle/finalcleanup.h"

#include <iterator>

#include "engine/core/expansion/conditionals.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/filenames.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/fmtfile.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/input/scanner.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/typesetter/control/modeind.h"
#include "engine/typesetter/page/page.h"
#include "frame/options.h"
#include "pool_strings.h"

using namespace layout;

namespace {

constexpr halfword dump_modifier = 1;  // the stop command's modifier for the format command


// Every input level: token lists are ended, files closed.
void end_input_levels() {
  while (inputptr > 0) {
    if (curinput.state == instate::token_list)
      endtokenlist();
    else
      endfilereading();
  }
  while (openparens > 0) {
    zprint(txt::fc_close_paren);
    --openparens;
  }
}

// "(\endrun" on a new line: the start of both reports.
void begin_ending_report() {
  zprintnl('(');
  zprintesc(txt::prim_endrun);
}

void report_open_groups() {
  if (curlevel <= level_one) return;
  begin_ending_report();
  zprint(txt::fc_inside_group);
  zprintint(curlevel - level_one);
  zprintchar(')');
  if constexpr (extended) {
    if (Ozramode == 1) showsavegroups();
  }
}

// Innermost first; each node gives back the state of the enclosing conditional.
void report_open_conditionals() {
  while (condptr != null) {
    begin_ending_report();
    zprint(txt::fc_while_cond);
    zprintcmdchr(cmd::if_test, curif);
    if (ifline != 0) {
      zprint(txt::fc_cond_from_line);
      zprintint(ifline);
    }
    zprint(txt::fc_cond_still_open);
    ifline = iflinefield(condptr);
    curif = static_cast<uint8_t>(subtype(condptr));
    tempptr = condptr;
    condptr = link(condptr);
    --conddepth;
    zfreenode(tempptr, if_node_size);
  }
}

// After trouble the terminal is told that the transcript says more.
void hint_at_transcript() {
  if (history == hist::spotless) return;
  if (history != hist::warning_issued && interaction >= mode_interaction::error_stop) return;
  if (selector != sel::term_and_log) return;
  selector = sel::term_only;
  zprintnl(txt::fc_see_transcript);
  selector = sel::term_and_log;
}

void dump_format() {
  if (!iniversion) {
    zprintnl('(');
    zprintesc(txt::prim_makeformat);
    zprint(txt::fc_dump_ini_only);
    return;
  }
  for (pointer& m : curmark) {
    if (m != null) zdeletetokenref(m);
  }
  destroymarkclasses();
  flushdiscards();
  storefmtfile();
}

}  // namespace



void finalcleanup() {
  const halfword c = curchr;
  if (jobname == 0) openlogfile();
  end_input_levels();
  report_open_groups();
  report_open_conditionals();
  hint_at_transcript();
  if (c == dump_modifier) dump_format();
}
