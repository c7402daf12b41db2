// The sample state machines: the bundle's sources become files the resources
// read back; sources that are not sound machines are refused.
#include "tools/bundle/KxMachineSample.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/ai/rAIFSM.h"
#include "engine/core/KxStream.h"

namespace {

// A file that can't be opened gives an empty string, with no failure reported here. Binary mode
// keeps the line ends as they are in the file.
std::string source(const char* name) {
  std::ifstream file(std::string(KX_DATA_FOLDER "/ai/") + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Works for both the single machine and the list, as it needs no more than a load that takes a
// stream. The by-value copy gives the stream writable memory that lasts through the load.
template <class R>
bool loads(R& into, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return into.load(&in);
}

}  // namespace

TEST(KxMachineSample, TheSourcesBecomeFilesTheResourcesRead) {
  std::string error;
  const std::string fsmBytes = kxMachineFile(source("machine.xml"), &error);
  ASSERT_FALSE(fsmBytes.empty()) << error;
  rAIFSM fsm;
  ASSERT_TRUE(loads(fsm, fsmBytes));
  ASSERT_NE(fsm.getRootCluster(), nullptr);
  EXPECT_EQ(fsm.getRootCluster()->getNodeNum(), 2u);
  // Depth 2 is the root cluster plus the one nested in node 0, which is checked next.
  EXPECT_EQ(fsm.getClusterDepth(), 2u);
  const cAIFSMNode* running = fsm.getRootCluster()->findNode(0);
  ASSERT_NE(running, nullptr);
  ASSERT_NE(running->mpSubCluster, nullptr);
  // The nested cluster and its node refer to each other: the node by pointer, the cluster by the
  // node's unique id. Both directions must survive the file.
  EXPECT_EQ(running->mpSubCluster->mOwnerNodeUniqueId, running->mUniqueId);
  EXPECT_EQ(running->getLink(0)->mConditionId, 1u);

  const std::string listBytes = kxMachineListFile(source("machines.xml"), &error);
  ASSERT_FALSE(listBytes.empty()) << error;
  rAIFSMList list;
  ASSERT_TRUE(loads(list, listBytes));
  // The list is searched by the machine's name. The depth of 2 shows that the whole machine came
  // along, nested cluster included.
  ASSERT_NE(list.findFSM("sample"), nullptr);
  EXPECT_EQ(list.findFSM("sample")->getClusterDepth(), 2u);
}

TEST(KxMachineSample, SourcesThatAreNotSoundMachinesAreRefused) {
  std::string foreign = source("machine.xml");
  const std::string node = "type=\"cAIFSMLink\"";
  const size_t at = foreign.find(node);
  ASSERT_NE(at, std::string::npos);
  // Changes only the first link in the text. The check at the end of this test looks for it at the
  // first link of node 0 in the nested cluster.
  foreign.replace(at, node.size(), "type=\"cAIFSMCluster\"");
  // Well-formed XML with the right root class but no cluster inside, so the refusal is about the
  // content and not the syntax.
  const char* empty = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<class name=\"rAIFSM\" type=\"rAIFSM\"/>\n";
  for (const std::string& bad : {std::string(empty), std::string("not xml")}) {
    std::string error;
    EXPECT_TRUE(kxMachineFile(bad, &error).empty());
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  // A single machine's source is no list, so the list writer must refuse it although kxMachineFile
  // accepts the same text.
  EXPECT_TRUE(kxMachineListFile(source("machine.xml"), &error).empty());
  // A link slot holding a cluster is dropped by the reader, not taken in.
  const std::string bytes = kxMachineFile(foreign, &error);
  rAIFSM fsm;
  // Two outcomes pass: the writer refuses the source, or it writes a file that loads with that
  // link slot null.
  if (!bytes.empty()) {
    ASSERT_TRUE(loads(fsm, bytes));
    EXPECT_EQ(fsm.getRootCluster()->findNode(0)->mpSubCluster->findNode(0)->getLink(0), nullptr);
  }
}
