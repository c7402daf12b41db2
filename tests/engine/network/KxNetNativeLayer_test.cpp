/*
 * Checks which addresses the native layer keeps from an interface list and what it derives from
 * them, along with its names, its invites and the functions that answer from a result table. Tests
 * build a list by hand, put it in place and then construct a layer; the last one compares the
 * layer with the machine's real list. The interface source, the result table and the clock source
 * are shared by the whole process, so the fixture puts all three back after each test.
 */
#include "engine/network/KxNetNativeLayer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <vector>

#include "engine/network/KxNetClock.h"

namespace {

// An interface list made by the test, linked as getifaddrs links its own.
class InterfaceList {
 public:
  void addV4(const char* name, const char* address, u32 flags) {
    sockaddr_in& a = v4.emplace_back();
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address, &a.sin_addr);
    add(name, reinterpret_cast<sockaddr*>(&a), flags);
  }
  void addV6(const char* name, const char* address, u32 flags) {
    sockaddr_in6& a = v6.emplace_back();
    a.sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &a.sin6_addr);
    add(name, reinterpret_cast<sockaddr*>(&a), flags);
  }
  // Sets nothing but the address family. It stands for list entries that are neither IPv4 nor
  // IPv6, which the layer has to pass over.
  void addOther(const char* name, u32 flags) {
    sockaddr& a = other.emplace_back();
    a.sa_family = AF_PACKET;
    add(name, &a, flags);
  }
  // Links the entries in the order they were added, so it has to be called after the last add. The
  // last entry keeps the null next pointer it was created with. Writing i + 1 < size() keeps an
  // empty list from wrapping below zero, and such a list gives a null head.
  const ifaddrs* head() {
    for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i].ifa_next = &entries[i + 1];
    return entries.empty() ? nullptr : &entries.front();
  }

 private:
  // Stores the name pointer without copying the text, so the name must outlive the list; the tests
  // pass string literals.
  void add(const char* name, sockaddr* address, u32 flags) {
    ifaddrs& e = entries.emplace_back();
    e.ifa_name = const_cast<char*>(name);
    e.ifa_flags = flags;
    e.ifa_addr = address;
  }
  // Deques, because adding at the end never moves the elements already there. The entries point
  // into the address containers and at one another, and a growing vector would leave those
  // pointers dangling.
  std::deque<ifaddrs> entries;
  std::deque<sockaddr_in> v4;
  std::deque<sockaddr_in6> v6;
  std::deque<sockaddr> other;
};

class NativeLayerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The list head given to the layer points into a local of the test body, which is gone by now,
    // so the next test must not find it still set.
    KxNetNativeLayer::useSystemInterfaces();
    native::network::resetResults();
    KxNetClock::setSource(nullptr);
  }
};

TEST_F(NativeLayerTest, OnlyUpInterfacesThatAreNotLoopbackGiveAddresses) {
  InterfaceList list;
  list.addV4("lo", "127.0.0.1", IFF_UP | IFF_LOOPBACK);
  list.addV4("wlan0", "192.168.1.20", IFF_UP);
  list.addV6("wlan0", "fe80::1234:5678", IFF_UP);
  list.addV6("lo", "::1", IFF_UP | IFF_LOOPBACK);
  KxNetNativeLayer::useInterfaceList(list.head());
  KxNetNativeLayer layer;
  EXPECT_EQ(KxNetNativeLayer::get(), &layer);
  // Two of the four entries are loopback. The other two keep their list order, so the IPv4 address
  // is entry 0 and the IPv6 address is entry 1.
  ASSERT_EQ(layer.getAddressCount(), 2u);
  KxNetNativeLayer::Address a;
  layer.getAddress(0, &a);
  EXPECT_EQ(a.length, 4);
  EXPECT_EQ(std::vector<u8>(a.bytes, a.bytes + 4), (std::vector<u8>{192, 168, 1, 20}));
  layer.getAddress(1, &a);
  EXPECT_EQ(a.length, 16);
  EXPECT_EQ(a.bytes[0], 0xfe);
  EXPECT_EQ(a.bytes[15], 0x78);
  layer.getAddress(0, nullptr);  // nothing to copy into
  layer.getAddress(8, &a);       // no such entry: a is left as it was
  EXPECT_EQ(a.length, 16);
  EXPECT_TRUE(layer.isReachable());
  // The upper half holds the first address, first byte highest: 192, 168, 1, 20 are c0, a8, 01, 14
  // in hex. The lower half is the process id.
  EXPECT_EQ((layer.getUniqueValue() >> 32), 0xc0a80114u);
  EXPECT_EQ(u32(layer.getUniqueValue()), u32(getpid()));
}

TEST_F(NativeLayerTest, DownAndOtherInterfacesAreLeftOutAndEightAreKept) {
  InterfaceList list;
  list.addV4("eth0", "10.0.0.1", 0);  // down
  list.addOther("eth0", IFF_UP);      // a link-level address
  for (int i = 0; i < 10; ++i) {
    const std::string address = "10.0.1." + std::to_string(i + 1);
    // The address text may be a temporary because addV4 parses it at once.
    list.addV4("eth1", address.c_str(), IFF_UP);
  }
  KxNetNativeLayer::useInterfaceList(list.head());
  KxNetNativeLayer layer;
  EXPECT_EQ(layer.getAddressCount(), 8u);
  KxNetNativeLayer::Address a;
  layer.getAddress(7, &a);
  // Entry 7 is 10.0.1.8. The first eight usable addresses are kept in order, the last two are
  // dropped, and the two eth0 entries have used up no place.
  EXPECT_EQ(a.bytes[3], 8);
}

TEST_F(NativeLayerTest, WithoutAddressesTheUniqueValueHasNoAddressBytes) {
  InterfaceList empty;
  InterfaceList onlyLoopback;
  onlyLoopback.addV4("lo", "127.0.0.1", IFF_UP | IFF_LOOPBACK);
  // A null head counts as a list with no interfaces; it does not send the layer back to the
  // system's own list.
  for (const ifaddrs* head : {empty.head(), onlyLoopback.head()}) {
    KxNetNativeLayer::useInterfaceList(head);
    KxNetNativeLayer layer;
    EXPECT_EQ(layer.getAddressCount(), 0u);
    // The upper 32 bits stay zero, which leaves the bare process id.
    EXPECT_EQ(layer.getUniqueValue(), u64(u32(getpid())));
  }
}

TEST_F(NativeLayerTest, NamesTextsAndValues) {
  KxNetNativeLayer layer(7);
  EXPECT_EQ(layer.getOption(), 7);
  EXPECT_STREQ(layer.getName1(), "");
  layer.setName1("");
  EXPECT_STREQ(layer.getName1(), "");
  layer.setName1(nullptr);
  layer.setName2("tessarine");
  EXPECT_STREQ(layer.getName2(), "tessarine");
  layer.setName2("");
  EXPECT_STREQ(layer.getName2(), "");
  EXPECT_STREQ(layer.getTextA(), "");
  EXPECT_STREQ(layer.getTextB(), "");
  // Starts at 99, so reading 0 afterwards proves that getValue wrote to it.
  u64 v = 99;
  layer.getValue(3, &v);
  EXPECT_EQ(v, 0u);
  layer.getValue(3, nullptr);
  EXPECT_EQ(layer.getValueA(), 0);
  EXPECT_EQ(layer.getStatusA(), 0);
}

TEST_F(NativeLayerTest, TheEmptyFunctionsAnswerFromTheTable) {
  using namespace native::network;
  // These calls do nothing but hand their argument back, so a different number for each shows that
  // none returns a fixed value.
  EXPECT_EQ(startA(5), 5u);
  EXPECT_EQ(stopB(6), 6u);
  EXPECT_EQ(initRecord(7), 7u);
  EXPECT_EQ(copyNativeId(8), 8u);
  EXPECT_EQ(rankingRequestD(9), 9u);
  EXPECT_EQ(achievementRequestC(10), 10u);
  EXPECT_FALSE(isAvailable());
  EXPECT_FALSE(isSignedIn());
  EXPECT_FALSE(isDone(1));
  EXPECT_EQ(getPeerCount(1), 0);
  EXPECT_EQ(getPendingCount(), 0);
  EXPECT_EQ(takePending(), 0);
  Results r;
  r.available = true;
  r.peerCount = 3;
  setResults(r);
  EXPECT_TRUE(isAvailable());
  EXPECT_EQ(getPeerCount(1), 3);
  // Brings back the defaults, under which nothing is available and there are no peers.
  resetResults();
  EXPECT_FALSE(isAvailable());
}

KxNetClock::Reading gManual;
// The clock is given a plain function, which can carry no state, so the reading it returns sits in
// a global that the test sets.
KxNetClock::Reading manual() { return gManual; }

TEST_F(NativeLayerTest, UpdatesTakeAPendingInviteOnlyWhenSignedIn) {
  gManual = {50, 0};
  KxNetClock::setSource(&manual);
  KxNetNativeLayer layer;
  native::network::Results r;
  r.pendingCount = 1;
  r.pending = 42;
  native::network::setResults(r);
  // The invite is already in the table, but without a sign-in it is left there for a later update.
  layer.update();
  EXPECT_FALSE(layer.hasPendingInvite());  // not signed in
  r.signedIn = true;
  native::network::setResults(r);
  layer.update();
  EXPECT_TRUE(layer.hasPendingInvite());
  // Taking the invite also clears it, so the second take gives 0.
  EXPECT_EQ(layer.takePendingInvite(), 42);
  EXPECT_FALSE(layer.hasPendingInvite());
  EXPECT_EQ(layer.takePendingInvite(), 0);
  // The reachability check every ten seconds keeps the flag set.
  gManual = {61, 0};
  // The layer sees the new time only once the clock has been updated. From 50 to 61 is eleven
  // seconds, enough for the check to fall due.
  KxNetClock::update();
  layer.update();
  EXPECT_TRUE(layer.isReachable());
}

// The real machine's interface list: what the layer keeps is every address of
// an up interface that is not loopback, at most eight.
TEST_F(NativeLayerTest, TheMachinesOwnInterfaces) {
  ifaddrs* own = nullptr;
  ASSERT_EQ(getifaddrs(&own), 0);
  std::vector<std::vector<u8>> expected;
  for (const ifaddrs* i = own; i && expected.size() < 8; i = i->ifa_next) {
    // getifaddrs may list an interface with no address, so the null test has to come before the
    // family is read.
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    if (i->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      const u8* b = reinterpret_cast<const u8*>(&in->sin_addr);
      // Copies the bytes out, since the list is freed before they are compared.
      expected.emplace_back(b, b + 4);
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
      const u8* b = reinterpret_cast<const u8*>(&in6->sin6_addr);
      expected.emplace_back(b, b + 16);
    }
  }
  freeifaddrs(own);
  KxNetNativeLayer layer;
  ASSERT_EQ(layer.getAddressCount(), expected.size());
  for (u32 i = 0; i < layer.getAddressCount(); ++i) {
    KxNetNativeLayer::Address a;
    layer.getAddress(i, &a);
    EXPECT_EQ(std::vector<u8>(a.bytes, a.bytes + a.length), expected[i]);
    EXPECT_NE(a.bytes[0], 127);  // no loopback address
  }
  const u64 unique = layer.getUniqueValue();
  EXPECT_EQ(u32(unique), u32(getpid()));
  if (!expected.empty()) {
    const std::vector<u8>& first = expected[0];
    // If the first address is IPv6, its first four bytes are what is expected here.
    EXPECT_EQ(u32(unique >> 32), (u32(first[0]) << 24) | (u32(first[1]) << 16) | (u32(first[2]) << 8) | first[3]);
  }
}

}  // namespace
