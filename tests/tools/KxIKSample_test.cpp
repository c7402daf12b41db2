// The bundle's IK chain: written from its XML source where the resource
// manager reads it, it loads as the source describes, and sources that are
// no sound chain are refused.
#include "tools/bundle/KxIKSample.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/constraint/rCnsIK.h"
#include "engine/core/KxStream.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

std::string source() { return KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/constraints/ik.xml"); }

// Takes the bytes by value because the stream wants a pointer to writable memory. The copy lives
// until load has returned, so the stream never outlasts its buffer.
bool loadBytes(rCnsIK& r, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

TEST(IKSample, TheFiguresChainIsInTheBundle) {
  const std::string file = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/chara/sample/figure.ik");
  std::string error;
  // Builds the file afresh from the source, so a bundle that was not rebuilt after a change to
  // ik.xml fails the comparison below.
  const std::string written = kxIKFile(source(), &error);
  ASSERT_FALSE(written.empty()) << error;
  // A plain truth check, so that a mismatch prints the message and not two binary strings.
  EXPECT_TRUE(file == written) << "the bundle holds what the source makes";
  rCnsIK ik;
  ASSERT_TRUE(loadBytes(ik, file));
  EXPECT_EQ(ik.mJointNum, 3);
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(ik.mJoint[i].mJntNo, i);
  // The chain has three joints, 0 to 2. The entry after them carries -1, the mark of an entry
  // without a joint.
  EXPECT_EQ(ik.mJoint[3].mJntNo, -1);
  EXPECT_EQ(ik.mPri, 1200u);
  EXPECT_EQ(ik.mDir, 1);
}

TEST(IKSample, SourcesThatAreNoSoundChainAreRefused) {
  const std::string good = source();
  // Returns a copy of the good source with the first occurrence of from replaced. If the XML
  // changes so that the text is no longer found, the failure names it, which tells a stale pattern
  // from a parser that accepts too much.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  // Each edited row changes one thing in a source that is otherwise accepted, so the refusal can
  // be put down to that change. The -1 goes to joint 1, the middle of the three, leaving a hole
  // inside the counted entries.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no chain", with("name=\"mJointNum\" value=\"3\"", "name=\"mJointNum\" value=\"0\"")},
      {"more entries than there are", with("name=\"mJointNum\" value=\"3\"", "name=\"mJointNum\" value=\"17\"")},
      {"an entry without a joint", with("name=\"mJntNo\" value=\"1\"", "name=\"mJntNo\" value=\"-1\"")},
      {"a root of another class", with("<class name=\"rCnsIK\" type=\"rCnsIK\">",
                                       "<class name=\"rCnsIK\" type=\"rCnsTinyChain\">")},
      {"no XML", "chain 0 1 2"},
  };
  for (const auto& c : cases) {
    std::string error;
    // An empty result is how kxIKFile signals refusal, and it must come with a message.
    EXPECT_TRUE(kxIKFile(c.text, &error).empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
