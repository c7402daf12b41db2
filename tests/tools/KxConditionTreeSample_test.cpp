// The sample condition trees: the bundle's source becomes a file the
// resource reads back; sources that are not sound trees are refused.
#include "tools/bundle/KxConditionTreeSample.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/ai/rAIConditionTree.h"
#include "engine/core/KxStream.h"

namespace {

// Reads in binary mode so the bytes arrive unchanged; a file that cannot be opened gives an empty
// string.
std::string source() {
  std::ifstream file(KX_DATA_FOLDER "/ai/conditions.xml", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

TEST(KxConditionTreeSample, TheSourceBecomesAFileTheResourceReads) {
  std::string error;
  // An empty result means failure, with the reason left in error.
  std::string bytes = kxConditionTreeFile(source(), &error);
  ASSERT_FALSE(bytes.empty()) << error;
  rAIConditionTree trees;
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(trees.load(&in));
  ASSERT_EQ(trees.getTreeNum(), 3u);
  EXPECT_STREQ(trees.getTree(0)->mName.mElementName.c_str(), "Paused");
  // Ids are not indices: the tree at index 2 has id 3.
  EXPECT_EQ(trees.getTree(2)->mName.mId, 3u);
}

TEST(KxConditionTreeSample, SourcesThatAreNotSoundTreesAreRefused) {
  // Starts from the good source and changes one node's type, so the refusal can only come from
  // that change.
  std::string withForeignChild = source();
  const std::string node = "type=\"rAIConditionTree::StateNode\"";
  const size_t at = withForeignChild.find(node);
  // Without a match, replace would throw on the npos position; this stops the test with a clear
  // failure instead.
  ASSERT_NE(at, std::string::npos);
  withForeignChild.replace(at, node.size(), "type=\"cAIDEnum\"");
  const char* empty = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<class name=\"rAIConditionTree\" type=\"rAIConditionTree\"/>\n";
  // Covers a node of a foreign type, a well-formed document without trees, and text that is not
  // XML.
  for (const std::string& bad : {withForeignChild, std::string(empty), std::string("not xml")}) {
    std::string error;
    EXPECT_TRUE(kxConditionTreeFile(bad, &error).empty());
    EXPECT_FALSE(error.empty());
  }
}
