// Test support for the input stack and the scanner: a small main memory, a
// table of equivalents with the usual category codes, an empty input stack
// reading the terminal, a transcript in a temporary file, and helpers that
// put text in front of the scanner (terminal lines, files read through line
// input) or make token lists.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/eqtb.h"
#include "engine/core/errors.h"
#include "engine/core/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/linebuf.h"
#include "engine/core/memory.h"
#include "engine/core/nest.h"
#include "engine/core/primitives.h"
#include "engine/core/print.h"
#include "engine/core/save.h"
#include "engine/core/scanner.h"
#include "engine/core/sizes.h"
#include "engine/core/strpool.h"
#include "frame/fileio.h"
#include "pool_fixture.h"

namespace scanner_fixture {

namespace cmd = layout::cmd;

// What getnext delivered.
struct token {
  integer cmd;
  integer chr;
  pointer cs;
  bool operator==(const token&) const = default;
};

inline token current() { return {curcmd, curchr, curcs}; }

// The categories a document usually sets up, on top of the INI ones.
inline void document_categories() {
  auto set = [](int c, int cat) { zeqtb[layout::cat_code_base + c].setlink(cat); };
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    set(c, letter ? cmd::letter : cmd::other_char);
  }
  set('\\', 0);
  set('{', cmd::begin_group);
  set('}', cmd::end_group);
  set('$', cmd::math_shift);
  set('&', cmd::tab_mark);
  set('\r', cmd::car_ret);
  set('#', cmd::mac_param);
  set('^', cmd::sup_mark);
  set('_', cmd::sub_mark);
  set(0, cmd::ignore);
  set(' ', cmd::spacer);
  set('~', cmd::active_char);
  set('%', cmd::comment);
  set(127, cmd::invalid_char);
}

// A control sequence named name (two or more characters) with the meaning (c, e).
inline pointer define_cs(const std::string& name, quarterword c, halfword e) {
  const int32_t at = first;
  std::memcpy(buffer + at, name.data(), name.size());
  const bool saved = nonewcontrolsequence;
  nonewcontrolsequence = false;
  const pointer p = zidlookup(at, static_cast<integer>(name.size()));
  nonewcontrolsequence = saved;
  seteqtype(p, c);
  setequiv(p, e);
  seteqlevel(p, 1);
  return p;
}

// Looks name up without entering it.
inline pointer find_cs(const std::string& name) {
  std::memcpy(buffer + first, name.data(), name.size());
  const bool saved = nonewcontrolsequence;
  nonewcontrolsequence = true;
  const pointer p = zidlookup(first, static_cast<integer>(name.size()));
  nonewcontrolsequence = saved;
  return p;
}

inline FILE* transcript_file = nullptr;

// The transcript so far.
inline std::string transcript() { return pool_fixture::file_text(transcript_file); }

// Everything from a clean state: the bottom level reads an empty terminal
// line, interaction is batch mode, the transcript is a temporary file.
inline void fresh_scanner_state() {
  pool_fixture::fresh_print_state();
  memmin = 0;
  memtop = memmax = 20000;
  allocate_main_memory();
  initialize_memory_ini();
  allocate_line_buffer();
  first = 1;
  last = 1;
  initialize_eqtb();
  for (pointer p = 1; p < layout::glue_base; ++p) {
    seteqtype(p, cmd::undefined_cs);
    setequiv(p, null);
    seteqlevel(p, 0);
  }
  for (pointer p = layout::local_base; p < layout::cur_font_loc; ++p) setequiv(p, null);  // lists, boxes
  hashused = layout::frozen_control_sequence;
  hashhigh = 0;
  cscount = 0;
  document_categories();
  set_int_par(layout::intpar::end_line_char, '\r');
  allocate_save_stack();
  initialize_save();
  allocate_inputstack();
  initialize_inputstack();
  curinput.loc = 1;  // the empty first line: used up
  curinput.limit = 0;
  initialize_errors();
  interaction = mode_interaction::batch;
  history = hist::spotless;
  errorcount = 0;
  if (transcript_file != nullptr) std::fclose(transcript_file);
  transcript_file = std::tmpfile();
  logfile = transcript_file;
  logopened = true;
  selector = sel::log_only;
  errhooks = default_error_hooks();
  savehooks = default_save_hooks();
  nesthooks = default_nest_hooks();
  scannerhooks = default_scanner_hooks();
  connect_inputstack_hooks();
  parloc = define_cs("endpara", cmd::par_end, 256);
  partoken = tok::cs_token_flag + parloc;
  seteqtype(layout::frozen_dont_expand, cmd::dont_expand);
  seteqtype(layout::frozen_fi, cmd::fi_or_else);
  seteqtype(layout::frozen_cr, cmd::car_ret);
}

// The hooks of the other modules as they are without this one, so that
// later tests of those modules are not affected.
inline void restore_default_hooks() {
  errhooks = default_error_hooks();
  savehooks = default_save_hooks();
  nesthooks = default_nest_hooks();
  scannerhooks = default_scanner_hooks();
  selector = sel::term_only;
  logopened = false;
  logfile = nullptr;
}

// The line buffer[start .. limit-1] gets the end-of-line character (or
// loses the position when that is inactive) and is read from its start.
inline void end_the_line() {
  const integer elc = int_par(layout::intpar::end_line_char);
  if (elc >= 0 && elc <= 255)
    buffer[curinput.limit] = static_cast<uint8_t>(elc);
  else
    --curinput.limit;
  first = curinput.limit + 1;
  curinput.loc = curinput.start;
}

// Stores s at buffer[first ..] as a line for the current text level, as line
// input and firmuptheline leave it.
inline void place_line(const std::string& s) {
  std::memcpy(buffer + first, s.data(), s.size());
  curinput.start = first;
  curinput.limit = first + static_cast<int32_t>(s.size());
  end_the_line();
}

// The bottom (terminal) level holds the line s.
inline void terminal_line(const std::string& s) {
  first = 1;
  curinput.state = instate::new_line;
  place_line(s);
}

// A file level reading text through line input, as the input command
// starts one; its first line is in the buffer.
inline void open_file_level(const std::string& text, const std::string& name = "test.vyk") {
  beginfilereading();
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  inputfile[curinput.index] = f;
  pool_fixture::append_bytes(name);
  curinput.name = makestring();
  ++openparens;  // as the input command does when it shows the name
  curinput.state = instate::new_line;
  line = 1;
  if (!input_line(f)) last = first;
  firmuptheline();
  end_the_line();
}

// A chain of one-word nodes holding the tokens.
inline pointer token_chain(std::initializer_list<halfword> toks) {
  pointer head = null, tail = null;
  for (halfword t : toks) {
    const pointer p = getavail();
    setinfo(p, t);
    if (head == null)
      head = p;
    else
      setlink(tail, p);
    tail = p;
  }
  return head;
}

// The same behind a reference-count node holding a single reference.
inline pointer shared_list(std::initializer_list<halfword> toks) {
  const pointer r = getavail();
  setinfo(r, null);
  setlink(r, token_chain(toks));
  return r;
}

inline halfword chr_tok(int c, int category) { return 256 * category + c; }
inline halfword cs_tok(pointer p) { return tok::cs_token_flag + p; }

// The next n tokens.
inline std::vector<token> next_tokens(int n) {
  std::vector<token> out;
  for (int k = 0; k < n; ++k) {
    getnext();
    out.push_back(current());
  }
  return out;
}

}  // namespace scanner_fixture
