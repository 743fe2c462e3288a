// Building token lists. zscantoks reads a macro's parameter text (match
// tokens for the parameters, the end-match token) and body (argument
// references 1280 + n), or a balanced text, optionally expanding it;
// zreadtoks turns lines of a read stream or of the terminal into a list;
// thetoks and convtoks give the token forms of values and conversions,
// printing them into the pool and turning the text into character tokens
// with zstrtoks.
//
// Owns: readfile. Reads and writes: defref, scannerstatus, warningindex and
// alignstate (inputstack.h), readopen (conditionals.h), the scanner's
// current token, curval (scanning.h), the temporary head's link, the pool
// above poolptr (text printed here is withdrawn again by zstrtoks).
//
// Every list is built by appending at a tail pointer; the reference-count
// node of defref starts with the null count (one owner once stored).
#include "engine/core/expansion/toklists.h"

#include "engine/core/arith/arith.h"
#include "engine/core/expansion/conditionals.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/filenames.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/text/print.h"
#include "engine/core/input/scanner.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "engine/core/text/terminal.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/typesetter/fonts/fontload.h"
#include "frame/fileio.h"
#include "libpdf/writefont.h"
#include "pool_strings.h"

FILE* readfile[16] = {};

namespace {

namespace cmd = layout::cmd;

constexpr halfword zero_token = tok::other_token + '0';  // the digit 0 as an other character
constexpr int32_t terminal_stream = 16;                  // readopen index of the terminal

// Conversion codes as halvune numbers them; layout::convert_mod gives
// this program's modifier.
namespace conv {
constexpr int32_t number = 0, roman = 1, string = 2, meaning = 3, font_name = 4;
constexpr int32_t job_name = 5, extended_revision = 6, pdf_revision = 7;
constexpr int32_t pdf_font_name = 8, pdf_font_objnum = 9;
}  // namespace conv

// Value-insertion modifiers of the extended mode.
constexpr halfword the_unexpanded = 1, the_detokenized = 5;

// Appends token t behind *tail.
inline void store_new_token(pointer& tail, halfword t) {
  const pointer q = getavail();
  setlink(tail, q);
  setinfo(q, t);
  tail = q;
}

// A new reference-count node for a list being built.
pointer new_count_node() {
  const pointer r = getavail();
  settokenrefcount(r, null);
  return r;
}

// ---------------------------------------------------------------------------
// Definitions.

// The parameter text of a definition, up to the brace that ends it.
// Returns false when the body is to be empty (a right brace came first).
bool scan_parameter_text(pointer& p, halfword& t, halfword& hashbrace) {
  for (;;) {
    gettoken();
    if (curtok < tok::right_brace_limit) break;
    if (curcmd == cmd::mac_param) {
      const halfword s = tok::match_token + curchr;
      gettoken();
      if (curtok < tok::left_brace_limit) {
        hashbrace = curtok;
        store_new_token(p, curtok);
        store_new_token(p, tok::end_match_token);
        return true;
      }
      if (t == zero_token + 9) {
        printerr(txt::tl_nine_params);
        help(txt::tl_nine_params_help);
        error();
      } else {
        ++t;
        if (curtok != t) {
          printerr(txt::tl_consecutive);
          help(txt::tl_consecutive_help);
          backerror();
        }
        curtok = s;
      }
    }
    store_new_token(p, curtok);
  }
  store_new_token(p, tok::end_match_token);
  if (curcmd == cmd::end_group) {
    printerr(txt::tl_missing_left_brace);
    ++alignstate;
    help(txt::tl_missing_left_brace_help);
    error();
    return false;
  }
  return true;
}

// The next token of an expanded body: expandable commands are expanded,
// value insertions appended as they are (behind *tail), protected macros
// kept. Ends with the unexpandable token in curtok.
void next_expanded_body_token(pointer& p) {
  for (;;) {
    getnext();
    if (layout::extended && curcmd >= cmd::call && info(link(curchr)) == tok::protected_token) {
      curcmd = cmd::do_nothing;
      curchr = tok::no_expand_flag;
    }
    if (curcmd <= cmd::max_command) break;
    if (curcmd != cmd::the) {
      expand();
    } else {
      const pointer q = thetoks();
      if (link(temphead()) != null) {
        setlink(p, link(temphead()));
        p = q;
      }
    }
  }
  xtoken();
}

// After a parameter character in a body: the token that says which
// parameter is meant becomes an argument reference, or stays itself.
void body_parameter(halfword t, bool xpand) {
  const halfword s = curtok;
  if (xpand)
    getxtoken();
  else
    gettoken();
  if (curcmd == cmd::mac_param) return;  // a doubled parameter character stands for one
  if (curtok <= zero_token || curtok > t) {
    printerr(txt::tl_illegal_param);
    zsprintcs(warningindex);
    help(txt::tl_illegal_param_help);
    backerror();
    curtok = s;
  } else {
    curtok = tok::out_param_token - '0' + curchr;
  }
}

// The body of a definition or a balanced text, up to its matching right brace.
void scan_body(pointer& p, halfword t, bool macrodef, bool xpand) {
  integer unbalance = 1;
  for (;;) {
    if (xpand)
      next_expanded_body_token(p);
    else
      gettoken();
    if (curtok < tok::right_brace_limit) {
      if (curcmd < cmd::end_group) {
        ++unbalance;
      } else if (--unbalance == 0) {
        return;
      }
    } else if (curcmd == cmd::mac_param && macrodef) {
      body_parameter(t, xpand);
    }
    store_new_token(p, curtok);
  }
}

// ---------------------------------------------------------------------------
// Read streams.

// One line of stream m (or the terminal) into the line buffer, as the
// current text level; n is the stream asked for, -1 once the prompt has
// been shown.
void read_one_line(int32_t m, integer& n, pointer r) {
  if (readopen[m] == readstate::closed) {
    if (interaction <= mode_interaction::nonstop) zfatalerror(txt::tl_no_terminal_read);
    if (n < 0) {
      zpromptinput(empty_string);
    } else {
      wakeupterminal();
      println();
      zsprintcs(r);
      zpromptinput('=');
      n = -1;
    }
  } else if (readopen[m] == readstate::just_open) {
    if (input_line(readfile[m])) {
      readopen[m] = readstate::open;
    } else {
      aclose(readfile[m]);
      readfile[m] = nullptr;
      readopen[m] = readstate::closed;
    }
  } else if (!input_line(readfile[m])) {
    aclose(readfile[m]);
    readfile[m] = nullptr;
    readopen[m] = readstate::closed;
    if (alignstate != align_balanced) {
      runaway();
      printerr(txt::tl_read_ended);
      zprintesc(txt::prim_readfrom);
      help(txt::tl_read_ended_help);
      alignstate = align_balanced;
      error();
    }
  }
}

// The line just read, with its end-of-line character, becomes the current line.
void take_read_line() {
  curinput.limit = last;
  terminate_current_line();
  curinput.state = instate::new_line;
}

// The tokens of the current line behind *p; an unmatched right brace ends
// the line there (the rest is read and dropped).
void tokenize_read_line(pointer& p) {
  for (;;) {
    gettoken();
    if (curtok == 0) return;  // the end of the line
    if (alignstate < align_balanced) {
      do gettoken();
      while (curtok != 0);
      alignstate = align_balanced;
      return;
    }
    store_new_token(p, curtok);
  }
}

// Extended mode: every character of the current line as a plain token.
void plain_read_line(pointer& p) {
  while (curinput.loc <= curinput.limit) {
    const int c = buffer[curinput.loc];
    ++curinput.loc;
    store_new_token(p, c == ' ' ? tok::space_token : tok::other_token + c);
  }
}

// ---------------------------------------------------------------------------
// Printing of values into the pool.

void print_internal_value() {
  switch (curvallevel) {
    case vallevel::int_val:
      zprintint(curval);
      break;
    case vallevel::dimen_val:
      zprintscaled(curval);
      zprint(txt::kw_pt);
      break;
    case vallevel::glue_val:
      zprintspec(curval, txt::kw_pt);
      zdeleteglueref(curval);
      break;
    case vallevel::mu_val:
      zprintspec(curval, txt::kw_mpt);
      zdeleteglueref(curval);
      break;
    default:
      break;
  }
}

// The operand of conversion c, scanned before anything is printed.
void scan_conversion_operand(int32_t c) {
  switch (c) {
    case conv::number:
    case conv::roman:
      scanint();
      break;
    case conv::string:
    case conv::meaning: {
      const int32_t saved = scannerstatus;
      scannerstatus = scanstatus::normal;
      gettoken();
      scannerstatus = saved;
      break;
    }
    case conv::font_name:
      scanfontident();
      break;
    case conv::pdf_font_name:
    case conv::pdf_font_objnum:
      scanfontident();
      pdf_check_font_ident(curval);
      // The owner of the font's PDF object, made now if need be (in a DVI
      // run too: the object is then simply never written).
      curval = pdf_font_owner(curval);
      break;
    case conv::job_name:
      if (jobname == 0) openlogfile();
      break;
    default:
      break;
  }
}

void print_conversion(int32_t c) {
  switch (c) {
    case conv::number:
      zprintint(curval);
      break;
    case conv::roman:
      zprintromanint(curval);
      break;
    case conv::string:
      if (curcs != 0)
        zsprintcs(curcs);
      else
        zprintchar(curchr);
      break;
    case conv::meaning:
      printmeaning();
      break;
    case conv::font_name:
      printfontnameandsize(curval);
      break;
    case conv::pdf_font_name:
      zprintint(curval);
      break;
    case conv::pdf_font_objnum:
      zprintint(pdffontnum[curval]);
      break;
    case conv::job_name:
      zprint(jobname);
      break;
    case conv::extended_revision:
      zprint(txt::tl_extended_revision);
      break;
    case conv::pdf_revision:
      zprint(txt::tl_pdf_revision);
      break;
    default:
      break;
  }
}

// What print writes, as a token list behind the temporary head (the pool
// is left as it was); returns the last node.
template <class Print>
pointer printed_as_tokens(Print print) {
  const int old = selector;
  selector = sel::new_string;
  const int32_t b = poolptr;
  print();
  selector = old;
  return zstrtoks(b);
}

// This program's conversion modifier m as halvune's code.
constexpr int32_t halvune_conversion(int32_t m) {
  return layout::extended || m < conv::extended_revision ? m : m + 1;
}
static_assert(halvune_conversion(layout::convert_mod(conv::pdf_revision)) == conv::pdf_revision);
static_assert(halvune_conversion(layout::convert_mod(conv::pdf_font_objnum)) == conv::pdf_font_objnum);

}  // namespace

// ---------------------------------------------------------------------------
pointer zstrtoks(int32_t b) {
  strroom(1);
  pointer p = temphead();
  setlink(p, null);
  for (int32_t k = b; k < poolptr; ++k) {
    const int c = strpool[k];
    store_new_token(p, c == ' ' ? tok::space_token : tok::other_token + c);
  }
  poolptr = b;
  return p;
}

pointer thetoks() {
  if (layout::extended && (curchr & 1) != 0) {
    const halfword c = curchr;
    scangeneraltext();
    if (c == the_unexpanded) return curval;
    return printed_as_tokens([] {
      const pointer p = getavail();
      setlink(p, link(temphead()));
      ztokenshow(p);
      zflushlist(p);
    });
  }
  getxtoken();
  zscansomethinginternal(vallevel::tok_val, false);
  if (curvallevel >= vallevel::ident_val) {
    pointer p = temphead();
    setlink(p, null);
    if (curvallevel == vallevel::ident_val) {
      store_new_token(p, tok::cs_token_flag + curval);
    } else if (curval != null) {
      for (pointer r = link(curval); r != null; r = link(r)) store_new_token(p, info(r));
    }
    return p;
  }
  return printed_as_tokens(print_internal_value);
}

void insthetoks() {
  thetoks();
  inslist(link(temphead()));
}

void convtoks() {
  const int32_t c = halvune_conversion(curchr);
  scan_conversion_operand(c);
  printed_as_tokens([c] { print_conversion(c); });
  inslist(link(temphead()));
}

pointer zscantoks(bool macrodef, bool xpand) {
  scannerstatus = macrodef ? scanstatus::defining : scanstatus::absorbing;
  warningindex = curcs;
  defref = new_count_node();
  pointer p = defref;
  halfword hashbrace = 0;
  halfword t = zero_token;
  bool body = true;
  if (macrodef)
    body = scan_parameter_text(p, t, hashbrace);
  else
    scanleftbrace();
  if (body) scan_body(p, t, macrodef, xpand);
  scannerstatus = scanstatus::normal;
  if (hashbrace != 0) store_new_token(p, hashbrace);
  return p;
}

void zreadtoks(integer n, pointer r, halfword j) {
  scannerstatus = scanstatus::defining;
  warningindex = r;
  defref = new_count_node();
  pointer p = defref;
  store_new_token(p, tok::end_match_token);
  const int32_t m = n >= 0 && n <= 15 ? n : terminal_stream;
  const integer saved_align = alignstate;
  alignstate = align_balanced;
  do {
    beginfilereading();
    curinput.name = m + 1;
    read_one_line(m, n, r);
    take_read_line();
    if (layout::extended && j == 1)
      plain_read_line(p);
    else
      tokenize_read_line(p);
    endfilereading();
  } while (alignstate != align_balanced);
  curval = defref;
  scannerstatus = scanstatus::normal;
  alignstate = saved_align;
}

void scangeneraltext() {
  const int32_t saved_status = scannerstatus;
  const pointer saved_warning = warningindex;
  const pointer saved_def = defref;
  scannerstatus = scanstatus::absorbing;
  warningindex = curcs;
  defref = new_count_node();
  pointer p = defref;
  scanleftbrace();
  integer unbalance = 1;
  for (;;) {
    gettoken();
    if (curtok < tok::right_brace_limit) {
      if (curcmd < cmd::end_group) {
        ++unbalance;
      } else if (--unbalance == 0) {
        break;
      }
    }
    store_new_token(p, curtok);
  }
  const pointer q = link(defref);
  freeavail(defref);
  curval = q == null ? temphead() : p;
  setlink(temphead(), q);
  scannerstatus = saved_status;
  warningindex = saved_warning;
  defref = saved_def;
}

void initialize_toklists() {
  for (FILE*& f : readfile) f = nullptr;
}
