// The fuzz harness: one input of an untrusted reader, run through the
// real engine in this process, ending however the engine ends it.
//
// Every stop of the engine (the end of the run, a fatal error, a refused
// file) leaves through exit(); the harness is linked with exit wrapped
// (-Wl,--wrap=exit), so that an exit on the engine's thread becomes the end
// of one input instead of the end of the process. Anything else (a
// signal, a sanitizer report) is a finding.
//
// Each input runs in a private scratch folder (made once, the working
// folder of the process afterwards), with the terminal output thrown
// away, on a thread with the engine's large stack.
//
// Adding a target for another reader: write the input bytes to the file
// that reader opens (fuzz_write), run the program on a small document that
// makes it read the file (fuzz_run), and add a target_NAME.cpp calling it
// from LLVMFuzzerTestOneInput, a corpus folder and a line in
// tests/fuzz/CMakeLists.txt (see docs/fuzzing.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

// Enters the scratch folder and silences the terminal (once).
void prepare();
// Writes bytes to a file of the scratch folder.
void fuzz_write(const std::string& name, const uint8_t* data, size_t size);
// Runs body on this thread, where an exit now ends the call instead of the
// process: the exit status, 0 when body returns. For the library's readers,
// whose recursion is bounded; the engine runs on a stack of its own
// (fuzz_call_on_engine_stack, which fuzz_run uses).
int fuzz_call(const std::function<void()>& body);
int fuzz_call_on_engine_stack(const std::function<void()>& body);
// Runs the program with these arguments (after the program name); the
// exit status of the run.
int fuzz_run(const std::vector<std::string>& args);

// The readers.
int document(const uint8_t* data, size_t size);  // a document of an INI run
int format(const uint8_t* data, size_t size);    // a format file, then a probe document
int metric(const uint8_t* data, size_t size);    // a metric file, loaded at two sizes and used
// A Type 1 font through the library's reader (type1.cpp): embedded whole
// (slanted and extended), as a subset, and its built-in encoding read;
// the worst exit status of the three.
int type1(const uint8_t* data, size_t size);

// The format a short INI run of the probe's definitions dumps, as bytes
// (the seed of the format target and of the sweep).
std::string small_format();

}  // namespace fuzz
