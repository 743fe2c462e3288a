// File names, input files and the transcript. A name is collected at the
// end of the string pool (beginname, zmorename) and split by endname into
// the strings curarea, curname and curext, each reusing an equal string
// that already exists. zpackfilename puts a name into nameoffile for the
// file-opening routines of the run-time frame; startinput opens a file of
// the input command, fixes the job name with the first one and opens the
// transcript, whose heading openlogfile writes.
//
// Owns: curarea, curname, curext, areadelimiter, extdelimiter, stopatspace,
// nameinprogress, jobname, vykdologname. Writes nameoffile, namelength and
// vykinputtype (fileio.h), logfile and logopened (print.h), openparens,
// line and the input stack (inputstack.h), selector.
//
// A packed name is refused before any open when it holds the byte 0: the
// C-string routines behind nameoffile would silently open a shorter name.
// Document names go to the path search and fopen only; nothing here starts
// a program.
#include "engine/core/input/filenames.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/core/lifecycle/buildinfo.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/print.h"
#include "engine/core/input/scanner.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/strpool.h"
#include "engine/core/text/terminal.h"
#include "frame/charset.h"
#include "frame/fileio.h"
#include "frame/options.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

strnumber curarea = 0;
strnumber curname = 0;
strnumber curext = 0;
int32_t areadelimiter = 0;
int32_t extdelimiter = 0;
bool stopatspace = true;
bool nameinprogress = false;
strnumber jobname = 0;
strnumber vykdologname = 0;

namespace {

namespace cmd = layout::cmd;

const char* packed_name() { return reinterpret_cast<const char*>(nameoffile + 1); }

// Length of the format extension at the end of VYKformatdefault.
int32_t format_ext_length() { return static_cast<int32_t>(std::strlen(buildinfo::format_ext)); }

// Makes the first n characters of the string being built a string and
// reuses an equal older one when there is one; the characters after the
// first n stay in the pool as the start of the next string. Returns the
// string that holds them.
strnumber split_off(int32_t n) {
  const strnumber s = strptr;
  strstart[strptr + 1] = strstart[strptr] + n;
  ++strptr;
  const strnumber older = zsearchstring(s);
  if (older <= 0) return s;
  --strptr;
  const int32_t from = strstart[strptr + 1];
  std::memmove(strpool + from - n, strpool + from, static_cast<size_t>(poolptr - from));
  poolptr -= n;
  return older;
}

// nameoffile <- the bytes of the string s appended at position k + 1 on.
int32_t append_string_to_name(strnumber s, int32_t k) {
  for (int32_t j = strstart[s]; j < strstart[s + 1]; ++j) nameoffile[++k] = xchr[strpool[j]];
  return k;
}

void allocate_name(int64_t n) {
  std::free(nameoffile);
  nameoffile = static_cast<uint8_t*>(xmalloc(static_cast<size_t>(n) + 2));
  nameoffile[0] = ' ';
}

// The time of day in minutes, brought into 0..1439 so that the heading
// shows a real hour and minute whatever the document stored.
integer minutes_of_day(integer t) {
  const int64_t m = static_cast<int64_t>(t) % 1440;
  return static_cast<integer>(m < 0 ? m + 1440 : m);
}

// The month as three upper-case letters; a month outside 1..12 (set by the
// document before the transcript opened) has no name and shows as "???".
void print_month(integer month) {
  if (month < 1 || month > 12) {
    zprint(txt::fn_month_unknown);
    return;
  }
  const int32_t at = strstart[txt::fn_month_names] + 3 * month - 2;
  for (int32_t k = at; k < at + 3; ++k) zprintchar(strpool[k]);
}

// The banner line, the identification and the date of the heading.
void print_heading_line() {
  if constexpr (layout::extended)
    std::fprintf(logfile, "%s%c%s%c%s", vyk_product_banner(), '-', vyk_pdf_version, '-',
                 vyk_extended_version);
  else
    std::fprintf(logfile, "%s%c%s", vyk_product_banner(), '-', vyk_pdf_version);
  std::fputs(versionstring, logfile);
  if (formatident != 0) zprint(formatident);
  zprint(txt::fn_heading_gap);
  zprintint(int_par(layout::intpar::day));
  zprintchar(' ');
  print_month(int_par(layout::intpar::month));
  zprintchar(' ');
  zprintint(int_par(layout::intpar::year));
  zprintchar(' ');
  const integer t = minutes_of_day(int_par(layout::intpar::time));
  zprinttwo(t / 60);
  zprintchar(':');
  zprinttwo(t % 60);
}

// The notices after the heading line: the extended mode, the translation
// file, character substitution.
void print_heading_notices() {
  if (layout::extended && Ozramode == 1) {
    println();
    print_cstr("entering extended mode");
  }
  if (translate_filename != nullptr) {
    println();
    zprintchar('(');
    print_cstr(translate_filename);
    zprintchar(')');
  }
  if (quilbenabledp) {
    println();
    print_cstr("Quilb v2.2 enabled");
  }
}

// The first line of the run as the user gave it, after the prompt that
// asks for it; the bottom level must be in inputstack[0].
void print_first_line() {
  inputstack[inputptr] = curinput;
  zprintnl(txt::fn_first_line_prompt);
  integer l = inputstack[0].limit;
  if (buffer[l] == int_par(layout::intpar::end_line_char)) --l;
  for (integer k = 1; k <= l; ++k) zprint(buffer[k]);
  println();
}

// The name found by the path search, split again with blanks kept.
void resplit_found_name() {
  beginname();
  stopatspace = false;
  for (int32_t k = 1; k <= namelength; ++k)
    if (!zmorename(xord[nameoffile[k]])) break;
  stopatspace = true;
  endname();
}

// The name string of the file just opened, reusing an equal older string.
strnumber found_name_string() {
  strnumber s = zamakenamestring(inputfile[curinput.index]);
  if (s == strptr - 1) {
    const strnumber older = zsearchstring(s);
    if (older > 0) {
      zflushstr(s);
      s = older;
    }
  }
  return s;
}

// The job name from the first input file, or from the format name when an
// INI run was told which format to make.
void fix_job_name() {
  jobname = curname;
  if (iniversion && dumpoption) {
    strroom(formatdefaultlength);
    const int32_t n = formatdefaultlength - format_ext_length();
    for (int32_t k = 1; k <= n; ++k) appendchar(xord[static_cast<uint8_t>(VYKformatdefault[k])]);
    jobname = slowmakestring();
  }
  openlogfile();
}

// "(" and the file's name on the terminal and the transcript.
void show_file_opened(strnumber name) {
  if (termoffset + length(name) > maxprintline - 2)
    println();
  else if (termoffset > 0 || fileoffset > 0)
    zprintchar(' ');
  zprintchar('(');
  ++openparens;
  zprint(name);
  updateterminal();
}

// The first line of the file just opened becomes the current line.
void read_first_line() {
  curinput.state = instate::new_line;
  line = 1;
  if (!input_line(inputfile[curinput.index])) last = first;
  firmuptheline();
  terminate_current_line();
}

}  // namespace

bool job_name_known() { return jobname != 0; }

// ---------------------------------------------------------------------------
// Collecting and splitting names.
void beginname() {
  areadelimiter = 0;
  extdelimiter = 0;
}

bool zmorename(int c) {
  if (c == ' ' && stopatspace) return false;
  strroom(1);
  appendchar(c);
  if (c == '/' || c == '\\') {
    areadelimiter = curlength();
    extdelimiter = 0;
  } else if (c == '.') {
    extdelimiter = curlength();
  }
  return true;
}

void endname() {
  if (strptr + 3 > maxstrings) zoverflow(txt::number_of_strings, maxstrings - initstrptr);
  curarea = areadelimiter == 0 ? empty_string : split_off(areadelimiter);
  if (extdelimiter == 0) {
    curext = empty_string;
    curname = slowmakestring();
    return;
  }
  // The delimiters count from the start of the name; the area is gone now.
  curname = split_off(extdelimiter - areadelimiter - 1);
  curext = slowmakestring();
}

// ---------------------------------------------------------------------------
// Packing names for the file routines.
bool packed_name_usable() {
  for (int32_t k = 1; k <= namelength; ++k)
    if (nameoffile[k] == 0) return false;
  return true;
}

void zpackfilename(strnumber n, strnumber a, strnumber e) {
  allocate_name(static_cast<int64_t>(length(a)) + length(n) + length(e));
  int32_t k = 0;
  k = append_string_to_name(a, k);
  k = append_string_to_name(n, k);
  k = append_string_to_name(e, k);
  nameoffile[k + 1] = 0;
  namelength = k;
}

void zpackbufferedname(int32_t n, int32_t a, int32_t b) {
  const int32_t ext = format_ext_length();
  if (static_cast<int64_t>(n) + b - a + 1 + ext > INT_MAX) b = a + INT_MAX - n - 1 - ext;
  allocate_name(static_cast<int64_t>(n) + (b - a + 1) + ext);
  int32_t k = 0;
  for (int32_t j = 1; j <= n; ++j) nameoffile[++k] = xord[static_cast<uint8_t>(VYKformatdefault[j])];
  for (int32_t j = a; j <= b; ++j) nameoffile[++k] = buffer[j];
  const int32_t from = formatdefaultlength - ext + 1;
  for (int32_t j = from; j <= formatdefaultlength; ++j)
    nameoffile[++k] = xord[static_cast<uint8_t>(VYKformatdefault[j])];
  nameoffile[k + 1] = 0;
  namelength = k;
}

strnumber makenamestring() {
  if (static_cast<int64_t>(poolptr) + namelength > poolsize || strptr == maxstrings || curlength() > 0)
    return '?';
  for (int32_t k = 1; k <= namelength; ++k) appendchar(xord[nameoffile[k]]);
  return makestring();
}

strnumber zamakenamestring(FILE*) { return makenamestring(); }
strnumber zbmakenamestring(FILE*) { return makenamestring(); }
strnumber zwmakenamestring(FILE*) { return makenamestring(); }

void zpackjobname(strnumber s) {
  curarea = empty_string;
  curext = s;
  curname = jobname;
  zpackfilename(curname, curarea, curext);
}

// ---------------------------------------------------------------------------
// Names from the input and from the terminal.
void scanfilename() {
  nameinprogress = true;
  beginname();
  do getxtoken();
  while (curcmd == cmd::spacer);
  for (;;) {
    if (curcmd > cmd::other_char || curchr > 255) {
      backinput();
      break;
    }
    if (!zmorename(curchr)) break;
    getxtoken();
  }
  endname();
  nameinprogress = false;
}

void zpromptfilename(strnumber s, strnumber e) {
  printerr(s == txt::fn_input_file_name ? txt::fn_cannot_find : txt::fn_cannot_write);
  zprintfilename(curname, curarea, curext);
  zprint(txt::fn_quote_end);
  if (zstreqstr(e, txt::fn_vyk_ext) || length(e) == 0) errhooks.showcontext();
  zprintnl(txt::fn_type_another);
  zprint(s);
  if (interaction < mode_interaction::scroll) zfatalerror(txt::fn_nobody_answers);
  clearterminal();
  zpromptinput(txt::fn_name_prompt);
  beginname();
  int32_t k = first;
  while (k < last && buffer[k] == ' ') ++k;
  for (; k < last; ++k)
    if (!zmorename(buffer[k])) break;
  endname();
  if (curext == empty_string) curext = e;
  zpackfilename(curname, curarea, curext);
}

// ---------------------------------------------------------------------------
// The input command.
void terminate_current_line() {
  const integer eol = int_par(layout::intpar::end_line_char);
  if (eol < 0 || eol > 255)
    --curinput.limit;
  else
    buffer[curinput.limit] = static_cast<uint8_t>(eol);
  first = curinput.limit + 1;
  curinput.loc = curinput.start;
}

void startinput() {
  scanfilename();
  zpackfilename(curname, curarea, curext);
  for (;;) {
    beginfilereading();
    vykinputtype = 1;
    if (packed_name_usable() && openinnameok(packed_name()) &&
        open_input(&inputfile[curinput.index], vykp_vyk_format, "rb"))
      break;
    endfilereading();
    zpromptfilename(txt::fn_input_file_name, empty_string);
  }
  resplit_found_name();
  curinput.name = found_name_string();
  if (jobname == 0) fix_job_name();
  show_file_opened(curinput.name);
  read_first_line();
}

// ---------------------------------------------------------------------------
// The transcript.
void openlogfile() {
  const int old_selector = selector;
  if (jobname == 0) jobname = txt::fn_default_job;
  zpackjobname(txt::fn_log_ext);
  while (!(packed_name_usable() && openoutnameok(packed_name()) && open_output(&logfile, "w"))) {
    selector = sel::term_only;
    zpromptfilename(txt::fn_transcript_file_name, txt::fn_log_ext);
  }
  vykdologname = zamakenamestring(logfile);
  selector = sel::log_only;
  logopened = true;
  print_heading_line();
  print_heading_notices();
  print_first_line();
  selector = old_selector + 2;
}

// ---------------------------------------------------------------------------
void initialize_filenames() { stopatspace = true; }

void reset_job_name() {
  jobname = 0;
  nameinprogress = false;
}
