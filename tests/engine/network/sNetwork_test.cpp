#include "engine/network/sNetwork.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/KxPropertyList.h"
#include "engine/network/nNetworkBlockBuffer.h"
#include "tests/engine/network/NetworkPacketFixture.h"

namespace {

TEST(sNetwork, OwnsThePoolOf255BlocksWhileASessionExists) {
  sNetwork network;
  nNetwork::BlockPool* pool = network.getBlockPool();
  EXPECT_FALSE(pool->isSetup());
  network.createSession();
  ASSERT_TRUE(pool->isSetup());
  EXPECT_EQ(pool->getTotalSize(), 262144u);
  EXPECT_EQ(pool->getBlockCount(), 255u);
  u8* table[8];
  nNetwork::BlockQueue queue;
  queue.setup(pool, 8, table);
  const u8 data[3] = {1, 2, 3};
  EXPECT_TRUE(queue.push(data, 3));
  EXPECT_EQ(pool->getFreeCount(), 254u);
  queue.clear();
  EXPECT_EQ(pool->getFreeCount(), 255u);
  network.reset();
  EXPECT_FALSE(pool->isSetup());
}

TEST(sNetwork, TheDatagramKeyIsASetting) {
  sNetwork network;
  EXPECT_EQ(std::string(network.getNetworkKey()), nNetwork::PacketKey::DEFAULT_TAG);
  KxPropertyList list;
  network.registerProperties(&list);
  KxProperty* setting = list.findProperty(KX_PROP_CSTRING, "NetworkKey");
  ASSERT_NE(setting, nullptr);
  EXPECT_TRUE(setting->getFlags() & KX_PROP_CONFIG);
  EXPECT_EQ(std::string(setting->getString()), nNetwork::PacketKey::DEFAULT_TAG);

  const std::vector<u8> packet =
      kxnettest::writePacket({{0, {1, 2, 3, 4, 5}}}, network.getPacketKey(), 0x12345678);
  ASSERT_FALSE(packet.empty());
  EXPECT_FALSE(network.setNetworkKey(std::string(65, 'k').c_str()));
  EXPECT_FALSE(network.setNetworkKey(nullptr));
  EXPECT_EQ(std::string(network.getNetworkKey()), nNetwork::PacketKey::DEFAULT_TAG);
  EXPECT_TRUE(network.setNetworkKey("another tag"));
  EXPECT_EQ(std::string(setting->getString()), "another tag");
  // Peers with another key ignore what the old key signed.
  nNetwork::PacketReader other(packet.data(), u32(packet.size()));
  EXPECT_FALSE(other.verify(network.getPacketKey()));
  network.setNetworkKey(nNetwork::PacketKey::DEFAULT_TAG);
  nNetwork::PacketReader same(packet.data(), u32(packet.size()));
  EXPECT_TRUE(same.verify(network.getPacketKey()));
  // A key of all 64 characters keeps them all.
  const std::string full(64, 'z');
  EXPECT_TRUE(network.setNetworkKey(full.c_str()));
  EXPECT_EQ(std::string(network.getNetworkKey()), full);
  EXPECT_EQ(network.getPacketKey().bytes[63], 'z');
}

}  // namespace
