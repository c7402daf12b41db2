#include <gtest/gtest.h>

#include "engine/collision/sCollision.h"

namespace {

struct RecordCase {
  const KxDTI* record;
  const KxDTI* parent;
  size_t size;
};

// Each record made through its class record gets a block of its own size
// (under asan a short block is caught by the constructor's writes).
TEST(sCollisionRecord, EveryRecordIsCreatedThroughItsClassRecord) {
  using S = sCollision;
  const RecordCase cases[] = {
      {&S::ScrCollisionInfoBase::DTI, &KxObject::DTI, sizeof(S::ScrCollisionInfoBase)},
      {&S::ScrCollisionInfo::DTI, &S::ScrCollisionInfoBase::DTI, sizeof(S::ScrCollisionInfo)},
      {&S::ScrCollisionInfoFind::DTI, &S::ScrCollisionInfo::DTI, sizeof(S::ScrCollisionInfoFind)},
      {&S::ScrCollisionInfoFind4::DTI, &S::ScrCollisionInfo::DTI, sizeof(S::ScrCollisionInfoFind4)},
      {&S::ScrCollisionInfoCastConvex::DTI, &S::ScrCollisionInfoFind::DTI, sizeof(S::ScrCollisionInfoCastConvex)},
      {&S::ScrCollisionInfoAdjustPosition::DTI, &S::ScrCollisionInfoCastConvex::DTI,
       sizeof(S::ScrCollisionInfoAdjustPosition)},
      {&S::ScrCollisionInfoPreTraverse::DTI, &S::ScrCollisionInfo::DTI, sizeof(S::ScrCollisionInfoPreTraverse)},
      {&S::ScrCollisionInfoSegment::DTI, &S::ScrCollisionInfoFind::DTI, sizeof(S::ScrCollisionInfoSegment)},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.record->getName());
    EXPECT_EQ(c.record->getParent(), c.parent);
    EXPECT_GE(c.record->getSize(), c.size);
    KxObject* made = c.record->newInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDTI(), c.record);
    delete made;
  }
}

}  // namespace
