// Stream compression through zlib's deflate, level clamped to 0..9.
#include "libpdf/writezip.h"

#include <zlib.h>

#include "engine/core/tables/eqtb.h"
#include "engine/core/layout.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/stream.h"
#include "libpdf/utils.h"

namespace {
constexpr uInt out_size = 32768;
z_stream zs;
bool active = false;  // a stream is being compressed
int zs_level = -1;    // the level zs was set up for, -1 before the first stream
Bytef out_buf[out_size];

void write_out(uInt n) {
  if (n == 0) return;
  xfwrite(out_buf, 1, n, pdffile);
  pdfgone += n;
}
}  // namespace

integer pdf_compress_level() {
  const integer level = int_par(layout::intpar::pdf_compress_level);
  return level < 0 ? 0 : level > 9 ? 9 : level;
}

const char* zip_ready(z_stream& z, int& z_level, int level) {
  if (z_level == level) return deflateReset(&z) == Z_OK ? nullptr : "deflateReset";
  if (z_level >= 0) deflateEnd(&z);
  z = z_stream{};  // zlib's own allocation
  z_level = -1;
  if (deflateInit(&z, level) != Z_OK) return "deflateInit";
  z_level = level;
  return nullptr;
}

void writezip(bool finish) {
  cur_file_name = nullptr;
  // The compressor may hold back all output of a first call, so the
  // stream's start is its own flag, not a length of 0.
  if (!active) {
    active = true;
    if (const char* failed = zip_ready(zs, zs_level, pdf_compress_level())) sorvan_fail("zlib: %s() failed", failed);
    zs.next_out = out_buf;
    zs.avail_out = out_size;
  }
  zs.next_in = pdfbuf;
  zs.avail_in = static_cast<uInt>(pdfptr);
  for (;;) {
    if (zs.avail_out == 0) {
      write_out(out_size);
      zs.next_out = out_buf;
      zs.avail_out = out_size;
    }
    const int r = deflate(&zs, finish ? Z_FINISH : Z_NO_FLUSH);
    if (finish && r == Z_STREAM_END) break;
    if (r != Z_OK) sorvan_fail("zlib: %s() failed", "deflate");
    if (!finish && zs.avail_in == 0) break;
  }
  pdfstreamlength = static_cast<int64_t>(zs.total_out);
  if (finish) {
    write_out(out_size - zs.avail_out);
    active = false;
    xfflush(pdffile);
  }
}
