// Spirit vision's sense timing files ("sst"): what a new resource holds,
// every field through the writer and the reader, the bundle's sample as
// shipped through the resource manager, and the files the reader refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "game/special/rSpiritSenseTiming.h"
#include "tests/support/KxResourceFixture.h"

namespace {

std::string written(rSpiritSenseTiming& r) {
  KxMemoryStream out;
  // A failed save marks the test as failed but lets it go on with the bytes written so far.
  EXPECT_TRUE(r.save(&out));
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

bool loads(rSpiritSenseTiming& r, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

// Files with one list longer than the resource holds, written as the resource.
class WideSenses : public rSpiritSenseTiming {
  // Only the sense list is longer here, and the timings keep their proper number. The class below
  // does the reverse, so each file breaks one limit alone.
  KX_DECLARE_DTI(WideSenses)
 public:
  void registerProperties(KxPropertyList* list) override {
    list->addArray<KX_PROP_CLASS>("mSenseInfo", this, mWide, SENSE_INFO_NUM + 1);
    list->addArray<KX_PROP_CLASS>("mSenseTiming", this, mSenseTiming, TIMING_NUM);
  }
  cSpiritSenseInfo mWide[SENSE_INFO_NUM + 1];
};
class WideTimings : public rSpiritSenseTiming {
  KX_DECLARE_DTI(WideTimings)
 public:
  void registerProperties(KxPropertyList* list) override {
    list->addArray<KX_PROP_CLASS>("mSenseInfo", this, mSenseInfo, SENSE_INFO_NUM);
    list->addArray<KX_PROP_CLASS>("mSenseTiming", this, mWide, TIMING_NUM + 1);
  }
  cSpiritSenseTiming mWide[TIMING_NUM + 1];
};

// Unlike written, this takes the kind as an argument and always names the resource's own type. An
// object of a wide class therefore passes for a proper file up to its list.
std::string saved(KxObject* object, u16 kind) {
  KxMemoryStream out;
  KxSerializer s(KxSerializer::OBJECT_MAX);
  EXPECT_TRUE(s.saveXfs(&out, kind, object, KxSerializer::MODE_NORMAL, &rSpiritSenseTiming::DTI));
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

}  // namespace

KX_DEFINE_DTI(WideSenses, rSpiritSenseTiming, 0);
KX_DEFINE_DTI(WideTimings, rSpiritSenseTiming, 0);

TEST(rSpiritSenseTiming, ANewResourceHoldsEmptyNamesAndUnsetTimings) {
  auto r = std::make_unique<rSpiritSenseTiming>();
  EXPECT_STREQ(r->getExtension(), "sst");
  for (const cSpiritSenseInfo& i : r->mSenseInfo)
    for (const KxString& n : i.mSenseName) EXPECT_TRUE(n == "");
  for (const cSpiritSenseTiming& t : r->mSenseTiming) {
    // Time and sense use -1 for unset, as 0 is a valid sense index. The action has no such mark
    // and starts at 0.
    EXPECT_EQ(t.mTiming, -1);
    EXPECT_EQ(t.mSenseNo, -1);
    EXPECT_EQ(t.mAction, 0u);
    EXPECT_TRUE(t.mComment == "");
  }
}

TEST(rSpiritSenseTiming, TheWriterAndReaderKeepEveryField) {
  auto r = std::make_unique<rSpiritSenseTiming>();
  for (u32 i = 0; i < rSpiritSenseTiming::SENSE_INFO_NUM; ++i)
    for (u32 n = 0; n < cSpiritSenseInfo::NAME_NUM; ++n)
      r->mSenseInfo[i].mSenseName[n] = ("s" + std::to_string(i) + "_" + std::to_string(n)).c_str();
  for (u32 i = 0; i < rSpiritSenseTiming::TIMING_NUM; ++i) {
    cSpiritSenseTiming& t = r->mSenseTiming[i];
    // The values start at -3, so a negative time has to survive as well.
    t.mTiming = s32(i * 7) - 3;
    // Runs from -1 to 15: the unset mark and the index of each of the 16 sense infos.
    t.mSenseNo = s32(i % 17) - 1;
    t.mAction = i * 1000003u;
    t.mComment = ("note " + std::to_string(i)).c_str();
  }
  // The reader fills a fresh resource, so what matches below can only have come from the file.
  auto back = std::make_unique<rSpiritSenseTiming>();
  ASSERT_TRUE(loads(*back, written(*r)));
  for (u32 i = 0; i < rSpiritSenseTiming::SENSE_INFO_NUM; ++i)
    for (u32 n = 0; n < cSpiritSenseInfo::NAME_NUM; ++n)
      EXPECT_TRUE(back->mSenseInfo[i].mSenseName[n] == r->mSenseInfo[i].mSenseName[n]) << i << " " << n;
  for (u32 i = 0; i < rSpiritSenseTiming::TIMING_NUM; ++i) {
    const cSpiritSenseTiming &a = back->mSenseTiming[i], &b = r->mSenseTiming[i];
    EXPECT_EQ(a.mTiming, b.mTiming);
    EXPECT_EQ(a.mSenseNo, b.mSenseNo);
    EXPECT_EQ(a.mAction, b.mAction);
    EXPECT_TRUE(a.mComment == b.mComment) << i;
  }
}

TEST(rSpiritSenseTiming, BadFilesAreRefusedAndChangeNothing) {
  auto source = std::make_unique<rSpiritSenseTiming>();
  // One field away from its default, so the good file is not just a picture of a new resource.
  source->mSenseTiming[0].mTiming = 5;
  const std::string good = written(*source);
  auto senses = std::make_unique<WideSenses>();
  // Index 16 is the seventeenth entry, the one the resource has no room for. The timings below use
  // index 64 in the same way.
  senses->mWide[rSpiritSenseTiming::SENSE_INFO_NUM].mSenseName[2] = "extra";
  auto timings = std::make_unique<WideTimings>();
  timings->mWide[rSpiritSenseTiming::TIMING_NUM].mTiming = 3;
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"empty", ""},
      {"another kind", saved(source.get(), rSpiritSenseTiming::FILE_KIND + 1)},
      {"17 sense infos", saved(senses.get(), rSpiritSenseTiming::FILE_KIND)},
      {"65 timings", saved(timings.get(), rSpiritSenseTiming::FILE_KIND)},
      {"header only", good.substr(0, KxSerializer::HEADER_SIZE)},
      {"cut short", good.substr(0, good.size() - 6)},
  };
  for (const auto& row : rows) {
    auto r = std::make_unique<rSpiritSenseTiming>();
    // The files hold 5 or less than a full record here, never 77, and no name "kept". Both values
    // survive only if the reader checks the whole file before it stores anything.
    r->mSenseTiming[0].mTiming = 77;
    r->mSenseInfo[0].mSenseName[0] = "kept";
    EXPECT_FALSE(loads(*r, row.bytes)) << row.what;
    EXPECT_EQ(r->mSenseTiming[0].mTiming, 77) << row.what;
    EXPECT_TRUE(r->mSenseInfo[0].mSenseName[0] == "kept") << row.what;
  }
  // A null stream is refused with false, like a damaged file.
  EXPECT_FALSE(source->load(nullptr));
}

// Adds nothing to the fixture. It gives this test a suite name of its own, since the name
// rSpiritSenseTiming is already used with plain TEST.
class rSpiritSenseTimingRoad : public KxResourceFixture {};

TEST_F(rSpiritSenseTimingRoad, TheBundleSampleHoldsTheLinesOfItsSource) {
  // The manager takes its root when it is made, so the old one goes, the root is set and only then
  // is a new one made. It is kept in the fixture's own pointer.
  delete mpManager;
  nativeSetResourceRoot(KX_BUNDLE_FOLDER);
  mpManager = new sResource();
  auto* r = static_cast<rSpiritSenseTiming*>(
      mpManager->requestResource(&rSpiritSenseTiming::DTI, "movie\\sense\\sample", sResource::REQUEST_NOW));
  ASSERT_NE(r, nullptr) << "movie\\sense\\sample in the bundle";
  // spirit.txt: senses 0 "tone hum", 1 "light", 3 "cold draft still quiet";
  // timings (12, 0, 1, "the tone begins"), (30, 1, 0, ...), (45, 3, 2).
  EXPECT_TRUE(r->mSenseInfo[0].mSenseName[0] == "tone");
  EXPECT_TRUE(r->mSenseInfo[0].mSenseName[1] == "hum");
  // Names fill their slots from the front, and the slots left over stay empty.
  EXPECT_TRUE(r->mSenseInfo[0].mSenseName[2] == "");
  EXPECT_TRUE(r->mSenseInfo[1].mSenseName[0] == "light");
  // The source has no sense 2. Its entry stays empty and sense 3 keeps its index, which matters
  // because a timing refers to a sense by that number.
  EXPECT_TRUE(r->mSenseInfo[2].mSenseName[0] == "");
  EXPECT_TRUE(r->mSenseInfo[3].mSenseName[3] == "quiet");
  EXPECT_EQ(r->mSenseTiming[0].mTiming, 12);
  EXPECT_EQ(r->mSenseTiming[0].mAction, 1u);
  EXPECT_TRUE(r->mSenseTiming[0].mComment == "the tone begins");
  EXPECT_EQ(r->mSenseTiming[1].mSenseNo, 1);
  EXPECT_EQ(r->mSenseTiming[2].mTiming, 45);
  EXPECT_EQ(r->mSenseTiming[2].mSenseNo, 3);
  EXPECT_EQ(r->mSenseTiming[2].mAction, 2u);
  // Timings are stored one after another without gaps, so the first unset entry marks the end of
  // the list.
  EXPECT_EQ(r->mSenseTiming[3].mTiming, -1) << "three timings";
  mpManager->releaseResource(r);
}
