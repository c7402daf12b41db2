/*
 * Turns a sorted table of named memory regions into one save file and back, on a thread of its
 * own. The game thread fills the table, path, version and cipher settings; request then raises the
 * busy flag and wakes the thread, and threadMain runs the operation, stores its result and lowers
 * the flag. While the flag is up the setters change nothing, so the thread reads those fields
 * without a lock. A save builds the plain image in memory, digests it and enciphers it last; a
 * load undoes this and checks the whole image before it touches an item. checkFileImage applies
 * the same checks to bytes in memory, without an instance.
 */
#include "game/menu/sSavedata.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxCipherStream.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxSingleton.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/framework/iOSAppProcedure.h"

KX_DEFINE_DTI(sSavedata, cSystem, 0);

std::atomic<sSavedata*> sSavedata::spInstance{nullptr};

namespace {

constexpr u32 kBufferSize = 4096;
// Atomic because the storage thread reads it while another thread may set it; relaxed order is
// enough, as no other data depends on it.
std::atomic<u64> sFileSizeCap{sSavedata::FILE_SIZE_CAP_DEFAULT};

// Rounds up to a multiple of 16, so 188 gives 192 and 192 stays 192. The mask works only while
// ALIGN is a power of two.
u32 roundUp16(u64 n) { return u32((n + nSaveFile::ALIGN - 1) & ~u64(nSaveFile::ALIGN - 1)); }

// A block from the TEMPORARY allocator, given back at the end of the scope.
struct TemporaryBlock {
  KxAllocator* allocator = kxGetTemporaryAllocator();
  u8* bytes = nullptr;
  explicit TemporaryBlock(u64 size) {
    // A size of 0 still asks for one byte, so null bytes mean a failed allocation, never an empty
    // block.
    if (allocator) bytes = static_cast<u8*>(allocator->allocate(size ? size : 1, 16));
    if (bytes) std::memset(bytes, 0, size_t(size));
  }
  ~TemporaryBlock() {
    if (bytes) allocator->free(bytes);
  }
  // A copy would free the same block twice.
  TemporaryBlock(const TemporaryBlock&) = delete;
  TemporaryBlock& operator=(const TemporaryBlock&) = delete;
};

// The checks of a deciphered file before anything is taken from it: 0, or
// the result with its reason.
u32 checkPlain(const u8* data, u64 size, u32 version, char (&reason)[128]) {
  using namespace nSaveFile;
  using R = sSavedata::Result;
  const u32 s = u32(size);
  const auto refuse = [&](u32 result, const char* format, auto... args) {
    std::snprintf(reason, sizeof reason, format, args...);
    return result;
  };
  // Must come first: the reads below take header fields at fixed offsets.
  if (size < HEADER_SIZE) return refuse(R::RESULT_DAMAGED, "header shorter than %u bytes", HEADER_SIZE);
  const u32 payload = kxRead32(data + HEADER_PAYLOAD);
  // Added in 64 bits, so a huge stated length cannot wrap round to the real size. A file of 192
  // bytes must state 128.
  if (u64(payload) + HEADER_SIZE != size)
    return refuse(R::RESULT_DAMAGED, "payload length %u for a file of %u bytes", payload, s);
  u8 digest[DIGEST_SIZE];
  // The digest covers what follows the header, not the header itself, so format, version and index
  // size get checks of their own. A file deciphered with the wrong key normally ends here as
  // damaged, before its format number is looked at.
  KxCipher().getDigest(data + HEADER_SIZE, payload, digest);
  if (std::memcmp(digest, data + HEADER_DIGEST, DIGEST_SIZE) != 0) return refuse(R::RESULT_DAMAGED, "digest mismatch");
  if (const u32 format = kxRead32(data + HEADER_FORMAT); format != FORMAT)
    return refuse(R::RESULT_FORMAT, "format %u", format);
  if (const u32 stated = kxRead32(data + HEADER_VERSION); stated != version)
    return refuse(R::RESULT_VERSION, "data version %u, expected %u", stated, version);
  const u32 indexSize = kxRead32(data + HEADER_INDEX_SIZE);
  if (indexSize % INDEX_ENTRY != 0 || !kxInside(HEADER_SIZE, indexSize, size))
    return refuse(R::RESULT_DAMAGED, "index size %u", indexSize);
  // Every entry is checked before any item changes.
  const u32 count = indexSize / INDEX_ENTRY;
  // Entries are walked one after another from the end of the index; the offsets in the index are
  // not used. An entry at 72 with a block of 100 bytes puts the next at 72 + 16 + 100 = 188.
  u32 at = HEADER_SIZE + indexSize;
  for (u32 i = 0; i < count; ++i) {
    if (!kxInside(at, ENTRY_SIZE, size)) return refuse(R::RESULT_DAMAGED, "entry %u past the end", i);
    const u32 block = kxRead32(data + at + ENTRY_TYPE) == TYPE_BLOCK ? kxRead32(data + at + ENTRY_VALUE) : 0;
    if (!kxInside(u64(at) + ENTRY_SIZE, block, size))
      return refuse(R::RESULT_DAMAGED, "block of entry %u past the end", i);
    at += ENTRY_SIZE + block;
  }
  return R::RESULT_DONE;
}

}  // namespace

// The thread and its request: the event orders the game thread's set-up
// before the thread reads it.
class sSavedata::cStorageThread : public KxThread {
 public:
  explicit cStorageThread(sSavedata* owner) : KxThread(0x10000, 0, "Storage access thread", -1), mpOwner(owner) {
    nativeEventInit(&mRequestEvent, false);
  }
  // The thread waits on the event, so it has to be gone before the event is.
  ~cStorageThread() override {
    join();
    nativeEventTerm(&mRequestEvent);
  }
  void run(u64) override { mpOwner->threadMain(); }

  NativeEvent mRequestEvent;
  // Written before the event is set and read after the wake; COMMAND_NONE tells a wake without
  // work from a request.
  std::atomic<s32> mCommand{COMMAND_NONE};

 private:
  sSavedata* mpOwner;
};

sSavedata::sSavedata() {
  // The format number is set once here; setDataVersion and request fill in other header fields
  // later.
  kxWrite32(mHeader + nSaveFile::HEADER_FORMAT, nSaveFile::FORMAT);
  mpStorageThread = new cStorageThread(this);
  mpStorageThread->start();
  // Pairs with the acquire in get: a thread that sees the pointer also sees the fields set above.
  spInstance.store(this, std::memory_order_release);
  iOSAppProcedure::setStorageWait(&sSavedata::waitIdle);
}

sSavedata::~sSavedata() {
  kxReleaseInstance(spInstance, this);
  if (!get()) iOSAppProcedure::setStorageWait(nullptr);
  while (isBusy()) nativeSleep(1);
  // Posted only after the busy flag has dropped. threadMain writes COMMAND_NONE before it lowers
  // the flag, so an earlier COMMAND_QUIT could be overwritten and the join would never return.
  mpStorageThread->mCommand.store(COMMAND_QUIT, std::memory_order_release);
  nativeEventSet(&mpStorageThread->mRequestEvent);
  delete mpStorageThread;  // waits for the thread to leave its loop
}

u32 sSavedata::keyOf(const char* name) { return calcCrc32(name, 0xFFFFFFFFu); }

void sSavedata::setFileSizeCap(u64 bytes) { sFileSizeCap.store(bytes, std::memory_order_relaxed); }
u64 sSavedata::getFileSizeCap() { return sFileSizeCap.load(std::memory_order_relaxed); }

// ---- registry and settings ----

u32 sSavedata::addItem(void* data, u64 size, u32 type, const char* name) {
  // A block's count is a 32-bit field of its entry.
  if (isBusy() || !name || mItemNum >= ITEM_MAX || (type == nSaveFile::TYPE_BLOCK && size > 0xFFFFFFF0u))
    return RESULT_REFUSED;
  // Only the CRC of the name is kept, so two names with the same CRC count as duplicates and the
  // second is refused.
  const u32 key = keyOf(name);
  const s32 low = lowerBound(key);
  if (low < mItemNum && mItem[low].mKey == key) return RESULT_REFUSED;
  // Opens a gap that keeps the keys ascending: with keys 10, 30 and 40, adding 20 gives low = 1
  // and moves two items up. At the end of the table it moves nothing.
  std::memmove(&mItem[low + 1], &mItem[low], sizeof(cItem) * size_t(mItemNum - low));
  // The item holds the caller's pointer, not a copy, so that memory must stay valid while
  // registered and be left alone while a request runs.
  mItem[low] = {data, size, type, key};
  ++mItemNum;
  return RESULT_DONE;
}

void sSavedata::clearItems() {
  if (!isBusy()) mItemNum = 0;
}

// The first item whose key is not below `key`: items are kept in key order.
s32 sSavedata::lowerBound(u32 key) const {
  // Gives mItemNum when every key is lower, so callers compare the result with mItemNum before
  // they use the item.
  return s32(std::lower_bound(mItem, mItem + mItemNum, key, [](const cItem& i, u32 k) { return i.mKey < k; }) -
             mItem);
}

const sSavedata::cItem* sSavedata::findItem(u32 key) const {
  const s32 low = lowerBound(key);
  return low < mItemNum && mItem[low].mKey == key ? &mItem[low] : nullptr;
}

namespace {

// A cut path would name another file; a separator or a dot step another folder.
bool isGoodFileName(const char* name) {
  // The path buffer is two characters longer than PATH_MAX_CHARS, which leaves room for the
  // terminator.
  return name && name[0] && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
         !std::strpbrk(name, "/\\") && std::strlen(sSavedata::FOLDER) + std::strlen(name) <= sSavedata::PATH_MAX_CHARS;
}

}  // namespace

bool sSavedata::setFileName(const char* name) {
  if (isBusy()) return false;
  const bool good = isGoodFileName(name);
  // A refused name also drops the earlier path, so no later request can fall on the previous file.
  mFileNameValid = good;
  if (good)
    std::snprintf(mFilePath, sizeof mFilePath, "%s%s", FOLDER, name);
  else
    mFilePath[0] = '\0';
  return good;
}

void sSavedata::setCipherKey(const char* key) {
  if (isBusy()) return;
  // Clearing all 64 bytes first supplies the terminator: strncpy writes none when the text has 63
  // characters or more.
  std::memset(mCipherKey, 0, sizeof mCipherKey);
  if (key) std::strncpy(mCipherKey, key, KEY_TEXT_MAX);
}

void sSavedata::setCipherEnable(bool on) {
  if (!isBusy()) mUseCipher = on;
}

void sSavedata::setDataVersion(u32 version) {
  // Kept straight in the header image: saveFile writes it out with the header, and loadFile
  // compares a file's version with it.
  if (!isBusy()) kxWrite32(mHeader + nSaveFile::HEADER_VERSION, version);
}

void sSavedata::setWriteAsStored(bool on) {
  if (!isBusy()) mAsStored = on;
}

u32 sSavedata::getDataVersion() const { return kxRead32(mHeader + nSaveFile::HEADER_VERSION); }

// ---- requests ----

u32 sSavedata::request(Command command, Request kind) {
  if (isBusy() || !mFileNameValid) return RESULT_REFUSED;
  // Deleting is the one command that needs no key while the cipher is on.
  if (command != COMMAND_DELETE && mUseCipher && mCipherKey[0] == '\0') return RESULT_REFUSED;
  if (command == COMMAND_SAVE) {
    // Eight index bytes per item, so three items give 24. The count cannot change afterwards,
    // because the registry is closed while busy.
    kxWrite32(mHeader + nSaveFile::HEADER_INDEX_SIZE, u32(mItemNum) * nSaveFile::INDEX_ENTRY);
    std::memset(mHeader + nSaveFile::HEADER_DIGEST, 0, nSaveFile::DIGEST_SIZE);
    kxWrite32(mHeader + nSaveFile::HEADER_PAYLOAD, 0);
  }
  mResult.store(RESULT_DONE, std::memory_order_relaxed);
  mLastRequest.store(kind, std::memory_order_relaxed);
  // The flag goes up before the command is posted; the other way round, the thread could finish
  // and lower it first, and it would then stay up for good. The release store of the command hands
  // the thread everything set up so far.
  mBusy.store(1, std::memory_order_release);
  mpStorageThread->mCommand.store(command, std::memory_order_release);
  nativeEventSet(&mpStorageThread->mRequestEvent);
  return RESULT_DONE;
}

u32 sSavedata::requestSave() { return request(COMMAND_SAVE, REQUEST_SAVE); }
u32 sSavedata::requestLoad() { return request(COMMAND_LOAD, REQUEST_LOAD); }
u32 sSavedata::requestDelete() { return request(COMMAND_DELETE, REQUEST_DELETE); }

u32 sSavedata::requestMove(const char* from) {
  // Tested here as well as in request, because the source path is written before request is called
  // and a running move may be reading it.
  if (isBusy() || !isGoodFileName(from)) return RESULT_REFUSED;
  std::snprintf(mSourcePath, sizeof mSourcePath, "%s%s", FOLDER, from);
  return request(COMMAND_MOVE, REQUEST_MOVE);
}

void sSavedata::waitUntilIdle() {
  // threadMain lowers the flag under this mutex, so the change cannot slip in between the test and
  // the wait.
  std::unique_lock<std::mutex> lock(mIdleMutex);
  while (isBusy()) mIdle.wait_for(lock, std::chrono::milliseconds(100));
}

// ---- the storage thread ----

void sSavedata::threadMain() {
  for (;;) {
    nativeEventWait(&mpStorageThread->mRequestEvent, NATIVE_WAIT_INFINITE);
    const s32 command = mpStorageThread->mCommand.load(std::memory_order_acquire);
    if (command == COMMAND_QUIT) break;
    u32 result = RESULT_DONE;
    switch (command) {
      case COMMAND_LOAD: result = loadFile(); break;
      case COMMAND_SAVE: result = saveFile(); break;
      case COMMAND_DELETE: result = deleteFile(); break;
      case COMMAND_MOVE: result = moveFile(); break;
      default: continue;  // a stray wake: no request is waiting
    }
    // A relaxed store is enough: the release store of mBusy below publishes it to whoever sees the
    // flag down.
    mResult.store(result, std::memory_order_relaxed);
    // Has to precede the lowering of the flag, after which the game thread may post its next
    // command; a late COMMAND_NONE would wipe that out.
    mpStorageThread->mCommand.store(COMMAND_NONE, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mIdleMutex);
      mBusy.store(0, std::memory_order_release);
    }
    mIdle.notify_all();
  }
}

u32 sSavedata::saveFile() {
  if (mAsStored) {
    // The stored form has no place for a second item: the one item's bytes become the whole file,
    // with no header, digest or cipher added.
    if (mItemNum != 1 || !mItem[0].mpData || mItem[0].mSize > getFileSizeCap()) return RESULT_WRITE_FAILED;
    return native::filesystem::writeReplacing(mFilePath, mItem[0].mpData, mItem[0].mSize) ? RESULT_DONE
                                                                                        : RESULT_WRITE_FAILED;
  }
  KxMemoryStream built(kBufferSize, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter writer(&built, kBufferSize, kBufferSize);
    // Payload length and digest are still zero here; they are patched into the built image once
    // its length is known.
    if (writer.write(mHeader, nSaveFile::HEADER_SIZE) != nSaveFile::HEADER_SIZE) return RESULT_WRITE_FAILED;
    // The index precedes the entries, whose offsets are not known yet, so each item first gets a
    // link under its own address, which defineLink settles where its entry begins.
    for (s32 i = 0; i < mItemNum; ++i) writer.writeLink(&mItem[i]);
    for (s32 i = 0; i < mItemNum; ++i) {
      const cItem& item = mItem[i];
      // Zeroed so that the unused bytes of a short value, or of a value item without memory, are
      // written as zeros.
      u8 entry[nSaveFile::ENTRY_SIZE] = {};
      kxWrite32(entry + nSaveFile::ENTRY_KEY, item.mKey);
      kxWrite32(entry + nSaveFile::ENTRY_TYPE, item.mType);
      const u32 block = item.mType == nSaveFile::TYPE_BLOCK ? u32(item.mSize) : 0;
      if (item.mType == nSaveFile::TYPE_BLOCK)
        kxWrite32(entry + nSaveFile::ENTRY_VALUE, block);
      else if (const u32 n = nSaveFile::valueSize(item.mType); n && item.mpData)
        std::memcpy(entry + nSaveFile::ENTRY_VALUE, item.mpData, n);
      // The link is defined before the entry is written, so it marks the entry's start. A block
      // with a size but no memory fails the save; an empty block writes just its entry.
      if (!writer.defineLink(&item) || writer.write(entry, sizeof entry) != sizeof entry ||
          (block && (!item.mpData || writer.write(item.mpData, block) != block)))
        return RESULT_WRITE_FAILED;
    }
    writer.flush();
    if (writer.isFailed()) return RESULT_WRITE_FAILED;
  }
  const u32 written = built.getPosition();
  // One block of 100 bytes makes 64 + 8 + 16 + 100 = 188 bytes, padded to 192.
  const u32 padded = roundUp16(written);
  static constexpr u8 kZero[nSaveFile::ALIGN] = {};
  if (padded > getFileSizeCap()) {
    // A file too large to load again would lose the old save.
    nativeDebugPrintf(KX_DEBUG_ERROR, "sSavedata: %s not saved: %u bytes, more than %llu\n", mFilePath, padded,
                      (unsigned long long)getFileSizeCap());
    return RESULT_WRITE_FAILED;
  }
  if (built.write(kZero, padded - written) != padded - written) return RESULT_WRITE_FAILED;
  u8* file = static_cast<u8*>(built.getBuffer());
  // Length and digest both cover the zero fill, so they come after it: 192 bytes in all state a
  // payload of 128.
  kxWrite32(file + nSaveFile::HEADER_PAYLOAD, padded - nSaveFile::HEADER_SIZE);
  KxCipher digest;
  digest.getDigest(file + nSaveFile::HEADER_SIZE, padded - nSaveFile::HEADER_SIZE, file + nSaveFile::HEADER_DIGEST);

  if (!mUseCipher)
    return native::filesystem::writeReplacing(mFilePath, file, padded) ? RESULT_DONE : RESULT_WRITE_FAILED;
  TemporaryBlock sealed(padded);
  if (!sealed.bytes) return RESULT_WRITE_FAILED;
  KxMemoryStream out(sealed.bytes, padded, KxMemoryStream::WRITABLE);
  KxCipherStream cipher(KxCipherStream::MODE_WRITE, &out, mCipherKey, kBufferSize);
  const u32 n = cipher.write(file, padded);
  cipher.flush();
  // The enciphered image must be exactly as long as the plain one; anything else fails here,
  // before the old file is touched.
  if (n != padded || out.getPosition() != padded) return RESULT_WRITE_FAILED;
  return native::filesystem::writeReplacing(mFilePath, sealed.bytes, padded) ? RESULT_DONE : RESULT_WRITE_FAILED;
}

u32 sSavedata::refuseLoad(u32 result, const char* format, ...) {
  char reason[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  nativeDebugPrintf(KX_DEBUG_ERROR, "sSavedata: %s not loaded: %s\n", mFilePath, reason);
  return result;
}

u32 sSavedata::loadFile() {
  using namespace nSaveFile;
  // A missing file is an ordinary answer with a result of its own, so nothing is printed for it.
  if (!KxFile::isExist(mFilePath)) return RESULT_NO_FILE;
  KxFile file(mFilePath, KxFile::READ);
  if (!file.isOpen()) return refuseLoad(RESULT_DAMAGED, "cannot be opened");
  const u64 size = file.getSize();
  // Not taken for damage: the file may be whole, only more than memory is given for.
  if (size > getFileSizeCap())
    return refuseLoad(RESULT_REFUSED, "%llu bytes, more than %llu", (unsigned long long)size,
                      (unsigned long long)getFileSizeCap());
  if (size < HEADER_SIZE) return refuseLoad(RESULT_DAMAGED, "header shorter than %u bytes", HEADER_SIZE);
  TemporaryBlock buffer(size);
  if (!buffer.bytes) return refuseLoad(RESULT_REFUSED, "no memory for %llu bytes", (unsigned long long)size);
  u8* const data = buffer.bytes;
  const u32 s = u32(size);
  KxFileStream stream(&file);
  u32 got;
  if (mUseCipher) {
    KxCipherStream cipher(KxCipherStream::MODE_READ, &stream, mCipherKey, kBufferSize);
    got = cipher.read(data, s);
  } else {
    got = stream.read(data, s);
  }
  file.close();
  if (got != s) return refuseLoad(RESULT_DAMAGED, "read %u of %u bytes", got, s);

  char reason[128];
  // The checks all run before the first copy below, so a refused file leaves every item as it was.
  // They also let the loop read entries without testing bounds again.
  if (const u32 r = checkPlain(data, size, getDataVersion(), reason)) return refuseLoad(r, "%s", reason);
  // An index of 16 bytes puts the first entry at 80 and means two entries.
  const u32 first = HEADER_SIZE + kxRead32(data + HEADER_INDEX_SIZE);
  const u32 count = (first - HEADER_SIZE) / INDEX_ENTRY;
  u32 at;
  at = first;
  for (u32 i = 0; i < count; ++i) {
    const u8* entry = data + at;
    const u32 type = kxRead32(entry + ENTRY_TYPE);
    const u32 block = type == TYPE_BLOCK ? kxRead32(entry + ENTRY_VALUE) : 0;
    // Matched by key, not by position: an entry with no registered item is passed over, and an
    // item with no entry keeps its memory as it is.
    const cItem* item = findItem(kxRead32(entry + ENTRY_KEY));
    if (item && item->mType == type && item->mpData) {
      if (type == TYPE_BLOCK) {
        // A block of another size is skipped without changing the result, since copying it could
        // overrun the item.
        if (item->mSize == block) std::memcpy(item->mpData, entry + ENTRY_SIZE, block);
      } else if (const u32 n = valueSize(type)) {
        std::memcpy(item->mpData, entry + ENTRY_VALUE, n);
      }
    }
    // Also steps over entries that were not taken, or the next one would be read from the wrong
    // place.
    at += ENTRY_SIZE + block;
  }
  return RESULT_DONE;
}

bool sSavedata::checkFileImage(const u8* bytes, u32 size, const char* key, u32 version, const char* itemName,
                               u32 blockSize, u8* block) {
  using namespace nSaveFile;
  // Stands for null bytes, a size of 0 and a failed allocation alike, as none of them reaches a
  // check that writes its own reason.
  char reason[128] = "no bytes";
  u32 result = RESULT_DAMAGED;
  TemporaryBlock plain(size);
  if (bytes && size && plain.bytes) {
    if (key) {
      // The cast drops const only to suit the stream's constructor; the stream is opened for
      // reading.
      KxMemoryStream in(const_cast<u8*>(bytes), size, KxMemoryStream::READABLE);
      KxCipherStream cipher(KxCipherStream::MODE_READ, &in, key, kBufferSize);
      if (cipher.read(plain.bytes, size) != size) std::snprintf(reason, sizeof reason, "cannot be deciphered");
      else result = checkPlain(plain.bytes, size, version, reason);
    } else {
      std::memcpy(plain.bytes, bytes, size);
      result = checkPlain(plain.bytes, size, version, reason);
    }
  }
  if (result == RESULT_DONE) {
    const u8* data = plain.bytes;
    const u32 wanted = keyOf(itemName ? itemName : "");
    u32 at = HEADER_SIZE + kxRead32(data + HEADER_INDEX_SIZE);
    // As a load takes them: the last matching entry is the one that stays.
    const u8* found = nullptr;
    for (u32 i = 0, n = kxRead32(data + HEADER_INDEX_SIZE) / INDEX_ENTRY; i < n; ++i) {
      const bool isBlock = kxRead32(data + at + ENTRY_TYPE) == TYPE_BLOCK;
      const u32 count = isBlock ? kxRead32(data + at + ENTRY_VALUE) : 0;
      // Type, key and size must all match, the same conditions under which loadFile copies a
      // block.
      if (isBlock && kxRead32(data + at + ENTRY_KEY) == wanted && count == blockSize) found = data + at + ENTRY_SIZE;
      at += ENTRY_SIZE + count;
    }
    if (found) {
      // Copied only on success, so a refused image leaves the caller's buffer unchanged.
      if (block) std::memcpy(block, found, blockSize);
      return true;
    }
    std::snprintf(reason, sizeof reason, "no block of %u bytes named %s", blockSize, itemName ? itemName : "");
  }
  nativeDebugPrintf(KX_DEBUG_ERROR, "sSavedata: a file image of %u bytes refused: %s\n", size, reason);
  return false;
}

u32 sSavedata::deleteFile() {
  if (!KxFile::isExist(mFilePath)) return RESULT_NO_FILE;
  return KxFile::deleteFile(mFilePath) ? RESULT_DONE : RESULT_NOT_DELETED;
}

u32 sSavedata::moveFile() {
  // A source that does not exist gets its own result, so a caller can tell nothing to move from a
  // move that failed.
  if (!KxFile::isExist(mSourcePath)) return RESULT_NO_FILE;
  if (native::filesystem::moveReplacing(mSourcePath, mFilePath)) return RESULT_DONE;
  nativeDebugPrintf(KX_DEBUG_ERROR, "sSavedata: %s could not be moved over %s\n", mSourcePath, mFilePath);
  return RESULT_WRITE_FAILED;
}
