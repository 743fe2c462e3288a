// File search by kind: the table of kinds with their search variables and
// suffixes, the default data folders, the making of a search path from a
// variable's value, and the search itself.
//
// A search path is a colon-separated list of folders; an empty element
// stands for the default list (".", the build data folder, the installed
// data folder; some kinds add the system's folders of their files), and a
// folder written with a trailing "//" also stands for
// all folders below it. Subfolders are visited only by must-exist searches,
// in sorted order, depth first, each real folder once.
//
// Owns the default data folders. Reads the configuration (for the search
// variables), the format suffix and the generation switches.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vykpath/internal.h"
#include "vykpath/vykpath.h"

#ifndef VYKPATH_BUILD_DATA_DIR
#define VYKPATH_BUILD_DATA_DIR ""
#endif
#ifndef VYKPATH_INSTALL_DATA_DIR
#define VYKPATH_INSTALL_DATA_DIR ""
#endif
#ifndef VYKPATH_SYSTEM_TYPE1_DIR
#define VYKPATH_SYSTEM_TYPE1_DIR "/usr/share/fonts/X11/Type1"
#endif

namespace vykpath_internal {
namespace {

// Suffix lists of the kinds; format files take theirs from the program.
const std::vector<format_info> kinds = {
    {vykp_pk_format, "pk", {"VYKPKFONTS", "VYKFONTS"}, {}, true},
    {vykp_tfm_format, "tfm", {"VYKTFMFONTS", "VYKFONTS"}, {".tfm"}, true},
    {vykp_fmt_format, "fmt", {"VYKFORMATS"}, {}},
    {vykp_vyk_format, "vyk", {"VYKINPUTS"}, {".vyk"}},
    {vykp_pool_format, "pool", {"VYKPOOL"}, {}},
    {vykp_ps_header_format, "map", {"VYKHEADERS"}, {}, true},
    {vykp_type1_format, "type1", {"VYKT1FONTS", "VYKFONTS"}, {".pfb", ".pfa"}, true, {VYKPATH_SYSTEM_TYPE1_DIR}},
    {vykp_vf_format, "vf", {"VYKVFFONTS", "VYKFONTS"}, {".vf"}, true},
    {vykp_truetype_format, "truetype", {"VYKTTFONTS", "VYKFONTS"}, {".ttf"}, true},
    {vykp_framework_format, "xlt", {"VYKXLT"}, {".xlt"}},
    {vykp_misc_fonts_format, "misc", {"VYKMISCFONTS", "VYKFONTS"}, {}, true},
};

// Other spellings accepted by kind-name lookups (generation options).
const std::vector<std::pair<const char*, int>> kind_aliases = {
    {"enc", vykp_ps_header_format}, {"pfb", vykp_type1_format}, {"ttf", vykp_truetype_format},
    {"ofmt", vykp_fmt_format},
};

std::string build_data_dir = VYKPATH_BUILD_DATA_DIR;
std::string install_data_dir = VYKPATH_INSTALL_DATA_DIR;
unsigned dirs_generation = 1;

constexpr int max_subfolder_depth = 64;

struct path_element {
  std::string dir;
  bool recursive;
};

bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> suffixes_of(const format_info& fi) {
  return fi.code == vykp_fmt_format ? format_file_suffixes() : fi.suffixes;
}

// The names tried for `name`: with each suffix unless it already carries
// one of them, then the name as given.
std::vector<std::string> candidate_names(const std::string& name, const format_info& fi) {
  const std::vector<std::string> suffixes = suffixes_of(fi);
  for (const std::string& s : suffixes)
    if (ends_with(name, s)) return {name};
  std::vector<std::string> names;
  for (const std::string& s : suffixes) names.push_back(name + s);
  names.push_back(name);
  return names;
}

bool readable_file(const std::string& path, const format_info& fi) {
  struct stat st;
  const bool ok = ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
                  (S_ISREG(st.st_mode) || !fi.regular_only) && ::access(path.c_str(), R_OK) == 0;
  debug(vykp_debug_stat, "stat(%s) => %s", path.c_str(), ok ? "readable file" : "no");
  return ok;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return ends_with(dir, "/") ? dir + name : dir + "/" + name;
}

// The search path of a kind: the value of its first variable that is set,
// else the default list.
std::vector<path_element> search_path(const format_info& fi) {
  std::string value;
  const char* from = nullptr;
  for (const char* var : fi.variables) {
    if (char* v = vykp_var_value(var)) {
      value = v;
      std::free(v);
      from = var;
      break;
    }
  }
  std::vector<path_element> path;
  auto add = [&path](const std::string& dir, bool recursive) {
    for (const path_element& e : path)
      if (e.dir == dir && e.recursive == recursive) return;
    path.push_back({dir, recursive});
  };
  size_t start = 0;
  while (true) {
    size_t end = value.find(':', start);
    if (end == std::string::npos) end = value.size();
    std::string element = value.substr(start, end - start);
    if (element.empty()) {
      for (const std::string& d : default_dirs()) add(d, false);
      for (const std::string& d : fi.system_dirs) add(d, false);
    } else {
      const bool recursive = element.size() > 2 && ends_with(element, "//");
      while (element.size() > 1 && ends_with(element, "/")) element.pop_back();
      add(element, recursive);
    }
    if (end == value.size()) break;
    start = end + 1;
  }
  if (vykp_debug & vykp_debug_paths) {
    std::string shown;
    for (const path_element& e : path) shown += (shown.empty() ? "" : ":") + e.dir + (e.recursive ? "//" : "");
    debug(vykp_debug_paths, "search path for %s (%s): %s", fi.kind, from ? from : "default", shown.c_str());
  }
  return path;
}

// The sorted subfolders of `dir`.
std::vector<std::string> subfolders(const std::string& dir) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  while (const dirent* entry = ::readdir(d)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const std::string full = join(dir, entry->d_name);
    struct stat st;
    if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) found.push_back(full);
  }
  ::closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

using folder_id = std::pair<dev_t, ino_t>;

// Looks for any of `names` in `dir`, then (when `recursive`) below it.
bool search_folder(const std::string& dir, const std::vector<std::string>& names, const format_info& fi,
                   bool recursive, int depth, std::set<folder_id>& seen, std::string* result) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (!seen.insert({st.st_dev, st.st_ino}).second) return false;  // a folder reached twice (links)
  for (const std::string& n : names) {
    const std::string candidate = join(dir, n);
    if (readable_file(candidate, fi)) {
      *result = candidate;
      return true;
    }
  }
  if (!recursive || depth >= max_subfolder_depth) return false;
  for (const std::string& sub : subfolders(dir))
    if (search_folder(sub, names, fi, true, depth + 1, seen, result)) return true;
  return false;
}

bool search(const std::string& name, const format_info& fi, bool must_exist, std::string* result) {
  const std::vector<std::string> names = candidate_names(name, fi);
  if (name.find('/') != std::string::npos) {  // a directory part: only as given
    for (const std::string& n : names)
      if (readable_file(n, fi)) {
        *result = n;
        return true;
      }
    return false;
  }
  std::set<folder_id> seen;
  for (const path_element& e : search_path(fi)) {
    // Without must_exist a "dir//" element stands for the folder alone.
    if (search_folder(e.dir, names, fi, e.recursive && must_exist, 0, seen, result)) return true;
    seen.clear();  // a later element may name a folder again on purpose
  }
  return false;
}

// Stands for kinds the library has no entry for: no suffix, input paths.
const format_info unknown_kind = {0, "unknown", {"VYKINPUTS"}, {}};

}  // namespace

const format_info* find_format(int code) {
  for (const format_info& fi : kinds)
    if (fi.code == code) return &fi;
  return nullptr;
}

const format_info* find_format_by_kind(const char* kind) {
  if (!kind) return nullptr;
  for (const format_info& fi : kinds)
    if (strcasecmp(fi.kind, kind) == 0) return &fi;
  for (const auto& alias : kind_aliases)
    if (strcasecmp(alias.first, kind) == 0) return find_format(alias.second);
  return nullptr;
}

std::vector<std::string> data_dirs() {
  std::vector<std::string> dirs;
  for (const std::string* d : {&build_data_dir, &install_data_dir})
    if (!d->empty() && std::find(dirs.begin(), dirs.end(), *d) == dirs.end()) dirs.push_back(*d);
  return dirs;
}

std::vector<std::string> default_dirs() {
  std::vector<std::string> dirs = {"."};
  for (const std::string& d : data_dirs()) dirs.push_back(d);
  return dirs;
}

unsigned data_dirs_generation() { return dirs_generation; }

}  // namespace vykpath_internal

void vykp_set_default_data_dirs(const char* build_dir, const char* install_dir) {
  vykpath_internal::build_data_dir = build_dir ? build_dir : "";
  vykpath_internal::install_data_dir = install_dir ? install_dir : "";
  ++vykpath_internal::dirs_generation;
}

const char* vykp_format_name(int format) {
  const vykpath_internal::format_info* fi = vykpath_internal::find_format(format);
  return fi ? fi->kind : nullptr;
}

char* vykp_find_file(const char* name, int format, bool must_exist) {
  using namespace vykpath_internal;
  if (!name || !*name) return nullptr;
  const format_info* known = find_format(format);
  const format_info& fi = known ? *known : unknown_kind;
  std::string result;
  const bool found = search(name, fi, must_exist, &result);
  debug(vykp_debug_search, "find_file(%s, %s, must_exist=%d) => %s", name, fi.kind, must_exist ? 1 : 0,
        found ? result.c_str() : "not found");
  if (found) return xstrdup(result.c_str());
  if (must_exist && vykp_generation_enabled(format)) record_generation_request(fi, candidate_names(name, fi).front());
  return nullptr;
}
