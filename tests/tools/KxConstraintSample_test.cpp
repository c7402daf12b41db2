// The bundle's constraint files: the figure's spring chain and collision
// shapes are written from their source where the resource manager reads them,
// load with the records the source describes, and bad lines are refused with
// their number.
#include "tools/bundle/KxConstraintSample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/constraint/nConstraintFile.h"
#include "engine/constraint/rChainCol.h"
#include "engine/constraint/rCnsTinyChain.h"
#include "engine/core/KxStream.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

// Uses EXPECT because ASSERT returns without a value and so works only in void functions. After a
// failed parse the sample is still returned, and the caller's size checks stop the test.
KxConstraintSample sample() {
  KxConstraintSample s;
  std::string error;
  EXPECT_TRUE(kxParseConstraintSample(
      KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/constraints/figure.txt"), &s, &error))
      << error;
  return s;
}

// Resource paths use backslashes, which become slashes for the disk: folder "resource", path
// "chara\sample\figure" and extension "ctc" give resource/chara/sample/figure.ctc under the bundle
// folder.
std::string bundleFile(const char* folder, const std::string& path, const char* extension) {
  std::string file = std::string(KX_BUNDLE_FOLDER) + "/" + folder + "/" + path + "." + extension;
  for (char& c : file)
    if (c == '\\') c = '/';
  return KxTestFileRoot::readFile(file);
}

// Takes the bytes by value, which gives the stream a buffer that lives until load returns.
template <class R>
bool loadText(R& r, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

TEST(ConstraintSampleBundle, TheFigureHasAChainOverItsSpineAndASphereOnJointOne) {
  const KxConstraintSample s = sample();
  // These counts guard the [0] accesses that follow; an empty vector would otherwise be read out
  // of range.
  ASSERT_EQ(s.chains.size(), 1u);
  ASSERT_EQ(s.shapes.size(), 1u);
  EXPECT_EQ(s.chains[0].path, "chara\\sample\\figure");
  EXPECT_EQ(s.shapes[0].path, "chara\\sample\\figure");

  rCnsTinyChain chain;
  // Chains are read from the "resource" folder, while the collision shapes further down come from
  // "nativeIOS".
  ASSERT_TRUE(loadText(chain, bundleFile("resource", s.chains[0].path, "ctc")));
  const kxtest::CtcBuilder& want = s.chains[0].file;
  EXPECT_EQ(chain.mPri, want.pri);
  EXPECT_EQ(chain.mID, want.id);
  EXPECT_EQ(chain.getHeader().mStepTime, want.stepTime);
  EXPECT_EQ(chain.getHeader().mSolveAngNum, want.solveAngNum);
  ASSERT_EQ(chain.getGroupNum(), 1u);
  EXPECT_EQ(chain.getGroup(0)->mSpringCoef, want.groups[0].springCoef);
  EXPECT_EQ(chain.getGroup(0)->mGravity[1], want.groups[0].gravity[1]);
  ASSERT_EQ(chain.getNodeNum(), 3u);
  for (u32 n = 0; n < 3; ++n) {
    // Node n drives joint n, so the chain covers joints 0, 1 and 2 in order.
    EXPECT_EQ(chain.getNode(n)->mJointNo, n);
    EXPECT_EQ(chain.getNode(n)->mR, want.groups[0].nodes[n].r);
    EXPECT_EQ(chain.getNode(n)->mMass, want.groups[0].nodes[n].mass);
    // Spheres, so that a collision turned on meets the chain as shipped.
    EXPECT_EQ(chain.getNode(n)->mShapeObject, 1u) << n;
    EXPECT_EQ(chain.getNode(n)->mShapeScroll, 1u) << n;
  }

  rChainCol shapes;
  ASSERT_TRUE(loadText(shapes, bundleFile("nativeIOS", s.shapes[0].path, "ccl")));
  ASSERT_EQ(shapes.getRecordNum(), 1u);
  // Records are raw bytes, read through the offsets that nConstraintFile defines.
  EXPECT_EQ(shapes.getRecord(0)[nConstraintFile::CCL_TYPE_AT], nConstraintFile::CCL_SPHERE);
  EXPECT_EQ(shapes.getRecord(0)[nConstraintFile::CCL_JOINT_AT], 1);
}

TEST(ConstraintSampleBundle, EveryShapeKindParses) {
  KxConstraintSample s;
  std::string error;
  // The capsule names two joints, 1 and 2, before its points. The box ends with three angles, so
  // the 1.5 is angles[1].
  ASSERT_TRUE(kxParseConstraintSample("shapes a\nsphere 1 0 0 0 1\ncapsule 1 2 0 0 0 0 1 0 0.5\n"
                                      "box 4 1 2 3 0.5 0.5 0.5 0 1.5 0\n",
                                      &s, &error))
      << error;
  ASSERT_EQ(s.shapes[0].file.shapes.size(), 3u);
  EXPECT_EQ(s.shapes[0].file.shapes[1].type, nConstraintFile::CCL_CAPSULE);
  EXPECT_EQ(s.shapes[0].file.shapes[1].joint2, 2);
  EXPECT_EQ(s.shapes[0].file.shapes[2].type, nConstraintFile::CCL_BOX);
  EXPECT_EQ(s.shapes[0].file.shapes[2].angles[1], 1.5f);
}

TEST(ConstraintSampleBundle, OptionalFieldsSetTransferForceAttachElasticityLimitAndShapes) {
  KxConstraintSample s;
  std::string error;
  // The group's optional pair is 0.5 for force transfer and 3 for attributes. Node 4 adds attach,
  // elasticity and an angle limit, node 5 leaves all of them out, and node 6 adds the two shape
  // fields as well.
  ASSERT_TRUE(kxParseConstraintSample(
      "chain a 1 2\ngroup 0 0 0 -1 0 0.5 3\nnode 4 1 1 1 0.75 90\nnode 5 1 1\nnode 6 1 1 0 1 0 2 1\n", &s, &error))
      << error;
  const kxtest::CtcGroup& g = s.chains[0].file.groups[0];
  EXPECT_EQ(g.transForceCoef, 0.5f);
  // The 3 in the source is stored shifted up by eight bits, giving 0x300.
  EXPECT_EQ(g.attr, 0x300u);
  EXPECT_EQ(g.nodes[0].attach, 1u);
  EXPECT_EQ(g.nodes[0].elasticCoef, 0.75f);
  EXPECT_EQ(g.nodes[0].angleMode, 1u);
  // The source gives the limit in degrees and the file holds radians: 90 becomes 1.5707964. A
  // limit other than zero comes with angle mode 1.
  EXPECT_FLOAT_EQ(g.nodes[0].angleLimit, 1.5707964f);
  // Optional fields left out of a node line read as zero here.
  EXPECT_EQ(g.nodes[1].attach, 0u);
  EXPECT_EQ(g.nodes[1].angleMode, 0u);
  EXPECT_EQ(g.nodes[0].shapeObject, 0u);
  EXPECT_EQ(g.nodes[0].shapeScroll, 0u);
  EXPECT_EQ(g.nodes[2].shapeObject, 2u);
  EXPECT_EQ(g.nodes[2].shapeScroll, 1u);
}

// Optional fields come in whole sets: a group's last two together, a node's attach, elasticity and
// limit together, then both shapes. A partial set is refused, as is a field too many. Ranges count
// too: joint 256 and shape 3 fail, though shape 2 is accepted above. A line must also suit its
// block, so a sphere in a chain or a node among shapes fails. The last row shows that blank and
// comment lines count towards the number.
TEST(ConstraintSampleBundle, BadLinesAreRefusedWithTheirNumber) {
  const struct {
    std::string text;
    const char* line;
  } rows[] = {
      {"group 0 0 0 0 0\n", "line 1"},
      {"chain a 1\n", "line 1"},
      {"chain a 1 2 3\n", "line 1"},
      {"chain a 1 2\nnode 0 1 1\n", "line 2"},
      {"chain a 1 2\ngroup 0 0 0 0\n", "line 2"},
      {"chain a 1 2\ngroup 0 0 0 0 0\nnode 256 1 1\n", "line 3"},
      {"chain a 1 2\ngroup 0 0 0 0 0\nnode 0 1 1 4 1 0\n", "line 3"},
      {"chain a 1 2\ngroup 0 0 0 0 0\nnode 0 1 1 1 1\n", "line 3"},
      {"chain a 1 2\ngroup 0 0 0 0 0\nnode 0 1 1 1 1 0 1\n", "line 3"},
      {"chain a 1 2\ngroup 0 0 0 0 0\nnode 0 1 1 1 1 0 3 0\n", "line 3"},
      {"chain a 1 2\ngroup 0 0 0 0 0\nnode 0 1 1 1 1 0 1 1 1\n", "line 3"},
      {"chain a 1 2\ngroup 0 0 0 0 0 1\n", "line 2"},
      {"chain a 1 2\nsolver 1 1 1 1 1 1 2\n", "line 2"},
      {"chain a 1 2\nsphere 1 0 0 0 1\n", "line 2"},
      {"shapes a\nsphere 1 0 0 0\n", "line 2"},
      {"shapes a\ncapsule 1 0 0 0 0 0 1 0\n", "line 2"},
      {"shapes a\nbox 1 0 0 0 1 1 1 0 0\n", "line 2"},
      {"shapes a\nnode 0 1 1\n", "line 2"},
      {"shapes\n", "line 1"},
      {"\n# a comment\nspring 1\n", "line 3"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    KxConstraintSample s;
    std::string error;
    EXPECT_FALSE(kxParseConstraintSample(r.text, &s, &error));
    EXPECT_EQ(error.rfind(r.line, 0), 0u) << error;
  }
}

}  // namespace
