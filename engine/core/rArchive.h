#pragma once
// Archives: files of extension "arc" that pack many resources, each a zlib
// stream, under one directory. Loading an archive loads every member into the
// resource manager and keeps a reference to each.
//
// Layout (little-endian): an 8-byte header (magic "ARC\0", "ARCS" or "ARCC",
// u16 version 7, u16 entry count), then for "ARC" and "ARCC" entry count
// entries of 80 bytes (char path[64], u32 class id, u32 compressed size, u32
// unpacked size in bits 0-28 with a quality bias in bits 29-31, u32 offset of
// the data from the file's start) and the members' data; for "ARCS" entry
// count u64 resource keys. In "ARCC" everything after the header is
// enciphered in 8-byte blocks aligned to multiples of 8 in the file.
#include "engine/core/KxCipher.h"
#include "engine/core/KxInflateStream.h"
#include "engine/core/cResource.h"

class rArchive : public cResource {
  KX_DECLARE_DTI(rArchive)
 public:
  static constexpr u32 MAGIC_PLAIN = 0x00435241;   // "ARC\0"
  static constexpr u32 MAGIC_SET = 0x53435241;     // "ARCS"
  static constexpr u32 MAGIC_CIPHER = 0x43435241;  // "ARCC"
  static constexpr u16 VERSION = 7;
  static constexpr u32 HEADER_SIZE = 8;
  static constexpr u32 ENTRY_SIZE = 80;
  static constexpr u32 BLOCK = 0x20000;  // the sequential reader's block
  static constexpr u32 KEY_SIZE = 64;

  // Writes a NUL-terminated key text into a 64-byte buffer and returns
  // non-zero, or returns 0 without a key. Called on the loading thread.
  using KeyCallback = s32 (*)(char* key, rArchive* archive);
  static KeyCallback setKeyCallback(KeyCallback callback);

  // One directory entry as the file holds it.
  struct Entry {
    char path[64];
    u32 classId;
    u32 compressedSize;
    u32 sizeAndBias;
    u32 offset;
    u32 getUnpackedSize() const { return sizeAndBias & 0x1fffffff; }
    u32 getBias() const { return sizeAndBias >> 29; }
  };
  static_assert(sizeof(Entry) == ENTRY_SIZE);

  // The sequential reader's stream over one member at a time: two blocks of
  // the source, one read ahead while the other is inflated.
  class DecompressStream : public KxInflateStream {
    KX_DECLARE_DTI(DecompressStream)
   public:
    DecompressStream() = default;
    DecompressStream(KxStream* source, rArchive* archive);
    ~DecompressStream() override;

    void close() override;

    // Points the stream at a member and starts a new inflater.
    bool setEntry(u32 compressedSize, u32 unpackedSize, u32 offset);
    // True as well when nothing was read: the member was loaded before.
    bool finish() override { return !mStarted || KxInflateStream::finish(); }
    bool isValid() const { return mpBuffer[0] && mpBuffer[1]; }

   private:
    bool startInput() override;
    bool nextInput() override;
    void readAhead(u32 block);

    KxStream* mpSource = nullptr;
    rArchive* mpArchive = nullptr;
    u32 mNextRead = 0;      // the block after the one being read ahead
    u32 mBlock = 0;         // the block held in the current buffer
    u32 mCompressedSize = 0;
    u8* mpBuffer[2] = {};
    u32 mFilled[2] = {};    // the current buffer's bytes; the read-ahead's length
    u32 mSourceSize = 0;
    u32 mFill = 1;          // the buffer read ahead into
    u32 mOffset = 0;
    u32 mAheadBlock = 0;
    u32 mInput = 0;         // next unused byte of the current buffer
    u32 mConsumed = 0;      // compressed bytes handed to the inflater
  };

  // Deciphers what it reads from the source, for "ARCC". Every read starts at
  // a multiple of 8 and has a length that is a multiple of 8.
  class DecipherStream : public KxStream {
   public:
    DecipherStream(KxStream* source, const char* key);
    bool isValid() const { return mCipher.hasKeySchedule(); }

    bool isReadable() const override { return mpSource->isReadable(); }
    bool isWritable() const override { return mpSource->isWritable(); }
    u32 getPosition() const override { return mpSource->getPosition(); }
    void close() override { mpSource->close(); }
    void flush() override;
    u32 read(void* buffer, u32 size) override;
    u32 readAsync(void* buffer, u32 size) override { return read(buffer, size); }
    void setSize(u32 size) override { mpSource->setSize(size); }
    u32 getSize() const override { return mpSource->getSize(); }
    u32 seek(s32 offset, u32 origin) override { return mpSource->seek(offset, origin); }
    void skip(s32 count) override { mpSource->skip(count); }

   private:
    KxCipher mCipher;
    KxStream* mpSource;
  };

  rArchive();
  ~rArchive() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "arc"; }
  bool unload() override;
  bool restore(KxStream* stream) override;
  bool load(KxStream* stream) override;
  void clear() override;

  u32 getResourceNum() const { return mResourceNum; }
  void setResourceNum(u32) {}
  cResource* getResource(u32 index) const { return index < mResourceNum ? mppResource[index] : nullptr; }
  void setResource(KxObject*, u32) {}
  u32 getResourceTotalSize() const;
  void setResourceTotalSize(u32) {}
  u32 getTotalSize() const { return mTotalSize; }
  u32 getPassedSize() const { return mPassedSize; }
  bool isEnciphered() const { return mEnciphered != 0; }

 private:
  KxObject* getResourceObject(u32 index) const { return getResource(index); }
  // Reads and checks the directory against the source; false for any entry
  // that names data outside the file.
  bool readDirectory(KxStream* source, KxStream* reader, u32 count, Entry* directory) const;
  // The key for "ARCC" from the callback; false (and the archive discarded) without one.
  bool getKey(char (&key)[KEY_SIZE]);
  u32 memberQuality(const Entry& entry) const;
  // False (and the member let go) for an archive member that is not loaded.
  bool acceptMember(u32 index);
  bool loadSequential(KxStream* source, const Entry* directory);
  bool loadBatch(KxStream* source, const Entry* directory);

  cResource** mppResource = nullptr;
  u32 mResourceNum = 0;
  u32 mTotalSize = 0;
  u32 mPassedSize = 0;
  f32 mElapsedTime = 0;
  u32 mEnciphered = 0;
};
