// Write streams and shell commands.
#include "engine/output/writes/writes.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/filenames.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/input/scanner.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "engine/output/dvi/dvi.h"
#include "engine/output/shipout.h"
#include "frame/charset.h"
#include "frame/fileio.h"
#include "frame/options.h"
#include "pool_strings.h"

extern char** environ;

bool writeopen[16] = {};

namespace {

constexpr halfword end_write_token = tok::cs_token_flag + layout::end_write;

void close_stream(halfword j) {
  if (j >= 0 && j < stream::files && writeopen[j]) {
    aclose(writefile[j]);
    // The null matters: runshellcommand flushes each writefile entry that is not null.
    writefile[j] = nullptr;
    writeopen[j] = false;
  }
}

void open_stream(pointer p) {
  const halfword j = whatstream(p);
  close_stream(j);
  if (j < 0 || j >= stream::files) return;  // only streams 0..15 have files
  curname = openname(p);
  curarea = openarea(p);
  curext = openext(p);
  if (length(curext) == 0) curext = txt::fn_vyk_ext;
  zpackfilename(curname, curarea, curext);
  // The tests run in this order so that no file is created or emptied under a name the first two
  // refuse; a failed test asks for a new name and tries again.
  while (!(packed_name_usable() && openoutnameok(reinterpret_cast<const char*>(nameoffile + 1)) &&
           open_output(&writefile[j], "w")))
    zpromptfilename(txt::wr_output_file_kind, txt::fn_vyk_ext);
  writeopen[j] = true;
  if (logopened) {
    const int old = selector;
    selector = int_par(layout::intpar::tracing_online) > 0 ? sel::term_and_log : sel::log_only;
    zprintnl(txt::wr_open_notice);
    zprintint(j);
    zprint(txt::wr_open_sep);
    zprintfilename(curname, curarea, curext);
    zprint(txt::wr_open_end);
    zprintnl(txt::empty);
    println();
    selector = old;
  }
}

// The shell command collected in the pool from the current string's start
// on: shown, then run when it holds no byte 0 after translation.
void finish_shell_command() {
  const int old = selector;
  selector = int_par(layout::intpar::tracing_online) > 0 ? sel::term_and_log : sel::log_only;
  zprintnl(txt::wr_shell_open);
  // The command lies above the last finished string and never becomes one itself, so dropping
  // poolptr to start later gives its bytes back.
  const int32_t start = strstart[strptr];
  for (int32_t k = start; k < poolptr; ++k) zprint(strpool[k]);
  zprint(txt::wr_shell_mid);
  if (shellenabledp) {
    const int32_t len = poolptr - start;
    bool clean = true;
    for (int32_t k = start; k < poolptr; ++k) {
      // Translated in place, which is why the loop above shows the text first. A byte 0 would end
      // the C string early, so such a command is not run.
      strpool[k] = xchr[strpool[k]];
      if (strpool[k] == 0) clean = false;
    }
    if (clean) {
      runshellcommand(reinterpret_cast<const char*>(strpool + start), len);
      zprint(txt::wr_shell_executed);
    } else {
      zprint(txt::wr_shell_clobbered);
    }
    poolptr = start;
  } else {
    // In this case zwriteout printed the text instead of collecting it, so the pool holds nothing
    // to drop.
    zprint(txt::wr_shell_disabled);
  }
  zprintchar('.');
  zprintnl(txt::empty);
  println();
  selector = old;
}

// Variables through which a shell reads commands or options of its own
// at start-up: they come from outside the document and are not passed on.
bool shell_startup_variable(const char* e) {
  static const char* const names[] = {"ENV=", "BASH_ENV=", "SHELLOPTS=", "BASHOPTS=", "PS4=", "IFS=",
                                      "CDPATH="};
  // The equals sign is part of each name, so ENV=x matches and ENVIRON=x does not.
  for (const char* n : names)
    if (std::strncmp(e, n, std::strlen(n)) == 0) return true;
  // Exported shell functions have varying names after this prefix.
  return std::strncmp(e, "BASH_FUNC_", 10) == 0;
}

}  // namespace

void initialize_writes() {
  for (bool& o : writeopen) o = false;
}

void runshellcommand(const char* cmd, int32_t len) {
  const std::string command(cmd, static_cast<size_t>(len));
  std::vector<char*> env;
  // Only pointers into environ are copied, and posix_spawn needs the list to end with a null.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    if (!shell_startup_variable(*e)) env.push_back(*e);
  env.push_back(nullptr);
  char sh[] = "sh", dash_c[] = "-c";
  char* const args[] = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
  // What the engine has written so far comes before what the command writes.
  std::fflush(stdout);
  if (logfile != nullptr) std::fflush(logfile);
  for (FILE* f : writefile)
    if (f != nullptr) std::fflush(f);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, args, env.data()) != 0) return;
  int status = 0;
  // A signal can interrupt the wait; it is then repeated, so that the command is over before the
  // engine writes on.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void zwriteout(pointer p) {
  // The expansion reads "{", the text, "}" and the end-of-write token.
  pointer q = getavail();
  setinfo(q, tok::right_brace_token + '}');
  pointer r = getavail();
  setlink(q, r);
  setinfo(r, end_write_token);
  // The input stack reads the last list pushed first, so the closing brace and the end token go in
  // before the text, and the opening brace goes in last.
  zbegintokenlist(q, tokkind::inserted);
  zbegintokenlist(writetokens(p), tokkind::write_text);
  q = getavail();
  setinfo(q, tok::left_brace_token + '{');
  zbegintokenlist(q, tokkind::inserted);
  const int16_t oldmode = mode();
  // Mode 0 is none of the list modes, so the expansion does not see the mode of the interrupted
  // list.
  mode() = 0;
  curcs = writeloc;
  zscantoks(false, true);
  gettoken();
  // The text a}b ends the scan at its own brace and leaves b, the added brace and the end token;
  // these are skipped so that nothing leaks into the input.
  if (curtok != end_write_token) {
    printerr(txt::wr_unbalanced);
    help(txt::wr_unbalanced_help);
    error();
    do gettoken();
    while (curtok != end_write_token);
  }
  mode() = oldmode;
  // The list with the end token is used up but still on the input stack.
  endtokenlist();
  const int old = selector;
  const halfword j = whatstream(p);
  if (j == stream::shell && shellenabledp) {
    selector = sel::new_string;
  } else if (j >= 0 && j < stream::files && writeopen[j]) {
    // Selector values 0..15 stand for the write files themselves, so the stream number serves
    // directly.
    selector = j;
  } else {
    // Streams without an open file keep the current selector, and 17 only takes the terminal away.
    // Stream 18 comes here too when shell escape is off.
    if (j == stream::log_only && selector == sel::term_and_log) selector = sel::log_only;
    zprintnl(txt::empty);
  }
  ztokenshow(defref);
  println();
  zflushlist(defref);
  if (j == stream::shell) {
    finish_shell_command();
  }
  selector = old;
}

void zoutwhat(pointer p) {
  switch (subtype(p)) {
    case whatsitkind::open:
    case whatsitkind::write:
    case whatsitkind::close:
      // Leaders output the same node once per copy, which would repeat its effect.
      if (doingleaders) return;
      if (subtype(p) == whatsitkind::write)
        zwriteout(p);
      else if (subtype(p) == whatsitkind::close)
        close_stream(whatstream(p));
      else
        open_stream(p);
      return;
    case whatsitkind::special: zspecialout(p); return;
    case whatsitkind::language: return;
    default: zconfusion(txt::wr_ext);
  }
}

void closewritestreams() {
  for (halfword k = 0; k < stream::files; ++k) close_stream(k);
}
