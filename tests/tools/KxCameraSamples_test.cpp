// The bundle's camera lists: every listed list loads from the built bundle
// with its cuts as the source describes them; bad lines are refused with
// their number.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/model/rCameraList.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/bundle/KxCameraSample.h"

namespace {

// Parses the text source again and uses the result as the expectation, so a list that is missing
// from the built bundle or differs in a checked field fails under its own path.
TEST(CameraSampleBundle, EveryListedListLoadsFromTheBundle) {
  std::vector<KxCameraListSample> lists;
  std::string error;
  ASSERT_TRUE(kxParseCameraList(KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/cameras.txt"), &lists,
                                &error))
      << error;
  // An empty source would let the loop below pass without checking anything.
  ASSERT_FALSE(lists.empty());
  // Requests resolve against this root, so it is set before the first one and put back to null at
  // the end.
  nativeSetResourceRoot(KX_BUNDLE_FOLDER);
  auto* resources = new sResource();
  for (const KxCameraListSample& want : lists) {
    SCOPED_TRACE(want.path);
    auto* l = static_cast<rCameraList*>(
        resources->requestResource(&rCameraList::DTI, want.path.c_str(), sResource::REQUEST_NOW));
    ASSERT_NE(l, nullptr) << "not in the bundle";
    ASSERT_EQ(l->getCutNum(), want.file.cuts.size());
    for (u32 i = 0; i < l->getCutNum(); ++i) {
      const auto& cut = want.file.cuts[i];
      const rCameraList::Cut* got = l->getCut(i);
      // A cut may be absent in the source, and the resource must then return null for that index;
      // indices have to match, gaps included.
      ASSERT_EQ(got != nullptr, cut.has_value()) << "cut " << i;
      if (!got) continue;
      EXPECT_EQ(got->frameNum, cut->frameCount);
      EXPECT_EQ(got->fovType, cut->fovType);
      EXPECT_EQ(got->nearPlane, cut->nearPlane);
      EXPECT_EQ(got->fade[3], cut->fade[3]);
      EXPECT_EQ(got->eye.format, cut->eye.format);
      // The eye starts at its first key.
      const KxVector4 eye = rCameraList::evalCutPosition(*got, 0.0f);
      // Sampling at frame 0 must give the first key's value. The tolerance allows for rounding in
      // the stored key.
      EXPECT_NEAR(eye.x, cut->eye.keys[0].value[0], 1e-3f);
      EXPECT_NEAR(eye.z, cut->eye.keys[0].value[2], 1e-3f);
    }
    // Gives back the reference taken by the request while the manager still exists.
    l->release();
  }
  delete resources;
  nativeSetResourceRoot(nullptr);
}

TEST(CameraSampleBundle, BadLinesAreRefusedWithTheirNumber) {
  struct Row {
    const char* text;
    const char* line;
  } rows[] = {
      {"cut 10 0 0 0\n", "line 1"},
      {"list a\ncut 10 2 0 0\n", "line 2"},
      {"list a\neye 3 0 0 0 0\n", "line 2"},
      {"list a\ncut 10 0 0 0\neye 3 0 0 0 5\n", "line 3"},        // no last key
      {"list a\ncut 10 0 0 0\neye 10 0 0 0 0\n", "line 3"},       // no encoder
      {"list a\ncut 10 0 0 0\nrotation 6 0 0 0 0\n", "line 3"},   // a component short
      {"list a\ncut 10 0 0 0\nfov 6 1 1\n", "line 3"},
      {"list a\ncut 10 0 0 0\nfov 2 40 0 1 0\n", "line 3"},
      {"list a\ncut 10 0 0 0 pan 1 2 3\n", "line 2"},
      {"list a\nzoom 1\n", "line 2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::vector<KxCameraListSample> lists;
    std::string error;
    EXPECT_FALSE(kxParseCameraList(r.text, &lists, &error));
    EXPECT_EQ(error.rfind(r.line, 0), 0u) << error;
  }
}

}  // namespace
