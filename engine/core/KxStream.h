#pragma once
// The byte-stream interface and its streams over a file, memory, a file seen
// through a one-block cache, and the system clipboard. Positions, sizes and
// counts are unsigned 32-bit: a stream covers at most 4 GB. No stream locks;
// each belongs to one thread at a time.
#include "engine/core/KxFile.h"
#include "engine/core/KxObject.h"
#include "engine/core/KxString.h"

class KxAllocator;

class KxStream : public KxObject {
  KX_DECLARE_DTI(KxStream)
 public:
  enum : u32 {
    ORIGIN_BEGIN = 0,
    ORIGIN_CURRENT = 1,
    ORIGIN_END = 2,  // back from the end
  };

  virtual bool isReadable() const { return false; }               // slot 6
  virtual bool isWritable() const { return false; }               // slot 7
  virtual bool isSeekable() const { return false; }               // slot 8
  virtual bool isAsync() const { return false; }                  // slot 9
  virtual u32 getPosition() const { return 0; }                   // slot 10
  virtual void close() {}                                         // slot 11
  virtual void flush() {}                                         // slot 12
  virtual u32 read(void*, u32) { return 0; }                      // slot 13
  virtual u32 readAsync(void*, u32) { return 0; }                 // slot 14
  virtual void wait() {}                                          // slot 15
  virtual u32 write(const void*, u32) { return 0; }               // slot 16
  virtual void setSize(u32) {}                                    // slot 17
  virtual u32 getSize() const { return 0; }                       // slot 18
  virtual u32 seek(s32, u32) { return 0; }                        // slot 19
  // Seeks when seekable, else reads and drops the bytes in 1,024-byte pieces.
  virtual void skip(s32 count);                                   // slot 20

  // Reads exactly `size` bytes in as many reads as the stream needs: false
  // when it ends first.
  bool readExact(void* buffer, u32 size);
  // The bytes from the position to the end; 0 when the position is past it.
  u32 getRemaining() const {
    const u32 size = getSize(), position = getPosition();
    return size > position ? size - position : 0;
  }
};

// A stream over an open KxFile that the caller owns: it never opens or deletes it.
class KxFileStream : public KxStream {
  KX_DECLARE_DTI(KxFileStream)
 public:
  explicit KxFileStream(KxFile* file = nullptr) : mpFile(file) {}

  bool isReadable() const override { return mpFile && mpFile->isOpen() && mpFile->isReadable(); }
  bool isWritable() const override { return mpFile && mpFile->isOpen() && mpFile->isWritable(); }
  bool isSeekable() const override { return isReadable() || isWritable(); }
  bool isAsync() const override { return mpFile && mpFile->isOpen() && mpFile->isAsync(); }
  u32 getPosition() const override { return mpFile ? u32(mpFile->getPosition()) : 0; }
  void close() override;
  u32 read(void* buffer, u32 size) override { return isReadable() ? mpFile->read(buffer, size) : 0; }
  u32 readAsync(void* buffer, u32 size) override { return isReadable() ? mpFile->readAsync(buffer, size) : 0; }
  void wait() override {
    if (mpFile) mpFile->wait();
  }
  u32 write(const void* buffer, u32 size) override { return isWritable() ? mpFile->write(buffer, size) : 0; }
  u32 getSize() const override { return mpFile ? u32(mpFile->getSize()) : 0; }
  u32 seek(s32 offset, u32 origin) override;

  virtual void setFile(KxFile* file) { mpFile = file; }  // slot 21
  KxFile* getFile() const { return mpFile; }

 private:
  KxFile* mpFile;
};

class KxMemoryStream : public KxStream {
  KX_DECLARE_DTI(KxMemoryStream)
 public:
  enum : u32 {
    READABLE = 1,
    WRITABLE = 2,  // into a fixed buffer
    OWNED = 4,     // the stream owns the buffer, frees it and grows it; writable
  };

  // An owned 4,096-byte buffer from the TEMPORARY allocator, flags 6.
  KxMemoryStream();
  // Over the caller's buffer, which the caller keeps (flags READABLE, WRITABLE).
  KxMemoryStream(void* buffer, u32 size, u32 flags);
  // Over a buffer of its own (TEMPORARY allocator when none is given).
  KxMemoryStream(u32 size, u32 flags, KxAllocator* allocator);
  ~KxMemoryStream() override;

  bool isReadable() const override { return (mFlags & READABLE) && mpBuffer && mSize; }
  // An owned stream can grow from nothing.
  bool isWritable() const override { return (mFlags & OWNED) || ((mFlags & WRITABLE) && mpBuffer); }
  bool isSeekable() const override { return true; }
  u32 getPosition() const override { return mPosition; }
  void close() override;
  u32 read(void* buffer, u32 size) override;
  u32 readAsync(void* buffer, u32 size) override { return read(buffer, size); }
  // A write that does not fit a fixed buffer is cut to what fits.
  u32 write(const void* buffer, u32 size) override;
  void setSize(u32 size) override;
  // For a growing stream, its capacity: the length written is the position.
  u32 getSize() const override { return mSize; }
  u32 seek(s32 offset, u32 origin) override;

  virtual void* getBuffer() const { return mpBuffer; }  // slot 21
  u32 getFlags() const { return mFlags; }

 private:
  bool reallocate(u64 capacity);

  u8* mpBuffer;
  u32 mPosition;
  u32 mSize;
  u32 mFlags;
  KxAllocator* mpAllocator;
};

// A file reached through one cached block: written into memory first, the
// block goes to the file when the stream moves to another block or flushes.
class KxMemoryCachedStream : public KxStream {
  KX_DECLARE_DTI(KxMemoryCachedStream)
 public:
  KxMemoryCachedStream();
  KxMemoryCachedStream(const char* path, u32 blockSize);
  ~KxMemoryCachedStream() override;

  // The file (opened for reading and writing on first need) and the block size.
  bool setFile(const char* path, u32 blockSize);
  const KxString& getPath() const { return mPath; }

  bool isReadable() const override { return mpFile ? mpFile->isReadable() : mBlockSize != 0; }
  bool isWritable() const override { return mpFile ? mpFile->isWritable() : mBlockSize != 0; }
  bool isSeekable() const override { return isReadable(); }
  u32 getPosition() const override { return mPosition; }
  void close() override;
  void flush() override;
  u32 read(void* buffer, u32 size) override;
  u32 write(const void* buffer, u32 size) override;
  void setSize(u32 size) override;
  u32 getSize() const override { return mDataEnd; }
  u32 seek(s32 offset, u32 origin) override;

 private:
  bool openFile();
  void writeBack();
  // Makes the block holding target the cached one and moves there.
  bool moveTo(u32 target);

  u8* mpCache;
  u32 mPosition;
  u32 mBlockSize;
  u32 mBlockStart;
  u32 mDataEnd;
  KxString mPath;
  KxFile* mpFile;
};

// Text for the system clipboard: what is written is published as UTF-8 on flush.
class KxClipboardStream : public KxStream {
  KX_DECLARE_DTI(KxClipboardStream)
 public:
  enum : u32 {
    MODE_READ = 1,
    MODE_WRITE = 2,
  };
  KxClipboardStream() : KxClipboardStream(MODE_WRITE, 0) {}
  explicit KxClipboardStream(u32 mode, u32 capacity = 0);
  ~KxClipboardStream() override;

  bool isReadable() const override { return mMode == MODE_READ; }
  bool isWritable() const override { return mMode == MODE_WRITE; }
  bool isSeekable() const override { return true; }
  u32 getPosition() const override { return mPosition; }
  void close() override;
  void flush() override;
  u32 read(void* buffer, u32 size) override;
  u32 write(const void* buffer, u32 size) override;
  void setSize(u32 size) override;
  u32 getSize() const override { return mCapacity; }

 private:
  bool reserve(u64 capacity);

  char* mpText;
  u32 mCapacity;
  u32 mPosition;
  u32 mMode;
};
