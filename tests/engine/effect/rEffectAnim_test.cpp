/*
 * Builds small animation files in memory and checks that they load, save back unchanged and give
 * up their frames only within bounds. The tests start from the same two-sheet builder and pass its
 * bytes through memory streams, without a resource manager. Edits to the finished bytes make
 * load() refuse the file. Edits to the builder's counts and table offsets still load, because
 * those are checked when a frame is looked up.
 */
#include "engine/effect/rEffectAnim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

using kxtest::EanBuilder;

// The bytes are a copy that dies on return, so an object that kept pointers into the stream would
// read freed memory in the checks that follow.
bool loadFile(rEffectAnim& a, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return a.load(&in);
}

std::vector<u8> saveFile(rEffectAnim& a, bool* ok) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  *ok = a.save(&out);
  // Takes the bytes up to the stream position, which is what save() wrote, not the buffer's
  // capacity. A save that writes nothing gives an empty vector.
  const u8* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

EanBuilder twoAnimations() {
  EanBuilder b;
  b.word12 = 0xdeadbeef;
  b.animations = {EanBuilder::sheet(2, 2, 64, 32), EanBuilder::sheet(3, 1, 96, 16)};
  return b;
}

TEST(EffectAnimFile, SavingALoadedFileGivesItBackByteForByte) {
  EanBuilder b = twoAnimations();
  const std::vector<u8> file = b.build();
  rEffectAnim a;
  ASSERT_TRUE(loadFile(a, file));
  EXPECT_EQ(a.getPayloadSize(), file.size() - 16);
  EXPECT_EQ(a.getWord12(), 0xdeadbeefu);
  EXPECT_STREQ(a.getExtension(), "ean");
  bool ok = false;
  EXPECT_EQ(saveFile(a, &ok), file);
  EXPECT_TRUE(ok);
  a.clear();
  EXPECT_EQ(a.getPayload(), nullptr);
  EXPECT_EQ(a.getWord12(), 0u);
  EXPECT_FALSE(saveFile(a, &ok).size());
  // A cleared object has no payload to write, so save() must report failure as well as write
  // nothing.
  EXPECT_FALSE(ok);
}

TEST(EffectAnimFile, BadFilesAreRefusedAndKeepNothing) {
  // The sizes sit right at the limits of the 16-byte header: a stated payload of size - 15 is one
  // byte more than the file holds, and a file cut to 15 bytes is one short of a header. Versions
  // on both sides are refused, so the check is not a minimum.
  struct Row {
    const char* name;
    void (*edit)(EanBuilder&, std::vector<u8>&);
  } rows[] = {
      {"an earlier version", [](EanBuilder&, std::vector<u8>& f) { kxtest::put32(f, 4, 0x20100923); }},
      {"a later version", [](EanBuilder&, std::vector<u8>& f) { kxtest::put32(f, 4, 0x20100925); }},
      {"a wrong magic", [](EanBuilder&, std::vector<u8>& f) { kxtest::put32(f, 0, 0x004E4146); }},
      {"payload size 0", [](EanBuilder&, std::vector<u8>& f) { kxtest::put32(f, 8, 0); }},
      {"a payload past the file's end",
       [](EanBuilder&, std::vector<u8>& f) { kxtest::put32(f, 8, u32(f.size() - 15)); }},
      {"a cut header", [](EanBuilder&, std::vector<u8>& f) { f.resize(15); }},
      {"nothing", [](EanBuilder&, std::vector<u8>& f) { f.clear(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EanBuilder b = twoAnimations();
    std::vector<u8> file = b.build();
    r.edit(b, file);
    rEffectAnim a;
    EXPECT_FALSE(loadFile(a, file));
    EXPECT_EQ(a.getPayload(), nullptr);
    EXPECT_EQ(a.getPayloadSize(), 0u);
  }
}

TEST(EffectAnimFile, AFrameIsOnlyFoundInsideItsHeadAndFrameTable) {
  EanBuilder good = twoAnimations();
  rEffectAnim a;
  ASSERT_TRUE(loadFile(a, good.build()));
  rEffectAnim::Frame f{};
  // The 64 by 32 sheet has 2 by 2 cells of 32 by 16. Frame 3 is the second column of the second
  // row, at (32, 16), and uv[0] is 32 / 64 = 0.5.
  ASSERT_TRUE(a.getFrame(0, 3, &f));
  EXPECT_EQ(f.x, 32);
  EXPECT_EQ(f.y, 16);
  EXPECT_EQ(f.width, 32);
  EXPECT_EQ(f.height, 16);
  EXPECT_FLOAT_EQ(f.uv[0], 0.5f);
  EXPECT_FLOAT_EQ(f.uv[3], 1.0f);
  EXPECT_EQ(a.getFrameNum(1), 3u);

  // Stating 4 frames where there are 3 loses even frame 0, so the whole table must fit, not just
  // the frame asked for. Stating 1 hides frame 1 although its data is there. 0x8000000 is 2^27,
  // which times 32 or more no longer fits in 32 bits.
  struct Row {
    const char* name;
    void (*edit)(EanBuilder&);
    u32 animation, frame;
    bool found;
  } rows[] = {
      {"the last frame", [](EanBuilder&) {}, 1, 2, true},
      {"the frame at the count", [](EanBuilder&) {}, 1, 3, false},
      {"a head past the payload", [](EanBuilder&) {}, 40, 0, false},
      {"a huge animation number", [](EanBuilder&) {}, 0x8000000u, 0, false},
      {"a count beyond the frames", [](EanBuilder& b) { b.animations[1].statedCount = 4; }, 1, 0, false},
      {"a table outside", [](EanBuilder& b) { b.animations[0].tableOffset = 0x10000; }, 0, 0, false},
      {"a table that runs over the end", [](EanBuilder& b) { b.animations[1].tableOffset = 64 + 4 * 24 + 8; },
       1, 0, false},
      {"a smaller count", [](EanBuilder& b) { b.animations[0].statedCount = 1; }, 0, 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EanBuilder b = twoAnimations();
    r.edit(b);
    rEffectAnim file;
    ASSERT_TRUE(loadFile(file, b.build()));
    // findFrame() and getFrame() must agree on every row.
    EXPECT_EQ(file.findFrame(r.animation, r.frame) != nullptr, r.found);
    rEffectAnim::Frame out{};
    EXPECT_EQ(file.getFrame(r.animation, r.frame, &out), r.found);
  }
}

}  // namespace
