// Test support for runs of the real program of this build (halvune for
// unit_halvune, sorvan for unit_sorvan) in a temporary folder: for the few
// behaviours a single end-to-end case cannot show, such as a signal sent
// to a running document or a run that needs a format made just before.
// The program gets an environment like the end-to-end driver's: PATH,
// LC_ALL=C, TZ=UTC, HOME the run folder, and the variables the test adds.
// Standard output and error go to files in the run folder.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace program_runner {

namespace fs = std::filesystem;

// The program next to the build's data folder.
inline fs::path program() { return fs::path(VYK_BUILD_DATA_DIR).parent_path() / VYK_PROGRAM; }
inline bool program_built() { return fs::exists(program()); }

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

struct run_options {
  std::vector<std::string> args;            // after the program name
  std::map<std::string, std::string> env;   // added to the basic environment
  std::string stdin_text;                   // standard input (a file in the run folder)
  bool ignore_interrupt = false;            // start with the interrupt signal ignored
};

// A started program: its process and the files it writes to.
struct child {
  pid_t pid = -1;
  fs::path dir;
  int status = -1;  // exit status once it ended, 128 + signal when killed
  std::string out() const { return read_file(dir / "stdout.txt"); }
  std::string err() const { return read_file(dir / "stderr.txt"); }

  // Waits up to `seconds` for the end; false (and the child killed) when it
  // is still running then.
  bool wait(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int st = 0;
      const pid_t r = waitpid(pid, &st, WNOHANG);
      if (r == pid) {
        status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return true;
      }
      if (std::chrono::steady_clock::now() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        status = 128 + SIGKILL;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

inline child start(const fs::path& dir, const run_options& o) {
  write_file(dir / "stdin.txt", o.stdin_text);
  std::vector<std::string> env = {"LC_ALL=C", "LANG=C", "TZ=UTC", "HOME=" + dir.string()};
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  for (const auto& [k, v] : o.env) env.push_back(k + "=" + v);
  const std::string prog = program().string();
  child c;
  c.dir = dir;
  c.pid = fork();
  if (c.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (!freopen("stdin.txt", "rb", stdin) || !freopen("stdout.txt", "wb", stdout) ||
        !freopen("stderr.txt", "wb", stderr))
      _exit(126);
    signal(SIGINT, o.ignore_interrupt ? SIG_IGN : SIG_DFL);
    std::vector<char*> argv = {const_cast<char*>(VYK_PROGRAM)};
    for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(prog.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return c;
}

// Runs to the end (at most 60 seconds).
inline child run(const fs::path& dir, const run_options& o) {
  child c = start(dir, o);
  c.wait(60);
  return c;
}

// Waits up to `seconds` for a file to appear.
inline bool wait_for_file(const fs::path& p, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!fs::exists(p)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The option that names a format file for this program.
inline std::string format_option(const fs::path& f) {
  return std::string(std::string(VYK_PROGRAM) == "halvune" ? "-ofmt=" : "-fmt=") + f.string();
}

}  // namespace program_runner
