#pragma once
// A session driver over TCP between programs on one machine (or network).
// The host listens on a TCP socket whose address and port go into the
// session record; a joiner connects and says hello with its unique id and
// connection information; the host alone gives it a member index and sends
// it the table of members (the host's own entry first), and tells every
// other member about it. Each side then connects its routes through the
// session's connection manager and reports a member once its route is
// established.
//
// A departure is a closed TCP connection, an END record, a record that
// breaks a limit (the connection is closed, nothing else changes), or the
// connection manager closing the member's route (a peer that vanished
// without closing its connection goes silent and is found by the
// unresponsive limit). When the host leaves, the lowest remaining index
// becomes host at every member. Search, the two session flags and pending
// operations are not offered.
//
// Everything runs on the game thread, in the session driver's update.
#include <vector>

#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkLoopbackRecord.h"
#include "engine/network/nNetworkSessionDriver.h"

namespace nNetwork {

class LoopbackDriver : public Driver, public ConnectReport {
 public:
  static constexpr u32 MEMBER_MAX = LoopbackRecord::MEMBER_MAX;
  // Bytes that may wait to go out on one connection before it counts as
  // stuck and is closed.
  static constexpr u32 OUT_MAX = 64 * 1024;
  // What one frame takes from one connection, and from all of them: a peer
  // that sends without end cannot hold the frame. The rest waits in the
  // socket for the next frame.
  static constexpr u32 LINK_BYTES_PER_FRAME = 4 * LoopbackRecordStream::PENDING_MAX;
  static constexpr u32 LINK_RECORDS_PER_FRAME = 8;
  static constexpr u32 FRAME_BYTES = 16 * LoopbackRecordStream::PENDING_MAX;
  // Connections accepted in one frame; those beyond wait in the backlog.
  static constexpr u32 ACCEPTS_PER_FRAME = 2 * MEMBER_MAX;
  // A joiner's hello, and the host's table, must come within this.
  static constexpr u64 GREETING_LIMIT_MS = 5000;
  // Errors the failed operations report.
  static constexpr s32 ERROR_SOCKET = s32(0x80050001);
  static constexpr s32 ERROR_HOST_GONE = s32(0x80050002);
  static constexpr s32 ERROR_REFUSED = s32(0x80050003);

  // The session's own connection information (its datagram address head)
  // goes to the other members. The driver becomes the connection manager's
  // report until it is deleted.
  LoopbackDriver(Session* session, const u8 (&ownInfo)[LoopbackEntry::INFO_SIZE]);
  ~LoopbackDriver() override;

  // Host: listens on the IPv4 address (port 0: any free one); the session
  // driver goes 3 -> 2 at once, or 3 -> 1 when the socket cannot be had.
  bool create(const u8 (&ip)[4], u16 port);
  // Joiner: connects to the host; 5 -> 2 once the host's table came,
  // 5 -> 1 when the host refuses or goes.
  bool join(const u8 (&ip)[4], u16 port);
  // Sends the members the leave message, tells every connection END and
  // closes them; the caller closes the session once a frame has sent it.
  void leave();

  // The listening port (host), 0 otherwise.
  u16 getPort() const { return mPort; }
  bool isHost() const { return mHost; }
  s32 getOwnIndex() const { return mOwnIndex; }
  s32 getHostIndex() const { return mHostIndex; }
  // Whether the driver's table holds a member at the index.
  bool hasMember(s32 index) const;
  // Connections closed for breaking a limit or the order of records.
  u32 getFaultCount() const { return mFaults; }
  // Waits up to ms for bytes or a connection on any of the driver's
  // sockets; true when something waits.
  bool wait(u32 ms) const;

  // ---- the driver ----
  void update() override;
  void setCanHost(bool on) override { mCanHost = on; }
  void cancelConnect(s32 requestId) override;
  void receive(s32, const void*, u32) override {}
  bool canStart(KxNetJob*) override { return true; }
  s32 start(KxNetJob* job) override;
  s32 updateJob(KxNetJob* job) override;
  void onJobFinish(KxNetJob* job) override;
  void onJobError(KxNetJob*) override {}

  // ---- the connection manager's reports ----
  void onConnectFailed(u32 handle, const Route::Error& error) override;
  void onRouteClosed(s32 route, const Route::Error& error) override;
  void onRouteEstablished(u32 handle, s32 route) override;
  void onEvent(s32) override {}

 private:
  struct Link {
    s32 fd = -1;
    LoopbackRecordStream in;
    std::vector<u8> out;
    u64 since = 0;  // when the connection began
    u32 frameBytes = 0;    // taken from it this frame
    u32 frameRecords = 0;  // records taken from it this frame
  };
  struct Member {
    bool valid = false;
    bool reported = false;  // the session driver heard of it
    LoopbackEntry entry;
    s32 request = 0;  // the connect request of its route
    s32 route = -1;   // once reported
    Link link;        // host: the joiner's connection; joiner: the host's
  };

  SessionDriver* sessionDriver() const;
  LoopbackEntry ownEntry() const;
  void fillInfo(const LoopbackEntry& e, KxNetMemberInfo& info) const;
  void sessionRecord(const u8 (&ip)[4], u16 port, u8* record) const;

  // END to every connection, then every socket closed and the table empty.
  void closeAll();
  void accept();
  // Sends what waits, then reads up to the end of the next record within
  // the frame's budgets; next then tells whether one is whole.
  void pump(Link& link, bool& closed);
  // Whether the link may give one more record this frame.
  static bool hasRecordBudget(const Link& link) { return link.frameRecords < LINK_RECORDS_PER_FRAME; }
  void flush(Link& link, bool& closed);
  static void send(Link& link, const LoopbackRecord& record);
  static void closeLink(Link& link);

  bool takeHello(Link& link, const LoopbackRecord& r);
  bool takeTable(const LoopbackRecord& r);
  bool takeJoined(const LoopbackRecord& r);
  void connectRoute(s32 index);
  void reportEstablished();
  void serveHost();
  void serveMember(s32 index);
  void depart(s32 index, bool fault);
  void joinFailed(s32 error);
  s32 memberOfRequest(u32 request) const;
  s32 memberOfRoute(s32 route) const;

  Session* mpSession;
  u8 mOwnInfo[LoopbackEntry::INFO_SIZE] = {};
  s32 mListen = -1;
  u16 mPort = 0;
  bool mHost = false;
  bool mCanHost = true;
  bool mJoining = false;
  u8 mHostIp[4] = {};
  u16 mHostPort = 0;
  // Joiner: the connection to the host until its table comes.
  Link mToHost;
  // Host: connections that have not said hello yet.
  std::vector<Link> mGreeting;
  Member mMember[MEMBER_MAX];
  s32 mOwnIndex = -1;
  s32 mHostIndex = -1;
  u32 mFaults = 0;
  u32 mFrameBytes = 0;  // taken from every connection this frame
  enum End { END_NONE, END_ASKED, END_DONE } mEnd = END_NONE;
  // Members whose route the connection manager closed, taken in the next
  // update rather than inside its report.
  struct Leaving {
    s32 index;
    LoopbackEntry entry;
  };
  std::vector<Leaving> mLeaving;
};

}  // namespace nNetwork
