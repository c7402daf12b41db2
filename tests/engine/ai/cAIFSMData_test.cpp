// The machine snapshot records: count setters make empty slots or zeroed
// entries, writers store only below the count, and a snapshot survives the
// object file.
#include "engine/ai/cAIFSMData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

TEST(cAIFSMData, SnapshotRecordsSurviveTheObjectFile) {
  cAIFSMData data;
  // Set in the last place checked of the array, with a sign, so both position and sign must
  // survive.
  data.mIFree[7] = -3;
  ASSERT_TRUE(data.setCoreNum(1));
  // Setting the count makes room only; the slot stays null until an object is stored.
  EXPECT_EQ(data.getCore(0), nullptr);
  data.setCoreObject(new cAIFSMData::Core, 0);
  cAIFSMData::Core* core = data.getCore(0);
  // Wider than 32 bits, so a shortened id would be noticed.
  core->mResourceId = 0x123456789ull;
  ASSERT_TRUE(core->setClusterNum(2));
  for (u32 i = 0; i < 2; ++i) {
    auto* c = new cAIFSMData::Cluster;
    c->mId = i;
    // Differs for each cluster: the second gets 11, which also reveals swapped entries after
    // loading.
    c->mNextId = i + 10;
    core->setClusterObject(c, i);
  }
  ASSERT_TRUE(core->setClusterLogNum(1));
  auto* log = new cAIFSMData::ClusterLog;
  log->mClusterId = 4;
  ASSERT_TRUE(log->setTransitionOnceStateNum(3));
  // Index 2 is the last of three entries and starts at zero.
  EXPECT_EQ(log->getTransitionOnceState(2), 0u);
  log->setTransitionOnceState(12, 1);
  log->setTransitionOnceState(99, 3);  // beyond the count
  core->setClusterLogObject(log, 0);

  KxMemoryStream out;
  KxSerializer writer(KxSerializer::OBJECT_MAX);
  ASSERT_TRUE(writer.saveXfs(&out, 1, &data, KxSerializer::MODE_NORMAL, nullptr));
  // After the save, the stream's position is the number of bytes written. The copy gives the
  // reader a buffer of its own.
  std::string bytes(out.getPosition(), '\0');
  std::memcpy(bytes.data(), out.getBuffer(), bytes.size());
  cAIFSMData back;
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxSerializer reader(KxSerializer::OBJECT_MAX);
  ASSERT_NE(reader.loadXfs(&in, 1, &back), nullptr);
  EXPECT_EQ(back.mIFree[7], -3);
  ASSERT_EQ(back.getCoreNum(), 1u);
  const cAIFSMData::Core* c = back.getCore(0);
  EXPECT_EQ(c->mResourceId, 0x123456789ull);
  ASSERT_EQ(c->getClusterNum(), 2u);
  EXPECT_EQ(c->getCluster(1)->mNextId, 11u);
  ASSERT_EQ(c->getClusterLogNum(), 1u);
  const cAIFSMData::ClusterLog* l = c->getClusterLog(0);
  EXPECT_EQ(l->mClusterId, 4u);
  ASSERT_EQ(l->getTransitionOnceStateNum(), 3u);
  // The value comes back in the slot it was written to.
  EXPECT_EQ(l->getTransitionOnceState(1), 12u);
  ASSERT_TRUE(data.setCoreNum(0));
  // With the count at 0, even index 0 is out of range and gives null.
  EXPECT_EQ(data.getCore(0), nullptr);
}
