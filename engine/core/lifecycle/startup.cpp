// The start-up sequence and the end of the run. mainbody reads the 25 size
// variables and clamps them, allocates the tables (zero-filled), checks
// that the sizes fit together, gives every table its initial values, loads
// the pool file and registers the primitives in INI mode, prints the
// banner, takes the first line, switches halvune's extended mode on or
// loads a format, and hands over to the main loop and the end of the run.
//
// Owns: bounddefault, boundname, formatident, Ozramode, maxregnum,
// maxreghelpline. Writes the size variables, history (fatal from the
// allocation until the main loop starts), selector and the print counts,
// the line buffer and the current input level, nonewcontrolsequence, and
// integer parameters 20-23 (date and time), 48 (read) and 55-63 (from the
// PDF configuration file).
// Every end that is not a library's fatal error goes through finish():
// standard output flushed, exit status 0 up to a warning, else 1.
#include "engine/core/lifecycle/startup.h"
#include "engine/output/pdf/objects.h"

#include "engine/core/input/filenames.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "engine/core/lifecycle/buildinfo.h"
#include "engine/core/expansion/conditionals.h"
#include "engine/core/lifecycle/invariants.h"
#include "engine/core/lifecycle/seams.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/expansion/expr.h"
#include "engine/core/lifecycle/fmtfile.h"
#include "engine/core/lifecycle/finalcleanup.h"
#include "engine/core/lifecycle/init.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/nest.h"
#include "engine/core/text/poolfile.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/input/pseudo.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/input/scanner.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/typesetter/control/modeind.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/fonts/fonts.h"
#include "engine/core/lifecycle/sysdeps.h"
#include "engine/core/text/terminal.h"
#include "engine/output/endrun.h"
#include "engine/typesetter/control/maincontrol.h"
#include "engine/typesetter/hyphenation/hyph_format.h"
#include "frame/charset.h"
#include "frame/fileio.h"
#include "frame/options.h"
#include "libpdf/config.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

using namespace layout;

int32_t bounddefault = 0;
const char* boundname = nullptr;
strnumber formatident = 0;
int32_t Ozramode = 0;
int32_t maxregnum = max_reg_num_base;
strnumber maxreghelpline = 0;

namespace {

// A clamp of the table: lower and upper bound.
struct size_clamp {
  int32_t* var;
  int32_t lo, hi;
};

// The clamps after the memory bounds, in the order they are applied.
const size_clamp later_clamps[] = {
    {&triesize, 8000, 65535},       {&hyphsize, 610, 65535},       {&bufsize, 500, 300000},
    {&nestsize, 40, 4000},          {&maxinopen, 6, 127},          {&paramsize, 60, 6000},
    {&savesize, 600, 40000},        {&stacksize, 200, 30000},      {&dvibufsize, 800, 65536},
    {&poolsize, 32000, 10000000},   {&stringvacancies, 8000, 9977000},
    {&poolfree, 1000, 10000000},    {&maxstrings, 3000, 65535},    {&stringsfree, 100, 65535},
    {&fontmemsize, 20000, 1000000}, {&fontmax, 50, 2000},          {&hashextra, 0, 65535},
    {&objtabsize, 32000, 524288},   {&pdfmemsize, 32000, 524288},
};

constexpr int32_t max_extra_mem = 8000000;
constexpr int32_t max_error_line = 255;
constexpr int32_t max_half = maxhalfword;           // 2^28 - 1

void clamp(int32_t& v, int32_t lo, int32_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
}

[[noreturn]] void finish() {
  std::fflush(stdout);
  uexit(history <= hist::warning_issued ? 0 : 1);
}

// ---------------------------------------------------------------------------
// Date and time into integer parameters 20-23 (local clock); the first
// call also installs the interrupt handler.
void store_date_and_time() {
  integer minutes = 0, day = 0, month = 0, year = 0;
  get_date_and_time(&minutes, &day, &month, &year);
  set_int_par(intpar::time, minutes);
  set_int_par(intpar::day, day);
  set_int_par(intpar::month, month);
  set_int_par(intpar::year, year);
}

// ---------------------------------------------------------------------------
// Table allocation. Every table is zero-filled.
void allocate_tables() {
  allocate_line_buffer();
  allocate_nest();
  allocate_save_stack();
  allocate_inputstack();  // input stack, file and line stacks, parameter stack
  allocate_pdf_objects();  // PDF object table and PDF memory
  // pending: DVI buffer, hyphenation exceptions (their modules come with
  // the typesetter and the output)
  if (iniversion) {
    allocate_main_memory();
    allocate_eqtb_ini();
    allocate_string_pool();
    allocfontinfo(fontmemsize);
  }
}

// ---------------------------------------------------------------------------
// The banner on standard output, then the identification and translation file.
void print_banner() {
  selector = sel::term_only;
  tally = 0;
  termoffset = 0;
  fileoffset = 0;
  if (extended)
    std::printf("%s%c%s%c%s", vyk_product_banner(), '-', vyk_pdf_version, '-', vyk_extended_version);
  else
    std::printf("%s%c%s", vyk_product_banner(), '-', vyk_pdf_version);
  std::fputs(versionstring, stdout);
  if (formatident != 0) zprint(formatident);
  println();
  if (translate_filename) {
    std::fputs("(", stdout);
    std::fputs(translate_filename, stdout);
    std::printf("%c\n", ')');
  }
  std::fflush(stdout);
}

// The input state before the first line, then the first line.
bool take_first_line() {
  reset_job_name();  // outputfilename is reset with the output module
  logopened = false;
  initialize_inputstack();  // empty stack; the terminal's level awaits a new line
  forceeof = false;
  for (int32_t k = bufsize; k >= 1; --k) buffer[k] = 0;
  first = 1;
  if (!initterminal()) return false;
  curinput.limit = last;
  first = last + 1;
  return true;
}

// The extended-mode switch: an INI run of halvune whose first line begins with "*".
void maybe_enter_extended_mode() {
  if (!extended) return;
  if (buffer[curinput.loc] != '*' || formatident != txt::init_ini_ident) return;
  nonewcontrolsequence = false;
  register_extended_primitives();
  ++curinput.loc;
  Ozramode = 1;
  maxregnum = max_reg_num_extended;
  maxreghelpline = txt::init_reg_limit_extended;
}

// ---------------------------------------------------------------------------
// The PDF configuration file presets integer parameters 55-63, each from
// the value of its own number.
void take_pdf_parameters_from_config() {
  readconfigfile();
  for (int32_t n = intpar::pdf_output; n <= intpar::pdf_protrude_chars; ++n) set_int_par(n, cfgpar(n));
}

// ---------------------------------------------------------------------------
// Format choice and loading (the format itself: fmtfile.h).
void choose_and_load_format() {
  if (!nonewcontrolsequence) {
    nonewcontrolsequence = true;
    return;
  }
  const int32_t loc = curinput.loc;
  if (formatident != 0 && buffer[loc] != '&' && !dumpline) return;
  if (formatident != 0) initialize();
  if (!openfmtfile()) finish();
  if (!loadfmtfile()) {
    aclose(fmtfile);
    fmtfile = nullptr;
    finish();
  }
  aclose(fmtfile);
  fmtfile = nullptr;
  while (curinput.loc < curinput.limit && buffer[curinput.loc] == ' ') ++curinput.loc;
}

// After the format: the extended-mode notice, the end-of-line character, the date.
void after_format() {
  if (extended && Ozramode == 1) std::printf("%s\n", "entering extended mode");
  const integer eol = int_par(intpar::end_line_char);
  if (eol < 0 || eol > 255)
    --curinput.limit;
  else
    buffer[curinput.limit] = static_cast<uint8_t>(eol);
  if (quilbenabledp) std::printf("%s\n", "Quilb v2.2 enabled");
  store_date_and_time();
}

}  // namespace

// ---------------------------------------------------------------------------
void setupboundvariable(int32_t* var, const char* name, int32_t dflt) {
  *var = dflt;
  char* value = vykp_var_value(name);
  if (!value) return;
  const int32_t converted = vykp_atoi(value);
  if (converted < 0 || (converted == 0 && dflt > 0)) {
    std::fprintf(stderr, "%s: Bad value (%ld) in vykdo.cnf for %s, keeping %ld.\n",
                 vykp_invocation_name ? vykp_invocation_name : buildinfo::program,
                 static_cast<long>(converted), name, static_cast<long>(dflt));
  } else {
    *var = converted;
  }
  std::free(value);
}

void read_size_variables() {
  for (const size_variable& v : size_variables) {
    bounddefault = v.dflt;
    boundname = v.name;
    setupboundvariable(v.var, v.name, v.dflt);
  }
  clamp(mainmemory, 2999, 8000000);
  if (iniversion) {
    extramemtop = 0;
    extramembot = 0;
  }
  if (extramembot > max_extra_mem) extramembot = max_extra_mem;
  if (extramemtop > max_extra_mem) extramemtop = max_extra_mem;
  memtop = mainmemory;
  memmax = mainmemory;
  memmin = 0;
  for (const size_clamp& c : later_clamps) clamp(*c.var, c.lo, c.hi);
  if (errorline > max_error_line) errorline = max_error_line;
}

int32_t internal_constant_case() {
  int32_t bad = 0;
  if (halferrorline < 30 || halferrorline > errorline - 15) bad = 1;
  if (maxprintline < 60) bad = 2;
  if (dvibufsize % 8 != 0) bad = 3;
  if (memtop < 1100) bad = 4;
  if (maxinopen > 127) bad = 6;
  if (memtop < 267) bad = 7;
  if (memmin != 0 || memmax != memtop) bad = 10;
  if (memmin > 0 || memmax < memtop) bad = 10;
  if (memmin < minhalfword || memmax > max_half - 1 || -static_cast<int64_t>(memmin) > 268435456) bad = 14;
  if (fontmax > 2000) bad = 16;
  if (savesize > max_half || maxstrings > max_half) bad = 17;
  if (bufsize > max_half) bad = 18;
  if (static_cast<int64_t>(hashextra) + tok::cs_token_flag + eqtb_size > max_half) bad = 21;
  // Case 31 (the default format name longer than 2^31 - 1) cannot fail
  // with a 32-bit length.
  if (static_cast<int64_t>(memtop) - memmin > 536870910) bad = 41;
  return bad;
}

// The data folders are set by the caller (main: the build's only for a
// program of the build tree).
void mainbody() {
  read_size_variables();
  allocate_tables();
  connect_seams();
  history = hist::fatal_error_stop;
  if (const int32_t bad = internal_constant_case(); bad > 0) {
    std::printf("%s%s%ld\n", "Ouch---my internal constants have been clobbered!", "---case ",
                static_cast<long>(bad));
    finish();
  }
  initialize();
  if (iniversion) {
    if (!getstringsstarted()) finish();
    initprim();
    initstrptr = strptr;
    initpoolptr = poolptr;
    store_date_and_time();
  }
  print_banner();
  if (!take_first_line()) finish();
  maybe_enter_extended_mode();
  // A run in the same process after one that packed its patterns starts
  // without them: only a format loaded now fills the tables.
  fmt_pending::trie.trienotready = true;
  choose_and_load_format();
  after_format();
  // The stand-in font, exception and trie tables of the format (fmtfile.h)
  // start with the null font and no patterns, unless a format filled them.
  if (fmt_pending::trie.trienotready) {
    fmt_pending::reset();
    allocfontarrays();
    makenullfont();
  }
  allocfontused();
  // pending: the trie arrays (patterns) and magicoffset (math)
  selector = interaction == mode_interaction::batch ? sel::no_print : sel::term_only;
  if (curinput.loc < curinput.limit && cat_code(buffer[curinput.loc]) != 0) startinput();
  if (!iniversion) {
    take_pdf_parameters_from_config();
  }
  history = hist::spotless;
  invariant_checks_active = true;
  maincontrol();
  finalcleanup();
  check_run_invariants();
  closefilesandterminate();
  finish();
}
