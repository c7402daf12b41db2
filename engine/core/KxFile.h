#pragma once
// The engine's file object over a native file, with asynchronous reads for the
// resource loader; folder listing with a wildcard pattern; and the path
// record that splits a full engine path.
#include "engine/core/KxObject.h"
#include "engine/core/KxTime.h"
#include "engine/core/NativeFileSystem.h"

class KxFile : public KxObject {
  KX_DECLARE_DTI(KxFile)
 public:
  enum : u32 {
    READ = 0x1,
    WRITE = 0x2,
    ASYNC = 0x4,
  };
  enum : u32 {
    ORIGIN_BEGIN = 1,
    ORIGIN_CURRENT = 2,
    ORIGIN_END = 3,  // back from the end
  };

  explicit KxFile(const char* path = nullptr, u32 flags = 0);
  ~KxFile() override;

  virtual bool open(const char* path, u32 flags);             // slot 6
  virtual void close();                                       // slot 7
  virtual u32 read(void* buffer, u32 size);                   // slot 8
  virtual u32 readAsync(void* buffer, u32 size);              // slot 9
  virtual void wait();                                        // slot 10
  virtual u32 write(const void* buffer, u32 size);            // slot 11
  virtual u64 seek(s32 offset, u32 origin);                   // slot 12
  virtual u64 getPosition() const { return mFile.getPosition(); }  // slot 13
  virtual u64 getSize() const { return mFile.getSize(); }          // slot 14
  virtual void truncate(u64 length);                          // slot 15
  virtual bool isReadable() const { return mFlags & READ; }   // slot 16
  virtual bool isWritable() const { return mFlags & WRITE; }  // slot 17
  virtual bool isAsync() const { return mFlags & ASYNC; }     // slot 18

  bool isOpen() const { return mFile.isOpen(); }
  const char* getPath() const { return mFile.getPath(); }
  s32 getError() const { return mFile.getError(); }
  u32 getNativeMode() const { return mFile.getMode(); }

  static bool createParentDirectory(const char* path);
  static bool createDirectory(const char* path);
  static bool deleteFile(const char* path);
  static bool copyFile(const char* source, const char* destination);
  static bool isExist(const char* path);
  static bool setAttributes(const char* path, u32 bits);
  static const char* getCurrentDirectory() { return nativeGetCurrentDirectory(); }
  static void setCurrentDirectory(const char* path);

  // One folder search with a wildcard pattern ('*' any run, '?' any one character).
  class FileInfo : public KxObject {
    KX_DECLARE_DTI(FileInfo)
   public:
    FileInfo();
    ~FileInfo() override;

    // A pattern starts the search, null continues it; false when no more entries match.
    bool find(const char* pattern);

    // "Name", mSize, mAttr, "Type", mCreation, mLastAccess and mLastWrite, all
    // accessor properties with flags 0x81; setters other than the name's do nothing.
    void registerProperties(KxPropertyList* list) override;

    const char* getName() const { return mSearch.name; }
    void setName(const char* name);
    u64 getSize() const { return mSearch.size; }
    void setSize(u64) {}
    u32 getAttr() const { return (mSearch.isDirectory ? 1u : 0u) | (mSearch.readOnly ? 4u : 0u); }
    void setAttr(u32) {}
    const char* getFileType() const;
    void setFileType(const char*) {}
    KxTime getCreation() const { return KxTime(mSearch.changeTime); }
    void setCreation(const KxTime&) {}
    KxTime getLastAccess() const { return KxTime(mSearch.accessTime); }
    void setLastAccess(const KxTime&) {}
    KxTime getLastWrite() const { return KxTime(mSearch.modificationTime); }
    void setLastWrite(const KxTime&) {}

    bool isFolder() const { return mSearch.isDirectory; }
    bool isReadOnly() const { return mSearch.readOnly; }

    static bool match(const char* pattern, const char* name);

   private:
    bool matchCurrent() const;

    native::filesystem::DirectorySearch mSearch;
    char mPattern[NATIVE_PATH_MAX];
  };

  // A full engine path split for the resource manager. Separators become '\'.
  struct Path {
    char full[NATIVE_PATH_MAX];
    char folder[NATIVE_PATH_MAX];
    char drive[32];  // always empty here
    char fileName[NATIVE_FILE_NAME_MAX];
    char baseName[NATIVE_FILE_NAME_MAX];
    char extension[NATIVE_FILE_NAME_MAX];

    // False (and an empty record) when the full path would not fit.
    bool set(const char* path);
  };

 private:
  native::filesystem::File mFile;
  u32 mFlags;
};
