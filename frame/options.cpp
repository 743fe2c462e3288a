// The program's start before the engine runs: options, the program name
// for the path library, the "%&" directives of the main input file's first
// line, the invocation names, the default format name, and the two
// configuration values read here ("shell_escape", "output_comment").
//
// Owns the option globals of options.h. Writes the path library's program
// name, debug bits and generation switches. Texts printed here are fixed C
// texts (the engine's pool does not exist yet when they are printed).
// Strings held by the globals are owned copies, never pointers into argv.
#include "frame/options.h"

#include <getopt.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/lifecycle/buildinfo.h"
#include "engine/core/layout.h"
#include "vykpath/vykpath.h"

// The initial values of these globals are repeated in reset_options, so a global added here needs
// a line there too. The char* ones must hold null or heap memory, because replace_string,
// set_output_comment and set_format_default free the old value.
int32_t argc = 0;
char** argv = nullptr;
uint8_t interactionoption = interaction_not_given;
bool iniversion = false;
bool quilbp = false;
bool shellenabledp = false;
bool debugformatfile = false;
char* outputcomment = nullptr;
char* translate_filename = nullptr;
char* default_translate_filename = nullptr;
char* user_progname = nullptr;
char* dump_name = nullptr;
bool dumpoption = false;
bool dumpline = false;
char* VYKformatdefault = nullptr;
int32_t formatdefaultlength = 0;

// The version strings must contain no blank: printversionandexit takes everything after the
// banner's last blank as the version.
const char* const vyk_engine_version = "0.9";
const char* const vyk_pdf_version = "0.9.1";
const char* const vyk_extended_version = "0.9";
// The leading blank is part of the text, since printversionandexit prints this string directly
// after the product name.
const char* const versionstring = " (Fenwo 0.9)";

namespace {

// The help text as halvune prints it; sorvan's differs only in the
// program's names, the format option and the format extension, which
// help_text() substitutes from the build identity.
const char* const help_template =
    "Usage: halvune [OPTION]... [VYKNAME[.vyk]] [COMMANDS]\n"
    "   or: halvune [OPTION]... \\FIRST-LINE\n"
    "   or: halvune [OPTION]... &FMT ARGS\n"
    "  Run Halvune on VYKNAME, usually creating VYKNAME.pdf.\n"
    "  Any remaining COMMANDS are processed as Halvune input, after VYKNAME is read.\n"
    "  If the first line of VYKNAME is %&FMT, and FMT is an existing .fmt file,\n"
    "  use it.  Else use `NAME.ofmt', where NAME is the program invocation name,\n"
    "  most commonly `halvune'.\n"
    "\n"
    "  Alternatively, if the first non-option argument begins with a backslash,\n"
    "  interpret all non-option arguments as a line of Halvune input.\n"
    "\n"
    "  Alternatively, if the first non-option argument begins with a &, the\n"
    "  next word is taken as the FMT to read, overriding all else.  Any\n"
    "  remaining arguments are processed as above.\n"
    "\n"
    "  If no arguments or options are specified, prompt for input.\n"
    "\n"
    "-ofmt=FMTNAME             use FMTNAME instead of program name or a %& line\n"
    "-ini                     be halvuneini, for dumping formats; this is implicitly\n"
    "                          true if the program name is `halvuneini'\n"
    "-interaction=STRING      set interaction mode (STRING=batchmode/nonstopmode/\n"
    "                          scrollmode/errorstopmode)\n"
    "-vykpath-debug=NUMBER   set path searching debugging flags according to\n"
    "                          the bits of NUMBER\n"
    "[-no]-mkvyk=FMT          disable/enable mkvykFMT generation (FMT=vyk/tfm)\n"
    "-output-comment=STRING   use STRING for PDF file comment instead of date\n"
    "-progname=STRING         set program (and fmt) name to STRING\n"
    "-shell-escape            enable \\writeline18{SHELL COMMAND}\n"
    "-translate-file=XLTNAME  use the XLT file XLTNAME\n"
    "-help                    display this help and exit\n"
    "-version                 output version information and exit\n";

// The notices after the version lines.
const char* const version_notice1 = "Written and maintained by the %s developers.";
// Printed as it stands by puts; the notice above goes through snprintf first to receive the
// program title.
const char* const version_notice2 = "Free to use, copy and change; provided without any warranty.";

constexpr size_t max_comment_length = 255;

// The format-name option: "ofmt" in halvune, "fmt" in sorvan.
const char* format_option_name() { return buildinfo::format_ext + 1; }

// Values seen by scan_options for the two options that both set the
// program name for configuration lookups ("progname" wins over the
// format-name option, whatever their order).
char* progname_option = nullptr;
char* format_option = nullptr;

// Frees the old string before copying, so value must not point into *slot. A null value just
// clears the slot, which is how reset_options uses it.
void replace_string(char** slot, const char* value) {
  std::free(*slot);
  *slot = value ? xstrdup(value) : nullptr;
}

// The search resumes behind the inserted text, so a replacement that contains `from` (a program
// name replaced by itself in help_text) still ends. `from` must not be empty, or the loop would
// never finish.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

// The invocation name without its directory, for messages.
const char* invocation_basename(const char* argv0) {
  // A missing or empty argv[0] falls back to the built-in name, so the message in usage still
  // names a program.
  if (!argv0 || !*argv0) return buildinfo::program;
  const char* slash = std::strrchr(argv0, '/');
  return slash ? slash + 1 : argv0;
}

// The configuration switches that take "t", "y" or "1" as their first character for yes.
bool yes_value(const char* v) { return v && (*v == 't' || *v == 'y' || *v == '1'); }

// Codes start at 1 and run to 15, which keeps them apart from getopt's own results: -1 at the end,
// 0 for flag options and '?' (63) for an error.
enum option_code {
  opt_format = 1, opt_help, opt_ini, opt_interaction, opt_vykpath_debug, opt_progname,
  opt_version, opt_quilb, opt_output_comment, opt_shell_escape, opt_debug_format,
  opt_translate_file, opt_default_translate_file, opt_mkvyk, opt_no_mkvyk,
};

void set_interaction_option(const char* value) {
  static const char* const names[] = {"batchmode", "nonstopmode", "scrollmode", "errorstopmode"};
  // The position in names is the stored mode, so the order of the table matters: "scrollmode" is
  // found at index 2 and stores 2. The match is exact and case-sensitive.
  for (uint8_t level = 0; level < 4; ++level)
    if (std::strcmp(value, names[level]) == 0) {
      interactionoption = level;
      return;
    }
  // An unknown word is only a warning; interactionoption keeps what it had, be it an earlier valid
  // option or "not given".
  std::fprintf(stderr, "warning: ");
  std::fprintf(stderr, "Ignoring unknown argument `%s' to --interaction", value);
  std::fprintf(stderr, ".\n");
}

// The old comment is freed before value is read, so value must not point into outputcomment. A
// text of exactly 255 bytes is kept whole; one of 256 loses its last byte and gives the warning.
void set_output_comment(const char* value) {
  const size_t len = std::strlen(value);
  std::free(outputcomment);
  if (len > max_comment_length) {
    std::fprintf(stderr, "warning: ");
    // The length is clamped because it is printed with %d, which takes an int.
    std::fprintf(stderr, "Comment truncated to 255 characters from %d. (%s)",
                 len > INT32_MAX ? INT32_MAX : static_cast<int>(len), value);
    std::fprintf(stderr, ".\n");
    outputcomment = static_cast<char*>(xmalloc(max_comment_length + 1));
    std::memcpy(outputcomment, value, max_comment_length);
    outputcomment[max_comment_length] = '\0';
  } else {
    outputcomment = xstrdup(value);
  }
}

// A format name from the first line may only name a file beside the
// others of its kind: no directory part.
bool bare_name(const char* s) { return *s && !std::strchr(s, '/') && !std::strchr(s, '\\'); }

// Turns away directories and anything access reports unreadable. stat follows symbolic links, so a
// link is judged by its target.
bool readable_regular_file(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && !S_ISDIR(st.st_mode) && access(name, R_OK) == 0;
}

// The first line's words after "%&": at most three, split at spaces.
int split_directive_words(char* s, char* word[3]) {
  while (*s == ' ' || *s == '\t') ++s;
  int n = 0;
  // Works in place: the spaces after each word become NULs and word[] points into s, so the words
  // live only as long as the line. The third word is terminated too, and text after it is ignored.
  while (*s && n < 3) {
    word[n++] = s;
    while (*s && *s != ' ') ++s;
    while (*s == ' ') *s++ = '\0';
  }
  return n;
}

// The directive words after the format name: one of the four
// translate-file forms names a translation file.
void take_translate_directive(char** word, int n) {
  // With n 0 there is no word to look at, and word[0] may be unset. A translation file given as an
  // option is already in translate_filename here and wins over the line.
  if (n == 0 || translate_filename) return;
  const char* name = nullptr;
  // The two-word form needs a following word, as in "-translate-file x.xlt"; without it name stays
  // null. In the forms below, 16 and 17 are the prefix lengths including the "=".
  if (std::strcmp(word[0], "-translate-file") == 0 || std::strcmp(word[0], "--translate-file") == 0)
    name = n > 1 ? word[1] : nullptr;
  else if (std::strncmp(word[0], "-translate-file=", 16) == 0)
    name = word[0] + 16;
  else if (std::strncmp(word[0], "--translate-file=", 17) == 0)
    name = word[0] + 17;
  // An empty name counts as none, which leaves room for the default translation file in maininit.
  // The copy is needed because the line is freed after the directives are applied.
  if (name && *name) translate_filename = xstrdup(name);
}

// For "%&plain -translate-file=x.xlt" the split gives two words: "plain" is tried as a format,
// next becomes 1, and the remaining word goes to take_translate_directive. An empty line fails the
// first test before line[1] is read.
void apply_directives(char* line) {
  if (line[0] != '%' || line[1] != '&') return;
  char* word[3];
  const int n = split_directive_words(line + 2, word);
  int next = 0;
  if (n > 0 && word[0][0] != '-') {
    // A format name already chosen by option is kept. The name from the line counts only if its
    // file is found and readable; otherwise dump_name stays null and apply_invocation_name chooses
    // later.
    if (!dump_name && bare_name(word[0])) {
      char* fmtfile = concat(word[0], buildinfo::format_ext);
      char* found = vykp_find_file(fmtfile, vykp_fmt_format, false);
      if (found && readable_regular_file(found)) {
        dump_name = xstrdup(word[0]);
        vykp_reset_program_name(dump_name);
        dumpline = true;
      }
      std::free(found);
      std::free(fmtfile);
    }
    // The format word is passed over even when it was not accepted, so a translation directive
    // after it still takes effect.
    next = 1;
  }
  take_translate_directive(word + next, n - next);
}

}  // namespace

// The result points into a static string that the next call rewrites, and vyk_banner makes such a
// call. Copy it to keep it.
const char* vyk_product_banner() {
  static std::string banner;
  banner = std::string("This is ") + buildinfo::program_title + ", Version " + vyk_engine_version;
  return banner.c_str();
}

// With the title Halvune and extended mode this gives "This is Halvune, Version 0.9-0.9.1-0.9";
// without extended mode the last "-0.9" is absent. The pointer holds until the next call.
const char* vyk_banner() {
  static std::string banner;
  banner = std::string(vyk_product_banner()) + "-" + vyk_pdf_version;
  if (layout::extended) banner += std::string("-") + vyk_extended_version;
  return banner.c_str();
}

// The template's literal texts are the search keys, so rewording those places means changing the
// keys here. Lower-case and capitalised names are replaced separately because the search is
// case-sensitive. The caller owns the result.
char* help_text() {
  std::string s = help_template;
  replace_all(s, "-ofmt=FMTNAME", std::string("-") + format_option_name() + "=FMTNAME");
  replace_all(s, "`NAME.ofmt'", std::string("`NAME") + buildinfo::format_ext + "'");
  replace_all(s, "halvune", buildinfo::program);
  replace_all(s, "Halvune", buildinfo::program_title);
  return xstrdup(s.c_str());
}

// Also clears the two file-local option strings, which would otherwise carry a program name over
// into the next scan. argv is dropped, not freed, as it is not owned here.
void reset_options() {
  argc = 0;
  argv = nullptr;
  interactionoption = interaction_not_given;
  iniversion = quilbp = shellenabledp = debugformatfile = false;
  dumpoption = dumpline = false;
  for (char** p : {&outputcomment, &translate_filename, &default_translate_filename, &user_progname,
                   &dump_name, &VYKformatdefault, &progname_option, &format_option})
    replace_string(p, nullptr);
  formatdefaultlength = 0;
}

void scan_options(int ac, char** av) {
  // Built on the first call, since the first name is computed from the build identity. The
  // all-zero entry marks the end for getopt.
  static const struct option long_options[] = {
      {format_option_name(), required_argument, nullptr, opt_format},
      {"help", no_argument, nullptr, opt_help},
      {"ini", no_argument, nullptr, opt_ini},
      {"interaction", required_argument, nullptr, opt_interaction},
      {"vykpath-debug", required_argument, nullptr, opt_vykpath_debug},
      {"progname", required_argument, nullptr, opt_progname},
      {"version", no_argument, nullptr, opt_version},
      {"quilb", no_argument, nullptr, opt_quilb},
      {"output-comment", required_argument, nullptr, opt_output_comment},
      {"shell-escape", no_argument, nullptr, opt_shell_escape},
      {"debug-format", no_argument, nullptr, opt_debug_format},
      {"translate-file", required_argument, nullptr, opt_translate_file},
      {"default-translate-file", required_argument, nullptr, opt_default_translate_file},
      {"mkvyk", required_argument, nullptr, opt_mkvyk},
      {"no-mkvyk", required_argument, nullptr, opt_no_mkvyk},
      {nullptr, 0, nullptr, 0}};
  optind = 0;  // a full restart of the parser, so that it can run more than once
  for (;;) {
    int index = 0;
    // The "+" keeps GNU getopt from reordering av, so words after the first non-option stay where
    // they are for the first input line, even if they begin with a dash.
    const int c = getopt_long_only(ac, av, "+", long_options, &index);
    // optind now indexes the first non-option argument: for "halvune -ini a.vyk" it is 2.
    // read_first_line_directives and topenin both start from it.
    if (c == -1) break;
    switch (c) {
      // Setting dump_name this early makes the option win, since the first-line directive and the
      // invocation name are used only while dump_name is null.
      case opt_format: replace_string(&format_option, optarg); replace_string(&dump_name, optarg);
        dumpoption = true; break;
      // usage does not return, so this case needs no break and the text is never freed.
      case opt_help: {
        char* text = help_text();
        usage(0, text);
      }
      case opt_ini: iniversion = true; break;
      case opt_interaction: set_interaction_option(optarg); break;
      // Bits are OR-ed in, so repeated options add flags and do not replace earlier ones.
      case opt_vykpath_debug: vykp_debug |= static_cast<unsigned>(vykp_atoi(optarg)); break;
      case opt_progname: replace_string(&progname_option, optarg); break;
      case opt_version: {
        // The template's "%s" takes two bytes that the result does not need, which leaves room for
        // the terminating NUL. c_str() then ends the text at that NUL.
        std::string notice1(std::strlen(version_notice1) + std::strlen(buildinfo::program_title), '\0');
        std::snprintf(notice1.data(), notice1.size(), version_notice1, buildinfo::program_title);
        printversionandexit(vyk_banner(), notice1.c_str(), version_notice2);
      }
      case opt_quilb: quilbp = true; break;
      case opt_output_comment: set_output_comment(optarg); break;
      case opt_shell_escape: shellenabledp = true; break;
      case opt_debug_format: debugformatfile = true; break;
      case opt_translate_file: replace_string(&translate_filename, optarg); break;
      case opt_default_translate_file: replace_string(&default_translate_filename, optarg); break;
      case opt_mkvyk: vykp_set_generation_by_name(optarg, true, 3); break;
      case opt_no_mkvyk: vykp_set_generation_by_name(optarg, false, 3); break;
      default: usage(1, invocation_basename(ac > 0 ? av[0] : nullptr));  // the parser has reported it
    }
  }
  // Chosen after the loop so that order cannot matter: "-ofmt=a -progname=b" and its reverse both
  // give b, "-ofmt=a" alone gives a, and neither gives null.
  replace_string(&user_progname, progname_option ? progname_option : format_option);
}

void read_first_line_directives() {
  char* parse = vykp_var_value("parse_first_line");
  // An unset variable means yes. A set one must begin with t, y or 1, so an empty value switches
  // the directives off.
  const bool wanted = !parse || yes_value(parse);
  std::free(parse);
  // Needs optind as scan_options left it and the global argv set by maininit.
  if (!wanted || optind >= argc || !argv[optind]) return;
  const char* arg = argv[optind];
  // Such an argument is itself the start of the input line, a format or a command, so there is no
  // file to look into.
  if (arg[0] == '&' || arg[0] == '\\') return;
  char* found = vykp_find_file(arg, vykp_vyk_format, false);
  // A file that is not found or cannot be opened is passed over silently; this step only looks for
  // hints.
  if (!found) return;
  FILE* f = vykp_fopen(found, "r");
  std::free(found);
  if (!f) return;
  char* line = read_line(f);
  std::fclose(f);
  if (!line) return;
  apply_directives(line);
  std::free(line);
}

// For the program halvune, "halvuneini" turns on INI mode and "halvunevir" selects "plain". Any
// other name becomes the format name itself. Afterwards dump_name is never null, which
// set_format_default relies on.
void apply_invocation_name(const char* progname) {
  const std::string ini = std::string(buildinfo::program) + "ini";
  const std::string vir = std::string(buildinfo::program) + "vir";
  if (strcasecmp(progname, ini.c_str()) == 0)
    iniversion = true;
  else if (strcasecmp(progname, vir.c_str()) == 0) {
    if (!dump_name) dump_name = xstrdup("plain");
  } else if (strcasecmp(progname, "quilb") == 0)
    quilbp = true;
  if (!dump_name) dump_name = xstrdup(progname);
}

// For "plain" and ".ofmt" this builds " plain.ofmt": 11 bytes, so the length is 10 and the name
// occupies positions 1 to 10. dump_name must be set before the call.
void set_format_default() {
  std::free(VYKformatdefault);
  VYKformatdefault = concat3(" ", dump_name, buildinfo::format_ext);
  const size_t len = std::strlen(VYKformatdefault) - 1;
  formatdefaultlength = len > INT32_MAX ? INT32_MAX : static_cast<int32_t>(len);
}

void maininit(int ac, char** av) {
  argc = ac;
  argv = av;
  interactionoption = interaction_not_given;
  // The suffix is set before read_first_line_directives, which may look up a format file.
  vykp_set_format_suffix(buildinfo::format_ext);
  // Must come before vykp_set_program_name, which takes the user_progname that the scan works out.
  scan_options(ac, av);
  // Only character classification follows the environment; number formatting stays in the C
  // locale. The character set needs it when no translation file is given.
  std::setlocale(LC_CTYPE, "");
  vykp_set_program_name(ac > 0 ? av[0] : buildinfo::program, user_progname);
  // The input file is opened only while a format or translation file is still undecided. The path
  // library must have its program name first, because the step reads a variable and searches for
  // files.
  if (!dump_name || !translate_filename) read_first_line_directives();
  if (!translate_filename && default_translate_filename)
    translate_filename = xstrdup(default_translate_filename);
  // Comes after the directives, so the format is taken from the option first, then the first line,
  // then the invocation name.
  apply_invocation_name(vykp_program_name);
  set_format_default();
  vykp_set_generation(vykp_tfm_format, true, 1);
  vykp_set_generation(vykp_vyk_format, false, 1);
  // The configuration is consulted only when the option is absent, so it can enable shell commands
  // but cannot revoke the option.
  if (!shellenabledp) {
    char* v = vykp_var_value("shell_escape");
    shellenabledp = yes_value(v);
    std::free(v);
  }
  // The string returned by the lookup is kept and not freed here; outputcomment now owns it.
  if (!outputcomment) outputcomment = vykp_var_value("output_comment");
}

void usage(int status, const char* text) {
  if (status == 0) {
    std::fputs(text, stdout);
    std::putchar('\n');
    std::fputs(vykp_bug_address, stdout);
    const size_t n = std::strlen(vykp_bug_address);
    // The n == 0 test comes first because n - 1 would wrap around for an empty address. The
    // newline is added only when the text does not end with one.
    if (n == 0 || vykp_bug_address[n - 1] != '\n') std::putchar('\n');
    uexit(0);
  }
  std::fprintf(stderr, "Try `%s --help' for more information.\n", text);
  uexit(status);
}

// "This is Halvune, Version 0.9-0.9.1-0.9" prints as "Halvune (Fenwo 0.9) 0.9-0.9.1-0.9". The name
// runs to the first comma, so a title may hold blanks but no comma. Without a comma the rest of
// the banner is the name.
void printversionandexit(const char* banner, const char* notice1, const char* notice2) {
  // banner: "This is " product ", Version " version
  const char* name_start = banner;
  if (std::strncmp(banner, "This is ", 8) == 0) name_start += 8;
  const char* comma = std::strchr(name_start, ',');
  const size_t name_len = comma ? static_cast<size_t>(comma - name_start) : std::strlen(name_start);
  const char* last_blank = std::strrchr(banner, ' ');
  const char* version = last_blank ? last_blank + 1 : "";
  std::printf("%.*s%s %s\n", static_cast<int>(name_len), name_start, versionstring, version);
  std::puts(vykp_version_string);
  std::puts(notice1);
  std::puts(notice2);
  uexit(0);
}

// std::exit ends the whole process, whichever thread calls it, so a call on the engine thread also
// ends the main thread waiting in pthread_join.
void uexit(int status) {
  std::fflush(stdout);
  std::exit(status);
}
