// Any bytes given to the subtitle timing reader load or fail cleanly: a
// failed load leaves the entries as they were; a loaded file is walked as the
// movie unit walks it, over every start and many frames, and saves to a file
// that loads again the same.
#include <cstdlib>
#include <cstring>

#include "engine/core/KxStream.h"
#include "engine/movie/rSubtitles.h"

namespace {

bool same(const rSubtitles& a, const rSubtitles& b) {
  for (u32 i = 0; i < rSubtitles::SUBTITLE_NUM; ++i)
    if (a.mSubtitles[i].mOnFrame != b.mSubtitles[i].mOnFrame || a.mSubtitles[i].mOffFrame != b.mSubtitles[i].mOffFrame)
      return false;
  return true;
}

// The running index of the movie unit's walk over frames 0 to `last`.
void walk(const rSubtitles& s, s64 last, s64 step) {
  s32 index = 0;
  for (s64 at = 0; at <= last; at += step) {
    const s32 frame = s32(at);
    const s32 i = s.findSubtitle(index, frame);
    if (i != -1) {
      if (i < index || u32(i) >= rSubtitles::SUBTITLE_NUM) std::abort();
      index = i + 1;
    }
    (void)s.isPastOffFrame(index, frame);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rSubtitles s, untouched;
  s.mSubtitles[0].mOnFrame = untouched.mSubtitles[0].mOnFrame = 77;
  if (!s.load(&in)) {
    if (!same(s, untouched)) std::abort();
    return 0;
  }
  for (s32 start = -1; start <= s32(rSubtitles::SUBTITLE_NUM) + 1; ++start) {
    const s32 i = s.findSubtitle(start, s.mSubtitles[0].mOffFrame);
    if (i != -1 && (i < start || u32(i) >= rSubtitles::SUBTITLE_NUM)) std::abort();
    (void)s.isPastOffFrame(start, s.mSubtitles[0].mOnFrame);
  }
  walk(s, 4000, 1);
  walk(s, 0x7ffffff0, 0x1000000);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!s.save(&out)) std::abort();
  KxMemoryStream again(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  rSubtitles t;
  if (!t.load(&again) || !same(s, t)) std::abort();
  return 0;
}
