// Services of the run-time frame that talk to the platform: the clock, the
// interrupt signal, the editor call and floating-point rounding.
//
// Owns edittemplate. The signal handler writes interrupt (errors.h) and
// nothing else; the engine polls the flag where it may stop. The editor
// call reads the edit request (errors.h) and closes the open input files
// (inputstack.h) before the editor starts.
// The editor command is never handed to a command interpreter: the
// template is split into words by a small shell-like splitter (quotes and
// backslashes group, nothing is expanded) and the file name and line are
// put into their words after splitting, so a file name taken from a
// document reaches the editor as one argument, exactly as it stands.
#include "engine/core/lifecycle/sysdeps.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/text/strpool.h"
#include "engine/output/endrun.h"
#include "frame/charset.h"
#include "vykpath/vykpath.h"

const char* edittemplate = "vi +%d %s";

namespace {

// ---------------------------------------------------------------------------
// The interrupt handler stays installed (no reset on delivery) and lets
// interrupted system calls resume, so that a line being read from the
// terminal or a file is not cut short by the signal.
void install_interrupt_handler() {
  struct sigaction previous {};
  if (sigaction(SIGINT, nullptr, &previous) != 0) return;
  if (previous.sa_handler != SIG_DFL || (previous.sa_flags & SA_SIGINFO) != 0) return;
  struct sigaction action {};
  action.sa_handler = interrupt_handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

// ---------------------------------------------------------------------------
// Editor template expansion.
[[noreturn]] void template_fault(const char* text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: fatal: %s.\n", vykp_invocation_name ? vykp_invocation_name : "vyk", text);
  std::exit(1);
}

// Handles the "%" at t[i]: appends its expansion to out and returns the
// index of the last template byte it used. The counters catch a repeat.
std::size_t expand_percent(const char* t, std::size_t i, const std::string& name, integer line,
                           std::string& out, int& lines_seen, int& names_seen) {
  const char c = t[i + 1];
  if (c == 'd') {
    ++lines_seen;
    out += std::to_string(line);
    return i + 1;
  }
  if (c == 's') {
    ++names_seen;
    out += name;
    return i + 1;
  }
  out += '%';
  if (c == '\0') return i;
  out += c;
  return i + 1;
}

edit_command::status_kind repeat_status(int lines_seen, int names_seen) {
  if (lines_seen > 1) return edit_command::line_twice;
  if (names_seen > 1) return edit_command::name_twice;
  return edit_command::ok;
}

// The command as the user reads it: the template with its fields filled in.
std::string command_text(const char* t, const std::string& name, integer line) {
  std::string out;
  int lines_seen = 0, names_seen = 0;
  for (std::size_t i = 0; t[i] != '\0'; ++i) {
    if (t[i] == '%')
      i = expand_percent(t, i, name, line, out, lines_seen, names_seen);
    else
      out += t[i];
  }
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The file name in the external character set.
std::string external_name(const uint8_t* pool, int32_t start, int32_t length) {
  std::string name;
  for (int32_t k = start; k < start + length; ++k) name += static_cast<char>(xchr[pool[k]]);
  return name;
}

void close_input_files() {
  for (int32_t k = 1; k <= inopen; ++k) {
    xfclose(inputfile[k], "input file");
    inputfile[k] = nullptr;
  }
}

// Runs the words as a program with its arguments; true when it ended with status 0.
bool run_editor(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void edit_request() { calledit(strpool, editnamestart, editnamelength, editline); }

// ---------------------------------------------------------------------------
bool date_and_time_at(std::time_t now, integer* minutes, integer* day, integer* month, integer* year) {
  std::tm parts {};
  if (localtime_r(&now, &parts) == nullptr) return false;
  *minutes = parts.tm_hour * 60 + parts.tm_min;
  *day = parts.tm_mday;
  *month = parts.tm_mon + 1;
  *year = parts.tm_year + 1900;
  return true;
}

void get_date_and_time(integer* minutes, integer* day, integer* month, integer* year) {
  date_and_time_at(std::time(nullptr), minutes, day, month, year);
  install_interrupt_handler();
}

void interrupt_handler(int) { interrupt = 1; }

edit_command expand_edit_template(const char* t, const std::string& name, integer lineno) {
  edit_command cmd;
  cmd.text = command_text(t, name, lineno);
  int lines_seen = 0, names_seen = 0;
  std::string word;
  bool in_word = false;
  char quote = '\0';  // the quote character whose text is being read, or none
  for (std::size_t i = 0; t[i] != '\0'; ++i) {
    const char c = t[i];
    if (quote == '\0' && is_blank(c)) {
      if (in_word) cmd.words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '%') {
      i = expand_percent(t, i, name, lineno, word, lines_seen, names_seen);
    } else if (quote == '\0' && (c == '\'' || c == '"')) {
      quote = c;
    } else if (c == quote) {
      quote = '\0';
    } else if (c == '\\' && quote != '\'' && t[i + 1] != '\0' &&
               (quote == '\0' || t[i + 1] == '"' || t[i + 1] == '\\')) {
      word += t[++i];
    } else {
      word += c;
    }
  }
  if (in_word) cmd.words.push_back(word);
  cmd.status = repeat_status(lines_seen, names_seen);
  return cmd;
}

void calledit(const uint8_t* pool, int32_t namestart, int32_t namelength, integer lineno) {
  close_input_files();
  if (char* value = vykp_var_value("VYKEDIT")) edittemplate = value;  // kept for the rest of the run
  const edit_command cmd = expand_edit_template(edittemplate, external_name(pool, namestart, namelength), lineno);
  if (cmd.status == edit_command::line_twice)
    template_fault("call_edit: `%%d' appears twice in editor command");
  if (cmd.status == edit_command::name_twice)
    template_fault("call_edit: `%%s' appears twice in editor command");
  if (!run_editor(cmd.words)) std::fprintf(stderr, "! Trouble executing `%s'.\n", cmd.text.c_str());
  std::fflush(stdout);
  std::exit(1);
}

integer zround(double r) {
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483647.0) return -2147483647;
  return static_cast<integer>(r >= 0.0 ? r + 0.5 : r - 0.5);
}

const char* build_data_dir_if_in_build_tree(const char* build_data_dir) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const std::filesystem::path tree = std::filesystem::weakly_canonical(std::filesystem::path(build_data_dir).parent_path(), ec);
  if (ec) return "";
  return std::filesystem::weakly_canonical(self.parent_path(), ec) == tree && !ec ? build_data_dir : "";
}
