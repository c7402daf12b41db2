#pragma once
// The cast and sweep tests' fixture: a collision system of the test's own
// and meshes built from text or bytes, registered whole; all go with the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "tools/builders/SbcBuilder.h"

namespace kxtest {

class CollisionMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { mpSystem = new sCollision(); }
  void TearDown() override {
    delete mpSystem;
    mpSystem = nullptr;
    for (rCollision* m : mMeshes) m->release();
    mMeshes.clear();
  }
  void reset() {
    TearDown();
    SetUp();
  }
  s32 regist(const std::vector<u8>& bytes) {
    auto* mesh = new rCollision;
    KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    EXPECT_TRUE(mesh->load(&stream));
    mMeshes.push_back(mesh);
    return mpSystem->registSbc(mesh, 0xFFFFFFFF, 1, true);
  }
  s32 regist(const char* source) {
    SbcBuilder b;
    std::string error;
    EXPECT_TRUE(b.readSource(source, &error)) << error;
    return regist(b.build());
  }
  sCollision* mpSystem = nullptr;
  std::vector<rCollision*> mMeshes;
};

}  // namespace kxtest
