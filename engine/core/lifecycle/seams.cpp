/*
 * Fills the two global hook tables with the engine's real routines and can report which entries
 * still equal their defaults. connect_seams does the full job, taking in connect_input_error_seams
 * for the part that needs only the input side. seams_left_at_default changes nothing: it compares
 * the live tables with freshly made default ones, so it can be called at any point.
 */
#include "engine/core/lifecycle/seams.h"

#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/input/filenames.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/input/scanner.h"
#include "engine/core/lifecycle/sysdeps.h"
#include "engine/output/endrun.h"
#include "engine/output/pdf/stubs.h"
#include "engine/typesetter/control/modeind.h"

// Leaves the other errhooks entries and all of endrunhooks as they were. Starting from default
// tables, seams_left_at_default then still lists seven names: five of errhooks and two of
// endrunhooks.
void connect_input_error_seams() {
  errhooks.clearforerrorprompt = clearforerrorprompt;
  errhooks.gettoken = gettoken;
  errhooks.get_token_state = get_token_state;
  errhooks.set_token_state = set_token_state;
  errhooks.beginfilereading = beginfilereading;
  errhooks.setloc = set_loc;
  errhooks.setlimit = set_limit;
  errhooks.editablefile = editable_file;
}

void connect_seams() {
  connect_input_error_seams();
  errhooks.showcontext = showcontext;
  errhooks.giveerrhelp = giveerrhelp;
  errhooks.jobnameknown = job_name_known;
  errhooks.openlogfile = openlogfile;
  errhooks.endofrun = closefilesandterminate;

  endrunhooks.counts = run_counts;
  endrunhooks.calledit = edit_request;
  // A call with its own effect, not a pointer assignment; connect_input_error_seams alone does not
  // trigger it.
  close_transcript_at_exit_once();
}

std::vector<std::string> seams_left_at_default() {
  const error_hooks e = default_error_hooks();
  const endrun_hooks r = default_endrun_hooks();
  std::vector<std::string> left;
  // Nothing enumerates the fields of the hook tables, so a new hook needs its own line below, or a
  // forgotten connection goes unreported.
  auto check = [&left](bool at_default, const char* name) {
    if (at_default) left.emplace_back(name);
  };
  check(errhooks.showcontext == e.showcontext, "errhooks.showcontext");
  check(errhooks.clearforerrorprompt == e.clearforerrorprompt, "errhooks.clearforerrorprompt");
  check(errhooks.gettoken == e.gettoken, "errhooks.gettoken");
  check(errhooks.get_token_state == e.get_token_state, "errhooks.get_token_state");
  check(errhooks.set_token_state == e.set_token_state, "errhooks.set_token_state");
  check(errhooks.beginfilereading == e.beginfilereading, "errhooks.beginfilereading");
  check(errhooks.setloc == e.setloc, "errhooks.setloc");
  check(errhooks.setlimit == e.setlimit, "errhooks.setlimit");
  check(errhooks.editablefile == e.editablefile, "errhooks.editablefile");
  check(errhooks.giveerrhelp == e.giveerrhelp, "errhooks.giveerrhelp");
  check(errhooks.jobnameknown == e.jobnameknown, "errhooks.jobnameknown");
  check(errhooks.openlogfile == e.openlogfile, "errhooks.openlogfile");
  check(errhooks.endofrun == e.endofrun, "errhooks.endofrun");
  check(endrunhooks.counts == r.counts, "endrunhooks.counts");
  check(endrunhooks.calledit == r.calledit, "endrunhooks.calledit");
  return left;
}
