// The fuzz harness (harness.h).
#include "fuzz/harness.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/layout.h"
#include "engine/core/lifecycle/fmtfile.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/print.h"
#include "frame/options.h"
#include "vykpath/vykpath.h"

extern "C" [[noreturn]] void __real_exit(int status);

namespace {

// The end of one run: thrown by the wrapped exit on the engine's thread.
struct run_stopped {
  int status;
};

thread_local bool on_engine_thread = false;

constexpr size_t engine_stack_bytes = size_t{256} << 20;
constexpr const char* program = layout::extended ? "halvune" : "sorvan";
constexpr const char* format_ext = layout::extended ? ".ofmt" : ".fmt";

struct job {
  std::function<void()> body;
  int status = 0;
};

void close_if_open(FILE*& f) {
  if (f != nullptr && f != stdin && f != stdout && f != stderr) std::fclose(f);
  f = nullptr;
}

// What a stopped run may leave open: the format and the transcript (the
// program's own exit would close them). The read and write streams are
// left to the next run's start, as a process exit would leave them.
void close_run_files() {
  close_if_open(fmtfile);
  if (logopened) close_if_open(logfile);
  logopened = false;
}

void* run_job(void* p) {
  auto* j = static_cast<job*>(p);
  j->status = fuzz::fuzz_call(j->body);
  return nullptr;
}

// Definitions of every kind the format keeps, and a document that uses them.
const char* const probe_defs =
    "\\charcategory123=1 \\charcategory125=2 \\charcategory35=6\n"
    "\\setmacro\\greet#1{Hello, #1!}\n"
    "\\setglobalmacro\\twice#1#2{#2#1#1}\n"
    "\\counter7=1234 \\length3=12.5pt \\glue5=1pt plus 2infl minus 3pt\n"
    "\\mathglue2=1mpt plus 2infl\n"
    "\\tokens9={some tokens}\n"
    "\\aliascounter\\mycount=12 \\aliastokens\\mytoks=3 \\aliascharacter\\mychar=65\n"
    "\\alias\\again=\\twice\n"
    "\\lineshape 2 1pt 2pt 3pt 4pt\n"
    "\\charlower`\\Q=`\\z\n"
    "\\makeformat\n";
const char* const probe_extended_defs =
    "\\counter300=5 \\length4000=3pt \\tokens1000={far away} \\glue2000=4pt\n"
    "\\aliascounter\\farcount=3000 \\orphancosts 3 1 2 3\n";
const char* const probe_use =
    "\\charcategory`\\!=12 \\counter1=5 \\mycount=7 \\mytoks={x}\n"
    "\\report{\\greet{you} \\twice ab \\again cd \\mychar}\n"
    "\\report{\\decimal\\counter7, \\valueof\\length3, \\valueof\\glue5, \\valueof\\mathglue2}\n"
    "\\report{\\valueof\\tokens9 \\valueof\\mytoks \\meaningof\\greet \\meaningof\\again}\n"
    "\\report{\\valueof\\lineshape \\decimal\\charlower`\\Q}\n"
    "\\setmacro\\greet{changed}\\alias\\twice=\\idle\\glue5=0pt\\tokens9={}\n"
    "\\endrun\n";
const char* const probe_extended_use =
    "\\report{\\decimal\\counter300, \\valueof\\length4000, \\valueof\\tokens1000,"
    " \\valueof\\glue2000, \\decimal\\farcount, \\valueof\\orphancosts1}\n"
    "\\counter300=6 \\tokens1000={} \\glue2000=0pt \\farcount=1\n";

// Loads the metric file input at its design size and scaled, and reads
// its parameters, hyphen character and name.
const char* const metric_probe =
    "\\charcategory123=1 \\charcategory125=2\n"
    "\\loadfont\\f=input \\loadfont\\g=input scaled 2000 \\loadfont\\h=input at 3pt\n"
    "\\report{\\fontfile\\f \\valueof\\fontparam1\\f \\valueof\\fontparam7\\g"
    " \\decimal\\fonthyphenchar\\h}\n"
    "\\fontparam20\\h=1pt \\report{\\valueof\\fontparam20\\h}\\f\\endrun\n";

std::string probe_definitions() {
  std::string s = probe_defs;
  if (layout::extended) s.insert(s.rfind("\\makeformat"), probe_extended_defs);
  return s;
}

std::string probe_document() {
  std::string s = probe_use;
  if (layout::extended) s.insert(s.rfind("\\endrun"), probe_extended_use);
  return s;
}

}  // namespace

// libFuzzer's arguments, made absolute before the first input moves the
// process into its scratch folder: the corpus folders (read after that
// move, and the first one written), and the folder of findings, which is
// the folder the fuzzer was started in when none is given (a finding left
// in the scratch folder would go with it).
extern "C" int LLVMFuzzerInitialize(int* count, char*** values) {
  static std::vector<std::string> kept;
  static std::vector<char*> args;
  const std::string here = std::filesystem::current_path().string() + "/";
  auto absolute = [&](const std::string& path) { return path.empty() || path[0] == '/' ? path : here + path; };
  bool prefix = false;
  for (int k = 0; k < *count; ++k) {
    std::string a = (*values)[k];
    for (const char* option : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
      const size_t n = std::strlen(option);
      if (a.compare(0, n, option) != 0) continue;
      a = option + absolute(a.substr(n));
      prefix = prefix || std::strcmp(option, "-artifact_prefix=") == 0;
    }
    if (k > 0 && a[0] != '-') a = absolute(a);
    kept.push_back(a);
  }
  if (!prefix) kept.push_back("-artifact_prefix=" + here);
  for (std::string& a : kept) args.push_back(a.data());
  args.push_back(nullptr);
  *count = static_cast<int>(kept.size());
  *values = args.data();
  return 0;
}

// Every exit of the engine's thread ends one run; other exits end the process.
extern "C" void __wrap_exit(int status) {
  if (on_engine_thread) throw run_stopped{status};
  __real_exit(status);
}

namespace fuzz {

void prepare() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  // In memory when the machine has a memory file system: inputs are written
  // and read again for every run.
  static char folder[] = "/dev/shm/vykfuzz.XXXXXX";
  if (!std::filesystem::is_directory("/dev/shm")) std::memcpy(folder, "/tmp/vykfuzz.XXXXXX", 20);
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
    std::perror("fuzz harness: scratch folder");
    std::abort();
  }
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  if (std::getenv("VYK_FUZZ_VERBOSE") == nullptr) (void)std::freopen("/dev/null", "w", stdout);
}

void fuzz_write(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

int fuzz_call(const std::function<void()>& body) {
  prepare();
  const bool outer = on_engine_thread;
  on_engine_thread = true;
  int status = 0;
  try {
    body();
  } catch (const run_stopped& s) {
    status = s.status;
  }
  on_engine_thread = outer;
  return status;
}

int fuzz_call_on_engine_stack(const std::function<void()>& body) {
  prepare();
  job j{body, 0};
  pthread_attr_t attr;
  pthread_t engine;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, engine_stack_bytes) != 0 ||
      pthread_create(&engine, &attr, run_job, &j) != 0) {
    std::perror("fuzz harness: engine thread");
    std::abort();
  }
  pthread_join(engine, nullptr);
  pthread_attr_destroy(&attr);
  return j.status;
}

int fuzz_run(const std::vector<std::string>& args) {
  return fuzz_call_on_engine_stack([&args] {
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    reset_options();
    vykp_set_default_data_dirs(VYK_BUILD_DATA_DIR, VYK_INSTALL_DATA_DIR);  // the build's data, wherever this runs
    struct closer {
      ~closer() { close_run_files(); }
    } at_end;
    maininit(static_cast<int>(argv.size()) - 1, argv.data());
    mainbody();
  });
}

int document(const uint8_t* data, size_t size) {
  fuzz_write("doc.vyk", data, size);
  return fuzz_run({"-ini", "-interaction=batchmode", layout::extended ? "*doc.vyk" : "doc.vyk"});
}

int format(const uint8_t* data, size_t size) {
  prepare();
  static bool probe_written = false;
  if (!probe_written) {
    const std::string probe = probe_document();
    fuzz_write("probe.vyk", reinterpret_cast<const uint8_t*>(probe.data()), probe.size());
    probe_written = true;
  }
  fuzz_write(std::string("input") + format_ext, data, size);
  return fuzz_run({"-interaction=batchmode", "&input", "probe.vyk"});
}

int metric(const uint8_t* data, size_t size) {
  prepare();
  static bool probe_written = false;
  if (!probe_written) {
    fuzz_write("metric.vyk", reinterpret_cast<const uint8_t*>(metric_probe), std::strlen(metric_probe));
    probe_written = true;
  }
  fuzz_write("input.tfm", data, size);
  return fuzz_run({"-ini", "-interaction=batchmode", layout::extended ? "*metric.vyk" : "metric.vyk"});
}

std::string small_format() {
  prepare();
  const std::string defs = probe_definitions();
  fuzz_write("defs.vyk", reinterpret_cast<const uint8_t*>(defs.data()), defs.size());
  fuzz_run({"-ini", "-interaction=batchmode", layout::extended ? "*defs.vyk" : "defs.vyk"});
  std::ifstream in(std::string("defs") + format_ext, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace fuzz
