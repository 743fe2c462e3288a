// On-demand generation switches. Each kind has a switch with the
// precedence level that set it (1 program defaults, 2 configuration,
// 3 command line); a setting takes effect unless a higher level already
// decided. The configuration level is read lazily from the variable
// MKVYK<KIND> (e.g. MKVYKTFM = 1) the first time a kind is asked about.
//
// Generation is never run: a must-exist search that misses a file of a
// kind whose switch is on only records the name (and prints it under the
// search debug bit), because no command may be started from a file name.
//
// Owns the switches, the discard-errors flag and the last request.
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

#include "vykpath/internal.h"
#include "vykpath/vykpath.h"

bool vykp_generation_discard_errors = false;

namespace {

struct generation_switch {
  bool on = false;
  int level = 0;  // 0: never set
  bool configuration_read = false;
};

std::map<int, generation_switch> switches;
std::string last_request;
bool have_request = false;

// "t", "y", "1" (or any positive number) switch on; "f", "n", "0" off.
bool parse_switch(const char* value, bool* on) {
  if (!value || !*value) return false;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
  if (c == 't' || c == 'y') return *on = true, true;
  if (c == 'f' || c == 'n') return *on = false, true;
  if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') return *on = vykp_atoi(value) > 0, true;
  return false;
}

void read_configuration_level(int format, generation_switch& s) {
  s.configuration_read = true;
  const char* kind = vykp_format_name(format);
  if (!kind || s.level > 2) return;
  std::string var = "MKVYK";
  for (const char* p = kind; *p; ++p) var += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  char* value = vykp_var_value(var.c_str());
  bool on;
  if (parse_switch(value, &on)) {
    s.on = on;
    s.level = 2;
  }
  std::free(value);
}

}  // namespace

void vykp_set_generation(int format, bool on, int level) {
  generation_switch& s = switches[format];
  if (level < s.level) return;
  s.on = on;
  s.level = level;
}

bool vykp_set_generation_by_name(const char* kind, bool on, int level) {
  const vykpath_internal::format_info* fi = vykpath_internal::find_format_by_kind(kind);
  if (!fi) return false;
  vykp_set_generation(fi->code, on, level);
  return true;
}

bool vykp_generation_enabled(int format) {
  generation_switch& s = switches[format];
  if (!s.configuration_read) read_configuration_level(format, s);
  return s.on;
}

void vykp_reset_generation() {
  switches.clear();
  last_request.clear();
  have_request = false;
}

const char* vykp_last_generation_request() { return have_request ? last_request.c_str() : nullptr; }

namespace vykpath_internal {

void record_generation_request(const format_info& fi, const std::string& name) {
  last_request = name;
  have_request = true;
  if (!vykp_generation_discard_errors)
    debug(vykp_debug_search, "%s (%s) is missing; on-demand generation is switched on but never run", name.c_str(),
          fi.kind);
}

}  // namespace vykpath_internal
