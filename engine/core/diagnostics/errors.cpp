// Errors and interaction: `error` completes every error report (context,
// then the dialogue in error-stop mode or the help on the transcript in
// the other modes), the ending reports stop the run through succumb and
// jumpout, and pauseforinstructions services an interrupt.
//
// Owns the globals declared in errors.h. Writes selector (normalizeselector,
// the Q answer, the help on the transcript), first/last/buffer (answers are
// read into the line buffer) and, through the error seams, the input stack
// and the scanner state. error may be entered again while it deletes tokens (the
// token reader can report an error of its own), so it keeps its state in
// locals. jumpout runs the end of the run once; a stop inside it exits.
#include "engine/core/diagnostics/errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/core/diagnostics/check.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "frame/options.h"
#include "pool_strings.h"

int interaction = mode_interaction::error_stop;
int history = hist::fatal_error_stop;
int errorcount = 0;
strnumber helpline[max_help_lines] = {};
int helpptr = 0;
bool useerrhelp = false;
bool deletionsallowed = true;
bool setboxallowed = true;
bool OKtointerrupt = true;
volatile int32_t interrupt = 0;
int32_t editnamestart = 0, editnamelength = 0, editline = 0;

// ---------------------------------------------------------------------------
// Default seams: enough for the error routine to run on its own.
namespace {
scanner_token_state default_token_state{0, 0, 0, 1000000};

void no_action() {}
void no_position(int32_t) {}
bool no_editable_file(strnumber*, integer*) { return false; }
bool jobname_always_known() { return true; }
scanner_token_state get_default_token_state() { return default_token_state; }
void set_default_token_state(const scanner_token_state& s) { default_token_state = s; }
void default_end_of_run() {
  std::fflush(stdout);
  if (logopened && logfile != nullptr) std::fflush(logfile);
}
}  // namespace

error_hooks default_error_hooks() {
  error_hooks h;
  h.showcontext = no_action;
  h.clearforerrorprompt = println;
  h.gettoken = no_action;
  h.get_token_state = get_default_token_state;
  h.set_token_state = set_default_token_state;
  h.beginfilereading = no_action;
  h.setloc = no_position;
  h.setlimit = no_position;
  h.editablefile = no_editable_file;
  h.giveerrhelp = no_action;
  h.jobnameknown = jobname_always_known;
  h.openlogfile = no_action;
  h.endofrun = default_end_of_run;
  return h;
}

error_hooks errhooks = default_error_hooks();

void initialize_errors() {
  interaction = interactionoption == interaction_not_given ? mode_interaction::error_stop
                                                           : static_cast<int>(interactionoption);
  deletionsallowed = true;
  setboxallowed = true;
  errorcount = 0;
  helpptr = 0;
  useerrhelp = false;
  interrupt = 0;
  OKtointerrupt = true;
  editnamestart = 0;
  editnamelength = 0;
  editline = 0;
}

// ---------------------------------------------------------------------------
// Help lines. helpline[0] is the last line shown.
void set_help(std::initializer_list<help_block> parts) {
  int total = 0;
  for (const help_block& b : parts) total += b.count;
  VYK_ASSERT(total <= max_help_lines);
  helpptr = total;
  int k = total;
  for (const help_block& b : parts)
    for (int32_t i = 0; i < b.count; ++i) helpline[--k] = b.first + i;
}

void printerr(strnumber s) {
  zprintnl(txt::err_mark);
  zprint(s);
}

// ---------------------------------------------------------------------------
// The dialogue at the error prompt.
namespace {
enum class answer_result { ask_again, resume };

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Digits: delete one or two digits' worth of tokens, then show where the
// input now stands.
void delete_tokens(int c) {
  const scanner_token_state saved = errhooks.get_token_state();
  scanner_token_state during = saved;
  during.alignstate = 1000000;
  errhooks.set_token_state(during);
  OKtointerrupt = false;
  int count = c - '0';
  if (last > first + 1 && is_digit(buffer[first + 1])) count = count * 10 + (buffer[first + 1] - '0');
  for (; count > 0; --count) errhooks.gettoken();  // may report an error of its own
  errhooks.set_token_state(saved);
  OKtointerrupt = true;
  help(txt::err_deleted_help);
  errhooks.showcontext();
}

// E: record the file and line for the editor and end the run. false when
// the context display found no input file.
bool request_edit() {
  strnumber name = 0;
  integer line = 0;
  if (!errhooks.editablefile(&name, &line)) return false;
  editnamestart = strstart[name];
  editnamelength = length(name);
  editline = line;
  jumpout();
}

// H: the pending help (or a default), then the further help for a second H.
void give_help() {
  if (useerrhelp) {
    errhooks.giveerrhelp();
    useerrhelp = false;
  } else {
    if (helpptr == 0) help(txt::err_no_help);
    do {
      --helpptr;
      zprint(helpline[helpptr]);
      println();
    } while (helpptr > 0);
  }
  help(txt::err_more_help);
}

// I: a new terminal level holding the rest of the answer, or a line asked for.
void insert_text() {
  errhooks.beginfilereading();
  if (last > first + 1) {
    errhooks.setloc(first + 1);
    buffer[first] = ' ';
  } else {
    zpromptinput(txt::err_insert_prompt);
    errhooks.setloc(first);
  }
  first = last;
  errhooks.setlimit(last - 1);  // no end-of-line character ends this line
}

// Q, R, S: the new interaction level; after Q only the transcript hears more.
void change_interaction(int c) {
  static constexpr strnumber mode_names[] = {txt::prim_runsilent, txt::prim_runnonstop,
                                             txt::prim_runscrolling};
  errorcount = 0;
  interaction = mode_interaction::batch + c - 'Q';
  zprint(txt::err_mode_now);
  zprintesc(mode_names[interaction]);
  if (c == 'Q') --selector;
  zprint(txt::err_mode_done);
  println();
  updateterminal();
}

void print_menu() {
  strnumber name = 0;
  integer line = 0;
  zprint(txt::err_menu1);
  zprintnl(txt::err_menu2);
  zprintnl(txt::err_menu3);
  if (errhooks.editablefile(&name, &line)) zprint(txt::err_menu_edit);
  if (deletionsallowed) zprintnl(txt::err_menu_delete);
  zprintnl(txt::err_menu_last);
}

answer_result interpret_answer(int c) {
  if (is_digit(c) && deletionsallowed) {
    delete_tokens(c);
    return answer_result::ask_again;
  }
  switch (c) {
    case 'E':
      request_edit();  // returns only when there is no file to edit
      break;
    case 'H':
      give_help();
      return answer_result::ask_again;
    case 'I':
      insert_text();
      return answer_result::resume;
    case 'Q':
    case 'R':
    case 'S':
      change_interaction(c);
      return answer_result::resume;
    case 'X':
      interaction = mode_interaction::scroll;
      jumpout();
    default:
      break;
  }
  print_menu();
  return answer_result::ask_again;
}

// Asks until an answer resumes the run (or ends it).
void ask_user() {
  while (interaction == mode_interaction::error_stop) {
    errhooks.clearforerrorprompt();
    zpromptinput(txt::err_prompt);
    if (last == first) return;
    int c = buffer[first];
    if (c > 96) c -= 32;
    if (interpret_answer(c) == answer_result::resume) return;
  }
}

// In the modes that do not ask: the help goes to the transcript only.
void help_to_transcript() {
  if (interaction > mode_interaction::batch) --selector;
  if (useerrhelp) {
    println();
    errhooks.giveerrhelp();
  } else {
    while (helpptr > 0) {
      --helpptr;
      zprintnl(helpline[helpptr]);
    }
  }
  println();
  if (interaction > mode_interaction::batch) ++selector;
  println();
}
}  // namespace

void error() {
  if (history < hist::error_message_issued) history = hist::error_message_issued;
  zprintchar('.');
  errhooks.showcontext();
  if (interaction == mode_interaction::error_stop) {
    ask_user();  // the answer completes the report, whatever mode it leaves
    return;
  }
  ++errorcount;
  if (errorcount == 100) {
    zprintnl(txt::err_hundred);
    history = hist::fatal_error_stop;
    jumpout();
  }
  help_to_transcript();
}

void zinterror(integer n) {
  zprintchar(' ');
  zprintchar('(');
  zprintint(n);
  zprintchar(')');
  error();
}

// ---------------------------------------------------------------------------
// Ending reports.
void normalizeselector() {
  selector = logopened ? sel::term_and_log : sel::term_only;
  if (!errhooks.jobnameknown()) errhooks.openlogfile();
  if (interaction == mode_interaction::batch) --selector;
}

void succumb() {
  if (interaction == mode_interaction::error_stop) interaction = mode_interaction::scroll;
  if (logopened) error();
  history = hist::fatal_error_stop;
  jumpout();
}

void zfatalerror(strnumber s) {
  normalizeselector();
  printerr(txt::err_fatal);
  help(s);
  succumb();
}

void zoverflowhelp(strnumber s, integer n, help_block h) {
  normalizeselector();
  printerr(txt::err_overflow);
  zprint(s);
  zprintchar('=');
  zprintint(n);
  zprintchar(']');
  help(h);
  succumb();
}

void zoverflow(strnumber s, integer n) { zoverflowhelp(s, n, txt::err_overflow_help); }

void zconfusion(strnumber s) {
  normalizeselector();
  if (history < hist::error_message_issued) {
    printerr(txt::err_confusion);
    zprint(s);
    zprintchar(')');
    help(txt::err_confusion_help);
  } else {
    printerr(txt::err_after_errors);
    help(txt::err_after_errors_help);
  }
  succumb();
}

namespace {
bool ending = false;  // the end of the run has begun

[[noreturn]] void exit_with_history() {
  std::fflush(stdout);
  uexit(history <= hist::warning_issued ? 0 : 1);
}
}  // namespace

void jumpout() {
  // A stop during the end of the run itself must not start it again.
  if (!ending) {
    ending = true;
    errhooks.endofrun();
  }
  updateterminal();
  exit_with_history();
}

void pauseforinstructions() {
  if (!OKtointerrupt) return;
  interaction = mode_interaction::error_stop;
  if (selector == sel::log_only || selector == sel::no_print) ++selector;
  printerr(txt::err_interrupt);
  help(txt::err_interrupt_help);
  deletionsallowed = false;
  error();
  deletionsallowed = true;
  interrupt = 0;
}

namespace {
// "! Internal error (KIND: WHAT)." and the end of the run. Written with C
// strings so that it works however early the run stops (the string pool
// may not be loaded); a second stop while reporting exits at once.
[[noreturn]] void internal_error_stop(const char* kind, const std::string& what) {
  static bool reporting = false;
  if (reporting) {
    std::fflush(stdout);
    std::fprintf(stderr, "! Internal error (%s: %s).\n", kind, what.c_str());
    std::exit(1);
  }
  reporting = true;
  selector = logopened ? sel::term_and_log : sel::term_only;  // loud in every mode
  if ((termoffset > 0 && (selector & 1) != 0) || (fileoffset > 0 && selector >= sel::log_only))
    println();
  print_cstr("! Internal error (");
  print_cstr(kind);
  print_cstr(": ");
  print_cstr(what.c_str());
  print_cstr(").");
  println();
  history = hist::fatal_error_stop;
  jumpout();
}
}  // namespace

void not_yet_built(const char* what) { internal_error_stop("not yet built", what); }

void check_failed(const char* what, const char* file, int line) {
  const char* shown = std::strstr(file, "engine/");  // the path from the source root
  internal_error_stop("broken invariant",
                      std::string(what) + " at " + (shown != nullptr ? shown : file) + ":" + std::to_string(line));
}
