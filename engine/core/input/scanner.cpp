// The lexical scanner: `getnext` delivers the next unexpanded token from the
// current input level, reading new lines of files and of the terminal when a
// line is used up and ending the levels that are exhausted.
//
// Owns curcmd, curchr, curcs, curtok, forceeof and skipline.
// Writes the input stack, buffer/first/last (double-caret reduction inside
// names shortens the line in place; new lines are read at `first`),
// alignstate and deletionsallowed. Reads the category codes and the table of
// equivalents directly (inline accessors of eqtb.h).
//
// getnext is the engine's innermost loop: a text level dispatches once on
// state + category (the states are 16 apart), allocates nothing and calls
// out only for control-sequence lookup, line ends and errors.
#include "engine/core/input/scanner.h"

#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/expansion/conditionals.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/pseudo.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/text/terminal.h"
#include "engine/typesetter/align/stubs.h"
#include "frame/fileio.h"
#include "pool_strings.h"

quarterword curcmd = 0;
halfword curchr = 0;
pointer curcs = 0;
halfword curtok = 0;
bool forceeof = false;
integer skipline = 0;

namespace {

namespace cmd = layout::cmd;

// The modifier that marks an expandable token suppressed by the
// do-not-expand marker: it reads as the do-nothing command.

inline bool is_hex(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
inline int hex_value(int c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The code that the double-caret form with following character x (and, for
// two hexadecimal digits, y) stands for.
inline int caret_code(int x) { return x < 64 ? x + 64 : x - 64; }

// Meaning of the control sequence in curcs, with the outer check.
inline void take_meaning() {
  curcmd = eqtype(curcs);
  curchr = equiv(curcs);
  if (curcmd >= cmd::outer_call) checkoutervalidity();
}

// A double-caret form inside a control-sequence name: the character before
// position k (category cat) is a superscript character repeated at k. The
// reduced code replaces the first caret and the rest of the line moves down;
// true when a reduction was made (the name is then scanned again).
bool reduce_caret_in_name(int32_t k, int c, int32_t cat) {
  if (cat != cmd::sup_mark || buffer[k] != c || k >= curinput.limit) return false;
  const int x = buffer[k + 1];
  if (x >= 128) return false;
  int32_t d = 2;
  int code = caret_code(x);
  if (is_hex(x) && k + 2 <= curinput.limit && is_hex(buffer[k + 2])) {
    d = 3;
    code = 16 * hex_value(x) + hex_value(buffer[k + 2]);
  }
  buffer[k - 1] = static_cast<uint8_t>(code);
  curinput.limit -= d;
  first -= d;
  for (; k <= curinput.limit; ++k) buffer[k] = buffer[k + d];
  return true;
}

// After an escape character: sets curcs and the state; loc moves past the name.
void scan_control_sequence() {
  if (curinput.loc > curinput.limit) {
    curcs = layout::null_cs;  // an escape character ends the line
    return;
  }
  for (;;) {
    int32_t k = curinput.loc;
    int c = buffer[k];
    int32_t cat = cat_code(c);
    ++k;
    curinput.state = (cat == cmd::letter || cat == cmd::spacer) ? instate::skip_blanks
                                                                : instate::mid_line;
    if (cat == cmd::letter && k <= curinput.limit) {
      do {
        c = buffer[k];
        cat = cat_code(c);
        ++k;
      } while (cat == cmd::letter && k <= curinput.limit);
      if (reduce_caret_in_name(k, c, cat)) continue;
      if (cat != cmd::letter) --k;
      if (k > curinput.loc + 1) {
        curcs = zidlookup(curinput.loc, k - curinput.loc);
        curinput.loc = k;
        return;
      }
    } else if (reduce_caret_in_name(k, c, cat)) {
      continue;
    }
    curcs = layout::single_base + buffer[curinput.loc];
    ++curinput.loc;
    return;
  }
}

// The character at the end of each line; false when it is outside 0..255
// (then lines end without one).
inline bool end_line_char_active() {
  const integer c = int_par(layout::intpar::end_line_char);
  return c >= 0 && c <= 255;
}

// Puts the end-of-line character after the line in buffer[start .. limit-1]
// (or drops the position when it is inactive) and starts reading the line.
void finish_line() {
  if (end_line_char_active())
    buffer[curinput.limit] = static_cast<uint8_t>(int_par(layout::intpar::end_line_char));
  else
    --curinput.limit;
  first = curinput.limit + 1;
  curinput.loc = curinput.start;
}

void invalid_character() {
  printerr(txt::scan_invalid_char);
  help(txt::scan_invalid_help);
  deletionsallowed = false;
  error();
  deletionsallowed = true;
}

enum class line_end { next_line, restart, read_ended };

// Extended mode: the end of a file or pseudo file warns when a group or a
// conditional that was open in it is still open.
void check_file_nesting() {
  if constexpr (layout::extended) {
    if (int_par(layout::intpar::tracing_nesting) > 0 &&
        (grpstack[inopen] != curboundary || ifstack[inopen] != condptr))
      filewarning();
  }
}

// The next line of a file or pseudo file level; restart when the level ended
// (or the end-of-file list was begun).
line_end next_file_line() {
  ++line;
  first = curinput.start;
  if (!forceeof) {
    bool got;
    if constexpr (layout::extended) {
      got = curinput.name <= inname::pseudo_shown ? pseudoinput()
                                                  : input_line(inputfile[curinput.index]);
    } else {
      got = input_line(inputfile[curinput.index]);
    }
    if (got) {
      firmuptheline();
    } else {
      if constexpr (layout::extended) {
        const pointer eof_list = toks_par(layout::tokpar::every_eof);
        if (eof_list != null && eofseen[curinput.index] == 0) {
          curinput.limit = first - 1;  // an empty line: the file ends after the list
          eofseen[curinput.index] = 1;
          zbegintokenlist(eof_list, tokkind::every_eof_text);
          return line_end::restart;
        }
      }
      forceeof = true;
    }
  }
  if (forceeof) {
    check_file_nesting();
    if (!layout::extended || curinput.name > inname::pseudo) {  // files and traced pseudo files
      zprintchar(')');
      --openparens;
      updateterminal();
    }
    forceeof = false;
    endfilereading();
    checkoutervalidity();
    return line_end::restart;
  }
  finish_line();
  return line_end::next_line;
}

// The terminal ran out: inserted text ends; at the bottom level the user is
// asked for another line, or the run ends when nobody can answer.
line_end next_terminal_line() {
  if (inputptr > 0) {
    endfilereading();
    return line_end::restart;
  }
  if (selector < sel::log_only) errhooks.openlogfile();
  if (interaction <= mode_interaction::nonstop) zfatalerror(txt::scan_no_end);
  if (!end_line_char_active()) ++curinput.limit;
  if (curinput.limit == curinput.start) {
    zprintnl(txt::scan_type_command);
    zprintesc(txt::prim_endrun);
    zprint(txt::scan_type_command_end);
  }
  println();
  first = curinput.start;
  zpromptinput('*');
  curinput.limit = last;
  finish_line();
  return line_end::next_line;
}

// The current line is used up.
line_end end_of_line() {
  curinput.state = instate::new_line;
  line_end r;
  if (curinput.name > inname::terminal_read) {
    r = next_file_line();
  } else if (curinput.name != inname::terminal) {
    curcmd = 0;  // a read stream's line has ended: the reader sees it
    curchr = 0;
    return line_end::read_ended;
  } else {
    r = next_terminal_line();
  }
  if (r == line_end::next_line && interrupt != 0) pauseforinstructions();
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------

// The dispatch keys of a text level: state + category.
#define ANY_STATE(c) \
  case instate::mid_line + (c): \
  case instate::skip_blanks + (c): \
  case instate::new_line + (c)
#define NOT_MID(c) \
  case instate::skip_blanks + (c): \
  case instate::new_line + (c)

void getnext_general() {
restart:
  curcs = 0;
  if (curinput.state != instate::token_list) {
  next_char:
    if (curinput.loc <= curinput.limit) {
      curchr = buffer[curinput.loc];
      ++curinput.loc;
    reswitch:
      curcmd = cat_code(curchr);
      switch (curinput.state + curcmd) {
        ANY_STATE(cmd::ignore):
        NOT_MID(cmd::spacer):
          goto next_char;
        ANY_STATE(0):  // escape
          scan_control_sequence();
          take_meaning();
          break;
        ANY_STATE(cmd::active_char):
          curcs = curchr + layout::active_base;
          curinput.state = instate::mid_line;
          take_meaning();
          break;
        ANY_STATE(cmd::sup_mark):
          if (curinput.loc < curinput.limit && buffer[curinput.loc] == curchr) {
            const int x = buffer[curinput.loc + 1];
            if (x < 128) {
              curinput.loc += 2;
              if (is_hex(x) && curinput.loc <= curinput.limit && is_hex(buffer[curinput.loc])) {
                curchr = 16 * hex_value(x) + hex_value(buffer[curinput.loc]);
                ++curinput.loc;
              } else {
                curchr = caret_code(x);
              }
              goto reswitch;
            }
          }
          curinput.state = instate::mid_line;
          break;
        ANY_STATE(cmd::invalid_char):
          invalid_character();
          goto restart;
        case instate::mid_line + cmd::spacer:
          curinput.state = instate::skip_blanks;
          curchr = ' ';
          break;
        case instate::mid_line + cmd::car_ret:
          curinput.loc = curinput.limit + 1;
          curcmd = cmd::spacer;
          curchr = ' ';
          break;
        case instate::skip_blanks + cmd::car_ret:
        ANY_STATE(cmd::comment):
          curinput.loc = curinput.limit + 1;
          goto next_char;
        case instate::new_line + cmd::car_ret:
          curinput.loc = curinput.limit + 1;
          curcs = parloc;
          take_meaning();
          break;
        case instate::mid_line + cmd::begin_group:
          ++alignstate;
          break;
        NOT_MID(cmd::begin_group):
          curinput.state = instate::mid_line;
          ++alignstate;
          break;
        case instate::mid_line + cmd::end_group:
          --alignstate;
          break;
        NOT_MID(cmd::end_group):
          curinput.state = instate::mid_line;
          --alignstate;
          break;
        NOT_MID(cmd::math_shift):
        NOT_MID(cmd::tab_mark):
        NOT_MID(cmd::mac_param):
        NOT_MID(cmd::sub_mark):
        NOT_MID(cmd::letter):
        NOT_MID(cmd::other_char):
          curinput.state = instate::mid_line;
          break;
        default:  // mid line: the character itself
          break;
      }
    } else {
      switch (end_of_line()) {
        case line_end::next_line: goto next_char;
        case line_end::restart: goto restart;
        case line_end::read_ended: return;
      }
    }
  } else if (curinput.loc != null) {
    const halfword t = info(curinput.loc);
    curinput.loc = link(curinput.loc);
    if (t >= tok::cs_token_flag) {
      curcs = t - tok::cs_token_flag;
      curcmd = eqtype(curcs);
      curchr = equiv(curcs);
      if (curcmd >= cmd::outer_call) {
        if (curcmd == cmd::dont_expand) {
          // The marker stands before the token it protects from expansion.
          curcs = info(curinput.loc) - tok::cs_token_flag;
          curinput.loc = null;
          curcmd = eqtype(curcs);
          curchr = equiv(curcs);
          if (curcmd > cmd::max_command) {
            curcmd = cmd::do_nothing;
            curchr = tok::no_expand_flag;
          }
        } else {
          checkoutervalidity();
        }
      }
    } else {
      curcmd = tok::cmd_of(t);
      curchr = tok::chr_of(t);
      switch (curcmd) {
        case cmd::begin_group:
          ++alignstate;
          break;
        case cmd::end_group:
          --alignstate;
          break;
        case cmd::car_ret:  // an argument reference inside a macro body
          zbegintokenlist(paramstack[curinput.limit + curchr - 1], tokkind::parameter);
          goto restart;
        default:
          break;
      }
    }
  } else {
    endtokenlist();
    goto restart;
  }
  // An alignment entry ends at a tab or row end met at brace level zero.
  if (curcmd <= cmd::car_ret && curcmd >= cmd::tab_mark && alignstate == 0) {
    if (scannerstatus == scanstatus::aligning) zfatalerror(txt::in_interwoven);
    insertvtemplate();
    alignstate = align_balanced;
    goto restart;
  }
}

#undef ANY_STATE
#undef NOT_MID

void gettoken() {
  nonewcontrolsequence = false;
  getnext();
  nonewcontrolsequence = true;
  curtok = curcs == 0 ? tok::make(curcmd, curchr) : tok::cs_token_flag + curcs;
}

void firmuptheline() {
  curinput.limit = last;
  if (int_par(layout::intpar::pausing) <= 0 || interaction <= mode_interaction::nonstop) return;
  wakeupterminal();
  println();
  for (int32_t k = curinput.start; k < curinput.limit; ++k) zprint(buffer[k]);
  first = curinput.limit;
  zpromptinput(txt::scan_pause_prompt);
  if (last > first) {
    for (int32_t k = first; k < last; ++k) buffer[k + curinput.start - first] = buffer[k];
    curinput.limit = curinput.start + last - first;
  }
}

// ---------------------------------------------------------------------------
// The outer check.

namespace {

// The recovery list for an interrupted definition, use, preamble or text,
// named on the error line.
pointer recovery_list() {
  pointer p = getavail();
  switch (scannerstatus) {
    case scanstatus::defining:
      zprint(txt::scan_what_definition);
      setinfo(p, tok::right_brace_token + '}');
      break;
    case scanstatus::matching:
      zprint(txt::scan_what_use);
      setinfo(p, partoken);
      abandon_matching();
      break;
    case scanstatus::aligning: {
      zprint(txt::scan_what_preamble);
      setinfo(p, tok::right_brace_token + '}');
      const pointer q = p;
      p = getavail();
      setlink(p, q);
      setinfo(p, tok::cs_token_flag + layout::frozen_cr);
      alignstate = -align_balanced;
      break;
    }
    default:  // absorbing
      zprint(txt::scan_what_text);
      setinfo(p, tok::right_brace_token + '}');
      break;
  }
  return p;
}

void report_runaway() {
  runaway();
  if (curcs == 0) {
    printerr(txt::scan_file_ended);
  } else {
    curcs = 0;
    printerr(txt::scan_forbidden_cs);
  }
  zprint(txt::scan_while_scanning);
  inslist(recovery_list());
  zprint(txt::scan_of);
  zsprintcs(warningindex);
  help(txt::scan_runaway_help);
  error();
}

void report_skipped_conditional() {
  printerr(txt::scan_incomplete);
  zprintcmdchr(cmd::if_test, curif);
  zprint(txt::scan_ignored_after);
  zprintint(skipline);
  help(curcs != 0 ? txt::scan_skip_cs_help : txt::scan_skip_eof_help, txt::scan_skip_help);
  curcs = 0;
  curtok = tok::cs_token_flag + layout::frozen_fi;
  inserror();
}

}  // namespace

void checkoutervalidity() {
  if (scannerstatus == scanstatus::normal) return;
  deletionsallowed = false;
  if (curcs != 0) {
    // An outer control sequence: read it again after the recovery, unless
    // it came from a read stream's line (which the reader discards).
    if (curinput.state == instate::token_list || curinput.name < inname::read_stream0 ||
        curinput.name > inname::terminal_read) {
      const pointer p = getavail();
      setinfo(p, tok::cs_token_flag + curcs);
      zbegintokenlist(p, tokkind::backed_up);
    }
    curcmd = cmd::spacer;
    curchr = ' ';
  }
  if (scannerstatus > scanstatus::skipping)
    report_runaway();
  else
    report_skipped_conditional();
  deletionsallowed = true;
}



