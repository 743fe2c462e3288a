// Configuration variables: the environment first, then the vykdo.cnf
// files, read once and kept parsed until the places they come from change
// (VYKDOCNF or the default data folders) or vykp_reset_config is called.
//
// The files are looked for, in order of precedence, in each folder of
// VYKDOCNF (colon-separated, environment only), then in the build and the
// installed data folders; never in the current directory. The first file
// that defines a variable decides its value; inside that file a
// NAME.PROGRAM line for the current program wins over plain NAME lines,
// and of several equal lines the last one counts. Values taken from the
// files have $NAME and ${NAME} references expanded (through this same
// lookup, so the environment wins there too); nothing else in a value is
// special, and no command is ever run from one.
//
// Owns the parsed configuration. Reads the program name and the data folders.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "vykpath/internal.h"
#include "vykpath/vykpath.h"

namespace {

struct cnf_line {
  std::string name;
  std::string program;  // empty for a plain NAME line
  std::string value;
};

struct cnf_file {
  std::string path;
  std::vector<cnf_line> lines;
};

std::vector<cnf_file> files;  // in order of precedence
bool loaded = false;
std::string loaded_cnfdirs;        // VYKDOCNF at the last load
unsigned loaded_dirs_generation = 0;

// Names of the variables being expanded right now, to break cycles.
std::set<std::string> expanding;

bool name_char(int c) { return std::isalnum(c) || c == '_' || c == '-'; }

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// One line of a vykdo.cnf file: true when it is a comment, blank, or a
// well-formed assignment (then stored in `out`).
bool parse_line(const std::string& raw, cnf_line* out, bool* assignment) {
  *assignment = false;
  const std::string line = trim(raw);
  if (line.empty() || line[0] == '%') return true;
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  std::string lhs = trim(line.substr(0, eq));
  if (lhs.empty()) return false;
  std::string program;
  const size_t dot = lhs.find('.');
  if (dot != std::string::npos) {
    program = lhs.substr(dot + 1);
    lhs.resize(dot);
    if (program.empty()) return false;
  }
  for (char c : lhs)
    if (!name_char(static_cast<unsigned char>(c))) return false;
  for (char c : program)
    if (c == ' ' || c == '\t') return false;
  if (lhs.empty()) return false;
  out->name = lhs;
  out->program = program;
  out->value = trim(line.substr(eq + 1));
  *assignment = true;
  return true;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  const bool ok = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  vykpath_internal::debug(vykp_debug_stat, "stat(%s) => %s", path.c_str(), ok ? "file" : "none");
  return ok;
}

void read_cnf_file(const std::string& path) {
  for (const cnf_file& f : files)
    if (f.path == path) return;  // the same folder named twice
  if (!is_regular_file(path)) return;
  FILE* f = vykp_fopen(path.c_str(), "r");
  if (!f) {
    std::fprintf(stderr, "warning: cannot read %s: %s.\n", path.c_str(), std::strerror(errno));
    return;
  }
  vykpath_internal::debug(vykp_debug_fopen, "reading configuration %s", path.c_str());
  cnf_file parsed;
  parsed.path = path;
  unsigned line_number = 0;
  while (char* text = read_line(f)) {
    ++line_number;
    cnf_line entry;
    bool assignment;
    if (!parse_line(text, &entry, &assignment))
      std::fprintf(stderr, "warning: %s:%u: not of the form NAME = VALUE, ignored.\n", path.c_str(),
                   line_number);
    else if (assignment)
      parsed.lines.push_back(std::move(entry));
    std::free(text);
  }
  std::fclose(f);
  files.push_back(std::move(parsed));
}

std::string cnfdirs_setting() {
  const char* v = std::getenv("VYKDOCNF");
  return v ? v : "";
}

void load_if_needed() {
  const std::string cnfdirs = cnfdirs_setting();
  if (loaded && cnfdirs == loaded_cnfdirs && loaded_dirs_generation == vykpath_internal::data_dirs_generation())
    return;
  files.clear();
  loaded = true;
  loaded_cnfdirs = cnfdirs;
  loaded_dirs_generation = vykpath_internal::data_dirs_generation();
  size_t start = 0;
  while (start <= cnfdirs.size() && !cnfdirs.empty()) {
    size_t end = cnfdirs.find(':', start);
    if (end == std::string::npos) end = cnfdirs.size();
    const std::string dir = cnfdirs.substr(start, end - start);
    if (!dir.empty()) read_cnf_file(dir + "/vykdo.cnf");
    start = end + 1;
  }
  for (const std::string& dir : vykpath_internal::data_dirs()) read_cnf_file(dir + "/vykdo.cnf");
}

// The raw value of `var` in the files, with the file it came from, or null.
const cnf_line* lookup_in_files(const char* var, const std::string** from) {
  const char* program = vykp_program_name ? vykp_program_name : "";
  for (const cnf_file& f : files) {
    const cnf_line* plain = nullptr;
    const cnf_line* specific = nullptr;
    for (const cnf_line& l : f.lines) {
      if (l.name != var) continue;
      if (l.program.empty())
        plain = &l;
      else if (l.program == program)
        specific = &l;
    }
    if (specific || plain) {
      *from = &f.path;
      return specific ? specific : plain;
    }
  }
  return nullptr;
}

std::string expand(const std::string& value) {
  std::string out;
  for (size_t k = 0; k < value.size();) {
    if (value[k] != '$') {
      out += value[k++];
      continue;
    }
    size_t b = k + 1, e;
    const bool braced = b < value.size() && value[b] == '{';
    if (braced) {
      e = value.find('}', b + 1);
      if (e == std::string::npos) {  // an unclosed brace is plain text
        out += value.substr(k);
        break;
      }
      ++b;
    } else {
      e = b;
      while (e < value.size() && (std::isalnum(static_cast<unsigned char>(value[e])) || value[e] == '_')) ++e;
    }
    const std::string name = value.substr(b, e - b);
    if (name.empty()) {  // a "$" that starts no name stands for itself
      out += value[k++];
      continue;
    }
    if (char* v = vykp_var_value(name.c_str())) {
      out += v;
      std::free(v);
    }
    k = braced ? e + 1 : e;
  }
  return out;
}

}  // namespace

void vykp_reset_config() {
  loaded = false;
  files.clear();
}

char* vykp_var_value(const char* var) {
  if (!var || !*var) return nullptr;
  if (const char* env = std::getenv(var)) {
    vykpath_internal::debug(vykp_debug_hash, "%s = %s (environment)", var, env);
    return xstrdup(env);
  }
  if (expanding.count(var)) {  // a reference to itself: expands to nothing
    vykpath_internal::debug(vykp_debug_expand, "%s refers to itself; taken as empty", var);
    return nullptr;
  }
  load_if_needed();
  const std::string* from = nullptr;
  const cnf_line* line = lookup_in_files(var, &from);
  if (!line) {
    vykpath_internal::debug(vykp_debug_hash, "%s is not set", var);
    return nullptr;
  }
  // Copies: a nested lookup may read the files again.
  const std::string raw = line->value;
  const std::string origin = *from;
  expanding.insert(var);
  const std::string value = expand(raw);
  expanding.erase(var);
  vykpath_internal::debug(vykp_debug_hash, "%s = %s (%s)", var, value.c_str(), origin.c_str());
  if (value != raw) vykpath_internal::debug(vykp_debug_expand, "%s: %s => %s", var, raw.c_str(), value.c_str());
  return xstrdup(value.c_str());
}

int32_t vykp_atoi(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (value >= limit) {  // saturated: the rest of the digits cannot bring it back
      value = limit;
      break;
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}
