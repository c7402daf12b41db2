/*
 * Keeps the member table of a session over TCP streams, with a host that listens and joiners that
 * each hold one link to it. A joiner sends HELLO; the host answers with TABLE, tells the other
 * joiners with JOINED, and either side ends with END. The streams carry membership alone: routes
 * between members are requested through the session driver, and a remote member is announced once
 * its route is established. Sockets don't block, and update() serves them within byte and record
 * budgets. Failures reported by the connection manager are queued in mLeaving and handled in the
 * next update().
 */
#include "engine/network/nNetworkLoopbackDriver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkRoute.h"
#include "engine/network/nNetworkSearchView.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSystemMessage.h"

namespace nNetwork {

namespace {

static_assert(offsetof(SessionInfo, mPort) + sizeof(u16) <= SessionDatabase::SESSION_RECORD_SIZE,
              "the address must fit the session record");

// Two empty ids count as equal, so callers that take ids from a peer also test for length 0.
bool sameId(const LoopbackEntry& a, const LoopbackEntry& b) {
  return a.idLength == b.idLength && std::memcmp(a.id, b.id, a.idLength) == 0;
}

// The four address bytes are already in network order and are copied as they are; the port alone
// is converted.
sockaddr_in socketAddress(const u8 (&ip)[4], u16 port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  std::memcpy(&a.sin_addr.s_addr, ip, 4);
  return a;
}

s32 openStream() { return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

}  // namespace

LoopbackDriver::LoopbackDriver(Session* session, const u8 (&ownInfo)[LoopbackEntry::INFO_SIZE])
    : mpSession(session) {
  std::memcpy(mOwnInfo, ownInfo, sizeof mOwnInfo);
  if (Connect* c = mpSession ? mpSession->getConnect() : nullptr) c->setReport(this);
}

// The session must outlive the driver, since it is used here to withdraw the report pointer set by
// the constructor.
LoopbackDriver::~LoopbackDriver() {
  if (Connect* c = mpSession ? mpSession->getConnect() : nullptr) c->setReport(nullptr);
  closeAll();
}

SessionDriver* LoopbackDriver::sessionDriver() const { return mpSession ? mpSession->getDriver() : nullptr; }

// Before an index is assigned the entry carries 0, which is harmless in a HELLO because the host
// overwrites it. The database's own id must provide ID_MAX bytes.
LoopbackEntry LoopbackDriver::ownEntry() const {
  LoopbackEntry e;
  e.index = u8(mOwnIndex < 0 ? 0 : mOwnIndex);
  e.idLength = u8(LoopbackEntry::ID_MAX);
  if (SessionDatabase* db = mpSession ? mpSession->getDatabase() : nullptr) std::memcpy(e.id, db->getOwnId(), e.idLength);
  std::memcpy(e.info, mOwnInfo, sizeof e.info);
  return e;
}

// Reads mHostIndex, so that must be up to date before the call.
void LoopbackDriver::fillInfo(const LoopbackEntry& e, KxNetMemberInfo& info) const {
  clearMemberInfo(&info);
  info.mFlag = 1;
  info.mId.copyFrom(e.id, e.idLength);
  info.mExtra[0] = s32(e.index) == mHostIndex ? 1 : 0;
}

// The port is stored in host byte order here, unlike in socketAddress(). Clearing first leaves no
// stray bytes in the rest of the record.
void LoopbackDriver::sessionRecord(const u8 (&ip)[4], u16 port, u8* record) const {
  std::memset(record, 0, SessionDatabase::SESSION_RECORD_SIZE);
  std::memcpy(record + offsetof(SessionInfo, mIp), ip, 4);
  std::memcpy(record + offsetof(SessionInfo, mPort), &port, sizeof port);
}

bool LoopbackDriver::hasMember(s32 index) const {
  return index >= 0 && u32(index) < MEMBER_MAX && mMember[index].valid;
}

// ---- create, join, leave ----

bool LoopbackDriver::create(const u8 (&ip)[4], u16 port) {
  SessionDriver* sd = sessionDriver();
  // One session at a time: a listener, an own index or a join under way refuses the call without a
  // report.
  if (!sd || mListen >= 0 || mOwnIndex >= 0 || mJoining) return false;
  sd->setState(SessionDriver::STATE_CREATING);
  const s32 fd = openStream();
  const sockaddr_in at = socketAddress(ip, port);
  // Lets the port be bound again while connections of an earlier run are still in TIME_WAIT.
  const int on = 1;
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  // Stops at the first step that fails. getsockname() comes last because with port 0 the system
  // picks the port, and the session record needs the real one.
  if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, s32(MEMBER_MAX)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    if (fd >= 0) ::close(fd);
    KxNetObject::Fatal error;
    error.mNo = ERROR_SOCKET;
    error.mNative = errno;
    sd->onCreateFailed(error);
    return false;
  }
  mListen = fd;
  mPort = ntohs(bound.sin_port);
  mHost = true;
  mOwnIndex = 0;
  mHostIndex = 0;
  Member& self = mMember[0];
  self.valid = true;
  // There is no route to oneself, so reportEstablished() must not wait for one.
  self.reported = true;
  self.entry = ownEntry();
  u8 record[SessionDatabase::SESSION_RECORD_SIZE];
  sessionRecord(ip, mPort, record);
  KxNetMemberInfo info;
  fillInfo(self.entry, info);
  sd->onCreated(record, 0, info);
  return true;
}

// Only starts the join: a nonblocking connect normally answers EINPROGRESS, and the outcome
// arrives in serveHost(). When false comes from a socket error or port 0, the session driver has
// already been told through joinFailed().
bool LoopbackDriver::join(const u8 (&ip)[4], u16 port) {
  SessionDriver* sd = sessionDriver();
  if (!sd || mListen >= 0 || mOwnIndex >= 0 || mJoining) return false;
  sd->setState(SessionDriver::STATE_JOINING);
  std::memcpy(mHostIp, ip, 4);
  mHostPort = port;
  const s32 fd = openStream();
  const sockaddr_in at = socketAddress(ip, port);
  if (fd < 0 || port == 0 ||
      (::connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 && errno != EINPROGRESS)) {
    if (fd >= 0) ::close(fd);
    joinFailed(ERROR_SOCKET);
    return false;
  }
  mToHost = Link{};
  mToHost.fd = fd;
  // Starts the time limit that serveHost() checks while no table has come.
  mToHost.since = KxNetClock::now();
  mJoining = true;
  LoopbackRecord hello;
  hello.kind = LoopbackRecord::HELLO;
  hello.count = 1;
  hello.entry[0] = ownEntry();
  // Queued until the connection is up; pump() then sends it.
  send(mToHost, hello);
  return true;
}

void LoopbackDriver::leave() {
  // The members' routes hear of it too, or they would wait for the
  // unresponsive limit: the session's transport sends it in its next frame.
  if (mOwnIndex >= 0 && mpSession && mpSession->getDatabase() && mpSession->getDatabase()->isJoined()) {
    RpcNetSystem_Leave message;
    mpSession->sendSystemMessage(128 | 64, &message);
  }
  closeAll();
}

// Each link gets one attempt to send its END, and what the socket doesn't take at once is lost
// with the link. Joiners still waiting for a table get END too and report ERROR_REFUSED. No
// departures are reported to the session driver.
void LoopbackDriver::closeAll() {
  LoopbackRecord end;
  end.kind = LoopbackRecord::END;
  auto finish = [&](Link& link) {
    if (link.fd < 0) return;
    send(link, end);
    bool closed = false;
    flush(link, closed);
    closeLink(link);
  };
  finish(mToHost);
  for (Link& l : mGreeting) finish(l);
  mGreeting.clear();
  for (Member& m : mMember) {
    finish(m.link);
    m = Member{};
  }
  if (mListen >= 0) ::close(mListen);
  mListen = -1;
  mJoining = false;
  mLeaving.clear();
}

// Link and flag are cleared before the report, so the session driver finds no join under way when
// it hears of the failure.
void LoopbackDriver::joinFailed(s32 error) {
  closeLink(mToHost);
  mJoining = false;
  KxNetObject::Fatal fatal;
  fatal.mNo = error;
  if (SessionDriver* sd = sessionDriver()) sd->onJoinFailed(fatal);
}

// ---- the byte streams ----

void LoopbackDriver::closeLink(Link& link) {
  if (link.fd >= 0) ::close(link.fd);
  // Replacing the whole link also drops unsent bytes and a half-read record.
  link = Link{};
}

// Only appends to the link's output; flush() does the sending. Members without a socket are
// skipped, so callers may pass any member's link.
void LoopbackDriver::send(Link& link, const LoopbackRecord& record) {
  if (link.fd < 0) return;
  record.write(link.out);
}

// Sets closed on failure but doesn't clear it, so callers start with false.
void LoopbackDriver::flush(Link& link, bool& closed) {
  while (link.fd >= 0 && !link.out.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the process.
    const ssize_t n = ::send(link.fd, link.out.data(), link.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // A send may be partial: if 60 of 100 bytes went out, the last 40 stay at the front for the
      // next round.
      link.out.erase(link.out.begin(), link.out.begin() + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Still connecting, or the peer reads slowly: later, up to a bound.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && link.out.size() <= OUT_MAX) return;
    closed = true;
    return;
  }
}

void LoopbackDriver::pump(Link& link, bool& closed) {
  flush(link, closed);
  u8 buffer[LoopbackRecordStream::PENDING_MAX];
  // A record at a time: each is checked as it completes, before more is
  // read, so nothing waits beyond the largest record.
  while (!closed && link.fd >= 0 && !link.in.isFaulted()) {
    // Asks for no more than the current record still needs. The amount must stay within
    // PENDING_MAX, the size of the buffer.
    u32 want = link.in.getWanted();
    if (want == 0) return;
    // Two budgets apply, one for this link and one shared by all links in the frame. With 50 bytes
    // wanted, 20 left for the link and 10 for the frame, 10 are read; the rest waits in the
    // socket. The comparisons keep the unsigned differences from wrapping.
    const u32 linkLeft = link.frameBytes < LINK_BYTES_PER_FRAME ? LINK_BYTES_PER_FRAME - link.frameBytes : 0;
    const u32 frameLeft = mFrameBytes < FRAME_BYTES ? FRAME_BYTES - mFrameBytes : 0;
    if (want > linkLeft) want = linkLeft;
    if (want > frameLeft) want = frameLeft;
    if (want == 0) return;
    const ssize_t n = ::recv(link.fd, buffer, want, MSG_DONTWAIT);
    if (n > 0) {
      link.frameBytes += u32(n);
      mFrameBytes += u32(n);
      link.in.feed(buffer, u32(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // Reached when the peer has closed its end (0 bytes) or on any other error.
    closed = true;
  }
}

// Sleeps until a socket has input, a new connection or an error, or the time runs out. Queued
// output doesn't wake it. Without sockets it returns false at once.
bool LoopbackDriver::wait(u32 ms) const {
  std::vector<pollfd> fds;
  auto add = [&](s32 fd) {
    if (fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
  };
  add(mListen);
  add(mToHost.fd);
  for (const Link& l : mGreeting) add(l.fd);
  for (const Member& m : mMember) add(m.link.fd);
  if (fds.empty()) return false;
  return ::poll(fds.data(), fds.size(), s32(ms)) > 0;
}

// ---- the frame ----

void LoopbackDriver::update() {
  Driver::update();
  // The leave asked for by the end job runs here, and nothing else is served in that frame.
  if (mEnd == END_ASKED) {
    leave();
    mEnd = END_DONE;
    return;
  }
  mFrameBytes = 0;
  auto fresh = [](Link& l) {
    l.frameBytes = 0;
    l.frameRecords = 0;
  };
  fresh(mToHost);
  for (Link& l : mGreeting) fresh(l);
  for (Member& m : mMember) fresh(m.link);
  std::vector<Leaving> leaving;
  // Taken out first because depart() calls into the session driver, which may lead to new entries
  // in mLeaving; those wait for the next update.
  leaving.swap(mLeaving);
  // The same member still, not one that took its index since.
  for (const Leaving& l : leaving)
    if (hasMember(l.index) && sameId(mMember[l.index].entry, l.entry)) depart(l.index, false);
  if (mListen >= 0) accept();
  if (mToHost.fd >= 0) serveHost();
  for (size_t i = 0; i < mGreeting.size();) {
    Link& link = mGreeting[i];
    bool closed = false;
    pump(link, closed);
    LoopbackRecord r;
    // A greeting gets one decision: a HELLO that takeHello() accepts makes a member, while any
    // other record or a broken stream closes the link.
    const LoopbackRecordStream::Result res = closed ? LoopbackRecordStream::NONE : link.in.next(r);
    if (res == LoopbackRecordStream::RECORD) ++link.frameRecords;
    if (res == LoopbackRecordStream::RECORD && r.kind == LoopbackRecord::HELLO && takeHello(link, r)) {
      // takeHello() has moved the socket to the member, so the entry is erased without closing it.
      // The index stays, as the next greeting slides into its place.
      mGreeting.erase(mGreeting.begin() + std::ptrdiff_t(i));
      continue;
    }
    if (res != LoopbackRecordStream::NONE || closed) {
      if (res != LoopbackRecordStream::NONE && !(res == LoopbackRecordStream::RECORD && r.kind == LoopbackRecord::END))
        ++mFaults;
      closeLink(link);
      mGreeting.erase(mGreeting.begin() + std::ptrdiff_t(i));
      continue;
    }
    // A connection that says nothing would hold a place for good.
    if (KxNetClock::now() - link.since > GREETING_LIMIT_MS) {
      closeLink(link);
      mGreeting.erase(mGreeting.begin() + std::ptrdiff_t(i));
      continue;
    }
    ++i;
  }
  for (s32 m = 0; m < s32(MEMBER_MAX); ++m) serveMember(m);
  // Runs after the departures above, so a member that has just gone is not announced.
  reportEstablished();
}

// Handles a bounded number per frame, so a burst of connections can't hold up the game thread; the
// rest stay in the listen backlog.
void LoopbackDriver::accept() {
  for (u32 n = 0; n < ACCEPTS_PER_FRAME; ++n) {
    const s32 fd = ::accept4(mListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // No more greetings than free places: the rest are closed at once.
    u32 members = 0;
    for (const Member& m : mMember) members += m.valid ? 1 : 0;
    if (members + mGreeting.size() >= MEMBER_MAX) {
      ::close(fd);
      continue;
    }
    // The records are small and should leave at once instead of being held back to be merged. The
    // link works without the option, so the result is not checked.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Link link;
    link.fd = fd;
    link.since = KxNetClock::now();
    mGreeting.push_back(std::move(link));
  }
}

// The first complete record decides the join. An acceptable TABLE completes it and END means
// ERROR_REFUSED; a closed link, a timeout or anything else gives ERROR_HOST_GONE. After a
// successful takeTable() the link belongs to the host's member, hence the immediate return.
void LoopbackDriver::serveHost() {
  bool closed = false;
  pump(mToHost, closed);
  LoopbackRecord r;
  const LoopbackRecordStream::Result res = closed ? LoopbackRecordStream::NONE : mToHost.in.next(r);
  if (res == LoopbackRecordStream::NONE && !closed) {
    if (KxNetClock::now() - mToHost.since > GREETING_LIMIT_MS) joinFailed(ERROR_HOST_GONE);
    return;
  }
  if (res == LoopbackRecordStream::RECORD && r.kind == LoopbackRecord::TABLE && takeTable(r)) return;
  if (res == LoopbackRecordStream::FAULT || (res == LoopbackRecordStream::RECORD && r.kind != LoopbackRecord::END))
    ++mFaults;
  joinFailed(closed || res != LoopbackRecordStream::RECORD || r.kind != LoopbackRecord::END ? ERROR_HOST_GONE
                                                                                          : ERROR_REFUSED);
}

void LoopbackDriver::serveMember(s32 index) {
  Member& m = mMember[index];
  if (!m.valid || m.link.fd < 0) return;
  bool closed = false;
  LoopbackRecord r;
  // Records beyond the budget wait for the next frame, so one busy member can't take all of it.
  while (hasRecordBudget(m.link)) {
    pump(m.link, closed);
    if (!mMember[index].valid) return;
    const LoopbackRecordStream::Result res = m.link.in.next(r);
    if (res == LoopbackRecordStream::NONE) break;
    if (res == LoopbackRecordStream::RECORD) ++m.link.frameRecords;
    if (res == LoopbackRecordStream::RECORD && r.kind == LoopbackRecord::END) {
      depart(index, false);
      return;
    }
    // A joiner hears of new members from the host; the host hears nothing
    // but END from a joiner once it has its index.
    if (res == LoopbackRecordStream::RECORD && r.kind == LoopbackRecord::JOINED && !mHost && index == mHostIndex &&
        takeJoined(r))
      continue;
    // Whatever is neither END nor an accepted JOINED counts as a fault and costs the sender its
    // place. For a joiner that means dropping the host.
    depart(index, true);
    return;
  }
  if (closed) depart(index, false);
}

// On false the link is untouched and the caller closes it; this covers an empty id, an id already
// in the table and a full table.
bool LoopbackDriver::takeHello(Link& link, const LoopbackRecord& r) {
  const LoopbackEntry& hello = r.entry[0];
  if (hello.idLength == 0) return false;
  s32 free = -1;
  // Goes through the whole table to find a duplicate id, and downwards so that the lowest free
  // index wins: with 0, 1 and 3 taken, free ends at 2.
  for (s32 i = s32(MEMBER_MAX) - 1; i >= 0; --i) {
    if (mMember[i].valid && sameId(mMember[i].entry, hello)) return false;
    if (!mMember[i].valid) free = i;
  }
  if (free < 0) return false;
  Member& m = mMember[free];
  m = Member{};
  m.valid = true;
  m.entry = hello;
  m.entry.index = u8(free);
  m.link = std::move(link);
  // The socket must have a single owner, so the source is emptied after the move.
  link = Link{};
  LoopbackRecord table;
  table.kind = LoopbackRecord::TABLE;
  table.yourIndex = u8(free);
  // The host's entry must be first, since takeTable() takes entry 0 as the host. With host 0,
  // member 1 and a newcomer at 2 the table holds 0, 1, 2, the newcomer included.
  table.entry[table.count++] = mMember[mOwnIndex].entry;
  for (s32 i = 0; i < s32(MEMBER_MAX); ++i)
    if (i != mOwnIndex && mMember[i].valid) table.entry[table.count++] = mMember[i].entry;
  send(m.link, table);
  LoopbackRecord joined;
  joined.kind = LoopbackRecord::JOINED;
  joined.count = 1;
  joined.entry[0] = m.entry;
  for (s32 i = 0; i < s32(MEMBER_MAX); ++i)
    if (i != free && i != mOwnIndex && mMember[i].valid) send(mMember[i].link, joined);
  connectRoute(free);
  return true;
}

// Checks everything before it changes any member, so a refused table leaves nothing half set and
// mToHost still with the caller.
bool LoopbackDriver::takeTable(const LoopbackRecord& r) {
  const LoopbackEntry self = ownEntry();
  s32 mine = -1;
  for (u32 i = 0; i < r.count; ++i)
    if (r.entry[i].index == r.yourIndex) mine = s32(i);
  // The host's own entry comes first; the table must give this member its
  // own id, and no two members may carry one id.
  if (mine <= 0 || !sameId(r.entry[mine], self)) return false;
  for (u32 i = 0; i < r.count; ++i) {
    if (s32(i) != mine && (r.entry[i].idLength == 0 || sameId(r.entry[i], self))) return false;
    for (u32 j = i + 1; j < r.count; ++j)
      if (sameId(r.entry[i], r.entry[j])) return false;
  }
  mOwnIndex = r.yourIndex;
  mHostIndex = r.entry[0].index;
  for (u32 i = 0; i < r.count; ++i) {
    Member& m = mMember[r.entry[i].index];
    m = Member{};
    m.valid = true;
    m.entry = r.entry[i];
  }
  mMember[mOwnIndex].reported = true;
  // The link used for joining lives on as the host member's link, where serveMember() receives
  // JOINED and END.
  mMember[mHostIndex].link = std::move(mToHost);
  mToHost = Link{};
  mJoining = false;
  u8 record[SessionDatabase::SESSION_RECORD_SIZE];
  sessionRecord(mHostIp, mHostPort, record);
  KxNetMemberInfo info;
  fillInfo(mMember[mOwnIndex].entry, info);
  if (SessionDriver* sd = sessionDriver()) sd->onJoined(record, mOwnIndex, info);
  // Both ends of a pair request the route: the newcomer here, the others in takeHello() or
  // takeJoined().
  for (s32 i = 0; i < s32(MEMBER_MAX); ++i)
    if (i != mOwnIndex && mMember[i].valid) connectRoute(i);
  return true;
}

// Refuses a taken index, an empty id or an id already known; serveMember() then treats the host as
// faulty.
bool LoopbackDriver::takeJoined(const LoopbackRecord& r) {
  const LoopbackEntry& e = r.entry[0];
  if (mMember[e.index].valid || e.idLength == 0) return false;
  for (const Member& m : mMember)
    if (m.valid && sameId(m.entry, e)) return false;
  Member& m = mMember[e.index];
  m = Member{};
  m.valid = true;
  m.entry = e;
  connectRoute(e.index);
  return true;
}

// ---- routes and departures ----

void LoopbackDriver::connectRoute(s32 index) {
  SessionDriver* sd = sessionDriver();
  if (!sd) return;
  Member& m = mMember[index];
  KxNetUniqueId peer;
  peer.copyFrom(m.entry.id, m.entry.idLength);
  // Kept so that memberOfRequest() can match a later failure to this member; 0 stands for no
  // request.
  m.request = sd->requestConnect(peer, m.entry.info);
}

// Looks in the database each frame for routes that have come up, and announces each member once.
void LoopbackDriver::reportEstablished() {
  SessionDatabase* db = mpSession ? mpSession->getDatabase() : nullptr;
  SessionDriver* sd = sessionDriver();
  if (!db || !sd) return;
  for (s32 i = 0; i < s32(MEMBER_MAX); ++i) {
    Member& m = mMember[i];
    if (!m.valid || m.reported) continue;
    const s32 route = db->findRouteById(m.entry.id, m.entry.idLength);
    const Route* r = db->getRoute(route);
    if (!r || !r->isEstablished()) continue;
    m.reported = true;
    // Lets memberOfRoute() find the member when this route closes.
    m.route = route;
    KxNetMemberInfo info;
    fillInfo(m.entry, info);
    sd->onMemberJoined(i, info);
  }
}

void LoopbackDriver::depart(s32 index, bool fault) {
  if (!hasMember(index) || index == mOwnIndex) return;
  if (fault) ++mFaults;
  // The slot is emptied before the session driver is called, so calls back into the driver no
  // longer find the member. The report uses the moved copy.
  Member gone = std::move(mMember[index]);
  mMember[index] = Member{};
  closeLink(gone.link);
  SessionDriver* sd = sessionDriver();
  if (sd) {
    KxNetMemberInfo info;
    // Filled before mHostIndex changes below, so a departing host is still marked as host in its
    // last report.
    fillInfo(gone.entry, info);
    // A member that was never announced gets no leave report; just its route, if there is one, is
    // dropped.
    if (gone.reported) {
      sd->onMemberLeft(index, info);
    } else if (SessionDatabase* db = mpSession->getDatabase()) {
      const s32 route = db->findRouteById(gone.entry.id, gone.entry.idLength);
      if (route >= 0) sd->dropRoute(route);
    }
  }
  if (index != mHostIndex) return;
  // Every member sees the same table, so every one picks the same host.
  s32 next = -1;
  // The lowest index left takes over: if host 0 goes and 1 and 3 remain, 1 becomes host, and mHost
  // turns true on that member alone.
  for (s32 i = 0; i < s32(MEMBER_MAX) && next < 0; ++i)
    if (mMember[i].valid) next = i;
  mHostIndex = next;
  mHost = next >= 0 && next == mOwnIndex;
  if (sd && next >= 0) sd->onHostChanged(next);
}

s32 LoopbackDriver::memberOfRequest(u32 request) const {
  for (s32 i = 0; i < s32(MEMBER_MAX); ++i)
    if (mMember[i].valid && i != mOwnIndex && mMember[i].request != 0 && u32(mMember[i].request) == request) return i;
  return -1;
}

// Members not yet announced are passed over, because their route field has not been set.
s32 LoopbackDriver::memberOfRoute(s32 route) const {
  for (s32 i = 0; i < s32(MEMBER_MAX); ++i)
    if (mMember[i].valid && i != mOwnIndex && mMember[i].reported && mMember[i].route == route) return i;
  return -1;
}

// With the request cleared, a late failure report for it matches no member.
void LoopbackDriver::cancelConnect(s32 requestId) {
  for (Member& m : mMember)
    if (m.request == requestId) m.request = 0;
}

void LoopbackDriver::onConnectFailed(u32 handle, const Route::Error&) {
  const s32 m = memberOfRequest(handle);
  if (m >= 0) mLeaving.push_back({m, mMember[m].entry});
}

// Queued because the report comes from within the connection manager, while depart() may drop
// routes. A member queued twice departs once, as the second entry finds its slot empty or taken by
// another id.
void LoopbackDriver::onRouteClosed(s32 route, const Route::Error&) {
  const s32 m = memberOfRoute(route);
  if (m >= 0) mLeaving.push_back({m, mMember[m].entry});
}

// Nothing to do: reportEstablished() finds the route in the next update.
void LoopbackDriver::onRouteEstablished(u32, s32) {}

// ---- jobs ----

// The queue runs its jobs under its own lock, and leaving takes the
// session's: the leave itself waits for the driver's update.
s32 LoopbackDriver::start(KxNetJob* job) {
  if (job->getId() != KX_NET_JOB_DRIVER_END) return -1;
  // The job asks, update() leaves and sets END_DONE, and updateJob() then returns 1 instead of 0.
  mEnd = END_ASKED;
  return 0;
}

s32 LoopbackDriver::updateJob(KxNetJob* job) {
  if (job->getId() != KX_NET_JOB_DRIVER_END) return 1;
  return mEnd == END_DONE ? 1 : 0;
}

void LoopbackDriver::onJobFinish(KxNetJob* job) {
  if (job->getId() != KX_NET_JOB_DRIVER_END) return;
  if (SessionDriver* sd = sessionDriver()) {
    sd->clearEndJob();
    sd->clearEnding();
  }
}

}  // namespace nNetwork
