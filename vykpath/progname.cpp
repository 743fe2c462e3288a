// The program's names as the library knows them: the invocation name
// (argv[0] without its directory, used in messages), the program name
// (selects NAME.PROGRAM lines of vykdo.cnf; "progname" or a format named
// on the first line replace it), and the suffix of format files, which
// follows from the invocation unless the program sets it.
//
// Owns vykp_program_name and vykp_invocation_name (heap copies, replaced
// and freed here only) and the format-suffix setting.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vykpath/internal.h"
#include "vykpath/vykpath.h"

const char* vykp_program_name = nullptr;
const char* vykp_invocation_name = nullptr;

namespace {

std::string explicit_format_suffix;  // set by vykp_set_format_suffix, else empty

void replace(const char** slot, const char* value) {
  std::free(const_cast<char*>(*slot));
  *slot = value ? xstrdup(value) : nullptr;
}

bool contains(const char* haystack, const char* needle) {
  return haystack && std::strstr(haystack, needle) != nullptr;
}

}  // namespace

void vykp_set_program_name(const char* argv0, const char* progname) {
  const char* base = argv0 ? argv0 : "";
  if (const char* slash = std::strrchr(base, '/')) base = slash + 1;
  replace(&vykp_invocation_name, base);
  replace(&vykp_program_name, progname && *progname ? progname : base);
  vykpath_internal::debug(vykp_debug_paths, "program name %s, invoked as %s", vykp_program_name,
                          vykp_invocation_name);
}

void vykp_reset_program_name(const char* progname) {
  if (!progname || !*progname) return;
  replace(&vykp_program_name, progname);
  vykpath_internal::debug(vykp_debug_paths, "program name now %s", vykp_program_name);
}

bool vykp_absolute_p(const char* name, bool relative_ok) {
  if (!name || !*name) return false;
  if (name[0] == '/') return true;
  if (!relative_ok) return false;
  return std::strncmp(name, "./", 2) == 0 || std::strncmp(name, "../", 3) == 0;
}

void vykp_set_format_suffix(const char* suffix) { explicit_format_suffix = suffix ? suffix : ""; }

namespace vykpath_internal {

const char* message_name() {
  if (vykp_invocation_name && *vykp_invocation_name) return vykp_invocation_name;
  if (vykp_program_name && *vykp_program_name) return vykp_program_name;
  return "vykpath";
}

std::vector<std::string> format_file_suffixes() {
  if (!explicit_format_suffix.empty()) return {explicit_format_suffix};
  // "sorvan" is tested first: no halvune name contains it.
  if (contains(vykp_invocation_name, "sorvan")) return {".fmt"};
  if (contains(vykp_invocation_name, "halvune")) return {".ofmt"};
  return {".ofmt", ".fmt"};
}

}  // namespace vykpath_internal
