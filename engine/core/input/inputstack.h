// The input stack: every token the engine reads comes from the level on top,
// `curinput`, which is either a token list being read or a line of text in
// the line buffer (terminal, read stream, pseudo file or input file).
//
// Owns: inputstack, inputptr, maxinstack, curinput, inopen, openparens,
// inputfile, line, linestack, eofseen, grpstack, ifstack, paramstack,
// paramptr, maxparamstack, alignstate, baseptr, defref, warningindex,
// scannerstatus, and the token values and token-list kinds below.
// Reads and writes: main memory (token lists, reference counts), buffer and
// first (line buffer), curtok (scanner.h), OKtointerrupt and interrupt
// (errors.h); reads curboundary (save.h) and the macro-tracing parameter.
//
// Invariant: levels below the current one are inputstack[0 .. inputptr-1];
// the text levels of files are contiguous and each holds its own region
// buffer[start .. limit] below `first`. A token-list level of kind macro or
// above owns one reference to its list; kinds backed_up and inserted own
// the whole list; a macro level owns paramstack[limit .. paramptr-1].
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memword.h"

// ---------------------------------------------------------------------------
// Token values: a character token is 256 * command + character; a control
// sequence is cs_token_flag + its table location.
namespace tok {
constexpr halfword cs_token_flag = 4095;
constexpr halfword left_brace_token = 256 * layout::cmd::begin_group;   // + character
constexpr halfword left_brace_limit = 256 * (layout::cmd::begin_group + 1);
constexpr halfword right_brace_token = 256 * layout::cmd::end_group;
constexpr halfword right_brace_limit = 256 * (layout::cmd::end_group + 1);
constexpr halfword math_shift_token = 256 * layout::cmd::math_shift;
constexpr halfword tab_token = 256 * layout::cmd::tab_mark;
constexpr halfword out_param_token = 256 * layout::cmd::car_ret;  // + argument number
constexpr halfword space_token = 256 * layout::cmd::spacer + ' ';
constexpr halfword letter_token = 256 * layout::cmd::letter;
constexpr halfword other_token = 256 * layout::cmd::other_char;
constexpr halfword match_token = 256 * layout::cmd::match;       // + parameter character
constexpr halfword end_match_token = 256 * layout::cmd::end_match;
constexpr halfword protected_token = end_match_token + 1;        // extended mode
static_assert(left_brace_limit == 512 && right_brace_limit == 768 && space_token == 2592);
static_assert(out_param_token == 1280 && match_token == 3328 && end_match_token == 3584);
}  // namespace tok

// States of a level: token list, or a text line in one of three states.
namespace instate {
constexpr uint8_t token_list = 0;
constexpr uint8_t mid_line = 1;
// The text states are 16 apart (one more than the largest category code),
// so that state + category is a unique dispatch key for the scanner.
constexpr uint8_t skip_blanks = mid_line + 16;
constexpr uint8_t new_line = skip_blanks + 16;
static_assert(skip_blanks == 17 && new_line == 33);
}  // namespace instate

// Kinds of token-list levels (the index field of a token-list level).
// Kinds output_text .. every_eof_text are the token-list parameters 0..8 in
// order; sorvan has no end-of-file list, so its mark and write texts sit one
// lower.
namespace tokkind {
constexpr uint8_t parameter = 0;     // one macro argument
constexpr uint8_t u_template = 1;    // u part of an alignment template
constexpr uint8_t v_template = 2;    // v part of an alignment template
constexpr uint8_t backed_up = 3;     // tokens put back
constexpr uint8_t inserted = 4;      // tokens inserted by recovery or conversions
constexpr uint8_t macro = 5;         // a macro body
constexpr uint8_t output_text = 6;   // first of the token-list parameters
constexpr uint8_t every_par_text = 7;
constexpr uint8_t every_math_text = 8;
constexpr uint8_t every_display_text = 9;
constexpr uint8_t every_hblock_text = 10;
constexpr uint8_t every_vblock_text = 11;
constexpr uint8_t every_job_text = 12;
constexpr uint8_t every_cr_text = 13;
constexpr uint8_t every_eof_text = 14;  // extended mode only
constexpr uint8_t mark_text = layout::extended ? 15 : 14;
constexpr uint8_t write_text = layout::extended ? 16 : 15;
// The token-list parameter behind kind k (output_text <= k < mark_text).
constexpr int32_t tokpar_of(uint8_t k) { return k - output_text; }
static_assert(tokpar_of(every_cr_text) == layout::tokpar::every_cr);
}  // namespace tokkind

// The name field of a text level.
namespace inname {
constexpr int32_t terminal = 0;       // the terminal (or text inserted at an error)
constexpr int32_t read_stream0 = 1;   // 1..16: read streams 0..15
constexpr int32_t terminal_read = 17; // a read from the terminal
constexpr int32_t pseudo = 18;        // a pseudo file (extended mode)
constexpr int32_t pseudo_shown = 19;  // a pseudo file whose opening was traced
// Names above this are the string numbers of input files.
constexpr int32_t last_special = layout::extended ? pseudo_shown : terminal_read;
}  // namespace inname

// What the scanner is doing while it reads, for the outer check and runaways.
namespace scanstatus {
constexpr int32_t normal = 0, skipping = 1, defining = 2, matching = 3, aligning = 4,
                  absorbing = 5;
}  // namespace scanstatus

constexpr integer align_balanced = 1000000;  // alignstate when no entry is open

// One input level.
struct inputstate {
  uint8_t state = 0;   // instate::*
  uint8_t index = 0;   // token-list kind, or file level (1..maxinopen)
  halfword start = 0;  // list (its count node for kind macro and above) or first buffer position
  halfword loc = 0;    // next node (null when used up) or next buffer position
  halfword limit = 0;  // macro: paramptr at its start; text: last buffer position of the line
  halfword name = 0;   // macro: the control sequence called; text: inname::* or file name string
};

// ---- changes during a run ----
extern inputstate* inputstack;  // stacksize + 1 levels
extern int32_t inputptr;        // number of levels below the current one
extern int32_t maxinstack;      // largest inputptr seen, for the statistics
extern inputstate curinput;     // the level being read
extern int32_t inopen;          // text levels open (file levels 1..inopen)
extern int32_t openparens;      // ")" still owed on the transcript for open files
extern FILE** inputfile;        // maxinopen + 1: the open file of each file level
extern integer line;            // line number in the current file
extern integer* linestack;      // maxinopen + 1: line of the enclosing text, per file level
extern int32_t* eofseen;        // maxinopen + 1 (extended): end-of-file list already inserted
extern int32_t* grpstack;       // maxinopen + 1 (extended): curboundary when the level began
extern pointer* ifstack;        // maxinopen + 1 (extended): condptr when the level began
extern pointer* paramstack;     // paramsize + 1: arguments of the active macros
extern int32_t paramptr;        // first free element of paramstack
extern int32_t maxparamstack;   // largest paramptr seen, for the statistics
extern integer alignstate;      // brace balance for alignments; align_balanced when balanced
extern int32_t baseptr;         // level shown by the context display (scratch)
extern pointer defref;          // reference count node of the definition being built
extern pointer warningindex;    // control sequence being defined, called or absorbed
extern int32_t scannerstatus;   // scanstatus::*

// ---------------------------------------------------------------------------
// Levels.
void pushinput();  // the capacity check, then curinput onto the stack
inline void popinput() { curinput = inputstack[--inputptr]; }

// Starts reading list p as kind t (t <= inserted: no reference count).
void zbegintokenlist(pointer p, quarterword t);
inline void inslist(pointer p) { zbegintokenlist(p, tokkind::inserted); }
// Ends the current token-list level, releasing what it owns.
void endtokenlist();
// Puts curtok back in front of the input.
void backinput();
// backinput with interrupts held off, then the pending error.
void backerror();
// As backerror, the token shown as inserted text.
void inserror();
// A new text level over buffer[first ..]; the caller sets name, loc, limit.
void beginfilereading();
// Ends the current text level, giving its buffer region back.
void endfilereading();
// Drops used-up inserted terminal levels before an error prompt.
void clearforerrorprompt();

// Capacity stops, shared with the modules that push levels themselves.
[[noreturn]] void input_stack_overflow();

// ---------------------------------------------------------------------------
// Start-up.
// Allocates inputstack, the per-file arrays and paramstack (zero-filled).
void allocate_inputstack();
// Every run: the empty stack reading the terminal's new line, the scanner
// state normal, alignstate balanced, no file open.
void initialize_inputstack();

// ---------------------------------------------------------------------------
// Small forms for the error routine, the save stack and the nest.
// curtok, curcmd, curchr and alignstate, read and put back as one.
scanner_token_state get_token_state();
void set_token_state(const scanner_token_state& s);
// The current level's loc and limit.
void set_loc(int32_t v);
void set_limit(int32_t v);
// True when the level the context display stopped at (baseptr > 0) reads
// an input file; then *name is its name and *l the current line number.
bool editable_file(strnumber* name, integer* l);
// The current input line number.
integer current_line();
// Puts token t back into the input as a backed-up token list (curtok is kept).
void back_token(halfword t);
// Extended mode: puts token t in front of the token list that back_token
// made last, as its new start and position, adjusting the alignment state
// for braces as a back-up does.
void prepend_token(halfword t);
// inputptr, paramptr, inopen and every level's fields within their bounds.
bool inputstack_check_invariants();
