// The save data system's load over any file, through its storage thread.
// The input's first byte chooses: bit 0 reseal (the payload length and digest
// made right, so that the entries are walked), bit 1 the cipher. The rest is
// the plain file. Whatever the bytes, the load answers one of its results; a
// refused file changes no item; a loaded one saves again into a file whose
// load gives the same items.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeFileSystem.h"
#include "game/menu/sSavedata.h"
#include "tools/builders/SaveFileTools.h"

namespace {

namespace tools = SaveFileTools;
constexpr const char* kKey = "fuzz key";

struct Items {
  u8 v8;
  u16 v16;
  u32 v32;
  u64 v64;
  u8 small[5];
  u8 large[64];
  u32 other;
  bool operator==(const Items& o) const {
    return v8 == o.v8 && v16 == o.v16 && v32 == o.v32 && v64 == o.v64 && !std::memcmp(small, o.small, sizeof small) &&
           !std::memcmp(large, o.large, sizeof large) && other == o.other;
  }
};

struct World {
  char root[32] = "/tmp/kx_savedata_fuzz_XXXXXX";
  std::string path;
  sSavedata* save = nullptr;
  Items items = {};
};

void quiet(int, const char*) {}

void trapUnless(bool ok) {
  if (!ok) __builtin_trap();
}

World& world() {
  static World* const w = [] {
    auto* w = new World;
    if (!mkdtemp(w->root)) abort();
    nativeSetUserRoot(w->root);
    nativeSetDebugOutput(&quiet);
    w->save = new sSavedata;
    sSavedata& s = *w->save;
    Items& i = w->items;
    s.addItem(&i.v8, 1, 1, "v8");
    s.addItem(&i.v16, 2, 3, "v16");
    s.addItem(&i.v32, 4, 4, "v32");
    s.addItem(&i.v64, 8, 5, "v64");
    s.addBlockItem(i.small, sizeof i.small, "small");
    s.addBlockItem(i.large, sizeof i.large, "large");
    s.addItem(&i.other, 4, 13, "other");
    s.setDataVersion(100);
    s.setCipherKey(kKey);
    if (!s.setFileName("fuzz.dat")) abort();
    char resolved[NATIVE_PATH_MAX];
    if (!nativeResolvePath(resolved, "doc://Savedata/fuzz.dat") || !native::filesystem::createFile("doc://Savedata/fuzz.dat"))
      abort();
    w->path = resolved;
    return w;
  }();
  return *w;
}

u32 run(sSavedata& s, u32 (sSavedata::*request)()) {
  trapUnless((s.*request)() == 0);
  s.waitUntilIdle();
  return s.getResult();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size == 0) return 0;
  World& w = world();
  sSavedata& s = *w.save;
  const u8 flags = data[0];
  tools::Bytes file(data + 1, data + size);
  if (flags & 1) {
    file.resize((file.size() + 7) / 8 * 8, 0);
    if (file.size() >= nSaveFile::HEADER_SIZE) {
      tools::put32(file, nSaveFile::HEADER_PAYLOAD, u32(file.size() - nSaveFile::HEADER_SIZE));
      tools::reseal(file);
    }
  }
  const bool cipher = flags & 2;
  if (cipher) tools::encipher(file, kKey);
  FILE* f = std::fopen(w.path.c_str(), "wb");
  if (!f) abort();
  if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);

  s.setCipherEnable(cipher);
  std::memset(&w.items, 0xC5, sizeof w.items);
  const Items before = w.items;
  const u32 result = run(s, &sSavedata::requestLoad);
  trapUnless(result == 0 || result == 4 || result == 5 || result == 6 || result == 7);
  if (result != 0) {
    trapUnless(w.items == before);
    return 0;
  }
  // What was loaded is kept through a save and a second load.
  const Items loaded = w.items;
  trapUnless(run(s, &sSavedata::requestSave) == 0);
  std::memset(&w.items, 0x3A, sizeof w.items);
  w.items.other = loaded.other;  // an unknown type is not saved
  trapUnless(run(s, &sSavedata::requestLoad) == 0);
  trapUnless(w.items == loaded);
  return 0;
}
