// The cloud folder as another program may leave it: a slot package's
// "version", "core.data" and conflict files and the user defaults file hold
// the input's bytes. The controller then checks availability (reading the
// defaults), takes the slot's entry, opens, reads, writes, loads every
// version and keeps one; each answer must agree with the files, and no write
// answered as done may be lost.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeFileSystem.h"
#include "platform/ios/NativeUserDefaults.h"
#include "platform/ios/iOSCloudViewController.h"

namespace {

using Bytes = iOSCloudViewController::Bytes;

// On a memory file system: the store syncs every write.
char gRoot[] = "/dev/shm/kx_cloud_fuzz_XXXXXX";

void trapUnless(bool ok) {
  if (!ok) __builtin_trap();
}

void quiet(int, const char*) {}

struct World {
  std::string cloud, package, defaults;
  std::unique_ptr<iOSCloudViewController> controller;
};

World& world() {
  static World* const w = [] {
    if (!mkdtemp(gRoot)) abort();
    nativeSetUserRoot(gRoot);
    nativeSetDebugOutput(&quiet);
    auto* w = new World;
    w->cloud = std::string(gRoot) + "/cloud";
    w->package = w->cloud + "/slot00.mpd";
    char path[NATIVE_PATH_MAX];
    if (!nativeResolvePath(path, NativeUserDefaults::FILE_PATH)) abort();
    w->defaults = path;
    std::filesystem::create_directories(w->package);
    std::filesystem::create_directories(std::filesystem::path(w->defaults).parent_path());
    w->controller = std::make_unique<iOSCloudViewController>(w->cloud.c_str());
    w->controller->drain();
    if (!w->controller->isAvailable()) abort();
    // The folder changes under it every input: the entry is refreshed by hand.
    w->controller->stopQuery();
    w->controller->drain();
    return w;
  }();
  return *w;
}

// The next part of the input: a 16-bit length (scaled by the flag for
// large parts), then that many bytes or what is left.
Bytes take(const u8*& data, size_t& size, bool large) {
  if (size < 2) return {};
  size_t n = size_t(data[0] | (data[1] << 8));
  if (large) n *= 17;
  data += 2;
  size -= 2;
  if (n > size) n = size;
  Bytes part(data, data + n);
  data += n;
  size -= n;
  return part;
}

void put(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  std::fclose(f);
}

s32 run(iOSCloudViewController& c, Bytes* out, auto start) {
  s32 outcome = -1;
  start([&](s32 r, Bytes&& d) {
    outcome = r;
    if (out) *out = std::move(d);
  });
  c.drain();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size < 1) return 0;
  World& w = world();
  iOSCloudViewController& c = *w.controller;
  const u8 flags = data[0];
  ++data;
  --size;
  const Bytes version = take(data, size, false);
  const Bytes core = take(data, size, (flags & 1) != 0);
  const Bytes conflict = take(data, size, false);
  const Bytes defaults(data, data + size);

  std::error_code ec;
  std::filesystem::remove_all(w.package, ec);
  std::filesystem::create_directories(w.package);
  put(w.package + "/version", version);
  if (flags & 2) put(w.package + "/core.data", core);
  if (flags & 4) put(w.package + "/conflict-1.data", conflict);
  if (flags & 8) put(w.package + "/conflict-x.data", conflict);  // not a conflict version's name
  put(w.defaults, defaults);

  // The defaults read back as they are; the check runs again over them.
  const bool alerted = iOSCloudViewController::isAlerted();
  if (flags & 16) {
    c.refresh();
    c.drain();
    trapUnless(c.isInitialized() && c.isAvailable());
    c.stopQuery();
    c.drain();
    trapUnless(iOSCloudViewController::isAlerted() == alerted);
    trapUnless(iOSCloudViewController::wasAvailable());
  }

  c.refreshEntryForKey("slot00");
  trapUnless(c.fileExistsAt("slot00"));
  const bool inConflict = (flags & 4) != 0;
  const bool opens = !(flags & 2) || core.size() <= iOSCloudViewController::MAX_DATA_SIZE;
  bool opened = false;
  c.openDocument("slot00", [&](bool ok) { opened = ok; });
  c.drain();
  trapUnless(opened == opens);
  Bytes seen;
  const bool hasData = c.documentDataForKey("slot00", &seen);
  trapUnless(hasData == (opens && !inConflict && (flags & 2)));
  if (hasData) trapUnless(seen == core);
  trapUnless(c.conflictCount("slot00") == (inConflict ? 1u : 0u));
  bool closed = false;
  c.closeDocument("slot00", [&](bool ok) { closed = ok; });
  c.drain();
  trapUnless(closed);

  Bytes read;
  const s32 r = run(c, &read, [&](auto done) { c.read("slot00", done); });
  if (!opens) trapUnless(r == iOSCloudViewController::OPEN_FAILED);
  else if (inConflict) trapUnless(r == iOSCloudViewController::IN_CONFLICT);
  else if (!(flags & 2) || core.empty()) trapUnless(r == iOSCloudViewController::NO_DATA);
  else trapUnless(r == iOSCloudViewController::DONE && read == core);

  // A write answered as done is the document or its newest conflict version.
  const Bytes mine = {'m', 'i', 'n', 'e', flags};
  const s32 wr = run(c, nullptr, [&](auto done) { c.write("slot00", mine, done); });
  trapUnless(wr == iOSCloudViewController::DONE);
  const u32 conflicts = c.conflictCount("slot00");
  trapUnless(conflicts <= (inConflict ? 2u : 1u));
  u32 holder = ~0u;
  for (u32 i = 0; i <= conflicts; ++i) {
    Bytes version;
    const s32 loaded = run(c, &version, [&](auto done) { c.loadVersion("slot00", i, done); });
    // Only the first program's current version may be one no open takes.
    trapUnless(loaded == iOSCloudViewController::DONE || (i == 0 && !opens));
    if (version == mine && (i == 0 || i == conflicts)) holder = i;
  }
  trapUnless(holder != ~0u);
  trapUnless(c.keepVersion("slot00", holder));
  trapUnless(c.conflictCount("slot00") == 0);
  Bytes kept;
  trapUnless(run(c, &kept, [&](auto done) { c.read("slot00", done); }) == iOSCloudViewController::DONE);
  trapUnless(kept == mine);
  return 0;
}
