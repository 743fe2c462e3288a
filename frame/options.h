// The program's front door: the command-line options, the invocation names
// that select INI mode or a default format, the directives read from the
// first line of the main input file, the help and version output, and the
// exit routine every orderly end of the program goes through.
//
// Owns the globals below; all are set once by maininit before the engine
// starts and live until exit. Writes the path library's program name, debug
// bits and generation switches. Start-up, the format loader, the character
// sets and the file-name routines read these globals.
#pragma once

#include <cstdint>

// ---- set by maininit, constant during the run ----
extern int32_t argc;                       // arguments after expansion; 0 once the first line was built from them
extern char** argv;                        // the arguments after expansion (argv[0] the invocation)
extern uint8_t interactionoption;          // 0 batch .. 3 error-stop, 4 when not given
extern bool iniversion;                    // INI mode
extern bool quilbp;                        // character substitution requested
extern bool shellenabledp;                 // shell commands through write stream 18 allowed
extern bool debugformatfile;               // format loading prints debug lines
extern char* outputcomment;                // DVI preamble comment, or null
extern char* translate_filename;           // translation file in force (option or first line), or null
extern char* default_translate_filename;   // fallback translation file, or null
extern char* user_progname;                // program name for configuration lookups ("progname"), or null
extern char* dump_name;                    // the format name, or null until chosen
extern bool dumpoption;                    // the dump name came from the format-name option
extern bool dumpline;                      // the first line of the main input file named a format
extern char* VYKformatdefault;             // 1-based: a blank, the dump name and the format extension
extern int32_t formatdefaultlength;        // length of VYKformatdefault without the leading blank

// Interaction option value meaning "not given".
constexpr uint8_t interaction_not_given = 4;

// The banner pieces and the framework string printed at start-up and by
// the version option. The banner is "This is <title>, Version <version>".
extern const char* const vyk_engine_version;   // engine version
extern const char* const vyk_pdf_version;      // PDF extension's version and release
extern const char* const vyk_extended_version; // extended mode's version (halvune)
extern const char* const versionstring;        // " (Fenwo <version>)"
// "This is <title>, Version <engine version>".
const char* vyk_product_banner();
// The full banner: product banner, "-", PDF version [, "-", extended version].
const char* vyk_banner();

// Steps of the program's start: options, program name, first-line
// directives, invocation names, default format name, configuration values.
void maininit(int ac, char** av);
// Parses the options (long options with one or two dashes; stops at the
// first non-option argument).
void scan_options(int ac, char** av);
// Reads "%&" directives from the first line of the main input file.
void read_first_line_directives();
// Applies the invocation-name table to `progname` (compared without
// regard to case) and chooses the dump name when none is known yet.
void apply_invocation_name(const char* progname);
// Builds VYKformatdefault and formatdefaultlength from the dump name.
void set_format_default();

// Status 0: help text to standard output, then the report address; exit 0.
// Otherwise: the "Try ... --help" line naming `text` to standard error; exit `status`.
[[noreturn]] void usage(int status, const char* text);
// The version lines and the notices; exit 0.
[[noreturn]] void printversionandexit(const char* banner, const char* notice1, const char* notice2);
// Ends the process with `status`.
[[noreturn]] void uexit(int status);

// The help text of this program, exactly as the help option prints it
// (without the report-address lines), as a new string.
char* help_text();

// Resets every global above to its value before maininit (for tests).
void reset_options();
