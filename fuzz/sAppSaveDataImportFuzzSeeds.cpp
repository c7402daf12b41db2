// Writes the cloud package import target's seeds with the save file tools: a
// flag byte (bit 0: the target seals the files; bit 1: a received cloud
// document, its 256-byte header in front) and a package, good or damaged.
#include <cstring>

#include "engine/core/KxBytes.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "game/menu/sAppSaveData.h"
#include "tools/builders/SaveFileTools.h"

namespace {

void putF32(SaveFileTools::Bytes& block, u32 offset, f32 value) {
  u32 bits;
  std::memcpy(&bits, &value, 4);
  kxWrite32(block.data() + offset, bits);
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "package", [] {
    namespace tools = SaveFileTools;
    using namespace nSaveData;
    using tools::Bytes;
    using Files = std::vector<tools::PackageFile>;
    const char* const names[PACKAGE_FILE_NUM] = {"kw2_sys.dat", "kw2_game0.dat", "kw2_game1.dat", "kw2_game2.dat"};
    const char* const items[PACKAGE_FILE_NUM] = {"kw2_sys.dat_0", "kw2_game0.dat_1", "kw2_game1.dat_1",
                                                 "kw2_game2.dat_1"};
    const char* const key = sSavedataEx::getKeyText();

    std::vector<std::string> seeds;
    auto add = [&](u8 flags, const Bytes& package) {
      std::string seed(1, char(flags));
      seed.append(package.begin(), package.end());
      seeds.push_back(seed);
    };

    // Slots 0 and 2 named in the system block, a little of every part set.
    Bytes sys = tools::signedBlock(SYSTEM_BLOCK_SIZE, SIGNATURE_SYSTEM);
    for (u32 i = SYS_READ_FLAG; i < SYS_READ_FLAG + 256; ++i) sys[i] = u8(i * 7);
    for (u32 slot : {0u, 2u}) {
      u8* header = sys.data() + SYS_SLOT_HEADERS + slot * SLOT_HEADER_SIZE;
      kxWrite32(header + SLOT_MAGIC, SIGNATURE_SLOT);
      kxWrite32(header + SLOT_CHAPTER, 20);
      header[SLOT_MARK] = u8(slot == 0 ? 0 : 1);
    }
    putF32(sys, SYS_BGM_VOLUME, 0.5f);
    putF32(sys, SYS_SE_VOLUME, 0.25f);
    sys[SYS_ANIME_SUB] = sys[SYS_SCREEN_QUAKE] = sys[SYS_CONSULT] = sys[SYS_VIBRATION] = 1;
    kxWrite32(sys.data() + SYS_SKIP_MODE, 2);
    kxWrite32(sys.data() + SYS_CHAPTERS_0, 0x7);
    sys[SYS_COSTUME + 1] = 2;
    auto game = [](u32 slot) {
      Bytes block = tools::signedBlock(GAME_BLOCK_SIZE, SIGNATURE_GAME);
      for (u32 i = GAME_FLAGS; i < GAME_FLAGS + GAME_FLAGS_SIZE; ++i) block[i] = u8(i + slot);
      kxWrite32(block.data() + GAME_RECORD + RECORD_SCENARIO_NO, slot);
      kxWrite32(block.data() + GAME_RECORD + RECORD_CHAPTER_NO, 10 * slot);
      kxWrite32(block.data() + GAME_RECORD + RECORD_SCENE_NO, 3);
      return block;
    };
    // The four files plain (bit 0) or as the game writes them.
    auto files = [&](const Bytes& system, bool sealed) {
      const char* k = sealed ? key : nullptr;
      Files out = {{names[0], tools::saveFile(items[0], system, k)}};
      for (u32 slot = 0; slot < SLOT_NUM; ++slot) out.push_back({names[1 + slot], tools::saveFile(items[1 + slot], game(slot), k)});
      return out;
    };

    const Files plain = files(sys, false);
    const Files sealed = files(sys, true);
    add(1, tools::package(plain));
    add(0, tools::package(sealed));
    Files gone = plain;
    gone[2].bytes.clear();  // slot 1 absent
    add(1, tools::package(gone));
    add(1, tools::package({plain[0]}));  // the system file alone
    add(1, tools::package(plain, VERSION, 1));  // four listed, one counted
    add(1, tools::package({{names[0], {}}, {names[1], {}}, {names[2], {}}, {names[3], {}}}));  // all absent

    // Values the restore must put right.
    Bytes odd = sys;
    putF32(odd, SYS_BGM_VOLUME, __builtin_nanf(""));
    putF32(odd, SYS_REMEMBERED_SE, 7.0f);
    kxWrite32(odd.data() + SYS_SKIP_MODE, 9);
    odd[SYS_CONSULT] = 5;
    odd[SYS_COSTUME] = 200;
    add(1, tools::package(files(odd, false)));
    Files unsigned_ = plain;
    unsigned_[1].bytes = tools::saveFile(items[1], tools::signedBlock(GAME_BLOCK_SIZE, SIGNATURE_SYSTEM), nullptr);
    add(1, tools::package(unsigned_));

    // Damaged packages.
    add(0, tools::package(sealed, VERSION + 1));
    add(0, tools::package(sealed, VERSION, 9));
    add(0, tools::package(sealed, VERSION, 0xFFFFFFFFu));
    Files named = sealed;
    named[1].name = std::string(PACKAGE_NAME_SIZE, 'k');  // no end inside its field
    add(0, tools::package(named));
    named = sealed;
    named[3].name = "kw2_game3.dat";
    add(0, tools::package(named));
    named = sealed;
    named[2].name = names[1];  // slot 0 twice
    add(0, tools::package(named));
    named = plain;
    named[1].name = names[2];  // slot 0's file under slot 1's name
    named[2].name = names[1];
    add(1, tools::package(named));
    Files cut = sealed;
    cut[0].bytes.resize(SYSTEM_FILE_SIZE - 16);
    add(0, tools::package(cut));
    Bytes shortened = tools::package(sealed);
    shortened.resize(shortened.size() - 100);
    add(0, shortened);
    Files broken = sealed;
    broken[3].bytes[200] ^= 0x10;
    add(0, tools::package(broken));
    shortened.resize(100);  // the table cut
    add(0, shortened);
    // Received documents: the payload length at offset 8 right, none, one
    // past the bytes, and past any buffer.
    auto document = [&](u8 flags, const Bytes& package, u32 stated) {
      Bytes doc(256, 0);
      kxWrite32(doc.data() + 8, stated);
      std::memcpy(doc.data() + 96, "device", 6);
      doc.insert(doc.end(), package.begin(), package.end());
      add(u8(flags | 2), doc);
    };
    const Bytes good = tools::package(sealed);
    document(0, good, u32(good.size()));
    document(1, tools::package(plain), u32(tools::package(plain).size()));
    document(0, good, 0);
    document(0, good, u32(good.size() + 1));
    document(0, good, 0xFFFFFFFFu);
    document(0, good, u32(good.size() - 100));  // a cut package inside a whole document
    return seeds;
  });
}
