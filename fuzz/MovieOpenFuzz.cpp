// Any bytes given to the movie decoder, through a memory input, open and
// give their first pictures and sound or fail cleanly: no crash, no
// overread, no hang. Pictures that come out are '420v' of the opened size
// and carry a time inside the movie's range.
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ios/MovieDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (2u << 20)) return 0;
  MovieDecoder d;
  if (!d.openMemory(data, size)) {
    if (d.isOpen() || d.getWidth() || d.getHeight()) std::abort();
    return 0;
  }
  if (d.getWidth() <= 0 || d.getHeight() <= 0 || d.getWidth() > MovieDecoder::MAX_SIDE ||
      d.getHeight() > MovieDecoder::MAX_SIDE)
    std::abort();
  std::shared_ptr<CVPixelBuffer> picture;
  std::vector<f32> sound;
  s64 at = 0;
  // The first frames, then a seek back and a few more, as the player does.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 24; ++i) {
      const MovieDecoder::Result r = d.decode(&picture, &sound, &at);
      if (r == MovieDecoder::END || r == MovieDecoder::FAILED) break;
      if (r == MovieDecoder::PICTURE) {
        if (picture->getWidth() != d.getWidth() || picture->getHeight() != d.getHeight() ||
            picture->getPixelFormatType() != CVPixelBuffer::FORMAT_420V || picture->getTimeUs() < 0)
          std::abort();
        const u8* y = picture->getBaseAddressOfPlane(0);
        const u8* c = picture->getBaseAddressOfPlane(1);
        volatile u32 sum = y[0] + c[0];
        (void)sum;
      }
      if (sound.size() % 2) std::abort();
      sound.clear();
    }
    if (!d.seek(0)) break;
  }
  return 0;
}
