// Any bytes given to the sound source reader's chunk walk load or fail
// cleanly: no crash, no overread, no hang, no leak. A loaded source keeps
// tables that stay inside its data, and its stream reads always move on.
#include <cstdlib>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/sound/rSoundSource.h"

namespace {

void check(rSoundSource& s, u32 size) {
  if (s.getChannels() < 1 || s.getChannels() > 2 || !s.getSampleRate()) std::abort();
  if (u64(s.getDataStartOffset()) + s.getDataSize() > size) std::abort();
  if (s.isLoop() && !(s.getLoopStart() < s.getLoopEnd() && s.getLoopEnd() <= s.getSampleCount())) std::abort();
  if (s.getLoopStartOffset() > s.getDataSize() || s.getLoopEndOffset() > s.getDataSize()) std::abort();
  if (s.getFormat() == rSoundSource::FORMAT_AAC) {
    const u32* offsets = s.getPacketOffsets();
    for (u32 i = 0; i < s.getPacketCount(); ++i)
      if (offsets[i] > s.getDataSize() || (i && offsets[i] < offsets[i - 1])) std::abort();
    for (u32 i = 0; i < s.getMagicCookieSize(); ++i) (void)s.getMagicCookie()[i];
  }
  for (u32 i = 0; i < s.getMarkerNum(); ++i) (void)s.getMarkerPosition(i);
  for (u32 id = 0; id < 256; ++id) {
    const u16 index = s.findMarker(id);
    if (index != rSoundSource::NO_MARKER && index >= s.getMarkerNum()) std::abort();
  }
  for (u32 p : {0u, 1u, s.getLoopStart(), s.getLoopEnd(), s.getSampleCount() / 2, 0xFFFFFFFFu}) {
    const u16 region = s.findMarkerRegion(p);
    if (region != rSoundSource::NO_MARKER && region >= s.getMarkerNum()) std::abort();
  }
  if (!s.open()) std::abort();
  u8 bytes[64];
  if (s.readBytes(bytes, sizeof bytes, size) != 0) std::abort();
  if (s.getFormat() == rSoundSource::FORMAT_AAC) {
    std::vector<u8> buffer(s.getStreamBufferSize());
    rSoundSource::StreamRead r;
    r.pDest = buffer.data();
    r.filePosition = s.getDataStartOffset();
    r.loop = true;
    // Every read either gives bytes, wraps or ends; none stalls.
    for (u32 i = 0; i < 64 && !r.ended; ++i) {
      const u32 packet = r.packetIndex;
      if (!s.readStreamPackets(&r) || r.bytes > buffer.size()) break;
      if (!r.bytes && !r.wrapped && !r.ended && r.packetIndex == packet) std::abort();
    }
  }
  s.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (4u << 20)) return 0;
  rSoundSourceIMA ima;
  rSoundSourceAAC aac;
  for (rSoundSource* s : {static_cast<rSoundSource*>(&ima), static_cast<rSoundSource*>(&aac)}) {
    KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
    if (!s->load(&in)) {
      if (s->getChannels() || s->getSampleCount() || s->getFormat() || s->getMarkerNum() || s->getPacketCount() ||
          s->getMagicCookieSize() || s->isInMemory())
        std::abort();  // nothing kept
      continue;
    }
    check(*s, u32(size));
  }
  return 0;
}
