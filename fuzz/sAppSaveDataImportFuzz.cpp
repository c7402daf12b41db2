// The game's cloud package import over any bytes, then the imported files in
// use: every slot read and loaded, the system file read and loaded, a
// snapshot taken and slot 0 saved with a refresh. The four files of the save
// folder are laid anew before each input. The input's first byte chooses:
// bit 0 seals the files (each stated file of a save file's size, in the order
// the import reads them, given its digest and enciphered with the game's key,
// so that the blocks inside reach the restore); bit 1 takes the rest as a
// received cloud document (its 256-byte header, then the package): it is laid
// in the folder cloud store and received through the game's cloud
// synchronisation, whose transfer buffer is then imported. Otherwise the rest
// is the package.
// A refused package leaves every file as it was; an accepted one holds a
// system file and leaves at least the files it names, each with the
// package's bytes and each loading; the refreshing save over what was
// restored writes files that load again to the same blocks.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/framework/sDevice.h"
#include "game/menu/sAppCloudStorage.h"
#include "game/menu/sAppSaveData.h"
#include "platform/ios/NativeCloud.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSCloudViewController.h"
#include "platform/ios/sCloudStorage.h"
#include "tests/support/ScenarioSaveSystems.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/SaveFileTools.h"

namespace {

namespace tools = SaveFileTools;
using namespace nSaveData;

constexpr const char* kNames[PACKAGE_FILE_NUM] = {"kw2_sys.dat", "kw2_game0.dat", "kw2_game1.dat", "kw2_game2.dat"};
constexpr const char* kItems[PACKAGE_FILE_NUM] = {"kw2_sys.dat_0", "kw2_game0.dat_1", "kw2_game1.dat_1",
                                                  "kw2_game2.dat_1"};
constexpr u32 kFileSizes[PACKAGE_FILE_NUM] = {SYSTEM_FILE_SIZE, GAME_FILE_SIZE, GAME_FILE_SIZE, GAME_FILE_SIZE};

using File = std::optional<tools::Bytes>;

// The save folder on a memory file system: the storage layer syncs every write.
char gRoot[] = "/dev/shm/kx_app_save_fuzz_XXXXXX";

struct World : kxtest::ScenarioSaveSystems {
  sAppSaveData* save = nullptr;
  sAppCloudStorage* cloud = nullptr;
  iOSCloudViewController* store = nullptr;
  std::string paths[PACKAGE_FILE_NUM];
  tools::Bytes before[PACKAGE_FILE_NUM];  // the files laid before each input
};

void quiet(int, const char*) {}

void trapUnless(bool ok) {
  if (!ok) __builtin_trap();
}

World& world() {
  static World* const w = [] {
    if (!mkdtemp(gRoot)) abort();
    nativeSetUserRoot(gRoot);
    nativeSetDebugOutput(&quiet);
    // The chapter tables the refreshing save records progress with.
    const std::string native = std::string(gRoot) + "/nativeIOS";
    for (u32 e = 0; e < EPISODE_NUM; ++e) {
      AppParamTables::Rows rows;
      for (u32 c = 0; c < 12; ++c) rows.push_back({{"chapnum", std::to_string(c * 10)}});
      if (!AppParamTables::writeFile(native, "APP_PARAM_CHAPTER0" + std::to_string(e), rows)) abort();
    }
    auto* w = new World;
    w->start(gRoot);
    sDevice* device = sDevice::create();
    if (!device) abort();
    device->setDateTime({2020, 2, 29, 23, 59, 58});
    w->save = sAppSaveData::get();
    if (!w->save) abort();
    w->save->init();
    if (!native::filesystem::createDirectories("doc://Savedata")) abort();
    const char* key = sSavedataEx::getKeyText();
    for (u32 f = 0; f < PACKAGE_FILE_NUM; ++f) {
      char path[NATIVE_PATH_MAX];
      const std::string doc = std::string("doc://Savedata/") + kNames[f];
      if (!nativeResolvePath(path, doc.c_str())) abort();
      w->paths[f] = path;
      tools::Bytes block = f == 0 ? tools::signedBlock(SYSTEM_BLOCK_SIZE, SIGNATURE_SYSTEM)
                                  : tools::signedBlock(GAME_BLOCK_SIZE, SIGNATURE_GAME, u8(0x40 + f));
      if (f == 0) kxWrite32(block.data() + SYS_SLOT_HEADERS, SIGNATURE_SLOT);
      w->before[f] = tools::saveFile(kItems[f], block, key);
    }
    // The cloud store in the same memory folder.
    setenv("KX_CLOUD_ROOT", (std::string(gRoot) + "/cloud").c_str(), 1);
    w->cloud = new sAppCloudStorage;
    w->cloud->setCloudStorage(sCloudStorage::create());
    w->cloud->startInit();
    for (u32 i = 0; i < 100000 && !w->cloud->isIdle(); ++i) {
      native::runMainQueue();
      w->cloud->update();
      std::this_thread::yield();
    }
    if (!w->cloud->isIdle() || !w->cloud->getCloudStorage()->isAvailable()) abort();
    w->store = native::cloud::controller();
    return w;
  }();
  return *w;
}

File readFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  tools::Bytes bytes;
  u8 chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

void writeFile(const std::string& path, const tools::Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  std::fclose(f);
}

// Digest and cipher for each file the import will read, in its order.
void seal(tools::Bytes& package) {
  if (package.size() < PACKAGE_TABLE_SIZE) return;
  const u32 count = tools::get32(package, PACKAGE_COUNT);
  const char* key = sSavedataEx::getKeyText();
  size_t at = PACKAGE_TABLE_SIZE;
  for (u32 i = 0; i < count && i < PACKAGE_ENTRY_NUM && at < package.size(); ++i) {
    const u32 size = tools::get32(package, PACKAGE_ENTRIES + i * PACKAGE_ENTRY_SIZE + PACKAGE_ENTRY_BYTES);
    if (size == 0) continue;
    if ((size == SYSTEM_FILE_SIZE || size == GAME_FILE_SIZE) && package.size() - at >= size) {
      tools::Bytes file(package.begin() + at, package.begin() + at + size);
      tools::reseal(file);
      tools::encipher(file, key);
      std::memcpy(package.data() + at, file.data(), size);
    }
    at += size;
  }
}

// The document laid in the store and received: the transfer buffer's bytes,
// or nothing when the receive failed.
std::optional<tools::Bytes> receive(World& w, const tools::Bytes& document) {
  std::atomic<bool> laid{false};
  w.store->write("slot00", document, [&](s32 outcome, iOSCloudViewController::Bytes&&) {
    if (outcome != 0) abort();
    laid.store(true, std::memory_order_release);
  });
  while (!laid.load(std::memory_order_acquire)) std::this_thread::yield();
  sAppCloudStorage& cloud = *w.cloud;
  cloud.requestReceive(0, sAppCloudStorage::BUFFER_SIZE);
  u32 polls = 0;
  while (cloud.getState() != sAppCloudStorage::STATE_IDLE) {
    cloud.update();
    trapUnless(++polls < 10000000);  // a receive ends
    if (cloud.getState() == 202) std::this_thread::yield();
  }
  if (cloud.getResult() != sAppCloudStorage::RESULT_DONE) return std::nullopt;
  return tools::Bytes(cloud.getBuffer(), cloud.getBuffer() + cloud.getDataLength());
}

bool import(sAppSaveData& save, tools::Bytes& package) {
  KxMemoryStream stream(package.data(), u32(package.size()), KxMemoryStream::READABLE);
  return save.importFiles(&stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  World& w = world();
  sAppSaveData& save = *w.save;
  tools::Bytes package(data + 1, data + size);
  const bool document = (data[0] & 2) != 0;
  tools::Bytes header;
  if (document) {
    if (package.size() < sCloudStorage::HEADER_SIZE) return 0;
    header.assign(package.begin(), package.begin() + sCloudStorage::HEADER_SIZE);
    package.erase(package.begin(), package.begin() + sCloudStorage::HEADER_SIZE);
  }
  if (data[0] & 1) seal(package);

  save.init();
  for (u32 f = 0; f < PACKAGE_FILE_NUM; ++f) writeFile(w.paths[f], w.before[f]);

  if (document) {
    tools::Bytes laid = header;
    laid.insert(laid.end(), package.begin(), package.end());
    const std::optional<tools::Bytes> got = receive(w, laid);
    const u32 stated = kxRead32(header.data() + sCloudStorage::OFFSET_LENGTH);
    // Exactly the stated payload, and only when the document holds it.
    const bool fits = stated != 0 && stated <= package.size() && stated <= sAppCloudStorage::BUFFER_SIZE;
    trapUnless(got.has_value() == fits);
    if (!got) {
      for (u32 f = 0; f < PACKAGE_FILE_NUM; ++f) trapUnless(readFile(w.paths[f]) == File(w.before[f]));
      return 0;
    }
    trapUnless(got->size() == stated && std::equal(got->begin(), got->end(), package.begin()));
    package = *got;
  }

  if (!import(save, package)) {
    for (u32 f = 0; f < PACKAGE_FILE_NUM; ++f) trapUnless(readFile(w.paths[f]) == File(w.before[f]));
    return 0;
  }
  // Each file the package names is there with the package's bytes.
  bool named[PACKAGE_FILE_NUM] = {};
  const u32 count = kxRead32(package.data() + PACKAGE_COUNT);
  size_t at = PACKAGE_TABLE_SIZE;
  for (u32 i = 0; i < count && i < PACKAGE_ENTRY_NUM; ++i) {
    const u8* entry = package.data() + PACKAGE_ENTRIES + i * PACKAGE_ENTRY_SIZE;
    const u32 size = kxRead32(entry + PACKAGE_ENTRY_BYTES);
    if (size == 0) continue;
    const auto f = std::find_if(std::begin(kNames), std::end(kNames),
                                [&](const char* n) { return std::strcmp(n, reinterpret_cast<const char*>(entry)) == 0; });
    trapUnless(f != std::end(kNames));
    const u32 which = u32(f - std::begin(kNames));
    named[which] = true;
    trapUnless(at + size <= package.size());
    trapUnless(readFile(w.paths[which]) == File(tools::Bytes(package.begin() + at, package.begin() + at + size)));
    at += size;
  }
  trapUnless(named[0]);
  // Every file there now loads through the storage layer and the game's load.
  bool present[PACKAGE_FILE_NUM];
  for (u32 f = 0; f < PACKAGE_FILE_NUM; ++f) {
    const File file = readFile(w.paths[f]);
    present[f] = file.has_value();
    trapUnless(present[f] == named[f]);
    trapUnless(!file || file->size() == kFileSizes[f]);
  }
  for (s64 slot = 0; slot < s64(SLOT_NUM); ++slot) {
    trapUnless(save.readSlotFiles(slot) == 0);
    trapUnless(save.getLastOutcome(0) == 0);
    trapUnless(save.getLastOutcome(1) == (present[1 + slot] ? 0u : u32(sSavedata::RESULT_NO_FILE)));
    trapUnless(save.load(slot) == present[1 + slot]);
  }
  trapUnless(save.readSystemFile() == 0);
  trapUnless(save.getLastOutcome(0) == 0);
  trapUnless(save.loadSystem());

  // The restored values through the page-end snapshot and a refreshing save.
  save.takeSnapshot();
  trapUnless(save.save(0, 1, 0) == 0);
  trapUnless(save.getLastOutcome(0) == 0 && save.getLastOutcome(1) == 0);
  const tools::Bytes written(save.getSystemFileBuffer(), save.getSystemFileBuffer() + SYSTEM_BLOCK_SIZE);
  trapUnless(save.readSlotFiles(0) == 0 && save.getLastOutcome(0) == 0 && save.getLastOutcome(1) == 0);
  trapUnless(save.load(0));
  // What the save wrote was already in range: the restore keeps all of it.
  trapUnless(std::memcmp(save.getSystemBlock(), written.data(), SYSTEM_BLOCK_SIZE) == 0);
  return 0;
}
