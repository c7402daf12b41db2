/*
 * Turns a class record and a path into a shared, reference-counted resource, reading its file when
 * the table has no usable entry. A request normalises the path, makes a 64-bit key, looks the key
 * up and on a miss loads at once or hands over to the background loader. The table, and the counts
 * changed here, are guarded by the system lock, while files are read outside it; each path that
 * creates an entry therefore looks the key up again before inserting. The constructor sets up
 * folders and the type table before starting the threads, and shutdown marks the entries discarded
 * before stopping them.
 */
#include "engine/core/sResource.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/rArchive.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sResource, cSystem, 0);
KX_DEFINE_DTI_NAMED(sResource::TypeInfo, "sResource::TypeInfo", KxObject, 0);

std::atomic<sResource*> sResource::spInstance{nullptr};
std::atomic<sResource::SyncFunc> sResource::sSyncFunc{nullptr};

namespace {

// The limit is on folders waiting at one time, not on folders visited, since buildArchives pops
// one before it pushes that folder's children.
constexpr u32 kFolderStackMax = 512;
constexpr u32 kArchiveListMax = 1024;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// In place: '/' becomes '\' and runs of separators collapse, past a leading
// "scheme://", whose slashes name the scheme.
void cleanSeparators(char* path) {
  char* p = path;
  for (char* q = path; *q && *q != '/' && *q != '\\'; ++q)
    if (q[0] == ':' && q[1] == '/' && q[2] == '/') {
      p = q + 3;
      break;
    }
  char* out = p;
  bool afterSeparator = false;
  for (const char* in = p; *in; ++in) {
    if (isSeparator(*in)) {
      if (!afterSeparator) *out++ = '\\';
      afterSeparator = true;
    } else {
      *out++ = *in;
      afterSeparator = false;
    }
  }
  *out = '\0';
}

// The rest of `path` after `folder` and one separator, comparing letters
// without case and either separator as the same; null when it does not start so.
const char* afterFolder(const char* path, const char* folder) {
  // The folder paths stay empty when no root is known; an empty folder would otherwise match any
  // path that begins with a separator.
  if (!folder[0]) return nullptr;
  for (; *folder; ++folder, ++path) {
    if (isSeparator(*folder) && isSeparator(*path)) continue;
    char a = *path, b = *folder;
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return nullptr;
  }
  // The match must end at a whole folder name: with the folder "x\resource", the path
  // "x\resource2\a" stops here on the '2' and is refused.
  if (!isSeparator(*path)) return nullptr;
  while (isSeparator(*path)) ++path;
  return path;
}

// The "resource" property type: a resource pointer, read and written as its
// class name and path.
class ResourcePropertyHandler : public KxCustomPropertyHandler {
 public:
  const char* getTypeName() const override { return "resource"; }

  u32 read(KxProperty* property, KxPropertyTextPair* pairs, u32 capacity) override {
    // Type and path are of use only together, so a buffer too small for both gets neither.
    if (capacity < 2) return 0;
    const cResource* r = get(property);
    pairs[0] = {"rtype", r ? r->getDTI()->getName() : "null"};
    pairs[1] = {"path", r ? r->getPath() : ""};
    return 2;
  }

  void write(KxProperty* property, const KxPropertyTextPair* pairs, u32 count) override {
    const char* type = nullptr;
    const char* path = "";
    for (u32 i = 0; i < count; ++i) {
      if (!pairs[i].name || !pairs[i].value) continue;
      if (!std::strcmp(pairs[i].name, "rtype")) type = pairs[i].value;
      if (!std::strcmp(pairs[i].name, "path")) path = pairs[i].value;
    }
    cResource* r = nullptr;
    sResource* manager = sResource::get();
    const KxDTI* record = type ? KxDTI::findByName(type, &cResource::DTI) : nullptr;
    if (record && manager) {
      // The load is synchronous, so the property holds its final value on return. Only a property
      // flagged KX_PROP_LOAD_FLAG may have its contents created when the file is missing.
      const u32 flags = sResource::REQUEST_NOW |
                        ((property->getFlags() & KX_PROP_LOAD_FLAG) ? sResource::REQUEST_CREATE : 0u);
      r = manager->requestResource(record, path, flags);
    }
    if (property->isAccessor()) {
      // The setter keeps what it needs.
      if (property->isArray())
        property->callSetter<cResource*, u32>(r, property->getIndex());
      else
        property->callSetter<cResource*>(r);
      // The request handed this function one reference. A setter does not take it over, so it is
      // given back here; in the slot case below it moves into the slot instead.
      if (r) r->release();
      return;
    }
    auto* slot = static_cast<cResource**>(property->getElementAddress());
    if (!slot) {
      if (r) r->release();
      return;
    }
    // The old resource is released only after the new one was obtained. When both are the same
    // resource, its count goes up before it goes down and never reaches zero in between.
    if (*slot) (*slot)->release();
    *slot = r;
  }

 private:
  static cResource* get(const KxProperty* property) {
    if (property->isAccessor()) {
      if (property->isArray()) return property->callGetter<cResource*, u32>(property->getIndex());
      return property->callGetter<cResource*>();
    }
    auto* slot = static_cast<cResource**>(property->getElementAddress());
    return slot ? *slot : nullptr;
  }
};

ResourcePropertyHandler sResourcePropertyHandler;

}  // namespace

// ---- TypeInfo ----

void sResource::TypeInfo::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mAttr", this, &mAttr, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_CSTRING>("mExt", this, &mExt, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  // These three values come from the class record and their setters are empty, so writing them
  // through the property list changes nothing.
  list->addAccessor<KX_PROP_CSTRING>("mName", this, &TypeInfo::getName, &TypeInfo::setName);
  list->addAccessor<KX_PROP_CSTRING>("mSuper", this, &TypeInfo::getSuper, &TypeInfo::setSuper);
  list->addAccessor<KX_PROP_U32>("mSize", this, &TypeInfo::getSize, &TypeInfo::setSize);
}

// ---- construction ----

sResource::sResource(u32 ringSize) {
  initBackground(ringSize);
  spInstance.store(this, std::memory_order_release);
  setOwnLock(true);

  char root[NATIVE_PATH_MAX];
  if (nativeGetResourceRoot(root, sizeof root)) {
    const size_t n = std::strlen(root);
    // A trailing separator is dropped because the formats below add their own; a root that is a
    // single separator is kept, as cutting it would leave an empty root.
    if (n > 1 && isSeparator(root[n - 1])) root[n - 1] = '\0';
  }
  mRootDirectory = root;
  mResourceFolder = "resource";
  mNativeFolder = "nativeIOS";
  if (!mRootDirectory.empty()) {
    mResourcePath.format("%s\\%s", mRootDirectory.c_str(), mResourceFolder.c_str());
    mNativePath.format("%s\\%s", mRootDirectory.c_str(), mNativeFolder.c_str());
    KxFile::setCurrentDirectory(mResourcePath.c_str());
  }
  mPatchFolder = "apps://patches";

  // Handlers are registered by name for the whole program, so one that is already there is left in
  // place.
  if (!KxProperty::findCustomHandler("resource")) KxProperty::registerCustomHandler(&sResourcePropertyHandler);
  buildTypeInfos();
  startThreads();
}

sResource::~sResource() {
  shutdown();
  for (u32 i = 0; i < 16; ++i) beginFrame();
  kxReleaseInstance(spInstance, this);
  termBackground();
}

void sResource::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  // The flags are atomics of one byte, read by requests on any thread.
  list->addRaw("mOptimizeEnable", KX_PROP_BOOL, this, &mOptimizeEnable, 0, KX_PROP_CONFIG);
  list->addRaw("mForceHDDCache", KX_PROP_BOOL, this, &mForceHDDCache, 0, KX_PROP_NO_SAVE);
  list->addRaw("mForceBackGround", KX_PROP_BOOL, this, &mForceBackGround, 0, KX_PROP_NO_SAVE);
  list->addEvent("Build Archive", this, &sResource::buildArchives, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008);
  list->addRaw("mBuildComplete", KX_PROP_BOOL, this, &mBuildComplete, 0, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_STRING>("mRootDirectory", this, &mRootDirectory);
  list->addField<KX_PROP_STRING>("mResourceFolder", this, &mResourceFolder);
  list->addField<KX_PROP_STRING>("mNativeFolder", this, &mNativeFolder);
  list->addField<KX_PROP_STRING>("mResourcePath", this, &mResourcePath);
  list->addField<KX_PROP_STRING>("mNativePath", this, &mNativePath);
  list->addArray<KX_PROP_CLASS>("mTypeInfo", this, &mTypeInfo[0], mTypeCount, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
}

void sResource::reset() {
  for (u32 i = 0; i < 64; ++i) beginFrame();
}

void sResource::buildTypeInfos() {
  mTypeCount = 0;
  // Depth first below cResource, children in their order.
  const KxDTI* stack[64];
  u32 depth = 0;
  const KxDTI* record = cResource::DTI.getChild();
  while (record && mTypeCount < TYPE_MAX) {
    if (!record->isAbstract()) {
      KxObject* probe = nullptr;
      // A class whose record yields no instance is probed through its nearest ancestor that does.
      // The attributes and extension then come from that ancestor, while mpType still names the
      // class itself.
      for (const KxDTI* r = record; r && !probe && r != &KxObject::DTI; r = r->getParent()) probe = r->newInstance();
      if (cResource* instance = kxCast<cResource>(probe)) {
        TypeInfo& t = mTypeInfo[mTypeCount++];
        t.mpType = record;
        t.mAttr = instance->getAttr();
        // The text is copied because the probe that answered it is deleted below; the array keeps
        // at most 15 characters.
        std::snprintf(t.mExtText, sizeof t.mExtText, "%s", instance->getExtension());
        t.mExt = t.mExtText;
      }
      delete probe;
    }
    // The parent waits on the stack while its children are walked, and popping it leads on to its
    // next sibling. With 64 parents waiting, deeper children are passed over.
    if (record->getChild() && depth < 64) {
      stack[depth++] = record;
      record = record->getChild();
      continue;
    }
    while (record && !record->getNext()) record = depth ? stack[--depth] : nullptr;
    if (record) record = record->getNext();
  }
}

// ---- keys, paths and types ----

u64 sResource::makeKey(const KxDTI* type, const char* path) {
  // The checksum runs over the path in lower case with '/' turned to '\', in pieces of 64 bytes
  // chained through crc. "UI/Icon" and "ui\icon" thus give the same key for one class.
  u32 crc = 0xFFFFFFFFu;
  u8 piece[64];
  u32 n = 0;
  for (const char* p = path ? path : ""; *p; ++p) {
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c == '/') c = '\\';
    piece[n++] = u8(c);
    if (n == sizeof piece) {
      crc = calcCrc32(piece, n, crc);
      n = 0;
    }
  }
  crc = calcCrc32(piece, n, crc);
  // The class id fills the upper half, so one path requested as two classes makes two separate
  // entries.
  return (u64(type ? type->getId() : 0) << 32) | crc;
}

bool sResource::normalizePath(char (&out)[cResource::PATH_SIZE], const char* path) {
  out[0] = '\0';
  // The one confinement check of paths from data. It counts ".." steps as the
  // normalisation below removes them, so a path it passes normalises to one
  // without "..", and it sees a "scheme://" before its slashes are turned.
  if (!path || !nativeIsConfinedPath(path)) return false;
  char buffer[NATIVE_PATH_MAX];
  u32 start[NATIVE_PATH_MAX / 2];  // where each folder name begins in the output
  u32 depth = 0, i = 0, o = 0;
  start[0] = 0;
  // Starting as if after a separator drops any leading one and keeps empty folder names out of the
  // output.
  bool afterSeparator = true;
  while (path[i]) {
    // One step writes at most two bytes, the Shift-JIS pair, so this single test covers every
    // branch below.
    if (o + 2 >= sizeof buffer) return false;
    const u8 b = u8(path[i]);
    if (b >= 0x80) {  // a Shift-JIS pair, copied whole: its second byte may be '\'
      buffer[o++] = char(b);
      if (!path[i + 1]) break;
      buffer[o++] = path[i + 1];
      i += 2;
      afterSeparator = false;
    } else if (isSeparator(char(b))) {
      if (!afterSeparator) {
        buffer[o++] = '\\';
        if (depth + 1 >= NATIVE_PATH_MAX / 2) return false;
        start[++depth] = o;
        afterSeparator = true;
      }
      ++i;
    } else if (b == '.' && path[i + 1] == '.' && (isSeparator(path[i + 2]) || !path[i + 2]) && o == start[depth]) {
      if (depth == 0) return false;  // the check above keeps this from happening
      o = start[--depth];
      afterSeparator = true;
      i += path[i + 2] ? 3 : 2;
    } else {
      buffer[o++] = char(b);
      afterSeparator = false;
      ++i;
    }
  }
  if (o >= cResource::PATH_SIZE) return false;  // a cut path would name another file
  std::memcpy(out, buffer, o);
  out[o] = '\0';
  return true;
}

u32 sResource::qualityOf(u32 flags) {
  // The highest quality bit wins when several are set: 0x5000 holds the bits for 3 and 0 and gives
  // 3. With no bit set the quality is 2.
  if (flags & REQUEST_QUALITY_4) return 4;
  if (flags & REQUEST_QUALITY_3) return 3;
  if (flags & REQUEST_QUALITY_1) return 1;
  if (flags & REQUEST_QUALITY_0) return 0;
  return 2;
}

bool sResource::makePath(char* out, u32 size, const cResource* resource) const {
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!resource) return false;
  const bool native = resource->getAttr() & cResource::ATTR_NATIVE;
  const KxString& folder = native ? mNativePath : mResourcePath;
  if (folder.empty()) return false;
  const char* ext = resource->getExtension();
  // A patch file replaces a native resource's own file only if it exists at this moment. A missing
  // one, or a path too long for the buffer, falls through to the normal folder, whose file is not
  // tested here.
  if (native && mPatchEnable.load(std::memory_order_acquire) && !mPatchFolder.empty()) {
    const int n = std::snprintf(out, size, "%s\\%s.%s", mPatchFolder.c_str(), resource->mPath, ext);
    if (n > 0 && u32(n) < size) {
      cleanSeparators(out);
      if (KxFile::isExist(out)) return true;
    }
  }
  const int n = std::snprintf(out, size, "%s\\%s.%s", folder.c_str(), resource->mPath, ext);
  if (n < 0 || u32(n) >= size) {
    out[0] = '\0';
    return false;
  }
  cleanSeparators(out);
  return true;
}

void sResource::setPatchFolder(bool on, const char* folder) {
  // Set at start-up; the folder is in place before the switch publishes it.
  mPatchFolder = folder ? folder : "apps://patches";
  mPatchEnable.store(on, std::memory_order_release);
}

const sResource::TypeInfo* sResource::findType(const char* extension, bool native, const KxDTI* base) const {
  if (!extension) return nullptr;
  if (!base) base = &cResource::DTI;
  const TypeInfo* found = nullptr;
  for (u32 i = 0; i < mTypeCount; ++i) {
    const TypeInfo& t = mTypeInfo[i];
    if (bool(t.mAttr & cResource::ATTR_NATIVE) != native) continue;
    if (nativeCompareNoCase(t.mExt, extension) != 0) continue;
    if (!t.mpType->isKindOf(base)) continue;
    found = &t;
    // A class without the shared attribute ends the search at once. A shared one is only kept as a
    // candidate, so a later match replaces it; if all matches are shared, the last in table order
    // is returned.
    if (!(t.mAttr & cResource::ATTR_TYPE_SHARED)) break;
  }
  return found;
}

cResource* sResource::createInstance(const KxDTI* type) {
  // The record may come from data: it must name a resource class.
  if (!type || !type->isKindOf(&cResource::DTI)) return nullptr;
  KxObject* object = type->newInstance();
  cResource* r = kxCast<cResource>(object);
  // An instance that is not a cResource is still owned here and would leak without this.
  if (!r) delete object;
  return r;
}

// ---- the table ----

cResource* sResource::lookupLocked(u64 key) {
  // A key may sit in any of 17 buckets, each picked by 11 bits of the key taken one bit higher
  // than the last. Low bits 0x1803 give bucket 0x003, slots 12 to 15, then bucket 0x401, slots
  // 4100 to 4103. An empty slot does not end the search, because removals leave holes in front of
  // entries that are still valid.
  for (u32 shift = 0; shift <= 16; ++shift) {
    cResource** bucket = &mpTable[((key >> shift) & 0x7FF) * 4];
    for (u32 j = 0; j < 4; ++j) {
      cResource* r = bucket[j];
      if (!r || r->mID != key) continue;
      // A failed or discarded entry is taken out and the search goes on, so the caller sees a miss
      // and can load the resource afresh.
      if (r->getState() & (cResource::STATE_FAILED | cResource::STATE_DISCARDED)) {
        bucket[j] = nullptr;  // its holders still release it
        continue;
      }
      // The count rises while the lock is held; otherwise another thread could release the last
      // reference between the find and its use.
      r->mRefCount.fetch_add(1, std::memory_order_acq_rel);
      return r;
    }
  }
  return nullptr;
}

bool sResource::insertLocked(cResource* resource) {
  const u64 key = resource->mID;
  // The buckets must be tried in the same order and number as in lookupLocked, or an entry could
  // land where no lookup reaches it. The reference count is not raised.
  for (u32 shift = 0; shift <= 16; ++shift) {
    cResource** bucket = &mpTable[((key >> shift) & 0x7FF) * 4];
    for (u32 j = 0; j < 4; ++j)
      if (!bucket[j]) {
        bucket[j] = resource;
        return true;
      }
  }
  return false;  // not entered: it still works, and its release deletes it
}

void sResource::removeLocked(cResource* resource) {
  // Slots are cleared by pointer, not by key: once a failed entry has been dropped, a newer
  // resource with the same key may be in the table and has to stay.
  const u64 key = resource->mID;
  for (u32 shift = 0; shift <= 16; ++shift) {
    cResource** bucket = &mpTable[((key >> shift) & 0x7FF) * 4];
    for (u32 j = 0; j < 4; ++j)
      if (bucket[j] == resource) bucket[j] = nullptr;
  }
}

u32 sResource::getResourceCount() {
  Lock lock(this);
  u32 n = 0;
  for (cResource* r : mpTable) n += r != nullptr;
  return n;
}

// ---- references ----

cResource* sResource::findResource(u64 key) {
  // A hit comes back with its count raised, so the caller must release it.
  Lock lock(this);
  return lookupLocked(key);
}

void sResource::addRefResource(cResource* resource) {
  if (!resource) return;
  Lock lock(this);
  resource->mRefCount.fetch_add(1, std::memory_order_acq_rel);
}

void sResource::releaseResource(cResource* resource) {
  if (!resource) return;
  bool last = false;
  {
    // The last decrement and the removal share one lock section with the lookups, so no lookup can
    // return a resource whose count has already reached zero.
    Lock lock(this);
    if (resource->mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      removeLocked(resource);
      last = true;
    }
  }
  // The destructor runs after the lock is let go, so its work does not hold up requests on other
  // threads.
  if (last) delete resource;
}

// ---- requests ----

cResource* sResource::requestResource(const KxDTI* type, const char* path, u32 flags) {
  char normalized[cResource::PATH_SIZE];
  if (!type || !normalizePath(normalized, path)) return nullptr;
  const u64 key = makeKey(type, path);
  cResource* hit;
  {
    Lock lock(this);
    hit = lookupLocked(key);
  }
  // An entry in the table need not be loaded yet; the flags decide whether the caller waits for
  // the loader to finish it.
  if (hit) return waitForBackground(hit, flags);
  if (flags & REQUEST_FIND) return nullptr;
  if (mForceHDDCache.load(std::memory_order_acquire)) flags |= REQUEST_HDD_CACHE;
  // The placeholder flag overrides the load flags: the entry is made with size 0 and quality 2,
  // and no file is read.
  if (flags & REQUEST_PLACEHOLDER) return createPlaceholder(type, path, 0, 2);
  if (mForceBackGround.load(std::memory_order_acquire)) flags |= REQUEST_FORCE_BACKGROUND;
  cResource* r = nullptr;
  // With both load flags set, a failed immediate load falls back to the background one. With
  // neither, a miss returns null.
  if (flags & REQUEST_NOW) r = loadNow(type, normalized, key, flags);
  // A resource loaded now stands; the background request would only find it again.
  if ((flags & REQUEST_BACKGROUND) && !r) r = loadBackground(type, path, key, flags);
  if (r && (flags & REQUEST_MARK)) r->addAttr(cResource::ATTR_FLAG_100);
  return r;
}

bool sResource::readFromFile(cResource* resource, u32 fileFlags, bool mayCreate) {
  char path[NATIVE_PATH_MAX];
  KxFile file;
  const bool named = makePath(path, sizeof path, resource);
  if (named && file.open(path, fileFlags)) {
    KxFileStream stream(&file);
    bool ok = false;
    if (stream.isReadable()) {
      resource->mSize = stream.getSize();
      // An empty file counts as a failure. Once a file has opened, its result is final: create is
      // not tried for a file that is there but does not load.
      ok = resource->mSize != 0 && resource->load(&stream) && resource->postLoad();
    }
    stream.close();
    if (ok) markLoaded(resource);
    return ok;
  }
  // Creation needs the caller's consent, the class's attribute and a successful create, in that
  // order.
  if (mayCreate && (resource->getAttr() & cResource::ATTR_CREATABLE) && resource->create()) {
    markLoaded(resource);
    return true;
  }
  // What a bundle lacks, for the developer (KX_DEBUG_PRINT).
  nativeDebugPrintf(KX_DEBUG_INFO, "sResource: no file for %s \"%s\" (%s)\n", resource->getDTI()->getName(),
                    resource->mPath, named ? path : "no path");
  return false;
}

cResource* sResource::loadNow(const KxDTI* type, const char* path, u64 key, u32 flags) {
  cResource* r = createInstance(type);
  if (!r) return nullptr;
  r->mID = key;
  r->setQuality(qualityOf(flags));
  // The path must be in place before the read, because makePath builds the file name from mPath.
  std::snprintf(r->mPath, sizeof r->mPath, "%s", path);
  // The file is read before the entry goes into the table, so no other thread finds a half-loaded
  // one. The price is that two threads may read the same file, and the later one drops its copy
  // below.
  if (!readFromFile(r, KxFile::READ, flags & REQUEST_CREATE)) {
    delete r;
    return nullptr;
  }
  cResource* hit;
  {
    Lock lock(this);
    hit = lookupLocked(key);
    if (!hit) {
      insertLocked(r);
      return r;
    }
  }
  // Another thread entered the same key meanwhile, maybe a background request
  // that the loader has still to finish: a request to load now waits for it,
  // as after the first lookup.
  delete r;
  return waitForBackground(hit, flags);
}

cResource* sResource::createPlaceholder(const KxDTI* type, const char* path, u32 size, u32 quality) {
  return placeholder(type, path, size, quality, nullptr);
}

cResource* sResource::placeholder(const KxDTI* type, const char* path, u32 size, u32 quality, bool* created) {
  if (created) *created = false;
  char normalized[cResource::PATH_SIZE];
  if (!type || !normalizePath(normalized, path)) return nullptr;
  const u64 key = makeKey(type, path);
  {
    Lock lock(this);
    if (cResource* hit = lookupLocked(key)) return hit;
  }
  cResource* r = createInstance(type);
  if (!r) return nullptr;
  r->mID = key;
  // Having no file of its own, the resource is passed over by restoreUnloaded.
  r->addAttr(cResource::ATTR_NO_FILE);
  r->setQuality(quality);
  r->mSize = size;
  std::snprintf(r->mPath, sizeof r->mPath, "%s", normalized);
  Lock lock(this);
  // The lock was free while the instance was built, so another thread may have entered the key.
  // Its entry wins, and *created stays false.
  if (cResource* hit = lookupLocked(key)) {
    delete r;
    return hit;
  }
  insertLocked(r);
  if (created) *created = true;
  return r;
}

cResource* sResource::loadFromStream(KxStream* stream, const KxDTI* type, const char* path, u32 quality) {
  char normalized[cResource::PATH_SIZE];
  if (!stream || !type || !normalizePath(normalized, path)) return nullptr;
  const u64 key = makeKey(type, path);
  {
    Lock lock(this);
    if (cResource* hit = lookupLocked(key)) return hit;  // nothing is read
  }
  cResource* r = createInstance(type);
  if (!r) return nullptr;
  r->mID = key;
  r->mSize = stream->getSize();
  r->addAttr(cResource::ATTR_NO_FILE);
  r->setQuality(quality & 7);
  std::snprintf(r->mPath, sizeof r->mPath, "%s", normalized);
  {
    Lock lock(this);
    if (cResource* hit = lookupLocked(key)) {
      delete r;
      return hit;
    }
    // Unlike loadNow, this enters the resource before reading it, so another request can find it
    // while it is still loading; it gets its loaded state only at the end.
    insertLocked(r);
  }
  if (r->mSize == 0 || !r->load(stream) || !r->postLoad()) {
    // Failed first, so that a holder that found it meanwhile sees it and a
    // later lookup drops it.
    r->addState(cResource::STATE_FAILED);
    r->release();
    return nullptr;
  }
  markLoaded(r);
  return r;
}

cResource* sResource::createFromFile(const char* filePath, const KxDTI* type, u32 flags) {
  if (!filePath) return nullptr;
  char relative[NATIVE_PATH_MAX];
  bool native = false;
  // The folder the file lies in decides whether a native or a plain class is looked for, as an
  // extension may belong to both.
  if (const char* rest = afterFolder(filePath, mResourcePath.c_str())) {
    std::snprintf(relative, sizeof relative, "%s", rest);
  } else if (const char* restNative = afterFolder(filePath, mNativePath.c_str())) {
    std::snprintf(relative, sizeof relative, "%s", restNative);
    native = true;
  } else {
    // A file from elsewhere is copied into the resource folder's "temp".
    if (mResourcePath.empty()) return nullptr;
    char name[NATIVE_FILE_NAME_MAX], folder[NATIVE_PATH_MAX], destination[NATIVE_PATH_MAX];
    nativeGetFileNamePart(name, filePath);
    if (!name[0]) return nullptr;
    std::snprintf(folder, sizeof folder, "%s\\temp", mResourcePath.c_str());
    // The copy's full path is checked for length before any copying, since a cut name would write
    // to a different file.
    const int n = std::snprintf(destination, sizeof destination, "%s\\%s", folder, name);
    if (n < 0 || u32(n) >= sizeof destination) return nullptr;
    if (!KxFile::isExist(folder)) KxFile::createDirectory(folder);
    if (!KxFile::copyFile(filePath, destination)) return nullptr;
    std::snprintf(relative, sizeof relative, "temp\\%s", name);
  }
  // The text after the first dot is the extension, which lets it have several parts:
  // "ui\a.arc.xml" gives the path "ui\a" and the extension "arc.xml".
  char* dot = std::strchr(relative, '.');
  if (!dot) return nullptr;
  *dot = '\0';
  const TypeInfo* t = findType(dot + 1, native, type ? type : &cResource::DTI);
  return t ? requestResource(t->mpType, relative, flags) : nullptr;
}

void sResource::buildArchives() {
  // The flag stays false while the build runs and is set at the end even if the buffers could not
  // be allocated, so it reports the end of the run, not its success.
  mBuildComplete.store(false, std::memory_order_release);
  KxAllocator* temp = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY);
  using Name = char[cResource::PATH_SIZE];
  Name* folders = temp ? static_cast<Name*>(temp->allocate(sizeof(Name) * kFolderStackMax, 16)) : nullptr;
  Name* names = temp ? static_cast<Name*>(temp->allocate(sizeof(Name) * kArchiveListMax, 16)) : nullptr;
  u32 folderCount = 0, nameCount = 0;
  if (folders && names && !mResourcePath.empty()) {
    // The empty name stands for the resource folder itself and starts the walk.
    folders[folderCount++][0] = '\0';
    while (folderCount) {
      char folder[cResource::PATH_SIZE];
      std::memcpy(folder, folders[--folderCount], sizeof folder);
      char pattern[NATIVE_PATH_MAX];
      // Both formats take the same two arguments; for the top folder the second is empty, which
      // avoids a doubled separator.
      std::snprintf(pattern, sizeof pattern, folder[0] ? "%s\\%s\\*" : "%s%s\\*", mResourcePath.c_str(), folder);
      KxFile::FileInfo info;
      // A call with a pattern starts the search, and a call with null continues the same one.
      for (bool more = info.find(pattern); more; more = info.find(nullptr)) {
        const char* name = info.getName();
        // This skips "." and "..", which would otherwise send the walk round the same folders
        // again, and any other name that starts with a dot.
        if (name[0] == '.') continue;
        char entry[cResource::PATH_SIZE];
        const int n = std::snprintf(entry, sizeof entry, folder[0] ? "%s\\%s" : "%s%s", folder, name);
        if (n < 0 || u32(n) >= sizeof entry) continue;  // no resource path could name it
        if (info.isFolder()) {
          if (folderCount < kFolderStackMax) std::memcpy(folders[folderCount++], entry, sizeof entry);
          continue;
        }
        // The search starts at the file name within entry, so a dot in a folder name is not taken
        // for the extension.
        char* dot = std::strchr(entry + (n - std::strlen(name)), '.');
        if (!dot || nativeCompareNoCase(dot + 1, "arc.xml") != 0 || nameCount >= kArchiveListMax) continue;
        *dot = '\0';
        std::memcpy(names[nameCount++], entry, sizeof entry);
      }
    }
    // The requests come after the walk, when the list is complete. Each reference is given back at
    // once, as only the load itself is wanted.
    for (u32 i = 0; i < nameCount; ++i)
      if (cResource* r = requestResource(&rArchive::DTI, names[i], REQUEST_NOW)) r->release();
  }
  if (folders) temp->free(folders);
  if (names) temp->free(names);
  mBuildComplete.store(true, std::memory_order_release);
}

void sResource::restoreUnloaded() {
  // References are taken under the lock and the files read outside it, so
  // requests on other threads go on meanwhile.
  constexpr u32 kStep = 256;
  // The 8,192 slots are taken in 32 steps of 256, which bounds the pending array on the stack and
  // the time the lock is held.
  for (u32 base = 0; base < TABLE_SIZE; base += kStep) {
    cResource* pending[kStep];
    u32 count = 0;
    {
      Lock lock(this);
      for (u32 i = base; i < base + kStep; ++i) {
        cResource* r = mpTable[i];
        if (r && !(r->getAttr() & cResource::ATTR_NO_FILE) && (r->getState() & cResource::STATE_UNLOADED)) {
          // This reference keeps the resource alive while its file is read without the lock; the
          // release at the end of the loop below matches it.
          r->mRefCount.fetch_add(1, std::memory_order_acq_rel);
          pending[count++] = r;
        }
      }
    }
    for (u32 i = 0; i < count; ++i) {
      cResource* r = pending[i];
      char path[NATIVE_PATH_MAX];
      KxFile file;
      bool ok = false;
      if (makePath(path, sizeof path, r) && file.open(path, KxFile::READ)) {
        KxFileStream stream(&file);
        ok = stream.isReadable() && r->restore(&stream);
        stream.close();
      }
      // A file that changed while the application was away fails the
      // resource: a later request reads it again.
      if (ok)
        syncResources();
      else
        r->addState(cResource::STATE_FAILED);
      r->release();
    }
  }
}

void sResource::shutdown() {
  {
    Lock lock(this);
    // Discarded entries are not deleted here: the next lookup drops them from the table, and the
    // holders' releases still delete them.
    for (cResource* r : mpTable)
      if (r) r->addState(cResource::STATE_DISCARDED);
  }
  // The quit flag is set before the threads are stopped, so isQuit already answers true while
  // stopThreads runs.
  mQuit.store(true, std::memory_order_release);
  stopThreads();
}
