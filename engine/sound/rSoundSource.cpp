/*
 * Loads IMA4 and AAC audio from Core Audio Format data and hands out its bytes, from an image in
 * memory or from a file opened on demand. load empties the source, picks image or file by the kind
 * of stream, and calls the format's parse. That runs the shared chunk walk and then derives loop
 * packets and byte offsets; a failure there ends in reset. Readers call open, then readBytes or
 * readStreamPackets, then close, and load refuses while that user count is above zero. Loading,
 * opening and reading take one mutex, and loadData calls open and close while holding it, so it
 * has to be recursive.
 */
#include "engine/sound/rSoundSource.h"

#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxAllocator.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/sound/SoundBlock.h"

// Abstract and without a factory: only the two formats are ever made.
KxDTI rSoundSource::DTI("rSoundSource", &cResource::DTI, sizeof(rSoundSource), 0, KX_DTI_ABSTRACT, 0, nullptr);
KxDTI rSoundSourceAPPLE::DTI("rSoundSourceAPPLE", &rSoundSource::DTI, sizeof(rSoundSourceAPPLE), 0, KX_DTI_ABSTRACT,
                             0, nullptr);
KX_DEFINE_DTI(rSoundSourceIMA, rSoundSourceAPPLE, 0);
KX_DEFINE_DTI(rSoundSourceAAC, rSoundSourceAPPLE, 0);

namespace {

constexpr u32 kFileHeader = 8;    // "caff", version, flags
constexpr u32 kChunkHeader = 12;  // type and a 64-bit size
constexpr u32 kDescSize = 32;
constexpr u32 kPaktHeader = 24;
constexpr u32 kFreeIMA = 20;     // the loop frames and the two kept values at 12 and 16
constexpr u32 kFreeAAC = 24;     // and the bit rate, the kept values and the marker count
// Five groups of 7 bits carry 35 bits, enough for any 32-bit size; a longer run is refused before
// the value can overflow.
constexpr u32 kVarIntGroupsMax = 5;

// Packs four characters in the order kxRead32BE yields them, so "caff" is 0x63616666. Being
// constexpr, it can label the cases of the chunk switch. The u8 casts stop a signed char from
// spreading its sign bit.
constexpr u32 fourCC(const char (&s)[5]) {
  return u32(u8(s[0])) << 24 | u32(u8(s[1])) << 16 | u32(u8(s[2])) << 8 | u32(u8(s[3]));
}

// The container's chunks are big-endian; the engine's own fields inside
// them are little-endian.

// Exactly n bytes at a file offset of the stream.
bool readAt(KxStream* in, u64 offset, void* out, u32 n) {
  // seek takes a signed 32-bit offset, so anything above 0x7FFFFFFF would turn negative in the
  // cast.
  if (offset > 0x7FFFFFFFu) return false;
  if (in->seek(s32(offset), KxStream::ORIGIN_BEGIN) != offset) return false;
  return in->read(out, n) == n;
}

// A block from the TEMPORARY allocator for the length of one parse.
class TempBlock {
 public:
  // Leaves null for zero bytes, a missing allocator or a failed allocation, so callers test get()
  // before use.
  explicit TempBlock(u32 bytes) {
    KxAllocator* a = kxGetTemporaryAllocator();
    mp = bytes && a ? static_cast<u8*>(a->allocate(bytes, 16)) : nullptr;
  }
  ~TempBlock() { reset(); }
  TempBlock(const TempBlock&) = delete;
  TempBlock& operator=(const TempBlock&) = delete;
  u8* get() const { return mp; }
  // Passes ownership to the caller, who frees the block with freeTemporary; the destructor then
  // finds null and frees nothing.
  u8* take() {
    u8* p = mp;
    mp = nullptr;
    return p;
  }
  void reset() {
    if (mp) kxGetTemporaryAllocator()->free(mp);
    mp = nullptr;
  }

 private:
  u8* mp;
};

// Takes null, so a parse can call it after the walk whether or not a packet table was left.
void freeTemporary(u8* p) {
  if (p) kxGetTemporaryAllocator()->free(p);
}

// Rounds up without forming a + b - 1, which could overflow: 4040 / 1024 gives 3 plus 1 for the
// remainder, so 4.
u32 ceilDiv(u32 a, u32 b) { return a / b + (a % b != 0); }

}  // namespace

// ------------------------------------------------------------------ rSoundSource

rSoundSource::rSoundSource() { nativeMutexInit(&mLock); }

// A virtual call in a destructor reaches this class's own reset, so a derived class that owns
// blocks has to free them in its own destructor. The mutex goes last.
rSoundSource::~rSoundSource() {
  reset();
  nativeMutexTerm(&mLock);
}

// Blocks are tagged with rSoundSource::DTI whichever format asks, and freeBlock passes the same
// DTI, so the two must stay paired.
void* rSoundSource::allocBlock(u64 bytes) { return kxSoundAlloc(DTI, bytes); }

void rSoundSource::freeBlock(void* p) { kxSoundFree(DTI, p); }

// The accessors need a setter, so they get setU32 and setF32, which do nothing: writing one of
// these properties leaves the source unchanged.
void rSoundSource::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  constexpr u16 kReadOnly = KX_PROP_NO_SAVE;
  list->addAccessor<KX_PROP_U32>("Channels", this, &rSoundSource::propChannels, &rSoundSource::setU32, kReadOnly);
  list->addAccessor<KX_PROP_U32>("SampleRate", this, &rSoundSource::propSampleRate, &rSoundSource::setU32, kReadOnly);
  list->addAccessor<KX_PROP_U32>("BitPerSample", this, &rSoundSource::propBitPerSample, &rSoundSource::setU32,
                                 kReadOnly);
  list->addAccessor<KX_PROP_U32>("BitRate", this, &rSoundSource::propBitRate, &rSoundSource::setU32, kReadOnly);
  list->addAccessor<KX_PROP_F32>("Duration", this, &rSoundSource::propDuration, &rSoundSource::setF32, kReadOnly);
  list->addAccessor<KX_PROP_U32>("Samples", this, &rSoundSource::propSamples, &rSoundSource::setU32, kReadOnly);
  list->addAccessor<KX_PROP_U32>("Format", this, &rSoundSource::propFormat, &rSoundSource::setU32, kReadOnly);
  list->addAccessor<KX_PROP_U32>("MarkerNum", this, &rSoundSource::propMarkerNum, &rSoundSource::setU32, kReadOnly);
}

// Clears the pointers as it frees, so it can run again on an empty source, as it does on a first
// load and when destructors chain. mUsers is left alone; load checks it before coming here.
void rSoundSource::reset() {
  // A borrowed image belongs to the caller, so its pointer is just dropped.
  if (mImageOwned) freeBlock(mpImage);
  mpImage = nullptr;
  mImageSize = 0;
  mImageOwned = false;
  delete mpStreamFile;
  mpStreamFile = nullptr;
  freeBlock(mpMarkers);
  mpMarkers = nullptr;
  freeBlock(mpMarkerIndex);
  mpMarkerIndex = nullptr;
  mMarkerIndexNum = 0;
  mChannels = mSampleRate = mBitPerSample = mBitRate = 0;
  mDuration = 0.0f;
  mSamples = mMarkerNum = 0;
  mFormat = FORMAT_NONE;
  // Equal ends are what isLoop reads as no loop.
  mLoopStart = mLoopEnd = NO_LOOP;
  mFileSize = mDataOffset = mDataSize = 0;
  mReadPosition = mFilePosition = 0;
  mFreeValue[0] = mFreeValue[1] = 0;
}

bool rSoundSource::load(KxStream* stream) {
  if (!stream) return false;
  NativeScopedLock lock(&mLock);
  // A voice may be reading it.
  if (mUsers > 0) return false;
  // Must follow the user check, because it frees the image and the file a reader would be using.
  reset();
  const u32 size = stream->getSize();
  bool ok = false;
  if (stream->getDTI()->isKindOf(&KxFileStream::DTI)) {
    // Requested for streaming: later reads go to the file itself.
    mpStreamFile = new KxFile();
    // The headers are parsed through the caller's stream. The new KxFile stays closed until open()
    // finds its path and opens it for the first user.
    mFileSize = size;
    ok = mpStreamFile && parse(stream, size);
  } else {
    // Borrows the buffer when the stream does not own it. An owning stream may take its buffer
    // with it, so that data, like any other kind of stream, is copied into a block of our own.
    auto* memory = kxCast<KxMemoryStream>(stream);
    if (memory && !(memory->getFlags() & KxMemoryStream::OWNED) && memory->getBuffer()) {
      // The caller's buffer, which the caller keeps while the source lives.
      mpImage = static_cast<u8*>(memory->getBuffer());
      mImageOwned = false;
    } else {
      mpImage = static_cast<u8*>(allocBlock(size));
      mImageOwned = true;
      if (mpImage && stream->read(mpImage, size) != size) {
        reset();
        return false;
      }
    }
    if (mpImage) {
      mImageSize = mFileSize = size;
      // Parsing goes through a stream over the image, so chunk offsets count from the image's
      // first byte, just as they count from the start of a streamed file.
      KxMemoryStream image(mpImage, size, KxMemoryStream::READABLE);
      ok = parse(&image, size);
    }
  }
  if (!ok) reset();
  return ok;
}

void rSoundSource::getDataOffset(u32* out) const {
  if (out) *out = mDataOffset;
}

// Turns a streamed source into one held in memory. It counts itself as a user so that the file is
// open, reads the whole file, and drops the file once the image is complete. The read leaves
// mReadPosition at the end of the file, so seek before reading at OWN_POSITION.
bool rSoundSource::loadData() {
  NativeScopedLock lock(&mLock);
  if (mpImage) return true;
  if (!mpStreamFile || !mFileSize) return false;
  u8* image = static_cast<u8*>(allocBlock(mFileSize));
  if (!image) return false;
  if (!open()) {
    freeBlock(image);
    return false;
  }
  const u32 n = readBytesLocked(image, mFileSize, 0);
  close();
  if (n != mFileSize) {
    freeBlock(image);
    return false;
  }
  // Voices that still have the source open keep their count. Their next reads come from the image,
  // and close() finds no file to close.
  delete mpStreamFile;
  mpStreamFile = nullptr;
  mpImage = image;
  mImageSize = mFileSize;
  mImageOwned = true;
  return true;
}

void rSoundSource::seekDataStart() {
  NativeScopedLock lock(&mLock);
  // Keeps the position inside the file: a data chunk that ends the file with nothing after its
  // edit count puts mDataOffset at mFileSize, and the last byte is used instead. An empty source
  // gives 0.
  mReadPosition = mFileSize ? (mDataOffset < mFileSize ? mDataOffset : mFileSize - 1) : 0;
}

void rSoundSource::seekLoopStart() {
  NativeScopedLock lock(&mLock);
  // The loop offset counts from the start of the audio data, hence the added mDataOffset. Without
  // a loop the position stays put.
  if (isLoop()) mReadPosition = mDataOffset + getLoopStartOffset();
}

// The sample count is written even when the result is null. The pointer leads into the image and
// dies with it at the next reset.
const u8* rSoundSource::getData(u32* samples) const {
  NativeScopedLock lock(&mLock);
  if (samples) *samples = mSamples;
  return mpImage ? mpImage + mDataOffset : nullptr;
}

bool rSoundSource::isInMemory() const {
  NativeScopedLock lock(&mLock);
  return mpImage != nullptr;
}

bool rSoundSource::isStreamed() const {
  NativeScopedLock lock(&mLock);
  return mpStreamFile != nullptr;
}

u32 rSoundSource::getBytesForFrames(u32 frames) const {
  // Widened to 64 bits before multiplying: 2 channels, 1024 frames and 16 bits give 32768 bits, so
  // 4096 bytes.
  return u32(u64(mChannels) * frames * mBitPerSample / 8);
}

u32 rSoundSource::getLoopStartAligned() const {
  // Rounds down to a multiple of 1024, so a loop start of 5000 gives 4096.
  return isLoop() ? mLoopStart / rSoundSourceAPPLE::PRIMING_ALIGNMENT * rSoundSourceAPPLE::PRIMING_ALIGNMENT : 0;
}

// Each successful call needs one close(). A failed call leaves the count unchanged. Sources in
// memory are counted too, which is what makes load refuse them while they are in use.
bool rSoundSource::open() {
  NativeScopedLock lock(&mLock);
  if (!mpImage && !mpStreamFile) return false;
  if (!mpImage && mUsers == 0) {
    char path[NATIVE_PATH_MAX];
    sResource* manager = sResource::get();
    if (!manager || !manager->makePath(path, sizeof path, this) || !mpStreamFile->open(path, KxFile::READ))
      return false;
    // A freshly opened file stands at its start; readBytesLocked compares against this to decide
    // whether to seek.
    mFilePosition = 0;
  }
  ++mUsers;
  return true;
}

void rSoundSource::close() {
  NativeScopedLock lock(&mLock);
  if (mUsers <= 0) return;
  if (--mUsers == 0 && mpStreamFile) mpStreamFile->close();
}

s32 rSoundSource::getUserCount() {
  NativeScopedLock lock(&mLock);
  return mUsers;
}

u32 rSoundSource::getReadPosition() {
  NativeScopedLock lock(&mLock);
  return mReadPosition;
}

u32 rSoundSource::readBytes(void* dest, u32 length, u32 position) {
  NativeScopedLock lock(&mLock);
  return readBytesLocked(dest, length, position);
}

// Needs the lock and at least one user. A short count means the end of the data, and 0 can also
// mean a failed seek or a closed file.
u32 rSoundSource::readBytesLocked(void* dest, u32 length, u32 position) {
  if (mUsers <= 0 || !dest) return 0;
  if (position == OWN_POSITION) position = mReadPosition;
  u32 n = 0;
  if (mpImage) {
    if (position >= mImageSize) return 0;
    // Compares with what remains rather than adding, so position + length cannot overflow: 200
    // bytes asked at 900 of 1000 gives 100.
    n = length < mImageSize - position ? length : mImageSize - position;
    std::memcpy(dest, mpImage + position, n);
  } else {
    if (!mpStreamFile || !mpStreamFile->isOpen()) return 0;
    // Users share one file handle, so a seek is needed unless this read carries on where the last
    // one stopped. A failed seek stores what seek returned, and a later read elsewhere seeks
    // again.
    if (mFilePosition != position) {
      if (position > 0x7FFFFFFFu) return 0;
      mFilePosition = u32(mpStreamFile->seek(s32(position), KxFile::ORIGIN_BEGIN));
      if (mFilePosition != position) return 0;
    }
    n = mpStreamFile->read(dest, length);
    mFilePosition += n;
  }
  mReadPosition = position + n;
  return n;
}

// Maps marker ids to marker numbers for findMarker. With no slots it succeeds without a table, and
// findMarker then answers NO_MARKER for every id.
bool rSoundSource::buildMarkerIndex() {
  freeBlock(mpMarkerIndex);
  mpMarkerIndex = nullptr;
  mMarkerIndexNum = 0;
  auto idOf = [this](u32 i) { return u32(mpMarkers[i].id); };
  const u32 slots = kxSoundIdSlots(mMarkerNum, MARKER_ID_LIMIT, idOf);
  if (!slots) return true;
  mpMarkerIndex = static_cast<u16*>(allocBlock(u64(slots) * sizeof(u16)));
  if (!mpMarkerIndex) return false;
  mMarkerIndexNum = slots;
  kxSoundFillIdMap(mpMarkerIndex, slots, mMarkerNum, MARKER_ID_LIMIT, idOf);
  return true;
}

u16 rSoundSource::findMarker(u32 id) const {
  return id < mMarkerIndexNum ? mpMarkerIndex[id] : NO_MARKER;
}

// Gives 0 for an index out of range and also for a marker at or past the loop end, which looped
// playback does not reach.
u32 rSoundSource::getMarkerPosition(u32 index) const {
  if (index >= mMarkerNum) return 0;
  const u32 position = mpMarkers[index].position;
  return isLoop() && position >= mLoopEnd ? 0 : position;
}

// Finds the marker that closes the region around a position, and needs markers in ascending order.
// With markers at 100, 500 and 900 and an end of 2000, position 50 gives 0, 300 gives 1, 501 gives
// 2, and 900 gives NO_MARKER.
u16 rSoundSource::findMarkerRegion(u32 position) const {
  const u32 end = isLoop() ? mLoopEnd : mSamples;
  if (position >= end || !mMarkerNum || mpMarkers[0].position >= end ||
      position >= mpMarkers[mMarkerNum - 1].position)
    return NO_MARKER;
  if (position <= mpMarkers[0].position) return 0;
  // The first marker at or after the position; the one before it lies before.
  u32 lo = 0, hi = mMarkerNum - 1;
  // The marker at hi stays at or after the position and the one at lo before it, so the loop ends
  // with the two side by side and hi is the answer.
  while (lo + 1 < hi) {
    const u32 mid = lo + (hi - lo) / 2;
    if (mpMarkers[mid].position >= position)
      hi = mid;
    else
      lo = mid;
  }
  return u16(hi);
}

// ------------------------------------------------------------------ rSoundSourceAPPLE

rSoundSourceAPPLE::rSoundSourceAPPLE() = default;

// Frees this class's blocks while its own reset is still the one called; the base destructor then
// repeats the base part on cleared pointers.
rSoundSourceAPPLE::~rSoundSourceAPPLE() { reset(); }

// mFramesPerPacket and mBytesPerPacket are kept, since the format constructors set them once and
// computeLoopPackets divides by the first.
void rSoundSourceAPPLE::reset() {
  rSoundSource::reset();
  freeBlock(mpPacketOffsets);
  mpPacketOffsets = nullptr;
  freeBlock(mpMagicCookie);
  mpMagicCookie = nullptr;
  mMagicCookieSize = 0;
  mPacketNum = mPrimingFrames = 0;
  mLoopStartPacket = mLoopEndPacket = 0;
  mLoopStartOffset = mLoopEndOffset = 0;
}

// Takes chunks in any order, skips unknown types by their length, and lets a repeated chunk
// replace the earlier one. Checks that span chunks wait until the walk is over. *packetSizes can
// be set even when this returns false, so the caller frees it either way.
bool rSoundSourceAPPLE::walkChunks(KxStream* in, u32 size, u32 formatId, bool aac, u8** packetSizes,
                                   u32* packetSizeBytes) {
  *packetSizes = nullptr;
  *packetSizeBytes = 0;
  u8 head[kFileHeader];
  if (size < kFileHeader || !readAt(in, 0, head, kFileHeader) || kxRead32BE(head) != fourCC("caff")) return false;
  bool haveDesc = false, haveData = false, havePakt = false;
  u32 descFormat = 0;
  u64 at = kFileHeader;
  // Each length is held to the room left, so at never passes size and the subtraction cannot wrap.
  // Fewer than 12 bytes at the end cannot hold a chunk header and are ignored.
  while (size - at > kChunkHeader - 1) {
    u8 h[kChunkHeader];
    if (!readAt(in, at, h, kChunkHeader)) return false;
    const u64 body = at + kChunkHeader;
    const u64 room = size - body;
    u64 length = kxRead64BE(h + 4);
    // A size with the top bit set runs to the end of the file; any other
    // must fit in it.
    if (length >> 63)
      length = room;
    else if (length > room)
      return false;
    const u32 n = u32(length);
    switch (kxRead32BE(h)) {
      case fourCC("desc"): {
        u8 d[kDescSize];
        if (n < kDescSize || !readAt(in, body, d, kDescSize)) return false;
        // The rate is a big-endian 64-bit float: its bits are read as an integer and copied over
        // unchanged.
        const u64 bits = kxRead64BE(d);
        f64 rate;
        std::memcpy(&rate, &bits, sizeof rate);
        // Also refuses NaN: the rate divides the duration.
        if (!(rate >= 1.0 && rate < 4294967296.0)) return false;
        mSampleRate = u32(rate);
        descFormat = kxRead32BE(d + 8);
        mChannels = kxRead32BE(d + 24);
        mBitPerSample = kxRead32BE(d + 28);
        haveDesc = true;
        break;
      }
      case fourCC("data"):
        // The size counts the 4-byte edit count before the audio.
        if (n < 4 || body + 4 > 0xFFFFFFFFu) return false;
        // For a chunk header at 4096 with a size of 1004, the body is at 4108, the audio starts at
        // 4112 and mDataSize is 1000.
        mDataOffset = u32(body + 4);
        mDataSize = n - 4;
        haveData = true;
        break;
      case fourCC("free"): {
        // Both formats hold the loop frames at 0 and 4. AAC adds the bit rate at 8 and the marker
        // count at 20, with the markers following at 24.
        const u32 fixed = aac ? kFreeAAC : kFreeIMA;
        u8 f[kFreeAAC];
        if (n < fixed || !readAt(in, body, f, fixed)) return false;
        mLoopStart = kxRead32(f);
        mLoopEnd = kxRead32(f + 4);
        mFreeValue[0] = kxRead32(f + 12);
        mFreeValue[1] = kxRead32(f + 16);
        if (aac) {
          mBitRate = kxRead32(f + 8);
          const u32 count = kxRead32(f + 20);
          // Done in 64 bits so a huge count cannot wrap: 3 markers need 24 bytes after the fixed
          // 24, so n must be at least 48.
          if (u64(count) * sizeof(Marker) > n - fixed) return false;
          freeBlock(mpMarkers);
          mpMarkers = nullptr;
          mMarkerNum = 0;
          if (count) {
            mpMarkers = static_cast<Marker*>(allocBlock(u64(count) * sizeof(Marker)));
            // The bytes land directly in Marker, so its 8-byte layout has to match the file.
            if (!mpMarkers || !readAt(in, body + fixed, mpMarkers, count * u32(sizeof(Marker)))) return false;
            // Set after the read succeeds, so the count never covers markers that were not filled.
            mMarkerNum = count;
          }
        }
        break;
      }
      case fourCC("kuki"):
        if (aac) {
          freeBlock(mpMagicCookie);
          mpMagicCookie = nullptr;
          mMagicCookieSize = 0;
          if (n) {
            mpMagicCookie = static_cast<u8*>(allocBlock(n));
            if (!mpMagicCookie || !readAt(in, body, mpMagicCookie, n)) return false;
            mMagicCookieSize = n;
          }
        }
        break;
      // The packet count is at 0, the valid frames at 8 and the priming frames at 16, followed by
      // the size table that AAC needs.
      case fourCC("pakt"): {
        u8 p[kPaktHeader];
        if (n < kPaktHeader || !readAt(in, body, p, kPaktHeader)) return false;
        mPacketNum = u32(kxRead64BE(p));
        mSamples = u32(kxRead64BE(p + 8));
        const s32 priming = s32(kxRead32BE(p + 16));
        if (priming < 0) return false;
        mPrimingFrames = u32(priming);
        havePakt = true;
        if (aac) {
          // The packet sizes; the table is built once the data size is known.
          freeTemporary(*packetSizes);
          *packetSizes = nullptr;
          *packetSizeBytes = 0;
          if (n == kPaktHeader) return false;
          TempBlock sizes(n - kPaktHeader);
          if (!sizes.get() || !readAt(in, body + kPaktHeader, sizes.get(), n - kPaktHeader)) return false;
          *packetSizes = sizes.take();
          *packetSizeBytes = n - kPaktHeader;
        }
        break;
      }
      default:
        break;
    }
    at = body + length;
  }
  if (!haveDesc || !haveData || descFormat != formatId) return false;
  if (mChannels != 1 && mChannels != 2) return false;
  // IMA may do without this chunk. mSamples then stays 0, which gives a zero duration and makes
  // the loop check below refuse any loop.
  if (aac && !havePakt) return false;
  mDuration = f32(mSamples) / f32(mSampleRate);
  // A loop runs forward inside the samples.
  if (isLoop() && !(mLoopStart < mLoopEnd && mLoopEnd <= mSamples)) return false;
  return true;
}

// Converts loop frames to packets in steps of 1024 frames. With 2112 priming frames, 64 of them
// fall in the third AAC packet, so first is 960. A loop of 5000 to 10000 gives start packet 4,
// from 4040 / 1024 rounded up, and end packet 9 + 2 = 11.
void rSoundSourceAPPLE::computeLoopPackets(bool addPriming) {
  mLoopStartPacket = mLoopEndPacket = 0;
  if (!isLoop()) return;
  const u32 align = PRIMING_ALIGNMENT;
  const u32 first = align - mPrimingFrames % align;  // valid frames of the first packet after the priming
  const u32 priming = addPriming ? mPrimingFrames / align : 0;
  // 16 packets for IMA with 64 frames each, 1 for AAC.
  const u32 perChunk = align / mFramesPerPacket;
  mLoopStartPacket = first < mLoopStart ? ceilDiv(mLoopStart - first, align) * perChunk : 0;
  // The end includes the whole priming packets when asked, but the start does not;
  // getLoopRestartPacket adds them there.
  mLoopEndPacket = (first < mLoopEnd ? ceilDiv(mLoopEnd - first, align) * perChunk : 0) + priming;
}

// ------------------------------------------------------------------ rSoundSourceIMA

rSoundSourceIMA::rSoundSourceIMA() {
  mFramesPerPacket = FRAMES_PER_PACKET;
  mBytesPerPacket = BYTES_PER_PACKET;
}

// Packets have a fixed size, so loop offsets are plain products: for stereo a packet is 68 bytes,
// and start packet 64 lies at 4352.
bool rSoundSourceIMA::parse(KxStream* in, u32 size) {
  u8* sizes = nullptr;
  u32 sizeBytes = 0;
  const bool walked = walkChunks(in, size, fourCC("ima4"), false, &sizes, &sizeBytes);
  freeTemporary(sizes);
  if (!walked) return false;
  mFormat = FORMAT_IMA4;
  // A file without samples has no duration to divide by and gets 0. The next line caps the result
  // to what a u32 holds.
  const f64 bitRate = mDuration > 0.0f ? f64(mDataSize) / f64(mDuration) : 0.0;
  mBitRate = bitRate < 4294967295.0 ? u32(bitRate) : 0xFFFFFFFFu;
  computeLoopPackets(false);
  const u64 packetBytes = u64(mChannels) * BYTES_PER_PACKET;
  // Checked in 64 bits before narrowing. The start packet never exceeds the end packet, so both
  // offsets fit once this passes.
  if (u64(mLoopEndPacket) * packetBytes > mDataSize) return false;
  mLoopStartOffset = u32(mLoopStartPacket * packetBytes);
  mLoopEndOffset = u32(mLoopEndPacket * packetBytes);
  return true;
}

// ------------------------------------------------------------------ rSoundSourceAAC

rSoundSourceAAC::rSoundSourceAAC() { mFramesPerPacket = FRAMES_PER_PACKET; }

// The steps depend on each other: the walk supplies the packet count and data size, the offset
// table needs both, and the loop offsets are looked up in that table.
bool rSoundSourceAAC::parse(KxStream* in, u32 size) {
  u8* sizes = nullptr;
  u32 sizeBytes = 0;
  const bool walked = walkChunks(in, size, fourCC("aac "), true, &sizes, &sizeBytes);
  const bool built = walked && buildPacketOffsets(sizes, sizeBytes);
  freeTemporary(sizes);
  if (!built) return false;
  mFormat = FORMAT_AAC;
  // The packets hold the priming and the valid frames.
  if (u64(mPrimingFrames) + mSamples > u64(mPacketNum) * FRAMES_PER_PACKET) return false;
  computeLoopPackets(true);
  if (isLoop()) {
    // Both packets must exist, as their start offsets become the loop's byte offsets.
    if (getLoopRestartPacket() >= mPacketNum || mLoopEndPacket >= mPacketNum) return false;
    mLoopStartOffset = getPacketStart(getLoopRestartPacket());
    mLoopEndOffset = getPacketStart(mLoopEndPacket);
  }
  return buildMarkerIndex();
}

// Entry i is the end of packet i, so sizes 300 and 200 become 300 and 500. A failure can leave the
// table partly filled, and load's reset then discards it.
bool rSoundSourceAAC::buildPacketOffsets(const u8* sizes, u32 bytes) {
  freeBlock(mpPacketOffsets);
  mpPacketOffsets = nullptr;
  // Each size takes at least one byte, so a count above the table's length is refused before
  // memory is asked for.
  if (!sizes || !mPacketNum || u64(mPacketNum) > bytes) return false;
  mpPacketOffsets = static_cast<u32*>(allocBlock(u64(mPacketNum) * sizeof(u32)));
  if (!mpPacketOffsets) return false;
  u32 at = 0;
  u64 sum = 0;
  for (u32 i = 0; i < mPacketNum; ++i) {
    u64 value = 0;
    u32 groups = 0;
    for (;;) {
      if (at >= bytes || ++groups > kVarIntGroupsMax) return false;
      const u8 b = sizes[at++];
      // Seven bits per byte, highest group first, with the top bit marking that more follow: 0x82
      // 0x2C gives 2 * 128 + 44 = 300.
      value = value << 7 | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    // A packet that no stream buffer holds would stop the stream for ever.
    if (value > 0xFFFFFFFFu || value >= STREAM_BUFFER_SIZE) return false;
    sum += value;
    // mDataSize is 32 bits, so staying within it also makes the cast below exact.
    if (sum > mDataSize) return false;
    mpPacketOffsets[i] = u32(sum);
  }
  return true;
}

// A packet starts where the one before it ends. An index past the last packet gives the end of the
// last one.
u32 rSoundSourceAAC::getPacketStart(u32 index) const {
  if (!index || !mpPacketOffsets) return 0;
  return mpPacketOffsets[(index <= mPacketNum ? index : mPacketNum) - 1];
}

// With 2112 priming frames, packets 0 and 1 hold no valid frames, packet 2 holds 960 and later
// ones 1024.
u32 rSoundSourceAAC::getPacketFrames(u32 index) const {
  const u32 priming = mPrimingFrames / FRAMES_PER_PACKET;
  if (index < priming) return 0;
  if (index == priming) return FRAMES_PER_PACKET - mPrimingFrames % FRAMES_PER_PACKET;
  return FRAMES_PER_PACKET;
}

// With start packet 4 and 2112 priming frames this is packet 6.
u32 rSoundSourceAAC::getLoopRestartPacket() const {
  // The loop start packet is counted after the priming packets; 0 is the data start.
  return mLoopStartPacket ? mLoopStartPacket + mPrimingFrames / FRAMES_PER_PACKET : 0;
}

// Plans a run of whole packets that fits the stream buffer, reads it in one go, then moves the
// caller's positions on. A run stops at the loop end or the last sample, so a wrap takes effect
// with the next call.
bool rSoundSourceAAC::readStreamPackets(StreamRead* read) {
  if (!read || !read->pDest) return false;
  NativeScopedLock lock(&mLock);
  if (mUsers <= 0 || !mpPacketOffsets) return false;
  const bool loop = read->loop && isLoop();
  // The last call reported mLoopStart, but decoding resumes at the start of a packet. For start
  // packet 4 and 2112 priming frames that is 960 + 3 * 1024 = 4032, not 5000.
  if (read->wrapped) {
    // The packets after a wrap start at the loop start packet's first frame.
    read->framePosition = mLoopStartPacket ? FRAMES_PER_PACKET - mPrimingFrames % FRAMES_PER_PACKET +
                                                 (mLoopStartPacket - 1) * FRAMES_PER_PACKET
                                           : 0;
    read->wrapped = false;
  }
  read->bytes = 0;
  read->frames = 0;
  read->ended = false;
  const u32 end = loop ? mLoopEnd : mSamples;
  u32 index = read->packetIndex, total = 0, count = 0;
  bool wrap = false, reachedEnd = false;
  while (count < STREAM_PACKETS_MAX && index < mPacketNum) {
    const u32 left = read->framePosition < end ? end - read->framePosition : 0;
    if (!left) {
      (loop ? wrap : reachedEnd) = true;
      break;
    }
    const u32 bytes = mpPacketOffsets[index] - getPacketStart(index);
    // buildPacketOffsets keeps every packet below this size, so the first one always fits and each
    // call can advance.
    if (total + bytes >= STREAM_BUFFER_SIZE) break;
    u32 frames = getPacketFrames(index);
    // Trims the packet that holds the end: with the loop end at 10000 and the packet starting at
    // 9152, 848 of its 1024 frames count. Priming packets add bytes but no frames.
    const bool last = frames >= left;
    if (last) frames = left;
    total += bytes;
    ++count;
    ++index;
    read->frames += frames;
    read->framePosition += frames;
    if (last) {
      (loop ? wrap : reachedEnd) = true;
      break;
    }
  }
  // A wrap inside the last packet is not an end, because reading goes back to the restart packet.
  if (index >= mPacketNum && !wrap) reachedEnd = true;
  const u32 got = total ? readBytesLocked(read->pDest, total, read->filePosition) : 0;
  read->bytes = got;
  if (got != total) {
    // The file ended early or went away.
    read->ended = true;
    return false;
  }
  // framePosition shows the loop start until the next call replaces it, while the packet and file
  // positions already point at the restart packet.
  if (wrap) {
    read->framePosition = mLoopStart;
    read->packetIndex = getLoopRestartPacket();
    read->filePosition = mDataOffset + mLoopStartOffset;
    read->wrapped = true;
  } else {
    read->packetIndex = index;
    // got equals total here, so the file offset stays in step with packetIndex.
    read->filePosition += got;
    read->ended = reachedEnd;
  }
  return true;
}
