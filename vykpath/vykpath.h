// vykpath: the path-searching library of halvune and sorvan.
//
// It finds files by kind (format code) along search paths, reads
// configuration variables from the environment or from "vykdo.cnf",
// remembers the program's name, and offers the memory and file helpers
// that end the program on failure. On-demand generation of missing files
// is a recorded switch only: no command is ever started from a file name.
//
// Owns: the program name, the debug bits, the generation switches, the
// default data folders and the parsed configuration. The search variables
// and the vykdo.cnf format are described in docs/configuration.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Kinds of file, by the numbers the engine passes.
enum vykp_format {
  vykp_pk_format = 1,
  vykp_tfm_format = 3,
  vykp_fmt_format = 10,
  vykp_vyk_format = 26,
  vykp_pool_format = 28,
  vykp_ps_header_format = 30,   // map and encoding files
  vykp_type1_format = 32,
  vykp_vf_format = 33,
  vykp_truetype_format = 36,
  vykp_framework_format = 38,   // translation files
  vykp_misc_fonts_format = 41,
};

// The file found for `name` of the given kind, as a new string the caller
// frees, or null. A name with a directory part (absolute, or containing
// "/") is tried as given; a bare name along the kind's search path.
// With must_exist the search also descends into the subdirectories of
// path elements written "dir//", and a miss is recorded as a generation
// request when generation is on for the kind. Without must_exist only the
// listed directories themselves are tried and nothing is recorded.
char* vykp_find_file(const char* name, int format, bool must_exist);

// The short name of a kind ("tfm", "vyk", "fmt", ...), or null for a code
// the library does not know.
const char* vykp_format_name(int format);

// The suffix tried for format files (".ofmt" in halvune, ".fmt" in
// sorvan). Without this call the library takes it from the invocation
// name, and tries both when the name tells neither.
void vykp_set_format_suffix(const char* suffix);

// The value of a configuration variable (environment first, then the
// configuration file), as a new string, or null when it is not set.
char* vykp_var_value(const char* var);

// Forgets the parsed configuration files; the next lookup reads them again.
void vykp_reset_config();

// A decimal integer from configuration text, as atoi reads it (leading
// blanks, an optional sign, digits up to the first non-digit, 0 without
// digits), but saturated to the 32-bit range instead of overflowing.
int32_t vykp_atoi(const char* text);

// Program naming: the invocation (argv[0]) and the "progname" value, which
// wins when given. The program name selects NAME.PROGRAM lines of the
// configuration file.
void vykp_set_program_name(const char* argv0, const char* progname);
void vykp_reset_program_name(const char* progname);
extern const char* vykp_program_name;     // e.g. "halvune"
extern const char* vykp_invocation_name;  // argv[0] without its directory

// Whether `name` is absolute; with relative_ok, "./x" and "../x" count too.
bool vykp_absolute_p(const char* name, bool relative_ok);

// Debug bits (ORed by the --vykpath-debug option): 1 stat calls, 2 hash
// lookups, 4 file openings, 8 paths, 16 expansion, 32 searches. Each set
// bit prints what it names to standard error, one "vykpath: " line each.
extern unsigned vykp_debug;
constexpr unsigned vykp_debug_stat = 1;
constexpr unsigned vykp_debug_hash = 2;      // configuration lookups
constexpr unsigned vykp_debug_fopen = 4;
constexpr unsigned vykp_debug_paths = 8;
constexpr unsigned vykp_debug_expand = 16;
constexpr unsigned vykp_debug_search = 32;

// On-demand generation switches: for the file kind named by `kind`
// ("tfm", "vyk", "fmt", ...), at a precedence level (1 lowest: defaults;
// 2 configuration; 3 command line). Generation itself is never run.
void vykp_set_generation(int format, bool on, int level);
bool vykp_set_generation_by_name(const char* kind, bool on, int level);
bool vykp_generation_enabled(int format);

// Forgets every switch and the last request (for tests and re-runs).
void vykp_reset_generation();

// Set in batch mode by the engine: generation requests stay silent even
// under the search debug bit.
extern bool vykp_generation_discard_errors;

// The name of the last file a must-exist search missed while generation
// was on for its kind (what would have been generated), or null.
const char* vykp_last_generation_request();

// Bitmap-font search (for PK fonts): filled in with the output issue.
char* vykp_find_glyph(const char* fontname, unsigned dpi, int format, unsigned* found_dpi);
unsigned vykp_magstep_fix(unsigned dpi, unsigned bdpi, int* m_ret);
unsigned vykp_bitmap_tolerance(double dpi);
void vykp_init_prog(const char* prefix, unsigned dpi, const char* mode, const char* fallback);

// The library's version line and the address for reports.
extern const char* const vykp_version_string;
extern const char* const vykp_bug_address;

// Reads one line (without its line end) as a new string, or null at end of
// file. Lines of any length; "\n", "\r\n" and "\r" each end a line.
char* read_line(FILE* f);

// Allocation that ends the program when memory is exhausted
// ("fatal: memory exhausted (xmalloc of %u bytes).", status 75;
//  "fatal: memory exhausted (realloc of %u bytes).", status 66).
void* xmalloc(size_t n);
void* xcalloc(size_t n, size_t size);
void* xrealloc(void* p, size_t n);
char* xstrdup(const char* s);
char* concat(const char* a, const char* b);
char* concat3(const char* a, const char* b, const char* c);

// Prints "PROGRAM: fatal: ", the formatted text and ".\n" to standard
// error and exits with status 1: the fatal form of the run-time frame.
[[noreturn]] void vykp_fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// fopen whose file is closed in programs the process starts (close on
// exec): every file the programs open goes through it, so that a shell
// command inherits none of them. Null on failure, as fopen.
FILE* vykp_fopen(const char* name, const char* mode);

// File helpers that end the program with "PROGRAM: fatal: ..." on failure
// (exit status 1). xfclose of a null handle does nothing.
FILE* xfopen(const char* name, const char* mode);
void xfclose(FILE* f, const char* name);
void xfseek(FILE* f, long offset, int whence, const char* name);
long xftell(FILE* f, const char* name);

// The search path the library uses when nothing configures one: the
// current directory, the build tree's data folder and the installed data
// folder (set by the program at start-up; either may be null). Until this
// is called the library uses the folders of the build it was compiled in.
void vykp_set_default_data_dirs(const char* build_dir, const char* install_dir);
