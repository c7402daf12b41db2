/*
 * Checks how a resource packs its state, quality and tag into one word, what it shows through its
 * property list, and when it may write its file. The first tests use a plain blob that no manager
 * knows. The save tests run on a fixture that supplies a file root and requests, because a blob
 * has to be made by a request there to become savable.
 */
#include "engine/core/cResource.h"

#include <gtest/gtest.h>

#include "engine/core/KxFile.h"
#include "engine/core/KxPropertyList.h"
#include "tests/support/KxResourceFixture.h"

namespace {

TEST(cResource, FreshResourceHasQualityTwoAndOneReference) {
  rTestBlob* r = new rTestBlob;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->getQuality(), 2u);
  EXPECT_EQ(r->getState(), 0u);
  EXPECT_EQ(r->getTag(), 0u);
  EXPECT_EQ(r->getRefCount(), 1);
  EXPECT_EQ(r->getTagWord(), 0x400u);
  EXPECT_STREQ(r->getPath(), "");
  r->release();  // no manager: the last reference deletes it
}

TEST(cResource, TagWordSettersKeepTheOtherFields) {
  rTestBlob r;
  // State is the low 9 bits, so 0x3FF is cut to 0x1FF. The fresh quality of 2 sits above it at 2
  // << 9 = 0x400, which gives 0x5FF together.
  r.setState(0x3FF);
  EXPECT_EQ(r.getTagWord(), 0x5FFu);
  EXPECT_EQ(r.getState(), 0x1FFu);
  EXPECT_EQ(r.getQuality(), 2u);
  // Quality has 3 bits: 9 is binary 1001 and loses its top bit, leaving 1 without touching the
  // state.
  r.setQuality(9);
  EXPECT_EQ(r.getQuality(), 1u);
  EXPECT_EQ(r.getState(), 0x1FFu);
  r.setTag(0xABCDE);
  EXPECT_EQ(r.getTag(), 0xABCDEu);
  EXPECT_EQ(r.getQuality(), 1u);
  EXPECT_EQ(r.getState(), 0x1FFu);
  r.setTag(0x1FFFFF);  // 20 bits are kept
  EXPECT_EQ(r.getTag(), 0xFFFFFu);
}

TEST(cResource, PropertiesInOrderWithTheirFlags) {
  rTestBlob r;
  KxPropertyList list;
  r.registerProperties(&list);
  struct Row {
    const char* name;
    u16 type;
    u16 flags;
  };
  const Row rows[] = {
      {"mPath", KX_PROP_CSTRING, 0x83}, {"mID", KX_PROP_U64, 0x3},     {"mRefCount", KX_PROP_S32, 0x3},
      {"mSize", KX_PROP_U32, 0x3},      {"mAttr", KX_PROP_U32, 0x3},   {"mTag", KX_PROP_U32, 0x83},
      {"mState", KX_PROP_U32, 0x83},    {"mQuality", KX_PROP_U32, 0x91},
  };
  // The count is asserted first, so the loop never asks for a property past the end of the list.
  ASSERT_EQ(list.getCount(), std::size(rows));
  for (u32 i = 0; i < std::size(rows); ++i) {
    KxProperty* p = list.getProperty(i);
    EXPECT_STREQ(p->getName(), rows[i].name);
    EXPECT_EQ(p->getType(), rows[i].type) << rows[i].name;
    EXPECT_EQ(p->getFlags(), rows[i].flags) << rows[i].name;
  }
  // The atomics read as their plain widths; the accessors reach the tag word.
  r.setState(0x11);
  EXPECT_EQ(list.findProperty("mRefCount")->getS32(), 1);
  EXPECT_EQ(list.findProperty("mState")->getU32(), 0x11u);
  list.findProperty("mQuality")->setU32(4);
  EXPECT_EQ(r.getQuality(), 4u);
}

using cResourceSave = KxResourceFixture;

TEST_F(cResourceSave, OnlyASavableResourceWritesItsFile) {
  rTestBlob plain;
  const std::string target = mRoot.at("plain.out");
  EXPECT_FALSE(plain.saveFile(target.c_str()));
  EXPECT_FALSE(KxFile::isExist(target.c_str()));

  // A made blob is savable; without a path it goes to its own file.
  rTestMadeBlob* made = static_cast<rTestMadeBlob*>(
      request("saved", sResource::REQUEST_NOW | sResource::REQUEST_CREATE, &rTestMadeBlob::DTI));
  ASSERT_NE(made, nullptr);
  // Set before saving, so that finding it gone afterwards shows that a successful save clears it.
  made->addState(cResource::STATE_MODIFIED);
  ASSERT_TRUE(made->saveFile(nullptr));
  EXPECT_EQ(mRoot.read("resource/saved.tmb"), "made");
  EXPECT_FALSE(made->getState() & cResource::STATE_MODIFIED);
  // Gives back the reference that the request handed out.
  made->release();
}

TEST_F(cResourceSave, FileTimeIsZeroForAMissingFile) {
  rTestBlob r;
  EXPECT_EQ(r.getFileTime(mRoot.at("none.tbl").c_str()).get(), 0);
  ASSERT_TRUE(writeResource("here.tbl", "x"));
  EXPECT_GT(r.getFileTime(mRoot.at("resource/here.tbl").c_str()).get(), 0);
}

}  // namespace
