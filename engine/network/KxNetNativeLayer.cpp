/*
 * Answers the native network calls from one mutex-guarded table and keeps the device's addresses,
 * reachability flag and pending invite. The native functions take addresses as integers, and of
 * the ranking requests just the two loads write back through them. The constructor publishes the
 * status object and scans the interfaces; repeated calls of update then refresh the reachability
 * flag and move an invite from the table into the object, where it waits until takePendingInvite
 * collects it.
 */
#include "engine/network/KxNetNativeLayer.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/KxSingleton.h"
#include "engine/network/KxNetClock.h"

// ---- the native functions ----

namespace native::network {

namespace {

struct ResultTable {
  ResultTable() { nativeMutexInit(&mutex); }
  NativeMutex mutex;
  Results results;
  std::vector<RankingEntry> rankingEntries;
  // Kept apart from the vector's size, so a load can report more entries than it was given.
  s32 rankingReported = 0;
};

// The table is built on first use, so its mutex is initialised before a caller can lock it.
ResultTable& table() {
  static ResultTable t;
  return t;
}

// A load fills what its room holds and reports the table's count.
u64 answerLoad(u64 request) {
  auto* r = reinterpret_cast<RankingRequest*>(request);
  if (!r) return request;
  NativeScopedLock lock(&table().mutex);
  const auto& given = table().rankingEntries;
  // A request without an entry array has no room, and a negative count is taken as 0. With room
  // for 5, 3 entries given and 100 reported, 3 are copied and entryCount becomes 100, so the
  // caller has to bound that count by its own room.
  const s32 room = r->entries ? std::max(r->count, 0) : 0;
  const s32 n = std::min(room, s32(given.size()));
  std::copy_n(given.begin(), n, r->entries);
  r->entryCount = table().rankingReported;
  return request;
}

}  // namespace

void setRankingEntries(const RankingEntry* entries, s32 count, s32 reported) {
  NativeScopedLock lock(&table().mutex);
  // With null entries or a count of 0 or less both ends of the range are equal, which empties the
  // vector; resetResults relies on this.
  table().rankingEntries.assign(entries, entries && count > 0 ? entries + count : entries);
  table().rankingReported = reported;
}

Results getResults() {
  NativeScopedLock lock(&table().mutex);
  return table().results;
}

void setResults(const Results& results) {
  NativeScopedLock lock(&table().mutex);
  table().results = results;
}

void resetResults() {
  setResults(Results{});
  setRankingEntries(nullptr, 0, 0);
}

u64 startA(u64 argument) { return argument; }
u64 stopA(u64 argument) { return argument; }
u64 startB(u64 argument) { return argument; }
u64 stopB(u64 argument) { return argument; }
bool isAvailable() { return getResults().available; }
bool isSignedIn() { return getResults().signedIn; }
u64 initRecord(u64 record) { return record; }
u64 releaseRecord(u64 record) { return record; }
u64 getLocalUser(u64 user) { return user; }
u64 openBegin(u64 request) { return request; }
u64 openContinue(u64 request) { return request; }
bool isDone(u64) { return getResults().done; }
s32 getDoneStatus(u64) { return getResults().doneStatus; }
s32 getPeerCount(u64) { return getResults().peerCount; }
s32 nextPeer(u64) { return getResults().nextPeer; }
s32 getRecordValue(u64) { return getResults().recordValue; }
s32 getPendingCount() { return getResults().pendingCount; }
s32 takePending() { return getResults().pending; }
u64 openNamed(u64 request) { return request; }
u64 closeNamed(u64 request) { return request; }
u64 initId(u64 id) { return id; }
s32 getLocalId(u64) { return getResults().localId; }
s32 getIdValue(u64) { return getResults().idValue; }
u64 copyRecord(u64 record) { return record; }
u64 copyNativeId(u64 id) { return id; }
u64 rankingRequestA(u64 request) { return request; }
u64 rankingRequestB(u64 request) { return answerLoad(request); }
u64 rankingRequestC(u64 request) { return answerLoad(request); }
u64 rankingRequestD(u64 request) { return request; }
u64 achievementRequestA(u64 request) { return request; }
u64 achievementRequestB(u64 request) { return request; }
u64 achievementRequestC(u64 request) { return request; }

}  // namespace native::network

// ---- the status object ----

std::atomic<KxNetNativeLayer*> KxNetNativeLayer::spInstance{nullptr};
std::atomic<const ifaddrs*> KxNetNativeLayer::spInterfaceList{nullptr};
std::atomic<bool> KxNetNativeLayer::sInterfaceListGiven{false};

KxNetNativeLayer::KxNetNativeLayer(u8 option) : mOption(option) {
  spInstance.store(this, std::memory_order_release);
  // The interval counts from construction, so update first refreshes the flag more than 10 seconds
  // later.
  mLastCheck = KxNetClock::now();
  scanAddresses();
  mReachable.store(true, std::memory_order_release);
}

KxNetNativeLayer::~KxNetNativeLayer() {
  mTextA = nullptr;
  mTextB = nullptr;
  mName1 = nullptr;
  mName2 = nullptr;
  kxReleaseInstance(spInstance, this);
}

// The separate flag lets null stand for an empty list instead of the system's. Just the pointer is
// kept, so the list must outlive the scans that walk it.
void KxNetNativeLayer::useInterfaceList(const ifaddrs* list) {
  spInterfaceList.store(list, std::memory_order_release);
  sInterfaceListGiven.store(true, std::memory_order_release);
}

void KxNetNativeLayer::useSystemInterfaces() {
  sInterfaceListGiven.store(false, std::memory_order_release);
  spInterfaceList.store(nullptr, std::memory_order_release);
}

void KxNetNativeLayer::scanAddresses() {
  Scope scope(this);
  mAddressCount = 0;
  for (Address& a : mAddresses) a = Address{};
  const ifaddrs* given = spInterfaceList.load(std::memory_order_acquire);
  ifaddrs* own = nullptr;
  // own is filled only on this path, so the free at the end releases the system's list and leaves
  // one passed to useInterfaceList alone.
  if (!sInterfaceListGiven.load(std::memory_order_acquire)) {
    if (getifaddrs(&own) != 0) return;  // no list: no addresses
    given = own;
  }
  for (const ifaddrs* i = given; i && mAddressCount < ADDRESS_MAX; i = i->ifa_next) {
    // An interface may come without an address, so the pointer is tested before its family is
    // read.
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    Address& a = mAddresses[mAddressCount];
    if (i->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      std::memcpy(a.bytes, &in->sin_addr, 4);
      a.length = 4;
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
      std::memcpy(a.bytes, &in6->sin6_addr, 16);
      a.length = 16;
    } else {
      // Other address families leave the count unchanged, so the next usable interface takes this
      // slot and the list stays packed.
      continue;
    }
    ++mAddressCount;
  }
  if (own) freeifaddrs(own);
}

void KxNetNativeLayer::update() {
  const u64 now = KxNetClock::now();
  // The comparison is strict: after a check at 5000 the next comes at 15001, not at 15000.
  if (now - mLastCheck > REACHABILITY_INTERVAL_MS) {
    mReachable.store(true, std::memory_order_release);
    mLastCheck = now;
  }
  if (native::network::isSignedIn() && native::network::getPendingCount() > 0) {
    Scope scope(this);
    mPendingInvite = native::network::takePending();
  }
}

bool KxNetNativeLayer::hasPendingInvite() const {
  Scope scope(this);
  return mPendingInvite != 0;
}

s32 KxNetNativeLayer::takePendingInvite() {
  Scope scope(this);
  // Reading and zeroing happen under one lock, so two threads cannot both collect the same invite
  // while locking is on.
  const s32 invite = mPendingInvite;
  mPendingInvite = 0;
  return invite;
}

void KxNetNativeLayer::getAddress(u32 index, Address* out) const {
  // An index out of range leaves *out as it was; a slot the scan did not fill gives length 0.
  if (!out || index >= ADDRESS_MAX) return;
  Scope scope(this);
  *out = mAddresses[index];
}

void KxNetNativeLayer::getValue(u32 index, u64* out) const {
  if (!out || index >= VALUE_MAX) return;
  Scope scope(this);
  *out = mValues[index];
}

s32 KxNetNativeLayer::getInterfaceIndex() const {
  Scope scope(this);
  return mInterfaceIndex;
}

void KxNetNativeLayer::setInterfaceIndex(s32 index) {
  Scope scope(this);
  mInterfaceIndex = index;
}

u64 KxNetNativeLayer::getUniqueValue() const {
  u64 address = 0;
  {
    Scope scope(this);
    if (mInterfaceIndex >= 0 && u32(mInterfaceIndex) < mAddressCount) {
      const u8* b = mAddresses[mInterfaceIndex].bytes;
      address = (u64(b[0]) << 24) | (u64(b[1]) << 16) | (u64(b[2]) << 8) | b[3];
    }
  }
  return (address << 32) | u32(getpid());
}

void KxNetNativeLayer::setName1(const char* name) { mName1 = name && *name ? name : nullptr; }
void KxNetNativeLayer::setName2(const char* name) { mName2 = name && *name ? name : nullptr; }
