/*
 * Reads source files from the data folder and writes resource files where the resource manager
 * would look for them. The manager itself supplies the paths: a placeholder is made for a class
 * and path, asked for its file name and released. Writers and archive building share that lookup,
 * so what one writer stores can be read back under the same class and path.
 */
#include "tools/bundle/KxBundle.h"

#include <cstdio>

#include "engine/core/KxFile.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/cResource.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "tools/builders/KxArchiveBuilder.h"

KxBundle::KxBundle(const std::string& dataFolder, const std::string& bundleFolder)
    : mDataFolder(dataFolder), mFolder(bundleFolder) {
  // The manager takes its folders from the root when it is made.
  nativeSetResourceRoot(mFolder.c_str());
  mpResources = new sResource();
}

KxBundle::~KxBundle() {
  delete mpResources;
  // The root is cleared after the manager that was made under it is gone.
  nativeSetResourceRoot(nullptr);
}

bool KxBundle::readSource(const std::string& relative, std::string* out) const {
  const std::string path = mDataFolder + "/" + relative;
  KxFile file;
  if (!out || !file.open(path.c_str(), KxFile::READ)) {
    std::fprintf(stderr, "kx_bundle: cannot read %s\n", path.c_str());
    return false;
  }
  const u64 size = file.getSize();
  out->assign(size_t(size), '\0');
  // KxFile takes 32-bit lengths, so a larger file is refused before the cast could cut its size. A
  // short read fails too.
  if (size > 0xffffffffu || (size && file.read(out->data(), u32(size)) != size)) {
    std::fprintf(stderr, "kx_bundle: cannot read %s\n", path.c_str());
    return false;
  }
  return true;
}

bool KxBundle::parseSource(const std::string& relative,
                           const std::function<bool(const std::string& text, std::string* error)>& parse) const {
  std::string text, error;
  if (!readSource(relative, &text)) return false;
  if (!parse(text, &error)) {
    std::fprintf(stderr, "kx_bundle: %s/%s %s\n", mDataFolder.c_str(), relative.c_str(), error.c_str());
    return false;
  }
  return true;
}

cResource* KxBundle::placeholder(const KxDTI* type, const char* path) const {
  return mpResources ? mpResources->createPlaceholder(type, path, 0, 2) : nullptr;
}

std::string KxBundle::getResourceFile(const KxDTI* type, const char* path) const {
  // The manager builds the path it would read for the placeholder.
  cResource* r = placeholder(type, path);
  if (!r) return {};
  char file[NATIVE_PATH_MAX];
  const bool ok = mpResources->makePath(file, sizeof file, r);
  // Drops the reference placeholder handed over; the path is already copied into file.
  r->release();
  return ok ? std::string(file) : std::string();
}

bool KxBundle::readResource(const KxDTI* type, const char* path, std::string* out) const {
  KxFile in;
  out->clear();
  if (in.open(getResourceFile(type, path).c_str(), KxFile::READ) && in.getSize() > 0 && in.getSize() < 0xffffffffu) {
    out->resize(size_t(in.getSize()));
    // A partial read is cleared, so it ends in the same message as a missing or empty file.
    if (in.read(out->data(), u32(out->size())) != out->size()) out->clear();
  }
  if (out->empty()) std::fprintf(stderr, "kx_bundle: %s is not written\n", path);
  return !out->empty();
}

bool KxBundle::writeResource(const KxDTI* type, const char* path, const void* bytes, size_t size) {
  const std::string file = getResourceFile(type, path);
  if (file.empty()) {
    std::fprintf(stderr, "kx_bundle: no resource file for %s\n", path ? path : "(null)");
    return false;
  }
  return writeBytes(file, bytes, size);
}

bool KxBundle::writeFile(const std::string& relative, const std::string& bytes) {
  return writeBytes(mFolder + "/" + relative, bytes.data(), bytes.size());
}

bool KxBundle::writeBytes(const std::string& file, const void* bytes, size_t size) {
  KxFile out;
  // The size is tested first, so an oversized buffer fails before the file is opened for writing.
  if (size > 0xffffffffu || !out.open(file.c_str(), KxFile::WRITE) || out.write(bytes, u32(size)) != size) {
    std::fprintf(stderr, "kx_bundle: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

bool KxBundle::writeResource(const KxDTI* type, const char* path, const std::string& bytes) {
  return writeResource(type, path, bytes.data(), bytes.size());
}

bool KxBundle::writeArchive(const std::vector<ArchiveMember>& members, const std::vector<const char*>& names) {
  KxArchiveBuilder archive;
  for (const ArchiveMember& m : members) {
    std::string bytes;
    // Members are read back from the bundle folder, so their writers must have run before this. A
    // missing one returns before an archive file is written.
    if (!readResource(m.type, m.path, &bytes)) return false;
    archive.add(m.path, m.type->getId(), bytes);
  }
  const std::string bytes = archive.build();
  // The archive is built once, so the names get identical bytes. If a write fails, the names
  // before it stay written.
  for (const char* name : names)
    if (!writeResource(&rArchive::DTI, name, bytes)) return false;
  return true;
}
