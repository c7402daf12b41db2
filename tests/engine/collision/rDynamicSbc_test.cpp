// The skinned collision mesh resource: files from the builder load, keep
// every table and save to the same bytes; broken counts and indices into
// other tables fail and leave the resource empty.
#include "engine/collision/rDynamicSbc.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KxStream.h"
#include "tools/builders/DscBuilder.h"

namespace {

using kxtest::DscBuilder;

// Takes the bytes by value because the stream needs a writable buffer. The buffer is gone when
// this returns, so the mesh must own its tables.
bool loadInto(rDynamicSbc& mesh, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return mesh.load(&in);
}

// The stream position after the save is taken as the file's length, so the result holds just the
// bytes written.
std::vector<u8> saved(rDynamicSbc& mesh) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(mesh.save(&out));
  const u8* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

// Four vertices on two slots, two triangles, two groups.
DscBuilder quad() {
  DscBuilder b;
  for (u32 i = 0; i < 4; ++i) {
    kxtest::DscVertex v;
    // Even vertices get slots {0, 1} and odd ones {1, 0}, so neighbours differ and a shifted table
    // would be noticed.
    v.joints = {u8(i & 1), u8(1 - (i & 1)), 0, 0};
    v.pos = {f32(i), f32(i * 2), 0.5f, 1};
    v.weights = {0.75f, 0.25f, 0, 0};
    b.vertices.push_back(v);
  }
  b.triangles = {{{0, 1, 2}, 7}, {{2, 1, 3}, 9}};
  b.joints.resize(2);
  // Element 12 of the flat matrix is row 3, column 0, and is read back as matrix[3][0].
  b.joints[1].matrix[12] = 3.0f;
  b.joints[1].extra[5] = 0x55;
  std::array<u8, 32> record{};
  // Only the last of the 32 bytes is set, which shows that the record is kept to its end.
  record[31] = 0xee;
  b.records = {record};
  // Joint 0 maps to slot 1 and joint 4 to slot 0; entries not set here stay at 255, the unused
  // mark.
  b.jointMap[0] = 1;
  b.jointMap[4] = 0;
  // The empty optional is the triangle count field: it lets the builder write the real count, and
  // the broken rows below fill it with a false one.
  b.groups = {{0x100, {0, 1}, std::nullopt}, {0x200, {1}, std::nullopt}};
  return b;
}

// The map starts at 255 and not at 0, because 0 is a valid slot.
TEST(rDynamicSbc, FreshMeshIsEmptyWithAMapOfUnusedJoints) {
  rDynamicSbc mesh;
  EXPECT_EQ(mesh.getAttr(), 18u);
  EXPECT_STREQ(mesh.getExtension(), "dsc");
  EXPECT_EQ(mesh.getVertexNum() + mesh.getTriangleNum() + mesh.getJointNum() + mesh.getGroupNum(), 0u);
  for (u32 i = 0; i < 256; ++i) EXPECT_EQ(mesh.getJointMap()[i], 255u) << i;
}

TEST(rDynamicSbc, LoadsEveryTableAndSavesTheBuilderBytes) {
  const std::vector<u8> bytes = quad().build();
  rDynamicSbc mesh;
  ASSERT_TRUE(loadInto(mesh, bytes));
  ASSERT_EQ(mesh.getVertexNum(), 4u);
  // The four joint bytes form one little-endian word: vertex 1 has {1, 0, 0, 0}, giving
  // 0x00000001, and vertex 0 has {0, 1, 0, 0}, giving 0x00000100.
  EXPECT_EQ(mesh.getVertexJoint()[1], 0x00000001u);
  EXPECT_EQ(mesh.getVertexJoint()[0], 0x00000100u);
  // Positions take four floats per vertex, so this is the y of vertex 3, built as 3 * 2 = 6.
  EXPECT_FLOAT_EQ(mesh.getVertexPos()[3 * 4 + 1], 6.0f);
  EXPECT_FLOAT_EQ(mesh.getVertexWeight()[2 * 4 + 1], 0.25f);
  ASSERT_EQ(mesh.getTriangleNum(), 2u);
  EXPECT_EQ(mesh.getTriangle()[1].vertex[2], 3u);
  EXPECT_EQ(mesh.getTriangle()[1].extra, 9u);
  ASSERT_EQ(mesh.getJointNum(), 2u);
  EXPECT_FLOAT_EQ(mesh.getJoint()[1].matrix[3][0], 3.0f);
  EXPECT_EQ(mesh.getJoint()[1].extra[5], 0x55u);
  ASSERT_EQ(mesh.getRecordNum32(), 1u);
  EXPECT_EQ(mesh.getRecord32()[31], 0xeeu);
  EXPECT_EQ(mesh.getJointMap()[0], 1u);
  EXPECT_EQ(mesh.getJointMap()[4], 0u);
  EXPECT_EQ(mesh.getJointMap()[1], 255u);
  ASSERT_EQ(mesh.getGroupNum(), 2u);
  EXPECT_EQ(mesh.getGroup(0)->word, 0x100u);
  EXPECT_EQ(mesh.getGroup(0)->triangleNum, 2u);
  EXPECT_EQ(mesh.getGroup(1)->pTriangle[0], 1u);
  // An index equal to the group count gives null, not an error.
  EXPECT_EQ(mesh.getGroup(2), nullptr);
  EXPECT_EQ(saved(mesh), bytes);
  mesh.clear();
  EXPECT_EQ(mesh.getVertexNum() + mesh.getTriangleNum() + mesh.getJointNum() + mesh.getGroupNum(), 0u);
  EXPECT_EQ(mesh.getVertexPos(), nullptr);
}

TEST(rDynamicSbc, MeshWithoutGroupsKeepsTheFilesMap) {
  DscBuilder b = quad();
  b.groups.clear();
  // Mixes unused entries with both valid slots: 3 gives 255, 4 gives 0 and 5 gives 1. The values
  // stay below the joint count of 2, as the load requires.
  for (u32 i = 0; i < 256; ++i) b.jointMap[i] = u8(i % 3 == 0 ? 255 : i % 2);
  const std::vector<u8> bytes = b.build();
  rDynamicSbc mesh;
  ASSERT_TRUE(loadInto(mesh, bytes));
  EXPECT_EQ(mesh.getGroupNum(), 0u);
  EXPECT_EQ(std::memcmp(mesh.getJointMap(), b.jointMap.data(), 256), 0);
  EXPECT_EQ(saved(mesh), bytes);
}

// A file with no entries in its tables is valid and must survive the round trip too.
TEST(rDynamicSbc, EmptyMeshLoads) {
  rDynamicSbc mesh;
  const std::vector<u8> bytes = DscBuilder().build();
  ASSERT_TRUE(loadInto(mesh, bytes));
  EXPECT_EQ(saved(mesh), bytes);
}

struct BadDsc {
  const char* name;
  // A plain function pointer; the lambdas in the table convert to it because they capture nothing.
  void (*breakIt)(DscBuilder&);
};

class rDynamicSbcBad : public ::testing::TestWithParam<BadDsc> {};

TEST_P(rDynamicSbcBad, FailsAndStaysEmpty) {
  DscBuilder b = quad();
  GetParam().breakIt(b);
  rDynamicSbc mesh;
  // A good file goes in first, so the failing load has to drop real contents and not merely leave
  // a fresh mesh alone.
  ASSERT_TRUE(loadInto(mesh, quad().build()));
  EXPECT_FALSE(loadInto(mesh, b.build()));
  EXPECT_EQ(mesh.getVertexNum() + mesh.getTriangleNum() + mesh.getJointNum() + mesh.getRecordNum32() +
                mesh.getGroupNum(),
            0u);
  EXPECT_EQ(mesh.getVertexPos(), nullptr);
  EXPECT_EQ(mesh.getGroup(0), nullptr);
  // The map must go back to 255 as well; the good file had set entries 0 and 4.
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(mesh.getJointMap()[i], 255u) << i;
}

// Each row spoils one thing in quad(), which has 4 vertices, 2 triangles and 2 joints, so 4, 2 and
// 2 are the first invalid indices. The huge counts also guard the size check against wrapping:
// 0x40000000 entries of four bytes are 2^32 bytes, which is 0 in 32 bits.
const BadDsc kBadDsc[] = {
    {"Magic", [](DscBuilder& b) { b.magic[3] = 'C'; }},
    {"Version", [](DscBuilder& b) { b.version = 2010092401; }},
    {"HeaderCut", [](DscBuilder& b) { b.cutAt = 27; }},
    {"Empty", [](DscBuilder& b) { b.cutAt = 0; }},
    {"VerticesPastEnd", [](DscBuilder& b) { b.vertexNumField = 0xffffffffu; }},
    {"TrianglesPastEnd", [](DscBuilder& b) { b.triangleNumField = 0x20000000u; }},
    {"JointsPastEnd", [](DscBuilder& b) { b.jointNumField = 0x04000000u; }},
    {"RecordsPastEnd", [](DscBuilder& b) { b.recordNumField = 0xffffffffu; }},
    {"GroupsPastEnd", [](DscBuilder& b) { b.groupNumField = 0xffffffffu; }},
    {"OneMoreGroup", [](DscBuilder& b) { b.groupNumField = 3; }},
    {"GroupTrianglesPastEnd", [](DscBuilder& b) { b.groups[0].triangleNumField = 0x40000000u; }},
    {"GroupOneMoreTriangle", [](DscBuilder& b) { b.groups[1].triangleNumField = 2; }},
    {"MapCut", [](DscBuilder& b) {
       // Without groups the joint map ends the file, so dropping one byte cuts the map. With
       // groups the same cut falls in the last triangle number, as in the next row.
       b.groups.clear();
       b.cutAt = b.build().size() - 1;
     }},
    {"LastTriangleNumberCut", [](DscBuilder& b) { b.cutAt = b.build().size() - 1; }},
    {"TriangleVertexAtCount", [](DscBuilder& b) { b.triangles[1].vertex[2] = 4; }},
    {"TriangleVertexFar", [](DscBuilder& b) { b.triangles[0].vertex[0] = 0xffff; }},
    {"GroupTriangleAtCount", [](DscBuilder& b) { b.groups[1].triangles[0] = 2; }},
    {"GroupTriangleFar", [](DscBuilder& b) { b.groups[0].triangles[1] = 0xffffffffu; }},
    {"MapSlotAtCount", [](DscBuilder& b) { b.jointMap[200] = 2; }},
    {"MapSlotBelowUnused", [](DscBuilder& b) { b.jointMap[255] = 254; }},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, rDynamicSbcBad, ::testing::ValuesIn(kBadDsc),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
