// Page content streams compressed beside the engine (pagezip.h). The
// engine thread and the compressor thread share one job: the engine hands
// it over only when the thread is idle and reads its result only when the
// thread is done, both under the job's lock. The buffers keep their room
// from page to page, so a page allocates nothing once the largest page
// has been seen.
#include "engine/output/pdf/pagezip.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/output/pdf/objects.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/stream.h"
#include "libpdf/utils.h"
#include "libpdf/writezip.h"
#include "pool_strings.h"

namespace {

// One compressor, kept from page to page (zip_ready).
struct compressor {
  z_stream zs{};
  int level = -1;
  bool deflate_all(int new_level, const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    if (zip_ready(zs, level, new_level) != nullptr) return false;
    out.resize(deflateBound(&zs, static_cast<uLong>(in.size())));
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // With room for the bound, one call compresses everything.
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) return false;
    out.resize(zs.total_out);
    return true;
  }
};

struct job {
  std::mutex lock;
  std::condition_variable changed;
  bool given = false;  // the thread has a job to do
  bool failed = false;
  int level = 0;
  std::vector<uint8_t> in, out;
  compressor z;
};

// Made with the first compressed page and kept for the rest of the
// process: the thread waits on it until the process ends.
job* shared = nullptr;
bool threaded = false;

std::vector<uint8_t> collected;  // the current page's content so far
integer pending = 0;             // the content object handed over, 0 when none

void compress_loop(job* j) {
  std::unique_lock<std::mutex> hold(j->lock);
  for (;;) {
    j->changed.wait(hold, [j] { return j->given; });
    j->failed = !j->z.deflate_all(j->level, j->in, j->out);
    j->given = false;
    j->changed.notify_all();
  }
}

void start() {
  shared = new job;
  try {
    std::thread(compress_loop, shared).detach();
    threaded = true;
  } catch (const std::system_error&) {
    threaded = false;  // compressed at once by the engine instead
  }
}

// Waits until the thread has done the job in hand.
void wait_done() {
  if (!threaded) return;
  std::unique_lock<std::mutex> hold(shared->lock);
  shared->changed.wait(hold, [] { return !shared->given; });
}

}  // namespace

void initialize_pagezip() {
  wait_done();
  pending = 0;
  collected.clear();
}

void pagezip_begin() {
  pdfflush();
  collected.clear();
  zipwritestate = 3;
}

void pagezip_collect(const uint8_t* p, size_t n) { collected.insert(collected.end(), p, p + n); }

void pagezip_flush() {
  if (pending == 0) return;
  wait_done();
  const integer n = pending;
  pending = 0;
  if (shared->failed) sorvan_fail("zlib: %s() failed", "deflate");
  const std::vector<uint8_t>& out = shared->out;
  // The object as the stream writer makes it: the dictionary with the
  // patched length, the data, the end.
  pdfroom(64);
  zpdfbegindict(n);
  pdfprintln(txt::pdf_length_entry);
  pdfstreamlengthoffset = pdfoffset() - stream_length_placeholder_back;
  {
    // The digits over the placeholder's blanks, as the stream writer's
    // patch puts them.
    const int32_t end = pdfptr;
    pdfptr -= stream_length_placeholder_back;
    zpdfprintint(static_cast<int64_t>(out.size()));
    pdfptr = end;
  }
  pdfprintln(txt::pdf_flate_entry);
  pdfprintln(txt::pdf_dict_close);
  pdfprintln(txt::kw_stream);
  pdf_write_bytes(out.data(), out.size());
  pdfstreamlength = static_cast<int64_t>(out.size());
  pdfprintln(txt::pdf_endstream);
  pdfendobj();
}

void pagezip_end(integer objnum, integer level) {
  collected.insert(collected.end(), pdfbuf, pdfbuf + pdfptr);
  pdfptr = 0;
  zipwritestate = 0;
  pagezip_flush();
  if (shared == nullptr) start();
  {
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->in.swap(collected);
    shared->level = static_cast<int>(level);
    shared->given = true;
  }
  pending = objnum;
  if (threaded) {
    shared->changed.notify_all();
  } else {
    shared->failed = !shared->z.deflate_all(shared->level, shared->in, shared->out);
    shared->given = false;
  }
}
