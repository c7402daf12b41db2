/*
 * Checks a Standard MIDI File, keeps it whole in memory and records where each track's bytes lie
 * in it. load builds the image and track table in locals and replaces the members at the very end,
 * through clear. The intermediate class adds a conversion that copies its source file byte for
 * byte.
 */
#include "engine/sound/rSoundSequence.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"

KX_DEFINE_DTI(rSoundSequence, cResource, 0);
KX_DEFINE_DTI(rSoundSequenceIntermediate, rSoundSequence, 0);

namespace {

// The high byte comes first: 0x01 0xE0 gives 480.
u16 read16BE(const u8* p) { return u16(p[0] << 8 | p[1]); }

}  // namespace

rSoundSequence::rSoundSequence() = default;

rSoundSequence::~rSoundSequence() { clear(); }

void rSoundSequence::clear() {
  KxAllocator* a = DTI.getAllocator();
  if (mpTracks) a->free(mpTracks);
  if (mpImage) a->free(mpImage);
  mpTracks = nullptr;
  mpImage = nullptr;
  mTrackNum = 0;
  mDivision = 0;
}

bool rSoundSequence::load(KxStream* stream) {
  using namespace kxsmf;
  KxAllocator* a = DTI.getAllocator();
  u32 size = 0;
  u8* image = readImage(stream, a, &size, CHUNK_HEADER_SIZE + HEADER_LENGTH);
  if (!image) return false;
  auto refuse = [&](Track* tracks) {
    if (tracks) a->free(tracks);
    a->free(image);
    return false;
  };
  if (kxRead32BE(image + CHUNK_TYPE) != HEADER_MAGIC || kxRead32BE(image + CHUNK_LENGTH) != HEADER_LENGTH)
    return refuse(nullptr);
  const u8* header = image + CHUNK_HEADER_SIZE;
  const u32 format = read16BE(header + HEADER_FORMAT);
  const u32 trackNum = read16BE(header + HEADER_TRACKS);
  const u32 division = read16BE(header + HEADER_DIVISION);
  // A division of 0 would divide every tick computation by zero.
  if (format > FORMAT_MAX || division == 0 || (division & DIVISION_SMPTE)) return refuse(nullptr);

  // A header announcing no tracks is accepted; the table then stays null and the getters' range
  // check keeps it from being read.
  Track* tracks = trackNum ? static_cast<Track*>(a->allocate(sizeof(Track) * trackNum, 16)) : nullptr;
  if (trackNum && !tracks) return refuse(nullptr);
  u64 at = CHUNK_HEADER_SIZE + HEADER_LENGTH;
  // Counts kept tracks, not chunks, so chunks of other types are stepped over. The offset grows by
  // at least 8 each pass, which ends the loop even on empty chunks. With a first track of 20
  // bytes, its header is at 14, its data at 22 and the next chunk at 42.
  for (u32 kept = 0; kept < trackNum;) {
    // The stream ends before every announced track is there: refused.
    if (!kxInside(at, CHUNK_HEADER_SIZE, size)) return refuse(tracks);
    const u32 type = kxRead32BE(image + at + CHUNK_TYPE);
    const u32 length = kxRead32BE(image + at + CHUNK_LENGTH);
    at += CHUNK_HEADER_SIZE;
    if (!kxInside(at, length, size)) return refuse(tracks);
    if (type == TRACK_MAGIC) tracks[kept++] = {image + at, length};
    at += length;
  }

  // Every check is behind us, so the previous sequence can go.
  clear();
  mpImage = image;
  mpTracks = tracks;
  mTrackNum = trackNum;
  mDivision = division;
  return true;
}

rSoundSequenceIntermediate::rSoundSequenceIntermediate() {
  // Shares the extension with the converted class without ending its search.
  addAttr(ATTR_TYPE_SHARED);
}

bool rSoundSequenceIntermediate::convert(KxStream* out) {
  sResource* manager = sResource::get();
  char path[NATIVE_PATH_MAX];
  KxFile file;
  if (!out || !manager || !manager->makePath(path, sizeof path, this) || !file.open(path, KxFile::READ))
    return false;
  KxFileStream in(&file);
  const u32 size = in.getRemaining();
  KxAllocator* temp = kxGetTemporaryAllocator();
  u8* bytes = size && temp ? static_cast<u8*>(temp->allocate(size, 16)) : nullptr;
  // An empty source counts as converted with nothing written, while a failed allocation for a
  // non-empty one stays false.
  bool ok = size == 0;
  if (bytes) {
    // If the read falls short, nothing is written to out.
    ok = in.readExact(bytes, size) && out->write(bytes, size) == size;
    temp->free(bytes);
  }
  in.close();
  return ok;
}
