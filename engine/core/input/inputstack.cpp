// The input stack: pushing and popping levels, starting and ending token
// lists, putting tokens back, and the text levels of files and the terminal.
//
// Owns the globals of inputstack.h. Writes main memory (one-word token
// nodes and reference counts), `first` (a text level gives its buffer
// region back when it ends), OKtointerrupt around the put-back of an error.
// Reads curtok (scanner.h), curboundary (save.h), the macro-tracing
// parameter, and the current conditional (condptr).
//
// Ownership of what a level reads: backed-up and inserted lists belong to
// their level and are released whole at its end; a macro body, a token
// parameter, a mark or a write text is shared, and the level holds one
// reference to it; a macro level also owns the arguments pushed for it
// (paramstack[limit .. paramptr-1]). Arguments and templates are owned by
// others and are left alone.
#include "engine/core/input/inputstack.h"

#include <cstdlib>

#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/expansion/conditionals.h"
#include "engine/core/input/pseudo.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/nest.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/input/scanner.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "frame/fileio.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

inputstate* inputstack = nullptr;
int32_t inputptr = 0;
int32_t maxinstack = 0;
inputstate curinput;
int32_t inopen = 0;
int32_t openparens = 0;
FILE** inputfile = nullptr;
integer line = 0;
integer* linestack = nullptr;
int32_t* eofseen = nullptr;
int32_t* grpstack = nullptr;
pointer* ifstack = nullptr;
pointer* paramstack = nullptr;
int32_t paramptr = 0;
int32_t maxparamstack = 0;
integer alignstate = align_balanced;
int32_t baseptr = 0;
pointer defref = null;
pointer warningindex = null;
int32_t scannerstatus = scanstatus::normal;

// ---------------------------------------------------------------------------
// Levels.

void input_stack_overflow() { zoverflow(txt::in_stack_size, stacksize); }

void pushinput() {
  if (inputptr > maxinstack) {
    maxinstack = inputptr;
    if (inputptr == stacksize) input_stack_overflow();
  }
  inputstack[inputptr] = curinput;
  ++inputptr;
}

namespace {

// The trace of a token-list parameter, mark or write text being started:
// its name, an arrow and the list.
void trace_token_list(pointer p, uint8_t kind) {
  begindiagnostic();
  zprintnl(empty_string);
  if (kind == tokkind::mark_text) {
    zprintesc(txt::prim_marker);
  } else if (kind == tokkind::write_text) {
    zprintesc(txt::prim_writeline);
  } else {
    zprintcmdchr(layout::cmd::assign_toks,
                             layout::toks_par_loc(tokkind::tokpar_of(kind)));
  }
  zprint(txt::in_trace_arrow);
  ztokenshow(p);
  zenddiagnostic(false);
}

}  // namespace

void zbegintokenlist(pointer p, quarterword t) {
  pushinput();
  curinput.state = instate::token_list;
  curinput.start = p;
  curinput.index = static_cast<uint8_t>(t);
  if (t < tokkind::macro) {
    curinput.loc = p;
    return;
  }
  addtokenref(p);
  if (t == tokkind::macro) {
    curinput.limit = paramptr;  // the caller sets loc to the body's first token
    return;
  }
  curinput.loc = link(p);
  if (int_par(layout::intpar::tracing_macros) > 1) trace_token_list(p, static_cast<uint8_t>(t));
}

void endtokenlist() {
  const uint8_t kind = curinput.index;
  if (kind >= tokkind::backed_up) {
    if (kind <= tokkind::inserted) {
      zflushlist(curinput.start);
    } else {
      zdeletetokenref(curinput.start);
      if (kind == tokkind::macro) {
        while (paramptr > curinput.limit) {
          --paramptr;
          zflushlist(paramstack[paramptr]);
        }
      }
    }
  } else if (kind == tokkind::u_template) {
    if (alignstate > 500000)
      alignstate = 0;
    else
      zfatalerror(txt::in_interwoven);
  }
  popinput();
  if (interrupt != 0) pauseforinstructions();
}

void backinput() {
  while (curinput.state == instate::token_list && curinput.loc == null) endtokenlist();
  const pointer p = getavail();
  setinfo(p, curtok);
  if (curtok < tok::right_brace_limit) {
    if (curtok < tok::left_brace_limit)
      --alignstate;
    else
      ++alignstate;
  }
  pushinput();
  curinput.state = instate::token_list;
  curinput.start = p;
  curinput.loc = p;
  curinput.index = tokkind::backed_up;
}

void backerror() {
  OKtointerrupt = false;
  backinput();
  OKtointerrupt = true;
  error();
}

void inserror() {
  OKtointerrupt = false;
  backinput();
  curinput.index = tokkind::inserted;
  OKtointerrupt = true;
  error();
}

// ---------------------------------------------------------------------------
// Text levels.

void beginfilereading() {
  if (inopen == maxinopen) zoverflow(txt::in_text_levels, maxinopen);
  if (first >= bufsize) zoverflow(txt::buffer_size, bufsize);  // a line may end exactly at the end
  ++inopen;
  pushinput();
  curinput.index = static_cast<uint8_t>(inopen);
  if constexpr (layout::extended) {
    eofseen[inopen] = 0;
    grpstack[inopen] = curboundary;
    ifstack[inopen] = condptr;
  }
  linestack[inopen] = line;
  curinput.start = first;
  curinput.state = instate::mid_line;
  curinput.name = inname::terminal;
}

void endfilereading() {
  first = curinput.start;
  line = linestack[curinput.index];
  if (curinput.name > inname::last_special) {
    aclose(inputfile[curinput.index]);
    inputfile[curinput.index] = nullptr;
  } else if constexpr (layout::extended) {
    if (curinput.name >= inname::pseudo) pseudoclose();
  }
  popinput();
  --inopen;
}

void clearforerrorprompt() {
  while (curinput.state != instate::token_list && curinput.name == inname::terminal &&
         inputptr > 0 && curinput.loc > curinput.limit)
    endfilereading();
  println();
}

// ---------------------------------------------------------------------------
// Start-up.

void allocate_inputstack() {
  // A second call (a format load, or a test's fresh state) replaces the tables.
  std::free(inputstack);
  std::free(inputfile);
  std::free(linestack);
  std::free(eofseen);
  std::free(grpstack);
  std::free(ifstack);
  std::free(paramstack);
  const size_t files = static_cast<size_t>(maxinopen) + 1;
  inputstack = static_cast<inputstate*>(xcalloc(static_cast<size_t>(stacksize) + 1, sizeof(inputstate)));
  inputfile = static_cast<FILE**>(xcalloc(files, sizeof(FILE*)));
  linestack = static_cast<integer*>(xcalloc(files, sizeof(integer)));
  if constexpr (layout::extended) {
    eofseen = static_cast<int32_t*>(xcalloc(files, sizeof(int32_t)));
    grpstack = static_cast<int32_t*>(xcalloc(files, sizeof(int32_t)));
    ifstack = static_cast<pointer*>(xcalloc(files, sizeof(pointer)));
  }
  paramstack = static_cast<pointer*>(xcalloc(static_cast<size_t>(paramsize) + 1, sizeof(pointer)));
}

void initialize_inputstack() {
  inputptr = 0;
  maxinstack = 0;
  inopen = 0;
  openparens = 0;
  paramptr = 0;
  maxparamstack = 0;
  if constexpr (layout::extended) {
    if (grpstack != nullptr) grpstack[0] = 0;
    if (ifstack != nullptr) ifstack[0] = null;
  }
  scannerstatus = scanstatus::normal;
  warningindex = null;
  defref = null;
  baseptr = 0;
  curinput = inputstate{};
  curinput.state = instate::new_line;
  curinput.index = 0;
  curinput.start = 1;
  curinput.loc = 1;
  curinput.limit = 0;
  curinput.name = inname::terminal;
  line = 0;
  forceeof = false;
  alignstate = align_balanced;
}

// ---------------------------------------------------------------------------
// The small forms the error routine, the save stack and the nest use.

scanner_token_state get_token_state() { return {curtok, curcmd, curchr, alignstate}; }
void set_token_state(const scanner_token_state& s) {
  curtok = s.tok;
  curcmd = s.cmd;
  curchr = s.chr;
  alignstate = s.alignstate;
}
void set_loc(int32_t v) { curinput.loc = v; }
void set_limit(int32_t v) { curinput.limit = v; }

// The context display stops at the bottom level or at a real file; only
// the latter can be edited.
bool editable_file(strnumber* name, integer* l) {
  if (baseptr <= 0) return false;
  *name = inputstack[baseptr].name;
  *l = line;
  return true;
}

integer current_line() { return line; }

void back_token(halfword t) {
  const halfword saved = curtok;
  curtok = t;
  backinput();
  curtok = saved;
}

// Puts t in front of the backed-up list on top, as reading it would expect.
void prepend_token(halfword t) {
  const pointer p = getavail();
  setinfo(p, t);
  setlink(p, curinput.loc);
  curinput.start = p;
  curinput.loc = p;
  if (t < tok::right_brace_limit) {
    if (t < tok::left_brace_limit)
      --alignstate;
    else
      ++alignstate;
  }
}

bool inputstack_check_invariants() {
  if (inputptr < 0 || inputptr > stacksize || maxinstack < 0) return false;
  if (paramptr < 0 || paramptr > paramsize || inopen < 0 || inopen > maxinopen) return false;
  int32_t files = 0;
  for (int32_t k = 0; k <= inputptr; ++k) {
    const inputstate& s = k == inputptr ? curinput : inputstack[k];
    if (s.state == instate::token_list) {
      if (s.index > tokkind::write_text) return false;
      if (s.index == tokkind::macro && (s.limit < 0 || s.limit > paramptr)) return false;
    } else if (s.state == instate::mid_line || s.state == instate::skip_blanks ||
               s.state == instate::new_line) {
      if (k > 0) {
        ++files;
        if (s.index != files) return false;  // file levels are numbered from the bottom
      }
      if (s.start < 0 || s.start > bufsize || s.limit > bufsize) return false;
    } else {
      return false;
    }
  }
  return files == inopen;
}
