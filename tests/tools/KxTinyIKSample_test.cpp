// The bundle's light IK: written from its XML source where the resource
// manager reads it, it loads as the source describes, and sources that are
// no sound chain are refused.
#include "tools/bundle/KxTinyIKSample.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/constraint/rCnsTinyIK.h"
#include "engine/core/KxStream.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

std::string source() { return KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/constraints/tik.xml"); }

// The bytes are taken by value, so the stream reads a buffer that belongs to this call and the
// caller's string stays as it was.
bool loadBytes(rCnsTinyIK& r, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

TEST(TinyIKSample, TheFiguresChainIsInTheBundle) {
  const std::string file =
      KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/chara/sample/figure.tik");
  std::string error;
  const std::string written = kxTinyIKFile(source(), &error);
  ASSERT_FALSE(written.empty()) << error;
  // Compared byte for byte with a file made now from the source. EXPECT_TRUE with == keeps a
  // failure from printing the binary contents.
  EXPECT_TRUE(file == written) << "the bundle holds what the source makes";
  rCnsTinyIK tik;
  ASSERT_TRUE(loadBytes(tik, file));
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(tik.mJointNo[i], i);
  // The fourth slot is unused; the "two joints" case below writes the same 255 over joint 2 to
  // shorten the chain.
  EXPECT_EQ(tik.mJointNo[3], 255u);
  EXPECT_EQ(tik.mIKDir, 2);
  EXPECT_EQ(tik.mIKUp, 1);
  EXPECT_FLOAT_EQ(tik.mGroundOffset, 0.1f);
  EXPECT_EQ(tik.mCashTargetJntNo, -1);
}

TEST(TinyIKSample, SourcesThatAreNoSoundChainAreRefused) {
  const std::string good = source();
  // Changes the first match in a copy of the good source, so a case differs from it in one place.
  // When `from` is not found the check fails and the copy comes back unchanged, since replace() at
  // npos would throw.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"two joints", with("<u32 value=\"2\"/>", "<u32 value=\"255\"/>")},
      {"a root of another class", with("<class name=\"rCnsTinyIK\" type=\"rCnsTinyIK\">",
                                       "<class name=\"rCnsTinyIK\" type=\"rCnsIK\">")},
      {"no XML", "chain 0 1 2"},
  };
  for (const auto& c : cases) {
    std::string error;
    // A refusal is an empty result together with an error text, so both are checked.
    EXPECT_TRUE(kxTinyIKFile(c.text, &error).empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
