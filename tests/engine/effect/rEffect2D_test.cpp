// The 2D effect file on the resource manager's road: render targets,
// textures and the entries' animations and models are resolved, with the
// flags of what could not be had; corrupt files are refused before anything
// is kept; a loaded file saves back byte for byte and clears.
#include "engine/effect/rEffect2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/model/rModel.h"
#include "engine/render/rRenderTargetTexture.h"
#include "engine/render/rTexture.h"
#include "tests/engine/effect/EffectFileTestSupport.h"
#include "tools/builders/E2dBuilder.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

using namespace nEffect2D;
using kxtest::E2dBuilder;
using kxtest::E2dEntry;
using kxtest::EflBlock;

// The builder returns its file as a std::string while put() is given byte vectors, so the bytes
// are copied across. The data can be one repeated value because the tests compare texture pointers
// and counts, not pixels.
std::vector<u8> texFile() {
  KxTexBuilder t;
  t.width = t.height = 2;
  t.data.assign(16, 0x80);
  const std::string s = t.build();
  return std::vector<u8>(s.begin(), s.end());
}

// Takes the particle block by value and moves it in, so a caller can pass a temporary or keep its
// own block, as twoTextures is kept below.
E2dEntry entry(u8 kind, EflBlock particle) {
  E2dEntry e;
  e.kind = kind;
  e.emitter = E2dBuilder::emitter(4);
  e.particle = std::move(particle);
  return e;
}

class Effect2DFileTest : public kxtest::EffectFileFixture {
 protected:
  void SetUp() override {
    EffectFileFixture::SetUp();
    // Ends the set-up before any file is put when render is null; the tests that name fx paths
    // rely on the puts below.
    if (!render) return;
    ASSERT_TRUE(put(&rTexture::DTI, "fx\\t0", texFile()));
    ASSERT_TRUE(put(&rTexture::DTI, "fx\\t1", texFile()));
    kxtest::EanBuilder anim;
    anim.animations = {kxtest::EanBuilder::sheet(2, 2, 2, 2)};
    ASSERT_TRUE(put(&rEffectAnim::DTI, "fx\\anim", anim.build()));
    ASSERT_TRUE(put(&rModel::DTI, "fx\\model", kxtest::ModBuilder::triangle({"m"}).build()));
    // The texture bytes serve as a render target too: only the type they are put under differs.
    ASSERT_TRUE(put(&rRenderTargetTexture::DTI, "fx\\target", texFile()));
  }
  // Puts the built file under the path and requests it at once. The caller owns the returned
  // reference and must release() it before resource counts are compared. Null means the put or the
  // request failed, so callers assert on it before use. A second file in one test gets a path of
  // its own, as fx\\two does.
  rEffect2D* load(E2dBuilder& b, const char* path = "fx\\e") {
    if (!put(&rEffect2D::DTI, path, b.build())) return nullptr;
    return static_cast<rEffect2D*>(mpManager->requestResource(&rEffect2D::DTI, path, sResource::REQUEST_NOW));
  }
};

TEST_F(Effect2DFileTest, EntriesTakeTheResourcesTheirParticleBlocksName) {
  // Only texture index 2 names a missing file, so the ribbon row expects FLAG_TEXTURE0 << 2 and no
  // other flag; its first texture and its animation still resolve.
  EflBlock twoTextures = E2dBuilder::particle("fx\\t0", "fx\\anim");
  twoTextures.path(P_TEXTURE_PATH[2], "fx\\missing");
  // The expectations are independent of each other: the ribbon holds its animation yet is not
  // ready, and the line is ready while holding no resource. A null resourceType skips the type
  // check, which would otherwise go through a null pointer.
  struct Row {
    const char* name;
    E2dEntry entry;
    u32 flags;
    bool ready, hasResource;
    const KxDTI* resourceType;
  } rows[] = {
      {"sprite with its texture and animation", entry(KIND_SPRITE, E2dBuilder::particle("fx\\t0", "fx\\anim")), 0, true,
       true, &rEffectAnim::DTI},
      {"ribbon whose third texture is missing", entry(KIND_RIBBON, twoTextures), rEffect2D::FLAG_TEXTURE0 << 2, false,
       true, &rEffectAnim::DTI},
      {"strip without an animation path", entry(KIND_STRIP, E2dBuilder::particle("fx\\t0", "")),
       rEffect2D::FLAG_NO_ANIM_PATH, false, false, nullptr},
      {"sprite whose animation is missing", entry(KIND_SPRITE, E2dBuilder::particle("fx\\t0", "fx\\nothing")),
       rEffect2D::FLAG_ANIM, false, false, nullptr},
      // No texture named: only "none found", not "named but missing".
      {"sprite without texture paths", entry(KIND_SPRITE, E2dBuilder::particle("", "fx\\anim")),
       rEffect2D::FLAG_NO_TEXTURE, false, true, &rEffectAnim::DTI},
      {"line", entry(KIND_LINE, E2dBuilder::points(KIND_LINE, 0, 4)), 0, true, false, nullptr},
      {"model", entry(KIND_MODEL, E2dBuilder::model("fx\\model")), 0, true, true, &rModel::DTI},
      {"model without a path", entry(KIND_MODEL, E2dBuilder::model("")), rEffect2D::FLAG_NO_MODEL_PATH, false, false,
       nullptr},
      {"model that is missing", entry(KIND_MODEL, E2dBuilder::model("fx\\none")), rEffect2D::FLAG_MODEL, false, false,
       nullptr},
      {"kind 7 loads nothing", entry(7, E2dBuilder::particle("fx\\t0", "fx\\anim")), 0, true, false, nullptr},
  };
  E2dBuilder b;
  for (const Row& r : rows) b.entries.push_back(r.entry);
  // An entry with an emitter but no particle block has no paths to resolve, so it must still count
  // in getListNum() and carry flags 0. It is added after the rows, at index std::size(rows), which
  // keeps the loop's index equal to the row's.
  E2dEntry noParticle;
  noParticle.emitter = E2dBuilder::emitter();
  b.entries.push_back(noParticle);
  rEffect2D* e = load(b);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->getListNum(), std::size(rows) + 1);
  for (u32 i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    const rEffect2D::cEntryResource* rec = e->getEntryResource(i);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->mLoadFlags, r.flags);
    EXPECT_EQ(rEffect2D::isEntry2DReady(rec), r.ready);
    EXPECT_EQ(rEffect2D::getEntryAnim(rec) != nullptr, r.hasResource);
    // Both getters must give the same pointer whatever the entry's kind, so a non-null
    // getEntryModel() does not prove that the resource is a model. The type check below is what
    // tells an rModel from an rEffectAnim.
    EXPECT_EQ(rEffect2D::getEntryModel(rec), rEffect2D::getEntryAnim(rec));
    if (r.resourceType) {
      EXPECT_TRUE(rEffect2D::getEntryAnim(rec)->getDTI()->isKindOf(r.resourceType));
    }
  }
  const rEffect2D::cEntryResource* last = e->getEntryResource(u32(std::size(rows)));
  EXPECT_EQ(last->mLoadFlags, 0u);
  // The index equal to the count is the first one out of range and gives null.
  EXPECT_EQ(e->getEntryResource(e->getListNum()), nullptr);
  e->release();
  // The effect held the last references to its textures, animations and model, so a count above 0
  // here means that one of them leaked.
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(Effect2DFileTest, TexturesAreSharedAndRenderTargetsCountedOnlyWhenFound) {
  // Holding t0 before the effect loads gives a pointer to compare with and a reference count to
  // measure from.
  auto* shared = static_cast<rTexture*>(mpManager->requestResource(&rTexture::DTI, "fx\\t0", sResource::REQUEST_NOW));
  ASSERT_NE(shared, nullptr);
  const s32 before = shared->getRefCount();
  E2dBuilder b;
  // Three names but one usable target: fx\\nobody has no file and the last is empty, so
  // getRenderTargetNum() must be 1, not 3.
  b.renderTargets = {"fx\\target", "fx\\nobody", ""};
  b.textures = {"fx\\t1", "", "fx\\t0"};
  b.entries = {entry(KIND_SPRITE, E2dBuilder::particle("fx\\t0", "fx\\anim"))};
  rEffect2D* e = load(b);
  ASSERT_NE(e, nullptr);
  // The file's texture slot and the entry's both hold the one already loaded.
  EXPECT_EQ(e->getEntryResource(0)->mpTexture[0], shared);
  EXPECT_EQ(e->getTexture(2), shared);
  // One reference comes from the file's texture slot 2 and one from the entry's texture 0. Sharing
  // the object does not merge the references, and release() has to give back both.
  EXPECT_EQ(shared->getRefCount(), before + 2);
  EXPECT_NE(e->getTexture(0), nullptr);
  EXPECT_EQ(e->getTexture(1), nullptr);
  // A target no one made and no file holds leaves its slot empty.
  EXPECT_NE(e->getRenderTarget(0), nullptr);
  EXPECT_EQ(e->getRenderTarget(1), nullptr);
  EXPECT_EQ(e->getRenderTargetNum(), 1u);
  e->release();
  EXPECT_EQ(shared->getRefCount(), before);
  // Returns the test's own reference, taken before the load.
  shared->release();
}

TEST_F(Effect2DFileTest, AnEffectWithoutEntriesLoadsAndShowsItsSizes) {
  E2dBuilder b;
  rEffect2D* e = load(b);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->getListNum(), 0u);
  EXPECT_EQ(e->getRecordNum(), 0u);
  // With no entries the size is the payload plus 192. The two-entry file further down adds 48 for
  // each entry, so it expects the payload plus 96 + 192 = 288.
  EXPECT_EQ(e->getResourceSize(), e->getPayloadSize() + 192);
  KxPropertyList list;
  e->registerProperties(&list);
  ASSERT_NE(list.findProperty("mResourceSize"), nullptr);
  EXPECT_EQ(list.findProperty("mResourceSize")->getU32(), e->getPayloadSize() + 192);
  EXPECT_EQ(list.findProperty("mListNum")->getU32(), 0u);
  e->release();

  E2dBuilder two;
  two.entries = {entry(KIND_LINE, E2dBuilder::points(KIND_LINE, 0, 2)), entry(KIND_LINE, E2dBuilder::points(KIND_LINE, 0, 2))};
  e = load(two, "fx\\two");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->getResourceSize(), e->getPayloadSize() + 2 * 48 + 192);
  e->release();
}

TEST_F(Effect2DFileTest, ItSavesBackByteForByteAndClears) {
  E2dBuilder b;
  b.baseFps = 30.0f;
  b.textures[0] = "fx\\t0";
  // Sets one word of the settings block, so the byte comparison after saving covers that block
  // with a value chosen here.
  b.settings.u32at(4, 9);
  b.entries = {entry(KIND_SPRITE, E2dBuilder::particle("fx\\t0", "fx\\anim"))};
  const std::vector<u8> bytes = b.build();
  // This object is loaded straight from bytes and not requested, so the manager's count covers
  // just the resources the file names.
  rEffect2D e;
  ASSERT_TRUE(loadVector(e, bytes));
  EXPECT_EQ(e.getBaseFps(), 30.0f);
  bool ok = false;
  EXPECT_EQ(saveVector(e, &ok), bytes);
  EXPECT_TRUE(ok);
  e.clear();
  EXPECT_EQ(e.getPayload(), nullptr);
  EXPECT_EQ(e.getListNum(), 0u);
  EXPECT_EQ(e.getTexture(0), nullptr);
  EXPECT_EQ(e.getEntryResource(0), nullptr);
  EXPECT_FALSE(saveVector(e, &ok).size());
  // Checked while e is still alive: clear() itself must drop the texture and the animation,
  // without waiting for the destructor.
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(Effect2DFileTest, CorruptFilesAreRefusedBeforeAnythingIsKept) {
  E2dBuilder base;
  base.textures[0] = "fx\\t0";
  base.entries = {entry(KIND_SPRITE, E2dBuilder::particle("fx\\t0", "fx\\anim"))};
  const std::vector<u8> good = base.build();
  const u32 payload = u32(good.size() - HEADER_SIZE);
  // Each row overwrites width bytes at file offset at, lowest byte first. The block rows write 3
  // bytes at 1, 5, 9 and 13 within the entry, which changes the upper three bytes of a four-byte
  // word and leaves its lowest byte as it was. An offset equal to payload already points one past
  // the last payload byte.
  struct Row {
    const char* name;
    u64 at;
    u32 value;
    u32 width;
  } rows[] = {
      {"wrong magic", H_MAGIC, 0x00443246, 4},
      {"wrong version", H_VERSION, 0x20110714, 4},
      {"payload size 0", H_PAYLOAD_SIZE, 0, 4},
      {"payload past the file", H_PAYLOAD_SIZE, payload + 1, 4},
      {"entry count past the payload", H_LIST_NUM, 1000, 4},
      // A count that would size a record array of gigabytes.
      {"entry count near 2^32", H_LIST_NUM, 0xfffffff0u, 4},
      {"emitter block outside", E2dBuilder::fileOffset(E2dBuilder::entryOffset(0)) + 1, payload, 3},
      {"particle block outside", E2dBuilder::fileOffset(E2dBuilder::entryOffset(0)) + 5, payload + 16, 3},
      {"life block outside", E2dBuilder::fileOffset(E2dBuilder::entryOffset(0)) + 9, 0xffffff, 3},
      {"motion block outside", E2dBuilder::fileOffset(E2dBuilder::entryOffset(0)) + 13, payload, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<u8> bad = good;
    for (u32 k = 0; k < r.width; ++k) bad[r.at + k] = u8(r.value >> (8 * k));
    rEffect2D e;
    EXPECT_FALSE(loadVector(e, bad));
    EXPECT_EQ(e.getPayload(), nullptr);
    EXPECT_EQ(e.getListNum(), 0u);
  }
  // The last cut drops a single byte: the header still states the full payload, but the file holds
  // one byte less.
  for (size_t cut : {size_t(0), size_t(16), size_t(31), good.size() - 1}) {
    SCOPED_TRACE(cut);
    rEffect2D e;
    EXPECT_FALSE(loadVector(e, std::vector<u8>(good.begin(), good.begin() + cut)));
  }
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
  // The untouched file loads.
  rEffect2D e;
  // Shows that the refusals above come from the edits and the cuts, not from a base file that
  // could never load.
  EXPECT_TRUE(loadVector(e, good));
}

// The trail rows work out at 24 bytes a point: 3 points take 72, rounded up to 80, while 2 take
// 48, already a multiple of 16. A count of 0 gives an area of 0.
TEST(Effect2DRecords, ThePointAreaFollowsTheShapeAndCount) {
  struct Row {
    u32 kind;
    u8 shape, count;
    u32 bytes;
  } rows[] = {
      {KIND_LINE, SHAPE_TRAIL, 3, 80},   // 72 rounded up to 16
      {KIND_STRIP, SHAPE_FIGURE, 3, 80},
      {KIND_RIBBON, SHAPE_RAY, 5, 96},
      {KIND_LINE, 9, 2, 48},             // an unknown shape is a trail
      {KIND_RIBBON, SHAPE_RAY, 0, 0},
      {KIND_SPRITE, SHAPE_RAY, 5, 0},    // sprites have no point header
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind << " shape " << u32(r.shape) << " n " << u32(r.count));
    // The condition groups as (kind <= KIND_LINE && kind) ? kind : KIND_LINE, so a kind of 0 or
    // above KIND_LINE gets a block built as a line. The reader below is still given the row's own
    // kind, and that decides the expected size.
    const EflBlock b = E2dBuilder::points(r.kind <= KIND_LINE && r.kind ? r.kind : KIND_LINE, r.shape, r.count);
    const cParticleBlock p(cEffectPayload(b.bytes.data(), u32(b.bytes.size())), r.kind);
    EXPECT_EQ(p.pointHeader().pointAreaSize(), r.bytes);
  }
}

}  // namespace
