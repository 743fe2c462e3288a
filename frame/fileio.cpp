// File access for the engine and the PDF resource library: open input
// files through the path library, open output files (falling back to the
// directory in "VYKDOOUTPUT"), close, test for end of file and line, decide
// which names a document may read or write, and read one text line into
// the line buffer.
//
// Owns nameoffile, namelength, vykinputtype and tfmtemp. Writes buffer,
// last and maxbufstack (line buffer) from `first` on; reads bufsize, xord,
// and argc/argv/optind (clearing argc once the command line became the
// first line). A line may fill the buffer exactly: positions first ..
// bufsize - 1 hold its bytes and position bufsize the blank after it.
// Reads interrupted by a signal are retried, never taken as end of file.
#include "frame/fileio.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/core/input/linebuf.h"
#include "engine/core/lifecycle/sizes.h"
#include "frame/charset.h"
#include "frame/options.h"
#include "vykpath/vykpath.h"

uint8_t* nameoffile = nullptr;
int32_t namelength = 0;
int32_t vykinputtype = 0;
int32_t tfmtemp = 0;

namespace {

bool is_dir_sep(char c) { return c == '/' || c == '\\'; }
bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

const char* current_name() { return nameoffile ? reinterpret_cast<const char*>(nameoffile + 1) : ""; }

// getc that retries a read interrupted by a signal.
int read_byte(FILE* f) {
  for (;;) {
    errno = 0;
    const int c = std::getc(f);
    if (c != EOF || !std::ferror(f) || errno != EINTR) return c;
    std::clearerr(f);
  }
}

[[noreturn]] void line_too_long() {
  std::fprintf(stderr, "! Unable to read an entire line---bufsize=%u.\n", static_cast<unsigned>(bufsize));
  std::fprintf(stderr, "Please increase buf_size in vykdo.cnf.\n");
  uexit(1);
}

// Lowers last over trailing blanks and tabs, never below first.
void trim_trailing_blanks() {
  while (last > first && is_blank(buffer[last - 1])) --last;
}

// The value of a configuration variable that counts only when set and not empty.
char* nonempty_var(const char* var) {
  char* v = vykp_var_value(var);
  if (v && !*v) {
    std::free(v);
    v = nullptr;
  }
  return v;
}

// Whether the last path component of name begins with a dot (".", "..",
// hidden files such as ".profile").
bool hidden_last_component(const char* name) {
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (is_dir_sep(*p)) base = p + 1;
  return *base == '.';
}

// Whether ".." occurs as a whole component followed by a separator.
bool climbs_up(const char* name) {
  for (const char* p = std::strstr(name, ".."); p; p = std::strstr(p + 1, ".."))
    if ((p == name || is_dir_sep(p[-1])) && is_dir_sep(p[2])) return true;
  return false;
}

// An absolute name passes only inside the "VYKDOOUTPUT" directory.
bool absolute_name_allowed(const char* name) {
  char* out = nonempty_var("VYKDOOUTPUT");
  bool ok = false;
  if (out) {
    const size_t n = std::strlen(out);
    ok = std::strncmp(name, out, n) == 0 && is_dir_sep(name[n]);
    std::free(out);
  }
  return ok;
}

bool name_ok_by_variable(const char* fname, const char* var, const char* dflt) {
  char* value = vykp_var_value(var);
  const bool ok = open_name_allowed(fname, value, dflt);
  std::free(value);
  return ok;
}

}  // namespace

void set_nameoffile(const char* s) {
  const size_t n = std::strlen(s);
  std::free(nameoffile);
  nameoffile = static_cast<uint8_t*>(xmalloc(n + 2));
  nameoffile[0] = ' ';
  std::memcpy(nameoffile + 1, s, n + 1);
  namelength = static_cast<int32_t>(n);
}

bool open_input(FILE** f, int filefmt, const char* fopen_mode) {
  *f = nullptr;
  if (filefmt < 0) {
    *f = vykp_fopen(current_name(), fopen_mode);
    return *f != nullptr;
  }
  const bool must_exist = !(filefmt == vykp_vyk_format && vykinputtype == 0) && filefmt != vykp_vf_format;
  char* fname = vykp_find_file(current_name(), filefmt, must_exist);
  if (!fname) return false;
  const char* requested = current_name();
  if (fname[0] == '.' && is_dir_sep(fname[1]) && !(requested[0] == '.' && is_dir_sep(requested[1])))
    std::memmove(fname, fname + 2, std::strlen(fname + 2) + 1);
  if (std::strcmp(fname, requested) != 0) set_nameoffile(fname);
  std::free(fname);
  *f = xfopen(current_name(), fopen_mode);
  if (filefmt == vykp_tfm_format) tfmtemp = read_byte(*f);
  return *f != nullptr;
}

bool open_output(FILE** f, const char* fopen_mode) {
  *f = vykp_fopen(current_name(), fopen_mode);
  if (*f) return true;
  if (char* dir = nonempty_var("VYKDOOUTPUT")) {
    char* joined = concat3(dir, "/", current_name());
    *f = vykp_fopen(joined, fopen_mode);
    if (*f) set_nameoffile(joined);
    std::free(joined);
    std::free(dir);
  }
  return *f != nullptr;
}

void aclose(FILE* f) {
  if (f && std::fclose(f) == EOF) std::perror("fclose");
}

bool eof(FILE* f) {
  if (!f || std::feof(f)) return true;
  const int c = read_byte(f);
  if (c == EOF) return true;
  std::ungetc(c, f);
  return false;
}

bool eoln(FILE* f) {
  if (std::feof(f)) return true;
  const int c = read_byte(f);
  if (c != EOF) std::ungetc(c, f);
  return c == '\n' || c == EOF;
}

bool open_name_allowed(const char* fname, const char* policy_value, const char* dflt) {
  const char* v = policy_value ? policy_value : dflt;
  if (*v == 'a' || *v == 'y' || *v == '1') return true;
  // Restricted ("r", "n", "0") and paranoid (anything else): no hidden
  // files and no names that are only a dot or two.
  if (hidden_last_component(fname)) return false;
  if (*v == 'r' || *v == 'n' || *v == '0') return true;
  if (vykp_absolute_p(fname, false) && !absolute_name_allowed(fname)) return false;
  return !climbs_up(fname);
}

bool openinnameok(const char* fname) { return name_ok_by_variable(fname, "openin_any", "a"); }
bool openoutnameok(const char* fname) { return name_ok_by_variable(fname, "openout_any", "p"); }

bool input_line(FILE* f) {
  last = first;
  int c = EOF;
  for (;;) {
    // The file is read by this thread only: no lock per byte. An end of
    // file or an error goes through read_byte, which retries interrupted reads.
    c = getc_unlocked(f);
    if (c == EOF) c = read_byte(f);
    if (c == EOF || c == '\n' || c == '\r') break;
    if (last >= bufsize) line_too_long();  // a byte that no longer fits
    buffer[last++] = static_cast<uint8_t>(c);
  }
  if (c == EOF && last == first) return false;
  buffer[last] = ' ';
  if (last > maxbufstack) maxbufstack = last;
  if (c == '\r') {
    const int next = read_byte(f);
    if (next != '\n' && next != EOF) std::ungetc(next, f);
  }
  trim_trailing_blanks();
  for (int32_t i = first; i <= last; ++i) buffer[i] = xord[buffer[i]];
  return true;
}

void topenin() {
  buffer[first] = 0;
  if (argc > optind) {
    int32_t k = first;
    for (int i = optind; i < argc; ++i) {
      if (i > optind) {
        if (k >= bufsize) line_too_long();
        buffer[k++] = ' ';
      }
      for (const char* p = argv[i]; *p; ++p) {
        if (k >= bufsize) line_too_long();
        buffer[k++] = static_cast<uint8_t>(*p);
      }
    }
    buffer[k] = 0;
    argc = 0;
  }
  for (last = first; buffer[last]; ++last) {
  }
  trim_trailing_blanks();
  for (int32_t i = first; i < last; ++i) buffer[i] = xord[buffer[i]];
}
