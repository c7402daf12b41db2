#pragma once
// Sampled sound sources: one Core Audio Format file of IMA4 or AAC audio.
// A bank's source is held whole in memory; a stream's source stays in its
// file, which the source opens while it has users and reads packet by packet.
// The reader walks the file's chunks without trusting a size: every chunk and
// every table inside one must lie in the file, so a truncated or corrupt file
// fails the read and leaves nothing behind.
#include "engine/core/NativeThread.h"
#include "engine/core/cResource.h"

class KxFile;

class rSoundSource : public cResource {
  KX_DECLARE_DTI(rSoundSource)
 public:
  enum : u32 { FORMAT_NONE = 0, FORMAT_IMA4 = 2, FORMAT_AAC = 3 };
  static constexpr u32 NO_LOOP = 0xFFFFFFFFu;
  static constexpr u16 NO_MARKER = 0xFFFF;
  static constexpr u32 MARKER_ID_LIMIT = 127;  // ids from here on are kept but not indexed
  // readBytes at the source's own read position.
  static constexpr u32 OWN_POSITION = 0xFFFFFFFFu;

  struct Marker {
    u8 id;
    u8 reserved[3];
    u32 position;  // frames
  };
  static_assert(sizeof(Marker) == 8);

  // One read of a streamed source's packets into a stream buffer. The caller
  // keeps the positions between reads; the source moves them on.
  struct StreamRead {
    void* pDest = nullptr;  // getStreamBufferSize() bytes
    u32 filePosition = 0;   // file offset of packetIndex
    u32 framePosition = 0;  // first valid frame of packetIndex
    u32 packetIndex = 0;
    u32 bytes = 0;          // out: bytes read into pDest
    u32 frames = 0;         // out: valid frames in those bytes
    bool loop = false;      // wrap at the loop end
    bool wrapped = false;   // out: this read went back to the loop start
    bool ended = false;     // out: a source without a loop has reached its end
  };

  rSoundSource();
  ~rSoundSource() override;

  void registerProperties(KxPropertyList* list) override;
  bool load(KxStream* stream) override;  // slot 13

  virtual void getDataOffset(u32* out) const;          // slot 18
  virtual bool loadData();                             // slot 19
  virtual void seekDataStart();                        // slot 20
  virtual void seekLoopStart();                        // slot 21
  virtual u32 getChannels() const { return mChannels; }  // slot 22
  virtual u32 getLoopStartOffset() const { return 0; }   // slot 23
  virtual u32 getLoopEndOffset() const { return 0; }     // slot 24
  virtual u32 getDataStartOffset() const { return mDataOffset; }  // slot 25
  virtual u32 getStreamBufferSize() const { return 0; }  // slot 29
  // The data in memory (null when the source is not) and the sample count.
  virtual const u8* getData(u32* samples) const;       // slot 31
  virtual u32 getSampleCount() const { return mSamples; }  // slot 33
  virtual u32 getBytesForFrames(u32 frames) const;     // slot 34
  virtual bool isBitRate(u32) const { return false; }  // slot 37
  // Walks the chunks of the file seen through `in` (size bytes from 0).
  virtual bool parse(KxStream*, u32) { return false; }  // slot 38
  virtual const u32* getPacketOffsets() const { return nullptr; }  // slot 39
  virtual const u8* getMagicCookie() const { return nullptr; }     // slot 40
  virtual u32 getMagicCookieSize() const { return 0; }             // slot 41
  virtual u32 getPrimingAlignment() const { return 0; }            // slot 42
  virtual u32 getPacketCount() const { return 0; }                 // slot 43
  virtual u32 getPrimingFrames() const { return 0; }               // slot 44
  virtual u32 getLoopStartPacket() const { return 0; }             // slot 45
  virtual u32 getLoopEndPacket() const { return 0; }               // slot 46
  virtual u32 getLoopStartAligned() const;                         // slot 47
  virtual bool readStreamPackets(StreamRead*) { return false; }    // slot 48

  // User counting: the first user of a streamed source opens its file.
  bool open();
  void close();
  // Copies from the image or the open file; the bytes copied.
  u32 readBytes(void* dest, u32 length, u32 position = OWN_POSITION);

  u16 findMarker(u32 id) const;
  u32 getMarkerPosition(u32 index) const;
  u16 findMarkerRegion(u32 position) const;

  bool isLoop() const { return mLoopStart != mLoopEnd; }
  u32 getLoopStart() const { return mLoopStart; }
  u32 getLoopEnd() const { return mLoopEnd; }
  u32 getSampleRate() const { return mSampleRate; }
  u32 getBitPerSample() const { return mBitPerSample; }
  u32 getBitRate() const { return mBitRate; }
  f32 getDuration() const { return mDuration; }
  u32 getFormat() const { return mFormat; }
  u32 getMarkerNum() const { return mMarkerNum; }
  const Marker* getMarkers() const { return mpMarkers; }
  u32 getMarkerIndexNum() const { return mMarkerIndexNum; }
  u32 getFileSize() const { return mFileSize; }
  u32 getDataSize() const { return mDataSize; }
  bool isInMemory() const;
  bool isStreamed() const;
  s32 getUserCount();
  u32 getReadPosition();
  u32 getFreeValue(u32 i) const { return i < 2 ? mFreeValue[i] : 0; }

 protected:
  // Empties everything a read made; the lock is held.
  virtual void reset();
  bool buildMarkerIndex();
  static void* allocBlock(u64 bytes);
  static void freeBlock(void* p);
  u32 readBytesLocked(void* dest, u32 length, u32 position);

  u32 mChannels = 0, mSampleRate = 0, mBitPerSample = 0, mBitRate = 0;
  f32 mDuration = 0.0f;
  u32 mSamples = 0, mFormat = FORMAT_NONE, mMarkerNum = 0;
  u32 mLoopStart = NO_LOOP, mLoopEnd = NO_LOOP;
  u32 mFileSize = 0, mDataOffset = 0, mDataSize = 0;
  u8* mpImage = nullptr;
  u32 mImageSize = 0;
  bool mImageOwned = false;
  KxFile* mpStreamFile = nullptr;
  s32 mUsers = 0;
  u32 mReadPosition = 0, mFilePosition = 0;
  mutable NativeMutex mLock;
  Marker* mpMarkers = nullptr;
  u16* mpMarkerIndex = nullptr;
  u32 mMarkerIndexNum = 0;
  u32 mFreeValue[2] = {};

 private:
  // Property getters; the properties are read-only.
  u32 propChannels() const { return mChannels; }
  u32 propSampleRate() const { return mSampleRate; }
  u32 propBitPerSample() const { return mBitPerSample; }
  u32 propBitRate() const { return mBitRate; }
  f32 propDuration() const { return mDuration; }
  u32 propSamples() const { return mSamples; }
  u32 propFormat() const { return mFormat; }
  u32 propMarkerNum() const { return mMarkerNum; }
  void setU32(u32) {}
  void setF32(f32) {}
};

// The Core Audio Format reader shared by both formats.
class rSoundSourceAPPLE : public rSoundSource {
  KX_DECLARE_DTI(rSoundSourceAPPLE)
 public:
  static constexpr u32 PRIMING_ALIGNMENT = 1024;

  rSoundSourceAPPLE();
  ~rSoundSourceAPPLE() override;

  u32 getLoopStartOffset() const override { return mLoopStartOffset; }
  u32 getLoopEndOffset() const override { return mLoopEndOffset; }
  const u32* getPacketOffsets() const override { return mpPacketOffsets; }
  const u8* getMagicCookie() const override { return mpMagicCookie; }
  u32 getMagicCookieSize() const override { return mMagicCookieSize; }
  u32 getPrimingAlignment() const override { return mPrimingAlignment; }
  u32 getPacketCount() const override { return mPacketNum; }
  u32 getPrimingFrames() const override { return mPrimingFrames; }
  u32 getLoopStartPacket() const override { return mLoopStartPacket; }
  u32 getLoopEndPacket() const override { return mLoopEndPacket; }
  u32 getFramesPerPacket() const { return mFramesPerPacket; }
  u32 getBytesPerPacket() const { return mBytesPerPacket; }

 protected:
  void reset() override;
  // The chunk walk; `aac` takes the cookie, the packet sizes and the markers.
  // The packet sizes are left in *packetSizes (TEMPORARY allocator) for the
  // caller to free.
  bool walkChunks(KxStream* in, u32 size, u32 formatId, bool aac, u8** packetSizes, u32* packetSizeBytes);
  // The loop packets from the loop frames (packets of mFramesPerPacket).
  void computeLoopPackets(bool addPriming);

  u32* mpPacketOffsets = nullptr;
  u8* mpMagicCookie = nullptr;
  u32 mMagicCookieSize = 0;
  u32 mPrimingAlignment = PRIMING_ALIGNMENT;
  u32 mPacketNum = 0, mPrimingFrames = 0;
  u32 mLoopStartPacket = 0, mLoopEndPacket = 0;
  u32 mLoopStartOffset = 0, mLoopEndOffset = 0;
  u32 mFramesPerPacket = 0, mBytesPerPacket = 0;
};

class rSoundSourceIMA : public rSoundSourceAPPLE {
  KX_DECLARE_DTI(rSoundSourceIMA)
 public:
  static constexpr u32 FRAMES_PER_PACKET = 64;
  static constexpr u32 BYTES_PER_PACKET = 34;  // per channel

  rSoundSourceIMA();

  const char* getExtension() const override { return "ima"; }  // slot 7
  bool parse(KxStream* in, u32 size) override;                  // slot 38
  const u32* getPacketOffsets() const override { return mPacketTable; }

 private:
  u32 mPacketTable[1] = {BYTES_PER_PACKET};
};

class rSoundSourceAAC : public rSoundSourceAPPLE {
  KX_DECLARE_DTI(rSoundSourceAAC)
 public:
  static constexpr u32 FRAMES_PER_PACKET = 1024;
  static constexpr u32 STREAM_BUFFER_SIZE = 9216;
  static constexpr u32 STREAM_PACKETS_MAX = 24;

  rSoundSourceAAC();

  const char* getExtension() const override { return "aac"; }  // slot 7
  u32 getStreamBufferSize() const override { return STREAM_BUFFER_SIZE; }
  bool isBitRate(u32 kbps) const override { return u64(mBitRate) == u64(kbps) * 1000; }
  bool parse(KxStream* in, u32 size) override;
  bool readStreamPackets(StreamRead* read) override;

  // Turns the variable-length packet sizes into cumulative end offsets.
  bool buildPacketOffsets(const u8* sizes, u32 bytes);
  // The data offset where packet `index` starts.
  u32 getPacketStart(u32 index) const;
  // The valid frames packet `index` holds (before any trim at the end).
  u32 getPacketFrames(u32 index) const;
  // The first packet a loop goes back to, counted from the data start.
  u32 getLoopRestartPacket() const;
};
