// The sample evidence's archive: its directory holds what the evidence check
// asks for, each member as the bundle wrote it, and the face's mesh is the
// one part the decide hits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/collision/rCollision.h"
#include "engine/core/rArchive.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/rMaterial.h"
#include "game/investigation/rFinger.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/SbcBuilder.h"

namespace {

// Reads from the built bundle rather than the data folder, so the test below sees the archive as
// it was written out.
std::string bundleFile(const std::string& relative) {
  return KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + relative);
}

TEST(EvidenceArchiveSample, TheDirectoryHoldsTheClocksModelMotionsPrintsAndMesh) {
  const std::string arc = bundleFile("archive/evidence_clock.arc");
  ASSERT_GE(arc.size(), rArchive::HEADER_SIZE);
  u16 count = 0;
  // The member count is the two bytes at offset 6 of the header. They are copied out because the
  // string's bytes carry no alignment promise for a u16, and the size check above keeps the read
  // in range.
  std::memcpy(&count, arc.data() + 6, 2);
  // Compared by index, so the order of the directory matters. Four of the five members share one
  // path and differ only in their class id.
  const struct {
    const char* path;
    const KxDTI* type;
  } want[] = {{"evidence\\sample\\clock", &rMaterial::DTI},
              {"evidence\\sample\\clock", &rModel::DTI},
              {"evidence\\sample\\case", &rMotionList::DTI},
              {"evidence\\sample\\clock", &rFinger::DTI},
              {"evidence\\sample\\clock", &rCollision::DTI}};
  // Fatal on purpose, since the loop below uses count to index want.
  ASSERT_EQ(count, std::size(want));
  ASSERT_GE(arc.size(), rArchive::HEADER_SIZE + count * rArchive::ENTRY_SIZE);
  for (u32 i = 0; i < count; ++i) {
    rArchive::Entry e;
    std::memcpy(&e, arc.data() + rArchive::HEADER_SIZE + i * rArchive::ENTRY_SIZE, sizeof e);
    SCOPED_TRACE(i);
    EXPECT_STREQ(e.path, want[i].path);
    EXPECT_EQ(e.classId, want[i].type->getId());
    EXPECT_GT(e.getUnpackedSize(), 0u);
  }
}

TEST(EvidenceArchiveSample, TheFaceIsTheOnePartHitOne) {
  kxtest::SbcBuilder face;
  std::string error;
  // Parses the mesh's text source, not the archive member.
  ASSERT_TRUE(face.readSource(KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/collision/clock.txt"), &error))
      << error;
  ASSERT_EQ(face.parts.size(), 1u);
  EXPECT_EQ(face.parts[0].userId, 1);
}

}  // namespace
