// Declarations shared by the library's own source files only: the table
// of file kinds, the default data folders, messages and debug output.
#pragma once

#include <string>
#include <vector>

namespace vykpath_internal {

// One kind of file: its format code, short name, the configuration
// variables that may give its search path (the first one set wins) and
// the suffixes added to a name that carries none of them.
struct format_info {
  int code;
  const char* kind;
  std::vector<const char*> variables;
  std::vector<std::string> suffixes;
  bool regular_only = false;  // only regular files qualify (no FIFO or device may block a run)
  std::vector<std::string> system_dirs = {};  // the system's folders, after the default list
};

// The entry for a format code or a kind name (case ignored), or null.
const format_info* find_format(int code);
const format_info* find_format_by_kind(const char* kind);

// The suffixes tried for format files, from vykp_set_format_suffix or
// the invocation name.
std::vector<std::string> format_file_suffixes();

// The folders of the default search path, in order: ".", then the build
// and installed data folders that are set (a kind adds its system folders).
std::vector<std::string> default_dirs();

// The data folders alone (where vykdo.cnf is looked for after VYKDOCNF).
std::vector<std::string> data_dirs();

// Counts changes of the default data folders, so that cached state
// derived from them knows when to refresh.
unsigned data_dirs_generation();

// The name used in messages: the invocation name, else the program name,
// else "vykpath".
const char* message_name();

// Prints "vykpath: " and the formatted text with a line end to standard
// error when the debug bit is set.
void debug(unsigned bit, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Records a must-exist miss for a kind whose generation is on.
void record_generation_request(const format_info& fi, const std::string& name);

}  // namespace vykpath_internal
