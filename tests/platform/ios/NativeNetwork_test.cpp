// The nearby-device module on the loopback medium: the bridge's start and
// stop with its session thread, browsing, joining as a client and as a
// host with scripted second devices, the member introductions, departures,
// invitation checks and time-out, and platform errors while busy.
#include "platform/ios/NativeNetwork.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ios/McPeerCodec.h"
#include "platform/ios/McSessionHandler.h"
#include "tests/support/McScriptedPeer.h"

namespace {

namespace nn = native::network;
using kxtest::McScriptedPeer;
using kxtest::scriptedUniqueId;

// Upper bound in milliseconds for each wait on a thread or the medium, so that a wait that never
// comes true fails the test instead of hanging it.
constexpr u32 kLimitMs = 20000;
constexpr const char* kService = "kx-court";

// Turns each callback into one line of text, such as "left " and the id or "error 10,4", so that a
// test checks an event by comparing strings. The mutex lets callbacks come in on another thread
// while the test reads.
class RecordingListener : public nn::NativeNetworkListener {
 public:
  void onPeerJoined(const char* id) override { add("joined " + std::string(id)); }
  void onPeerLeft(const char* id) override { add("left " + std::string(id)); }
  void onError(const nn::ErrorRecord& e) override {
    add("error " + std::to_string(e.code) + "," + std::to_string(e.platformCode));
  }
  void onDataReceived(const char* id, const u8* bytes, u32 length) override {
    // The text is built from the given length, since the bytes carry no terminator that could be
    // relied on.
    add("data " + std::string(id) + " " + std::string(reinterpret_cast<const char*>(bytes), length));
  }
  void onChanged() override { add("changed"); }

  // Hands out a copy made under the lock, so the caller can walk it while further events come in.
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> l(mMutex);
    return mEvents;
  }
  bool has(const std::string& e) {
    std::lock_guard<std::mutex> l(mMutex);
    for (const auto& x : mEvents)
      if (x == e) return true;
    return false;
  }
  // Call this after the medium has gone idle; an event still on its way would otherwise land after
  // the clearing and pass for a new one.
  void clear() {
    std::lock_guard<std::mutex> l(mMutex);
    mEvents.clear();
  }

 private:
  void add(std::string e) {
    std::lock_guard<std::mutex> l(mMutex);
    mEvents.push_back(std::move(e));
  }
  std::mutex mMutex;
  std::vector<std::string> mEvents;
};

// The module state and the loopback medium are shared by all tests of the process. SetUp therefore
// puts the state back to a known start, and TearDown stops the module and waits until nothing is
// left running or undelivered.
class NativeNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nn::init();
    // A session thread left from before must have ended before the fields below are reset, or it
    // could still act on them.
    ASSERT_TRUE(nn::waitThreadsEnded(kLimitMs));
    nn::ModuleLock hold;
    nn::ModuleState& st = nn::getState();
    ASSERT_EQ(st.runCount, 0);
    st.hostRequests = st.clientRequests = 0;
    st.busy = false;
    st.status = {};
    st.memberLimit = 0;
    std::memset(st.serverPeerId, 0, sizeof st.serverPeerId);
    // The slot holds a plain pointer into this fixture, so TearDown has to empty it before the
    // fixture goes away.
    st.listeners[0] = &mListener;
  }
  void TearDown() override {
    // A test may end with one or more starts still open, so this stops until the count is zero.
    // The lock is taken afresh in each round and given up before the wait for the threads below.
    for (;;) {
      nn::ModuleLock hold;
      if (nn::getState().runCount == 0) break;
      nn::stop();
    }
    {
      nn::ModuleLock hold;
      for (auto& l : nn::getState().listeners) l = nullptr;
    }
    // The peers are let go before the waits, so that whatever their release sets off is delivered
    // within this test and not in the next.
    mPeers.clear();
    EXPECT_TRUE(nn::waitThreadsEnded(kLimitMs));
    EXPECT_TRUE(medium().waitUntilIdle(kLimitMs));
    // The time-out test switches the medium to a manual clock; left on, it would keep time
    // standing still for later tests.
    medium().setManualClock(false);
    EXPECT_EQ(medium().getPendingInvitationCount(), 0u);
  }

  static MCLoopbackMedium& medium() { return MCLoopbackMedium::get(); }

  // Every request set so far served, and everything it caused delivered.
  static void settle() {
    // The order matters: a session pass turns requests into calls on the medium, so waiting for
    // idle first could return before anything had been sent. A failing ASSERT leaves only this
    // helper, and the calling test runs on with the failure recorded.
    ASSERT_TRUE(nn::waitSessionPasses(2, kLimitMs));
    ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  }

  std::shared_ptr<McScriptedPeer> peer(const std::string& name, u32 n) {
    // The fixture shares ownership, so a peer lives until TearDown even when the test drops the
    // returned pointer. The order of creation is kept, and one test picks a peer by its index.
    mPeers.push_back(McScriptedPeer::make(name, n));
    return mPeers.back();
  }

  static std::string ownId() {
    char id[nn::PEER_ID_SIZE];
    nn::getOwnPeerId(id);
    return id;
  }
  // The shared pointer is copied under the lock, so the handler stays alive for the caller even if
  // the session thread drops its own reference meanwhile. It is null while the module is not
  // running as a client.
  static std::shared_ptr<McSessionHandler> client() {
    nn::ModuleLock hold;
    return nn::getState().clientHandler;
  }
  static std::shared_ptr<McSessionHandler> host() {
    nn::ModuleLock hold;
    return nn::getState().hostHandler;
  }
  // Reads the status and the busy flag under one lock, so both belong to the same moment. Callers
  // set their bool to true first, so that a false can only have come from the module.
  static nn::ErrorRecord status(bool* busy = nullptr) {
    nn::ModuleLock hold;
    if (busy) *busy = nn::getState().busy;
    return nn::getState().status;
  }
  static s32 joinedCount() {
    nn::ModuleLock hold;
    return nn::getState().joinedCount;
  }
  // Asks the client to join the found server of that unique id.
  static void requestConnect(const std::string& uid) {
    // One lock covers the id, the busy flag and the request bit; the session thread can thus not
    // see the request without the id it needs.
    nn::ModuleLock hold;
    nn::ModuleState& st = nn::getState();
    nn::copyPeerId(st.serverPeerId, uid.c_str());
    st.busy = true;
    st.clientRequests |= nn::REQUEST_CONNECT;
  }
  // The limit counts the host itself: with 2 there is room for a single guest.
  static void requestHost(s32 memberLimit) {
    nn::ModuleLock hold;
    nn::getState().memberLimit = memberLimit;
    nn::getState().busy = true;
    nn::getState().hostRequests |= nn::REQUEST_CREATE;
  }
  // The bridge's own platform peer id, as a browser finds it.
  static MCPeerIDRef foundPeer(McScriptedPeer& p, const std::string& uid) {
    // An advertiser may give no info or leave out the id, so both are checked before at(), which
    // would throw on a missing key. The result is null when nothing matches.
    for (const auto& f : p.found())
      if (f.hasInfo && f.info.count("uid") && f.info.at("uid") == uid) return f.peer;
    return nullptr;
  }
  // Gives -1 when there is no record for the id, which keeps "no record" apart from the statuses
  // 1, 2 and 7.
  static s32 memberStatus(McSessionHandler& h, const std::string& uid) {
    for (const auto& m : h.getMemberArray())
      if (m->getUniqueId() == uid) return m->getStatus();
    return -1;
  }

  // The bridge started as a client and joined to a scripted host.
  std::shared_ptr<McScriptedPeer> joinScriptedHost() {
    // The host advertises before the start and is found during the first settle. That must come
    // before the connect request, because a client can join only a server it has already listed.
    auto h = peer("host", 1);
    h->autoAccept = true;
    h->advertiseAsHost(kService);
    nn::start(kService);
    settle();
    requestConnect(h->uniqueId);
    settle();
    return h;
  }

  RecordingListener mListener;
  std::vector<std::shared_ptr<McScriptedPeer>> mPeers;
};

TEST_F(NativeNetworkTest, NestedStartsShareOneSessionThreadAndTheLastStopEndsIt) {
  nn::start(kService);
  const std::string first = ownId();
  nn::start(kService);
  // One finished pass shows that the thread is really running before it is counted.
  ASSERT_TRUE(nn::waitSessionPasses(1, kLimitMs));
  EXPECT_EQ(nn::getSessionThreadCount(), 1);
  EXPECT_NE(ownId(), first);  // each start makes its own id
  // The count goes from 2 to 1 here, so the thread has to survive this stop; only the next one,
  // from 1 to 0, ends it.
  nn::stop();
  ASSERT_TRUE(nn::waitSessionPasses(2, kLimitMs));
  EXPECT_EQ(nn::getSessionThreadCount(), 1);
  nn::stop();
  ASSERT_TRUE(nn::waitThreadsEnded(kLimitMs));
  EXPECT_EQ(nn::getSessionThreadCount(), 0);
  // A stop at once after a start leaves no handler behind.
  nn::start(kService);
  nn::stop();
  ASSERT_TRUE(nn::waitThreadsEnded(kLimitMs));
  EXPECT_EQ(client(), nullptr);
  EXPECT_EQ(host(), nullptr);
  // A stop too many changes nothing, and a new start runs a thread again.
  nn::stop();
  // This start must take the count from 0 to 1. Had the extra stop taken it to -1, the start would
  // only reach 0 and no thread would run.
  nn::start(kService);
  ASSERT_TRUE(nn::waitSessionPasses(1, kLimitMs));
  EXPECT_EQ(nn::getSessionThreadCount(), 1);
}

TEST_F(NativeNetworkTest, OwnIdIsAVersionFourUuidAndPeerIdRecordsStayInside) {
  nn::start(kService);
  const std::string id = ownId();
  // 32 hexadecimal digits and four dashes make 36 characters.
  ASSERT_EQ(id.size(), 36u);
  for (size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(id[i], '-');
    } else {
      EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i]))) << id;
    }
  }
  // In a UUID the character at index 14 is the version and the one at index 19 holds the variant,
  // whose two fixed bits leave 8, 9, A or B. The capitals in the search string also hold the id to
  // upper case.
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;

  // The four bytes past the record are guards: an 'x' still standing at index PEER_ID_SIZE shows
  // that neither the copy nor the clearing wrote beyond the record.
  char record[nn::PEER_ID_SIZE + 4];
  std::memset(record, 'x', sizeof record);
  nn::copyPeerId(record, (id + "-and-more").c_str());  // too long: cut at 36
  EXPECT_EQ(std::string(record), id);
  EXPECT_EQ(record[nn::PEER_ID_SIZE], 'x');
  nn::clearPeerId(record);
  for (u32 i = 0; i < nn::PEER_ID_SIZE; ++i) EXPECT_EQ(record[i], 0);
  EXPECT_EQ(record[nn::PEER_ID_SIZE], 'x');
  // A null source counts as an empty id.
  nn::copyPeerId(record, nullptr);
  EXPECT_EQ(record[0], 0);
}

TEST_F(NativeNetworkTest, OnlyServersWithAGoodUniqueIdAndMemberLimitAreListed) {
  // An empty uid or join means that the key is left out of the info, not that it is sent with an
  // empty value.
  struct Case {
    const char* name;
    bool hasInfo;
    std::string uid;
    std::string join;
    bool listed;
  };
  const Case cases[] = {
      {"none", false, "", "", false},
      {"good", true, scriptedUniqueId(11), "4", true},
      {"short id", true, scriptedUniqueId(12).substr(1), "4", false},
      {"long id", true, scriptedUniqueId(13) + "0", "4", false},
      {"no join", true, scriptedUniqueId(14), "", false},
      {"join 9", true, scriptedUniqueId(15), "9", false},
      {"join -1", true, scriptedUniqueId(16), "-1", false},
      {"join word", true, scriptedUniqueId(17), "x", false},
      {"join 0", true, scriptedUniqueId(18), "0", true},
      {"repeated id", true, scriptedUniqueId(11), "2", false},
  };
  // The peers' own numbers start at 100, well away from the 11 to 18 used for the advertised ids.
  u32 n = 100;
  for (const Case& c : cases) {
    MCDiscoveryInfo info;
    if (!c.uid.empty()) info["uid"] = c.uid;
    if (!c.join.empty()) info["join"] = c.join;
    // The first case passes a null pointer, which is an advertisement without any info, as against
    // one whose info lacks a key.
    peer(c.name, n++)->advertise(kService, c.hasInfo ? &info : nullptr);
  }
  nn::start(kService);
  settle();
  const auto servers = client()->getSessionArray();
  std::vector<std::string> ids;
  for (const auto& s : servers) ids.push_back(s->getUniqueId());
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], scriptedUniqueId(11));
  EXPECT_EQ(ids[1], scriptedUniqueId(18));
  // The last case repeats id 11 with a join value of 2. The 4 here shows that the first record was
  // kept and not overwritten.
  EXPECT_EQ(servers[0]->getJoinMax(), 4);
  std::string name;
  EXPECT_TRUE(client()->getPeerName(scriptedUniqueId(11), &name));
  EXPECT_EQ(name, "good");
  EXPECT_TRUE(mListener.has("changed"));

  // A server that stops advertising is lost.
  mPeers[1]->advertiser->stopAdvertisingPeer();
  // mPeers follows the order of the table, so index 1 is "good". With it gone, only the server
  // with id 18 is left.
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  ASSERT_EQ(client()->getSessionArray().size(), 1u);
  EXPECT_EQ(client()->getSessionArray()[0]->getUniqueId(), scriptedUniqueId(18));
}

TEST_F(NativeNetworkTest, ConnectingToAnUnknownServerSetsStatusElevenAndSendsNoInvitation) {
  auto h = peer("host", 1);
  h->advertiseAsHost(kService);
  nn::start(kService);
  settle();
  // Id 99 is well formed but nobody advertises it, so the request fails at the lookup in the list
  // of servers and never gets as far as the medium.
  requestConnect(scriptedUniqueId(99));
  settle();
  bool busy = true;
  EXPECT_EQ(status(&busy).code, nn::STATUS_NO_SERVER);
  EXPECT_FALSE(busy);
  EXPECT_TRUE(h->invitations().empty());
  EXPECT_EQ(medium().getPendingInvitationCount(), 0u);
  EXPECT_TRUE(client()->getMemberArray().empty());
}

TEST_F(NativeNetworkTest, AClientJoinsAScriptedHostAndHearsItsMembers) {
  auto h = joinScriptedHost();
  ASSERT_EQ(h->invitations().size(), 1u);
  EXPECT_EQ(h->invitations()[0].context, ownId());  // the context is the guest's unique id
  bool busy = true;
  EXPECT_EQ(status(&busy).code, nn::STATUS_OK);
  EXPECT_FALSE(busy);
  EXPECT_TRUE(mListener.has("joined " + h->uniqueId));
  // A client counts the others only: the host makes 1 here. On the hosting side the count includes
  // the host itself.
  EXPECT_EQ(joinedCount(), 1);
  EXPECT_EQ(memberStatus(*client(), h->uniqueId), 7);
  {
    // The lock ends with this block; held any longer, it could stall callbacks that the waits
    // below depend on.
    nn::ModuleLock hold;
    EXPECT_FALSE(nn::getState().connecting);
  }
  const MCPeerIDRef bridge = h->invitations()[0].from;

  // A "1" naming the receiver itself is ignored.
  mListener.clear();
  // The peer object is an unrelated one and only the id is the bridge's own, so the message has to
  // be recognised by its id.
  h->send(McPeerCodec::makeMemberMessage(std::make_shared<const MCPeerID>("someone"), ownId()), bridge);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_EQ(client()->getMemberArray().size(), 1u);
  EXPECT_TRUE(mListener.events().empty());

  // A third device joins the host's session: the medium links it to the
  // bridge, which keeps it unjoined (and drops its data) until the host
  // introduces it.
  auto c = peer("third", 3);
  c->browse(kService);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  // The invitation goes to the host and not to the bridge, so the link checked below comes from
  // the shared session alone.
  c->invite(h->peer, c->uniqueId);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  ASSERT_EQ(c->stateOf(bridge), MCSessionState::Connected);
  const std::string hello = "hello";
  c->send(McPeerCodec::makeDataMessage(reinterpret_cast<const u8*>(hello.data()), hello.size()), bridge);
  // Introductions from a member that is not the server count for nothing.
  c->send(McPeerCodec::makeMemberMessage(c->peer, c->uniqueId), bridge);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_TRUE(mListener.events().empty());
  // The third device is connected but not yet introduced, and getMemberCount leaves it out.
  EXPECT_EQ(client()->getMemberCount(), 1);

  // The list also names the bridge itself, as a real host's list does. That entry must not become
  // a member, so the joined count below is 2 and not 3.
  h->send(McPeerCodec::makeMemberListMessage({{ownId(), bridge}, {c->uniqueId, c->peer}}), bridge);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_TRUE(mListener.has("joined " + c->uniqueId));
  EXPECT_EQ(memberStatus(*client(), c->uniqueId), 7);
  EXPECT_EQ(joinedCount(), 2);
  // The same message as the one dropped above; now that its sender is introduced, it gets through.
  c->send(McPeerCodec::makeDataMessage(reinterpret_cast<const u8*>(hello.data()), hello.size()), bridge);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_TRUE(mListener.has("data " + c->uniqueId + " hello"));

  // The third device leaves.
  mListener.clear();
  c->session->disconnect();
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_TRUE(mListener.has("left " + c->uniqueId));
  EXPECT_EQ(joinedCount(), 1);
  // The record is gone altogether, not just set back to an earlier status.
  EXPECT_EQ(memberStatus(*client(), c->uniqueId), -1);
}

TEST_F(NativeNetworkTest, TheServersMemberListIsHeldToTheCapacityAndToOneRecordAnId) {
  auto h = joinScriptedHost();
  const MCPeerIDRef bridge = h->invitations()[0].from;
  // Members unknown to the session: each becomes a record with its id only.
  std::vector<std::pair<std::string, MCPeerIDRef>> list;
  std::vector<MCPeerIDRef> fakes;
  // Six separate peer objects share one display name, so the name alone must not make two members
  // the same.
  for (u32 i = 0; i < 6; ++i) fakes.push_back(std::make_shared<const MCPeerID>("fake"));
  list.emplace_back(scriptedUniqueId(40), fakes[0]);
  list.emplace_back(scriptedUniqueId(41), fakes[0]);  // the same peer again
  list.emplace_back(h->uniqueId, fakes[1]);          // the server's id again
  // The list now has seven entries. One repeats a peer and one repeats the server's id, which
  // leaves ids 40 and 42 to 45 as candidates next to the server's own record.
  for (u32 i = 2; i < 6; ++i) list.emplace_back(scriptedUniqueId(40 + i), fakes[i]);
  h->send(McPeerCodec::makeMemberListMessage(list), bridge);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  const auto members = client()->getMemberArray();
  ASSERT_EQ(members.size(), nn::MEMBER_CAPACITY);
  EXPECT_EQ(members[0]->getUniqueId(), h->uniqueId);
  EXPECT_EQ(members[1]->getUniqueId(), scriptedUniqueId(40));
  EXPECT_EQ(members[1]->getStatus(), McSessionObject::STATUS_UNIQUE_ID);
  // The listed members have an id but no connection, so none of them is joined and the count stays
  // at the server alone.
  EXPECT_EQ(client()->getMemberCount(), 1);

  // A list with an entry whose id a record cannot hold is dropped whole.
  auto before = client()->getMemberArray().size();
  const std::string bad[] = {scriptedUniqueId(50).substr(0, 35), scriptedUniqueId(50) + "1",
                             std::string(36, '\0')};
  // The three ids have 35 characters, 37 characters, and 36 zero characters. The last has the
  // right length but would read as an empty id once stored as a C string. Each is tried in both
  // kinds of introduction.
  for (const std::string& id : bad) {
    h->send(McPeerCodec::makeMemberListMessage({{id, std::make_shared<const MCPeerID>("x")}}), bridge);
    h->send(McPeerCodec::makeMemberMessage(std::make_shared<const MCPeerID>("x"), id), bridge);
  }
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_EQ(client()->getMemberArray().size(), before);
}

TEST_F(NativeNetworkTest, AHostAdmitsAScriptedClientIntroducesItAndReportsItsDeparture) {
  nn::start(kService);
  settle();
  requestHost(4);
  settle();
  // Hosting takes the place of browsing: once the request is served there is a host handler and no
  // client handler.
  ASSERT_NE(host(), nullptr);
  EXPECT_EQ(client(), nullptr);
  bool busy = true;
  EXPECT_EQ(status(&busy).code, nn::STATUS_OK);
  EXPECT_FALSE(busy);
  // The host counts itself, so the joined count is 1 before any guest has come.
  EXPECT_EQ(joinedCount(), 1);

  auto a = peer("guest a", 21);
  a->browse(kService);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  const MCPeerIDRef bridge = foundPeer(*a, ownId());
  ASSERT_NE(bridge, nullptr);
  for (const auto& f : a->found()) {
    if (f.peer == bridge) {
      // The advertised value is the member limit as it was requested, with the host's own place
      // included.
      EXPECT_EQ(f.info.at("join"), "4");
    }
  }
  a->invite(bridge, a->uniqueId);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_EQ(a->stateOf(bridge), MCSessionState::Connected);
  EXPECT_TRUE(mListener.has("joined " + a->uniqueId));
  EXPECT_EQ(joinedCount(), 2);
  // "1" about the newcomer to every member, then "2" to the newcomer.
  auto got = a->received();
  ASSERT_EQ(got.size(), 2u);
  // The newcomer also hears the "1" about itself, because it is already a member when the message
  // goes out. A client ignores such a message, as the client test shows.
  EXPECT_EQ(got[0].header(), "1");
  EXPECT_EQ(got[0].message.find("uid", McPeerValue::TEXT)->data, a->uniqueId);
  EXPECT_EQ(got[1].header(), "2");
  const McPeerValue* list = got[1].message.find("data", McPeerValue::DICTIONARY);
  ASSERT_NE(list, nullptr);
  // The list names the guests, the newcomer among them, but not the host, which a guest already
  // knows from its invitation.
  ASSERT_EQ(list->entries.size(), 1u);
  EXPECT_EQ(list->entries[0].first, a->uniqueId);
  EXPECT_TRUE(list->entries[0].second.peer->isEqual(*a->peer));

  // A second guest: the first hears "1" about it; it hears both in "2".
  auto b = peer("guest b", 22);
  b->browse(kService);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  b->invite(bridge, b->uniqueId);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_TRUE(mListener.has("joined " + b->uniqueId));
  EXPECT_EQ(joinedCount(), 3);
  got = a->received();
  // received() gives everything since the start, so two messages have become three: the first
  // guest gets no second "2".
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].header(), "1");
  EXPECT_EQ(got[2].message.find("uid", McPeerValue::TEXT)->data, b->uniqueId);
  const auto gotB = b->received();
  ASSERT_EQ(gotB.size(), 2u);
  EXPECT_EQ(gotB[1].header(), "2");
  EXPECT_EQ(gotB[1].message.find("data", McPeerValue::DICTIONARY)->entries.size(), 2u);
  EXPECT_EQ(b->stateOf(a->peer), MCSessionState::Connected);  // the session meshes

  // Engine data from a joined member reaches the listeners.
  const std::string text = "turnabout";
  a->send(McPeerCodec::makeDataMessage(reinterpret_cast<const u8*>(text.data()), text.size()), bridge);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_TRUE(mListener.has("data " + a->uniqueId + " turnabout"));

  a->session->disconnect();
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_TRUE(mListener.has("left " + a->uniqueId));
  EXPECT_EQ(joinedCount(), 2);
  // Only the second guest is left here, while the joined count of 2 above adds the host.
  EXPECT_EQ(host()->getMemberCount(), 1);

  // Stopping releases the session: the remaining guest is disconnected.
  nn::stop();
  // The session thread releases the session, so its end is awaited first; only then can the idle
  // wait cover the disconnection it causes.
  ASSERT_TRUE(nn::waitThreadsEnded(kLimitMs));
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_EQ(b->stateOf(bridge), MCSessionState::NotConnected);
}

TEST_F(NativeNetworkTest, AHostDeclinesInvitationsPastItsLimitOrWithABadOrRepeatedId) {
  nn::start(kService);
  settle();
  requestHost(2);  // the host and one member
  settle();
  struct Case {
    const char* name;
    std::string context;
    bool accepted;
  };
  // The rows build on each other. The third takes the only free place, so the last, whose id is
  // good and new, is refused for lack of room.
  const Case cases[] = {
      {"short id", scriptedUniqueId(31).substr(2), false},
      {"the host's own id", "", false},
      {"good", scriptedUniqueId(32), true},
      {"the same id again", scriptedUniqueId(32), false},
      {"past the limit", scriptedUniqueId(33), false},
  };
  u32 n = 30;
  for (const Case& c : cases) {
    auto g = peer(c.name, n++);
    g->browse(kService);
    ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
    const MCPeerIDRef bridge = foundPeer(*g, ownId());
    ASSERT_NE(bridge, nullptr);
    // The host's id is made by nn::start and is asked for here, so the table marks that row with
    // an empty context.
    g->invite(bridge, c.context.empty() ? ownId() : c.context);
    ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
    EXPECT_EQ(g->stateOf(bridge), c.accepted ? MCSessionState::Connected : MCSessionState::NotConnected) << c.name;
  }
  EXPECT_EQ(host()->getMemberCount(), 1);
  EXPECT_EQ(host()->getMemberArray().size(), 1u);
}

TEST_F(NativeNetworkTest, AHostWithAMemberLimitOfNineIsRefused) {
  nn::start(kService);
  settle();
  requestHost(9);
  settle();
  EXPECT_EQ(host(), nullptr);
  // A refused request leaves the client handler in place, so the module goes on as it was.
  EXPECT_NE(client(), nullptr);
  bool busy = true;
  EXPECT_EQ(status(&busy).code, nn::STATUS_INVALID);
  EXPECT_FALSE(busy);
}

TEST_F(NativeNetworkTest, AnUnansweredInvitationTimesOutAfterTenSeconds) {
  // The clock is switched before the invitation is sent, so that its waiting time is measured on
  // the manual clock.
  medium().setManualClock(true);
  auto h = peer("silent host", 1);
  h->advertiseAsHost(kService);
  nn::start(kService);
  settle();
  requestConnect(h->uniqueId);
  settle();
  ASSERT_EQ(h->invitations().size(), 1u);
  // The host never answers. At 9999 ms the invitation must still be open, and the one millisecond
  // added further down brings it to 10000 and ends it.
  medium().advanceClock(9999);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_EQ(medium().getPendingInvitationCount(), 1u);
  {
    nn::ModuleLock hold;
    EXPECT_TRUE(nn::getState().busy);
    EXPECT_TRUE(nn::getState().connecting);
  }
  medium().advanceClock(1);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_EQ(medium().getPendingInvitationCount(), 0u);
  bool busy = true;
  EXPECT_EQ(status(&busy).code, nn::STATUS_SERVER_GONE);
  EXPECT_FALSE(busy);
  EXPECT_TRUE(client()->getMemberArray().empty());
  // A late answer joins nothing.
  h->invitations()[0].answer(true, h->session);
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  EXPECT_TRUE(h->session->getConnectedPeers().empty());
}

TEST_F(NativeNetworkTest, AServerLostWhileJoiningAbortsTheConnection) {
  auto h = peer("vanishing host", 1);
  h->advertiseAsHost(kService);
  nn::start(kService);
  settle();
  // This host does not accept by itself, so the invitation is still open when the advertising
  // stops.
  requestConnect(h->uniqueId);
  settle();
  h->advertiser->stopAdvertisingPeer();
  ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
  bool busy = true;
  // Only the busy flag is wanted here; the status itself is not checked.
  status(&busy);
  EXPECT_FALSE(busy);
  EXPECT_EQ(client()->getServerPeerId(), "");
  EXPECT_EQ(medium().getPendingInvitationCount(), 0u);
  EXPECT_TRUE(mListener.has("changed"));
}

TEST_F(NativeNetworkTest, APlatformErrorWhileBusyBecomesTheStatus) {
  {
    nn::ModuleLock hold;
    // Busy is set without any request, so the browsing error that follows has a waiting operation
    // to end.
    nn::getState().busy = true;
  }
  // The failure is armed before the start, because browsing begins as soon as the session thread
  // is at work.
  medium().failNextBrowsing(MCErrorTimedOut);
  nn::start(kService);
  settle();
  bool busy = true;
  const nn::ErrorRecord s = status(&busy);
  EXPECT_EQ(s.code, 10);
  EXPECT_EQ(s.platformCode, 4);
  EXPECT_FALSE(busy);
  EXPECT_TRUE(mListener.has("error 10,4"));

  // Not busy: the listeners hear it, the status stays.
  medium().failNextAdvertising(MCErrorUnavailable);
  {
    nn::ModuleLock hold;
    // requestHost is not used here because it would set busy, and this half needs the flag to stay
    // false.
    nn::getState().memberLimit = 3;
    nn::getState().hostRequests |= nn::REQUEST_CREATE;
  }
  settle();
  EXPECT_EQ(status().code, nn::STATUS_OK);
  EXPECT_TRUE(mListener.has("error 13,6"));
}

TEST_F(NativeNetworkTest, StoppingWhileAJoinIsUnderWayLeavesNothingBehind) {
  // Each round stops at another moment of the join: the session is released
  // on its own thread while the medium may still be calling the handler.
  for (u32 round = 0; round < 6; ++round) {
    // The host is kept out of mPeers, so it goes away at the end of its round and the next round
    // meets a new one.
    auto h = McScriptedPeer::make("host", 60 + round);
    h->autoAccept = true;
    h->advertiseAsHost(kService);
    nn::start(kService);
    settle();
    requestConnect(h->uniqueId);
    // Even rounds stop right after the request. Odd rounds first wait for round / 2 passes, which
    // is 0, 1 and 2 for rounds 1, 3 and 5.
    if (round % 2) {
      ASSERT_TRUE(nn::waitSessionPasses(round / 2, kLimitMs));
    }
    nn::stop();
    ASSERT_TRUE(nn::waitThreadsEnded(kLimitMs));
    ASSERT_TRUE(medium().waitUntilIdle(kLimitMs));
    EXPECT_TRUE(h->session->getConnectedPeers().empty()) << round;
    EXPECT_EQ(medium().getPendingInvitationCount(), 0u) << round;
  }
  nn::ModuleLock hold;
  EXPECT_EQ(nn::getState().clientHandler, nullptr);
  EXPECT_EQ(nn::getState().hostHandler, nullptr);
}

TEST(NativeNetworkErrors, PlatformCodesMapToEngineCodes) {
  // Each pair is a platform code and the engine code it becomes. Codes outside 1 to 6 fall back to
  // 1, and 2 and 3 share the code 4, so only the platform code kept in the record tells those two
  // apart.
  const std::pair<s32, s32> table[] = {{1, 9}, {2, 4}, {3, 4}, {4, 10}, {5, 6}, {6, 13}, {0, 1}, {7, 1}, {-3, 1}};
  for (const auto& [platform, code] : table) {
    const nn::ErrorRecord r = nn::errorRecordOf(platform);
    EXPECT_EQ(r.code, code) << platform;
    EXPECT_EQ(r.platformCode, platform);
  }
}

TEST(McSessionObjectStatus, UniqueIdAndConnectionTogetherMakeJoined) {
  struct Case {
    std::vector<s32> given;
    s32 status;
  };
  // 1 stands for a known id and 2 for a connection. Both together, in either order, give 7 and not
  // their sum 3; 4 alone also gives 7, and setting the same value twice changes nothing.
  const Case cases[] = {
      {{1}, 1}, {{2}, 2}, {{1, 2}, 7}, {{2, 1}, 7}, {{4}, 7}, {{1, 1}, 1}, {{2, 2}, 2},
  };
  for (const Case& c : cases) {
    McSessionObject o;
    for (s32 b : c.given) o.setStatus(b);
    EXPECT_EQ(o.getStatus(), c.status);
  }
}

}  // namespace
