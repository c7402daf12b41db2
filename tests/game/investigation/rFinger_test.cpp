// The fingerprint resource: its file read into records of its own through the
// index tables, written back byte for byte, and refused whole when the file
// is short, damaged or promises more than it holds.
#include "game/investigation/rFinger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/render/rTexture.h"
#include "tools/builders/FngBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

using kxtest::FngBuilder;
using kxtest::FngPrint;
using kxtest::FngProfile;
using Finger = rFinger::cFingerParam;
using Prof = rFinger::cProfParam;

// The vector is taken by value because the stream needs a writable pointer, and it dies on return.
// Whatever a test reads from the resource afterwards must therefore come from the resource's own
// memory, not from these bytes.
bool load(rFinger& f, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return f.load(&in);
}

// A failed save yields an empty vector, whatever may already have reached the stream, so a caller
// can check the flag and the emptiness together.
std::vector<u8> saved(rFinger& f, bool* ok) {
  // The stream starts with no storage and owns what it grows, so the bytes have to be copied out
  // before it goes out of scope.
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  *ok = f.save(&out);
  // Writing began at 0, which makes the end position the number of bytes written; the buffer
  // itself may be larger.
  const u8* b = static_cast<const u8*>(out.getBuffer());
  return *ok ? std::vector<u8>(b, b + out.getPosition()) : std::vector<u8>();
}

// Three prints, offered in another order than stored, and two profiles.
FngBuilder sample() {
  // Each tuning value differs from the one a fresh resource holds, for example 160 against 180 for
  // the camera, so a field that load skipped would show up in a comparison.
  FngBuilder b;
  b.updateRange = 12.0f;
  b.updateRangeSub = 24.0f;
  b.cameraZ = 160.0f;
  b.panSpeed = 1.5f;
  b.startMotion = 2;
  b.powderNum = 8000;
  b.powderFew = 4000;
  b.powderSome = 1500;
  b.powderMin = 150;
  // The fields run path, HitId, x, y, Change, Tuto, ProfId, ChangeId, PixNum. The third print has
  // an empty path, which is a valid record.
  b.prints = {FngPrint{"ev\\tex\\p0", 10, 4.0f, 8.0f, false, true, 5, 0, 620},
              FngPrint{"ev\\tex\\p1", 11, 150.0f, 72.5f, true, false, 6, 5, 480},
              FngPrint{"", 12, 0.0f, 0.0f, false, false, 0, 0, 0}};
  // Position 0 leads to stored record 2, position 1 to record 0 and position 2 to record 1. No
  // position equals its record number, so code that mixes the two up fails.
  b.printIndex = {2, 0, 1};
  b.profiles = {FngProfile{true, 5, "ev\\tex\\q5"}, FngProfile{false, 6, ""}};
  b.profileIndex = {1, 0};
  return b;
}

// The state shared by a fresh resource and one whose load was refused. The ids 10 and 5 both exist
// in the sample, so a record left over from an earlier good load would be found here.
void expectEmpty(const rFinger& f) {
  EXPECT_EQ(f.getFingerParamNum(), 0u);
  EXPECT_EQ(f.getProfParamNum(), 0u);
  EXPECT_EQ(f.getFingerIndexNum(), 0u);
  EXPECT_EQ(f.getProfIndexNum(), 0u);
  EXPECT_EQ(f.getFingerParam(0), nullptr);
  EXPECT_EQ(f.getProfParam(0), nullptr);
  EXPECT_EQ(f.findFingerByHitId(10), -1);
  EXPECT_EQ(f.findProfParam(5), nullptr);
}

// The names come out in list order, so the comparisons also pin the order in which the properties
// are registered.
std::vector<std::string> names(KxObject& o) {
  KxPropertyList list;
  o.registerProperties(&list);
  std::vector<std::string> out;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) out.push_back(p->getName());
  return out;
}

TEST(rFinger, DefaultsAndRegisteredProperties) {
  rFinger f;
  EXPECT_EQ(f.getAttr(), 0x16u);
  EXPECT_STREQ(f.getExtension(), "fng");
  EXPECT_TRUE(f.postLoad());
  const rFinger::cTuning& t = f.getTuning();
  EXPECT_EQ(t.mUpdateRange, 10.0f);
  EXPECT_EQ(t.mUpdateRangeSub, 30.0f);
  EXPECT_EQ(t.mCameraZ, 180.0f);
  EXPECT_EQ(t.mPanSpeed, 1.0f);
  EXPECT_EQ(t.mStartMotion, -1);
  EXPECT_EQ(t.mPowderNum, 10000u);
  EXPECT_EQ(t.mPowderFew, 5000);
  EXPECT_EQ(t.mPowderSome, 2000);
  EXPECT_EQ(t.mPowderMin, 200);
  expectEmpty(f);
  // A default record carries HitId -1, and -1 is also the answer for "not found"; with no records
  // the two cannot be told apart, so the case with a real record is tested separately.
  EXPECT_EQ(f.findFingerByHitId(-1), -1);

  KxPropertyList list;
  f.registerProperties(&list);
  const KxProperty* print = list.findProperty(KX_PROP_CLASS, "mFingerParam");
  const KxProperty* prof = list.findProperty(KX_PROP_CLASS, "mProfParam");
  ASSERT_NE(print, nullptr);
  ASSERT_NE(prof, nullptr);
  EXPECT_EQ(print->getFieldClass(), &Finger::DTI);
  EXPECT_EQ(prof->getFieldClass(), &Prof::DTI);
  EXPECT_STREQ(Finger::DTI.getName(), "rFinger::cFingerParam");

  Finger p;
  EXPECT_EQ(names(p), (std::vector<std::string>{"Change", "Tuto", "Texture", "HitId", "Point", "ProfId", "ChangeId",
                                                "PixNum"}));
  EXPECT_EQ(p.HitId, -1);
  EXPECT_STREQ(p.getTexturePath(), "");
  EXPECT_EQ(p.getTexture(), nullptr);
  Prof q;
  EXPECT_EQ(names(q), (std::vector<std::string>{"set", "ProfId", "Texture"}));
  EXPECT_TRUE(q.set);
  EXPECT_EQ(q.ProfId, 0u);
}

TEST(rFinger, RecordsAreReachedThroughTheIndexTables) {
  const FngBuilder b = sample();
  rFinger f;
  ASSERT_TRUE(load(f, b.build()));
  EXPECT_EQ(f.getFingerParamNum(), 3u);
  EXPECT_EQ(f.getProfParamNum(), 2u);
  EXPECT_EQ(f.getTuning().mCameraZ, 160.0f);
  EXPECT_EQ(f.getTuning().mStartMotion, 2);
  EXPECT_EQ(f.getTuning().mPowderMin, 150);
  // Position 1 of the print table is stored record 0.
  const Finger* p = f.getFingerParam(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->HitId, 10);
  EXPECT_STREQ(p->getTexturePath(), "ev\\tex\\p0");
  EXPECT_TRUE(p->Tuto);
  EXPECT_EQ(p->PixNum, 620u);
  EXPECT_EQ(p->getTexture(), nullptr);
  const Finger* q = f.getFingerParam(2);
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->Change);
  EXPECT_EQ(q->ChangeId, 5u);
  EXPECT_EQ(q->ProfId, 6u);
  EXPECT_EQ(q->Point.y, 72.5f);
  EXPECT_EQ(f.getFingerParam(3), nullptr);
  // The search returns the position in the index table, not the stored record: HitId 10 is in
  // record 0, which position 1 names, and HitId 12 is in record 2, which position 0 names.
  EXPECT_EQ(f.findFingerByHitId(10), 1);
  EXPECT_EQ(f.findFingerByHitId(12), 0);
  EXPECT_EQ(f.findFingerByHitId(13), -1);
  ASSERT_NE(f.getProfParam(0), nullptr);
  EXPECT_FALSE(f.getProfParam(0)->set);
  EXPECT_EQ(f.getProfParam(2), nullptr);
  ASSERT_NE(f.findProfParam(5), nullptr);
  EXPECT_STREQ(f.findProfParam(5)->getTexturePath(), "ev\\tex\\q5");
  // Id 5 exists, so this also shows that the sign is not dropped in the comparison.
  EXPECT_EQ(f.findProfParam(-5), nullptr);
}

// The records start after the tables and their zero words, whatever the
// two index counts.
TEST(rFinger, RecordsStartAfterTheTablesRoundedTo16Bytes) {
  // The header takes 80 bytes and each index entry 4. With 3 + 2 entries the tables end at 100,
  // which rounds up to 112; with 2 + 2 they end at 96, already a multiple of 16, so nothing is
  // added; 1 + 8 ends at 116 and gives 128.
  const struct {
    u32 prints, profiles;
    u64 recordsAt;
  } rows[] = {{3, 2, 112}, {2, 2, 96}, {4, 4, 112}, {1, 1, 96}, {5, 1, 112}, {1, 8, 128}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.prints << " + " << r.profiles);
    FngBuilder b;
    for (u32 i = 0; i < r.prints; ++i) b.prints.push_back(FngPrint{"", s32(100 + i)});
    for (u32 j = 0; j < r.profiles; ++j) b.profiles.push_back(FngProfile{true, 20 + j, ""});
    // This checks the builder's own layout first. The load below then has to agree with it, and
    // reading the last record of each kind would expose a wrong start or a wrong record size.
    EXPECT_EQ(b.printOffset(0), r.recordsAt);
    rFinger f;
    ASSERT_TRUE(load(f, b.build()));
    EXPECT_EQ(f.getFingerParam(r.prints - 1)->HitId, s32(100 + r.prints - 1));
    EXPECT_EQ(f.getProfParam(r.profiles - 1)->ProfId, 20 + r.profiles - 1);
  }
}

TEST(rFinger, EntriesPastTheRecordsAnswerNullAndAreSkipped) {
  FngBuilder b;
  b.prints = {FngPrint{"", -1}, FngPrint{"", 7}};
  // With two records, 2 is the first entry out of range and 0xffffffff the largest possible. Load
  // accepts both, because only the counts decide whether a file is whole; the bad entries are
  // dealt with at lookup.
  b.printIndex = {2, 0, 1, 0xffffffffu};
  b.profiles = {FngProfile{true, 4, ""}};
  b.profileIndex = {1, 0};
  rFinger f;
  ASSERT_TRUE(load(f, b.build()));
  // The table's length is reported as stored, including the entries that lead nowhere, so a loop
  // over it must expect null.
  EXPECT_EQ(f.getFingerIndexNum(), 4u);
  EXPECT_EQ(f.getFingerParam(0), nullptr);
  EXPECT_EQ(f.getFingerParam(3), nullptr);
  EXPECT_EQ(f.findFingerByHitId(7), 2);
  // A record with HitId -1 is never found by -1.
  EXPECT_EQ(f.getFingerParam(1)->HitId, -1);
  // Position 1 does hold such a record, so a plain comparison would have returned 1.
  EXPECT_EQ(f.findFingerByHitId(-1), -1);
  EXPECT_EQ(f.getProfParam(0), nullptr);
  EXPECT_EQ(f.findProfParam(4), f.getProfParam(1));
  // Kept as the file has them.
  bool ok = false;
  EXPECT_EQ(saved(f, &ok), b.build());
  EXPECT_TRUE(ok);
}

TEST(rFinger, ALoadedFileSavesToTheBuildersBytes) {
  FngBuilder big = sample();
  // More than one write buffer of records.
  for (u32 i = 0; i < 20; ++i)
    big.prints.push_back(FngPrint{"ev\\tex\\p" + std::to_string(i), s32(i), f32(i), 1.0f, i % 2 == 0, i % 3 == 0,
                                  i, i + 1, 10 * i});
  // The sample's table names only three prints. Emptied, it is filled in by the builder for all 23
  // records.
  big.printIndex.clear();
  for (FngBuilder b : {sample(), big}) {
    rFinger f;
    ASSERT_TRUE(load(f, b.build()));
    bool ok = false;
    EXPECT_EQ(saved(f, &ok), b.build());
    EXPECT_TRUE(ok);
  }
  // Paths as long as their fields allow are written whole.
  FngBuilder longest = sample();
  // 263 characters and the closing zero fill the 264 bytes of the path field exactly.
  longest.prints[1].path = std::string(263, 'p');
  longest.profiles[0].path = std::string(263, 'q');
  {
    rFinger f;
    ASSERT_TRUE(load(f, longest.build()));
    EXPECT_EQ(std::string(f.findProfParam(5)->getTexturePath()), longest.profiles[0].path);
    bool ok = false;
    EXPECT_EQ(saved(f, &ok), longest.build());
  }
  // Bytes after the records are allowed and not kept.
  std::vector<u8> longer = sample().build();
  longer.resize(longer.size() + 5, 0xee);
  rFinger f;
  ASSERT_TRUE(load(f, longer));
  bool ok = false;
  EXPECT_EQ(saved(f, &ok), sample().build());
}

TEST(rFinger, AResourceMadeInMemorySavesTheSameWay) {
  const FngBuilder b = sample();
  rFinger f;
  // The two index counts come first, then the two record counts. The tables and records must exist
  // before the loops below can fill them.
  ASSERT_TRUE(f.build(3, 2, 3, 2));
  rFinger::cTuning t;
  t.mUpdateRange = 12.0f;
  t.mUpdateRangeSub = 24.0f;
  t.mCameraZ = 160.0f;
  t.mPanSpeed = 1.5f;
  t.mStartMotion = 2;
  t.mPowderNum = 8000;
  t.mPowderFew = 4000;
  t.mPowderSome = 1500;
  t.mPowderMin = 150;
  f.setTuning(t);
  for (u32 i = 0; i < 3; ++i) f.getFingerIndex()[i] = b.printIndex[i];
  for (u32 j = 0; j < 2; ++j) f.getProfIndex()[j] = b.profileIndex[j];
  for (u32 n = 0; n < 3; ++n) {
    const FngPrint& s = b.prints[n];
    // Records are reached here by stored number, past the index table, which is why they can be
    // filled in the order the builder stores them.
    Finger* r = f.getFingerRecord(n);
    ASSERT_TRUE(r->setTexturePath(s.path.c_str()));
    r->HitId = s.hitId;
    r->Point = KxVector2(s.x, s.y);
    r->Change = s.change;
    r->Tuto = s.tuto;
    r->ProfId = s.profId;
    r->ChangeId = s.changeId;
    r->PixNum = s.pixNum;
  }
  for (u32 n = 0; n < 2; ++n) {
    Prof* r = f.getProfRecord(n);
    ASSERT_TRUE(r->setTexturePath(b.profiles[n].path.c_str()));
    r->set = b.profiles[n].set;
    r->ProfId = b.profiles[n].profId;
  }
  EXPECT_EQ(f.getFingerRecord(3), nullptr);
  // 264 characters leave no room for the closing zero. The path is refused rather than cut, and
  // the record keeps its former one.
  EXPECT_FALSE(f.getFingerRecord(0)->setTexturePath(std::string(264, 'a').c_str()));
  EXPECT_STREQ(f.getFingerRecord(0)->getTexturePath(), "ev\\tex\\p0");
  bool ok = false;
  EXPECT_EQ(saved(f, &ok), b.build());
  EXPECT_TRUE(ok);
}

// Nothing to write without all four counts and both tables.
TEST(rFinger, SaveRefusesAResourceWithoutEveryCount) {
  const struct {
    u32 ni, nj, nf, np;
  } rows[] = {{0, 0, 0, 0}, {1, 1, 0, 1}, {1, 1, 1, 0}, {0, 1, 1, 1}, {1, 0, 1, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.ni << r.nj << r.nf << r.np);
    rFinger f;
    const bool built = f.build(r.ni, r.nj, r.nf, r.np);
    // Building fails only when an index count is zero. Zero records still build, as with 1, 1, 0,
    // 1, and it is the save that turns them down.
    EXPECT_EQ(built, r.ni && r.nj);
    // Starts out true so that the check below proves the save reported failure.
    bool ok = true;
    EXPECT_TRUE(saved(f, &ok).empty());
    EXPECT_FALSE(ok);
  }
}

// Every damaged file is refused whole, also over a resource that held a good
// one: the accessors answer as for an empty resource.
TEST(rFinger, DamagedFilesAreRefusedAndKeepNothing) {
  using namespace nFinger;
  const FngBuilder good = sample();
  const std::vector<u8> bytes = good.build();
  // Each change is made to a new sample, so a row carries just its own damage.
  auto with = [&](auto change) {
    FngBuilder b = sample();
    change(b);
    return b.build();
  };
  // Overwrites one 32-bit word in the finished file and leaves the length alone, so the count no
  // longer matches the bytes that follow.
  auto patched = [&](u64 at, u32 v) {
    std::vector<u8> b = bytes;
    kxtest::put32(b, at, v);
    return b;
  };
  // 312 times this count wraps to 56 in 32 bits.
  const u32 wrapping = 13765921;
  // The 79 and 80 byte rows sit on either side of a complete header; the second has readable
  // counts but no tables. The profile index count 0x40000000 times 4 bytes is exactly 2^32, which
  // becomes 0 in 32 bits, so sizes must be computed wider before they are compared with the file.
  const struct {
    const char* name;
    std::vector<u8> file;
  } rows[] = {
      {"empty", {}},
      {"shorter than the header", std::vector<u8>(bytes.begin(), bytes.begin() + 79)},
      {"header only", std::vector<u8>(bytes.begin(), bytes.begin() + 80)},
      {"one byte short", std::vector<u8>(bytes.begin(), bytes.end() - 1)},
      {"magic", with([](FngBuilder& b) { b.magic = 0x00474E47; })},
      {"version", with([](FngBuilder& b) { b.version = 0x15102701; })},
      {"no print index", with([](FngBuilder& b) { b.printIndexNumField = 0; })},
      {"no profile index", with([](FngBuilder& b) { b.profileIndexNumField = 0; })},
      {"a print more", with([](FngBuilder& b) { b.printNumField = 4; })},
      {"a profile more", with([](FngBuilder& b) { b.profileNumField = 3; })},
      {"print index past the file", patched(H_FINGER_INDEX_NUM, 0xffffffffu)},
      {"profile index past the file", patched(H_PROF_INDEX_NUM, 0x40000000u)},
      {"print count wrapping 32 bits", patched(H_FINGER_NUM, wrapping)},
      {"profile count past the file", patched(H_PROF_NUM, 0xffffffffu)},
      {"print path without its zero", with([](FngBuilder& b) { b.unterminatedPrint = 2; })},
      {"profile path without its zero", with([](FngBuilder& b) { b.unterminatedProfile = 0; })},
  };
  // The full product is 4294967352, or 2^32 + 56. Cut to 32 bits, the prints would seem to need
  // only 56 bytes and the count would pass a size check.
  static_assert(u32(312u * 13765921u) == 56u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    rFinger fresh;
    EXPECT_FALSE(load(fresh, r.file));
    expectEmpty(fresh);
    // The second resource first holds a good file, so the refused load has to drop the old records
    // as well as the new ones.
    rFinger reused;
    ASSERT_TRUE(load(reused, bytes));
    EXPECT_FALSE(load(reused, r.file));
    expectEmpty(reused);
    // The tuning returns to its default of 180 instead of keeping the sample's 160.
    EXPECT_EQ(reused.getTuning().mCameraZ, 180.0f);
    bool ok = true;
    saved(reused, &ok);
    EXPECT_FALSE(ok);
  }
}

// A texture handed to a record is held until the record goes: at the next
// load and at destruction.
TEST(rFinger, RecordTexturesAreReleasedWithTheirRecords) {
  // The count starts at 1 for the reference held here, which keeps the object alive for the checks
  // after the resource is gone.
  auto* texture = new rTexture;
  {
    rFinger f;
    ASSERT_TRUE(load(f, sample().build()));
    f.getFingerParam(0)->setTexture(texture);
    f.getProfParam(1)->setTexture(texture);
    // One reference from here and one from each of the two records.
    EXPECT_EQ(texture->getRefCount(), 3);
    // Loading again replaces the records, so both references are given back even though the file
    // is the same, and the new records start without a texture.
    ASSERT_TRUE(load(f, sample().build()));
    EXPECT_EQ(texture->getRefCount(), 1);
    EXPECT_EQ(f.getFingerParam(0)->getTexture(), nullptr);
    f.getFingerParam(1)->setTexture(texture);
    EXPECT_EQ(texture->getRefCount(), 2);
  }
  EXPECT_EQ(texture->getRefCount(), 1);
  // Gives back the reference from creation, the last one left.
  texture->release();
}

}  // namespace
