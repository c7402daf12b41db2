#include "engine/core/KxFile.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(KxFile, KxObject, 0);
KX_DEFINE_DTI_NAMED(KxFile::FileInfo, "KxFile::FileInfo", KxObject, 0);

using namespace native::filesystem;

namespace {

// The text before the last separator of a normalised path ("" when none).
void folderOf(char* out, const char* normalized) {
  const char* slash = std::strrchr(normalized, '/');
  const size_t n = slash ? size_t(slash - normalized) : 0;
  std::memcpy(out, normalized, n);
  out[n] = '\0';
}

}  // namespace

// ---- KxFile ----

KxFile::KxFile(const char* path, u32 flags) : mFlags(0) {
  if (path) open(path, flags);
}

KxFile::~KxFile() { close(); }

bool KxFile::open(const char* path, u32 flags) {
  close();
  char normalized[NATIVE_PATH_MAX];
  if (!nativeNormalizePath(normalized, path)) return false;
  u32 mode;
  switch (flags & (READ | WRITE)) {
    case READ | WRITE: mode = isFile(normalized) ? MODE_UPDATE : MODE_CREATE_UPDATE; break;
    case READ: mode = MODE_READ; break;
    case WRITE: mode = isFile(normalized) ? MODE_WRITE : MODE_CREATE_WRITE; break;
    default: return false;
  }
  if (mFile.open(normalized, mode) != ERROR_NONE) return false;
  mFlags = flags;
  return true;
}

void KxFile::close() {
  mFile.close();
  mFlags = 0;
}

u32 KxFile::read(void* buffer, u32 size) {
  if (mFlags & ASYNC) wait();
  return mFile.read(buffer, size);
}

u32 KxFile::readAsync(void* buffer, u32 size) {
  return (mFlags & ASYNC) ? mFile.readAsync(buffer, size) : mFile.read(buffer, size);
}

void KxFile::wait() {
  if (mFlags & ASYNC) mFile.wait();
}

u32 KxFile::write(const void* buffer, u32 size) { return mFile.write(buffer, size); }

u64 KxFile::seek(s32 offset, u32 origin) {
  u64 target;
  switch (origin) {
    case ORIGIN_BEGIN: target = u64(s64(offset)); break;
    case ORIGIN_CURRENT: target = mFile.getPosition() + u64(s64(offset)); break;
    case ORIGIN_END: target = u64(u32(offset)) > mFile.getSize() ? 0 : mFile.getSize() - u32(offset); break;
    default: target = mFile.getPosition(); break;
  }
  return mFile.seek(target);
}

void KxFile::truncate(u64 length) { mFile.truncate(length); }

bool KxFile::createParentDirectory(const char* path) {
  char normalized[NATIVE_PATH_MAX], folder[NATIVE_PATH_MAX];
  if (!nativeNormalizePath(normalized, path)) return false;
  folderOf(folder, normalized);
  if (!folder[0]) return false;
  return isDirectory(folder) || createDirectories(folder);
}

bool KxFile::createDirectory(const char* path) {
  char normalized[NATIVE_PATH_MAX];
  return nativeNormalizePath(normalized, path) && native::filesystem::createDirectory(normalized);
}

bool KxFile::deleteFile(const char* path) {
  char normalized[NATIVE_PATH_MAX];
  return nativeNormalizePath(normalized, path) && native::filesystem::deleteFile(normalized);
}

bool KxFile::copyFile(const char* source, const char* destination) {
  char from[NATIVE_PATH_MAX], to[NATIVE_PATH_MAX];
  return nativeNormalizePath(from, source) && nativeNormalizePath(to, destination) && copyReplacing(from, to);
}

bool KxFile::isExist(const char* path) {
  char normalized[NATIVE_PATH_MAX];
  return nativeNormalizePath(normalized, path) && exists(normalized);
}

bool KxFile::setAttributes(const char* path, u32 bits) {
  char normalized[NATIVE_PATH_MAX];
  return nativeNormalizePath(normalized, path) && native::filesystem::setAttributes(normalized, bits);
}

void KxFile::setCurrentDirectory(const char* path) {
  char normalized[NATIVE_PATH_MAX];
  if (nativeNormalizePath(normalized, path)) nativeSetCurrentDirectory(normalized);
}

// ---- KxFile::FileInfo ----

KxFile::FileInfo::FileInfo() : mPattern() {}

KxFile::FileInfo::~FileInfo() { releaseSearch(&mSearch); }

void KxFile::FileInfo::setName(const char* name) {
  std::snprintf(mSearch.name, sizeof mSearch.name, "%s", name ? name : "");
}

void KxFile::FileInfo::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_CSTRING>("Name", this, &FileInfo::getName, &FileInfo::setName, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U64>("mSize", this, &FileInfo::getSize, &FileInfo::setSize, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("mAttr", this, &FileInfo::getAttr, &FileInfo::setAttr, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_CSTRING>("Type", this, &FileInfo::getFileType, &FileInfo::setFileType, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_TIME>("mCreation", this, &FileInfo::getCreation, &FileInfo::setCreation,
                                  KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_TIME>("mLastAccess", this, &FileInfo::getLastAccess, &FileInfo::setLastAccess,
                                  KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_TIME>("mLastWrite", this, &FileInfo::getLastWrite, &FileInfo::setLastWrite,
                                  KX_PROP_NO_TABLE);
}

const char* KxFile::FileInfo::getFileType() const {
  if (mSearch.isDirectory) return "Folder";
  const char* dot = std::strchr(mSearch.name, '.');
  return dot && dot != mSearch.name ? dot + 1 : "";
}

bool KxFile::FileInfo::match(const char* pattern, const char* name) {
  if (!std::strcmp(pattern, "*")) return true;
  // Greedy with one back-track point: linear in practice, never exponential.
  const char* star = nullptr;
  const char* retry = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = ++pattern;
      retry = name;
    } else if (*pattern && (*pattern == '?' || *pattern == *name)) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star;
      name = ++retry;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool KxFile::FileInfo::matchCurrent() const {
  const char* slash = std::strrchr(mPattern, '/');
  return match(slash ? slash + 1 : mPattern, mSearch.name);
}

bool KxFile::FileInfo::find(const char* pattern) {
  if (pattern) {
    if (mSearch.iterator) return false;  // one search per record
    char normalized[NATIVE_PATH_MAX], folder[NATIVE_PATH_MAX];
    if (!nativeNormalizePath(normalized, pattern)) return false;
    std::memcpy(mPattern, normalized, std::strlen(normalized) + 1);
    folderOf(folder, normalized);
    if (!startSearch(&mSearch, folder)) return false;
  } else if (!nextEntry(&mSearch)) {
    return false;
  }
  while (!matchCurrent())
    if (!nextEntry(&mSearch)) return false;
  return true;
}

// ---- KxFile::Path ----

bool KxFile::Path::set(const char* path) {
  full[0] = folder[0] = drive[0] = fileName[0] = baseName[0] = extension[0] = '\0';
  if (!path) return false;
  char joined[NATIVE_PATH_MAX];
  int n;
  if (path[0] == '/' || path[0] == '\\')
    n = std::snprintf(joined, sizeof joined, "%s", path);
  else
    n = std::snprintf(joined, sizeof joined, "%s\\%s", nativeGetCurrentDirectory(), path);
  if (n < 0 || u32(n) >= sizeof joined) return false;  // a cut path would name another file

  // Normalise: separators become '\', doubled ones one, and "..\" removes the
  // folder before it, never reaching past the leading separators.
  u32 start[NATIVE_PATH_MAX];  // where each folder name begins in the output
  u32 depth = 0;
  u32 i = 0, o = 0;
  while (joined[i] == '\\' || joined[i] == '/') {
    full[o++] = '\\';
    ++i;
  }
  start[0] = o;
  bool afterSeparator = o > 0;  // not a pair's second byte, which may be '\'
  while (joined[i]) {
    const u8 b = u8(joined[i]);
    if (b >= 0x80) {  // a Shift-JIS pair, copied whole
      full[o++] = char(b);
      if (!joined[i + 1]) break;
      full[o++] = joined[i + 1];
      i += 2;
      afterSeparator = false;
    } else if (b == '\\' || b == '/') {
      if (!afterSeparator) {
        full[o++] = '\\';
        start[++depth] = o;
        afterSeparator = true;
      }
      ++i;
    } else if (b == '.' && joined[i + 1] == '.' && (joined[i + 2] == '\\' || joined[i + 2] == '/') &&
               o == start[depth]) {
      if (depth > 0) o = start[--depth];
      afterSeparator = o > 0;
      i += 3;
    } else {
      full[o++] = char(b);
      afterSeparator = false;
      ++i;
    }
  }
  full[o] = '\0';

  nativeGetDirectoryPart(folder, full);
  nativeGetFileNamePart(fileName, full);
  u32 k = 0;
  while (fileName[k] && fileName[k] != '.') {
    if (u8(fileName[k]) >= 0x80 && fileName[k + 1]) ++k;
    ++k;
  }
  std::memcpy(baseName, fileName, k);
  baseName[k] = '\0';
  if (fileName[k] == '.') std::snprintf(extension, sizeof extension, "%s", fileName + k + 1);
  return true;
}
