/*
 * Passes discovery, invitations, session states and data between objects of one process through a
 * single lock and a single queue. A call on an advertiser, browser or session takes the medium's
 * lock, changes the shared lists and queues closures; threadMain runs these one by one without the
 * lock, so a delegate may call straight back in. Closures hold weak pointers to their targets,
 * while the lists, links and invitations hold raw ones, which the destructors take out under the
 * lock. Methods ending in Locked, and postSessionState, expect the lock to be held already.
 */
#include "platform/ios/MCLoopbackMedium.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Relaxed order is enough: only the uniqueness of the number matters, and no other data is
// published with it.
std::atomic<u64> sNextIdentity{1};

// Counts from the steady clock's own epoch, which lets threadMain turn a deadline back into a
// time_point of the same clock.
u64 steadyMs() {
  return u64(std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
                 .count());
}

// Compares identities, not pointers, so a decoded copy of a peer id matches. A null on either side
// is no match, not even with another null.
bool samePeer(const MCPeerIDRef& a, const MCPeerIDRef& b) { return a && b && a->isEqual(*b); }

}  // namespace

MCPeerID::MCPeerID(std::string displayName)
    : mIdentity(sNextIdentity.fetch_add(1, std::memory_order_relaxed)), mDisplayName(std::move(displayName)) {}

// ---- medium ----

MCLoopbackMedium& MCLoopbackMedium::get() {
  // Never destroyed: its thread may still wait on it while the process ends.
  static MCLoopbackMedium* medium = new MCLoopbackMedium;
  return *medium;
}

bool MCLoopbackMedium::isValidServiceType(const std::string& type) {
  // The empty test has to come first, since front and back need at least one character. "chat-2"
  // passes; "Chat", "a--b", "-a" and a name of 16 characters are refused.
  if (type.empty() || type.size() > 15 || type.front() == '-' || type.back() == '-') return false;
  for (size_t i = 0; i < type.size(); ++i) {
    const char c = type[i];
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '-') return false;
    if (c == '-' && i > 0 && type[i - 1] == '-') return false;
  }
  return true;
}

u64 MCLoopbackMedium::nowLocked() const { return mManualClock ? mManualNowMs : steadyMs(); }

// The detached thread captures this, which holds only because the medium is never destroyed. A
// closure cannot run before the caller releases the lock, so it sees the finished change that
// queued it.
void MCLoopbackMedium::postLocked(std::function<void()> call) {
  mQueue.push_back(std::move(call));
  if (!mThreadStarted) {
    mThreadStarted = true;
    std::thread([this] { threadMain(); }).detach();
  }
  mWake.notify_one();
}

void MCLoopbackMedium::threadMain() {
  pthread_setname_np(pthread_self(), "MC medium");
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    // Time-outs are looked for before each queued call as well as after each wake. Their reports
    // join the back of the queue, behind the calls already waiting.
    expireLocked();
    if (!mQueue.empty()) {
      std::function<void()> call = std::move(mQueue.front());
      mQueue.pop_front();
      // The queue may be empty while a delegate is still at work; this flag keeps waitUntilIdle
      // from taking that for idle.
      mRunning = true;
      // The closures take the same lock to read the delegate, and a std::mutex cannot be locked
      // twice by one thread, so it has to be released here.
      lock.unlock();
      call();
      call = nullptr;  // what it holds is released outside the lock
      lock.lock();
      mRunning = false;
      continue;
    }
    mIdle.notify_all();
    // A manual clock gives no real time to wait for; advanceClock does the expiring and wakes the
    // thread.
    if (mInvitations.empty() || mManualClock) {
      mWake.wait(lock);
    } else {
      // Sleeps until the nearest deadline. A new invitation also queues a Connecting report, which
      // wakes the thread, so the wait is worked out again with the new deadline included.
      u64 earliest = mInvitations.front().deadlineMs;
      for (const Invitation& i : mInvitations) earliest = std::min(earliest, i.deadlineMs);
      mWake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::milliseconds(earliest)));
    }
  }
}

// A deadline equal to the present time counts as expired: an invitation made at 1000 ms with 2
// seconds to run goes at 3000. Only the inviter is told. After an erase the index stays, because
// the next entry has moved into its place.
void MCLoopbackMedium::expireLocked() {
  const u64 now = nowLocked();
  for (size_t i = 0; i < mInvitations.size();) {
    if (mInvitations[i].deadlineMs <= now) {
      postSessionState(mInvitations[i].inviter, mInvitations[i].invitee, MCSessionState::NotConnected);
      mInvitations.erase(mInvitations.begin() + ptrdiff_t(i));
    } else {
      ++i;
    }
  }
}

// The condition is tested before any waiting, so this returns at once when nothing was ever
// queued. Called from a delegate it can only run into the limit, since mRunning stays true until
// that delegate returns.
bool MCLoopbackMedium::waitUntilIdle(u32 limitMs) {
  std::unique_lock<std::mutex> lock(mMutex);
  return mIdle.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return mQueue.empty() && !mRunning; });
}

void MCLoopbackMedium::setManualClock(bool on) {
  std::lock_guard<std::mutex> lock(mMutex);
  // Manual time starts at the present steady time, so deadlines set before the switch still
  // compare correctly. Turning the clock on again while it is on keeps the time already added.
  if (on && !mManualClock) mManualNowMs = steadyMs();
  mManualClock = on;
  // The thread may be in a wait chosen for the other clock and has to choose again.
  mWake.notify_one();
}

// While the steady clock is in use a step has no lasting effect, since setManualClock seeds the
// value afresh.
void MCLoopbackMedium::advanceClock(u32 ms) {
  std::lock_guard<std::mutex> lock(mMutex);
  mManualNowMs += ms;
  // Expired invitations are queued now, so that waiting for idle sees them.
  expireLocked();
  mWake.notify_one();
}

// Holds for one start, after which advertiserStart sets it back to -1. A negative value stands for
// none because 0 is itself an error code, MCErrorUnknown.
void MCLoopbackMedium::failNextAdvertising(s32 error) {
  std::lock_guard<std::mutex> lock(mMutex);
  mFailAdvertising = error;
}

void MCLoopbackMedium::failNextBrowsing(s32 error) {
  std::lock_guard<std::mutex> lock(mMutex);
  mFailBrowsing = error;
}

u32 MCLoopbackMedium::getPendingInvitationCount() {
  std::lock_guard<std::mutex> lock(mMutex);
  return u32(mInvitations.size());
}

// The delegate is looked up when the call runs, not when it is queued: a delegate set in between
// gets the report, and a session destroyed by then gets none.
void MCLoopbackMedium::postSessionState(MCSession* session, const MCPeerIDRef& peer, MCSessionState state) {
  std::weak_ptr<MCSession> weak = session->weak_from_this();
  postLocked([this, weak, peer, state] {
    std::shared_ptr<MCSession> s = weak.lock();
    if (!s) return;
    // Declared outside the locked block so that, if this turns out to be the last reference, the
    // delegate is destroyed without the lock held.
    std::shared_ptr<MCSessionDelegate> delegate;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      delegate = s->mDelegate.lock();
    }
    if (delegate) delegate->sessionPeerDidChangeState(s.get(), peer, state);
  });
}

// Links exist in pairs, one entry on each side; disconnectLocked relies on this to find the far
// end. A pair already linked is left as it is.
void MCLoopbackMedium::linkLocked(MCSession* a, MCSession* b) {
  for (const MCSession::Link& l : a->mLinks)
    if (l.remote == b) return;
  a->mLinks.push_back({b->mMyPeer, b});
  b->mLinks.push_back({a->mMyPeer, a});
}

// Called from the session's destructor, the weak pointer taken for the session itself has already
// expired, so its own reports are dropped and only the far ends hear of it.
void MCLoopbackMedium::disconnectLocked(MCSession* session) {
  for (const MCSession::Link& l : session->mLinks) {
    auto& theirs = l.remote->mLinks;
    theirs.erase(std::remove_if(theirs.begin(), theirs.end(),
                                [session](const MCSession::Link& x) { return x.remote == session; }),
                 theirs.end());
    postSessionState(l.remote, session->mMyPeer, MCSessionState::NotConnected);
    postSessionState(session, l.peer, MCSessionState::NotConnected);
  }
  session->mLinks.clear();
  // Invitations sent by this session go too, or their raw inviter pointer could outlive it. A
  // later answer to one finds no such id and does nothing.
  for (size_t i = 0; i < mInvitations.size();) {
    if (mInvitations[i].inviter == session) {
      postSessionState(session, mInvitations[i].invitee, MCSessionState::NotConnected);
      mInvitations.erase(mInvitations.begin() + ptrdiff_t(i));
    } else {
      ++i;
    }
  }
}

void MCLoopbackMedium::answerInvitation(u64 id, bool accept, const std::shared_ptr<MCSession>& session) {
  std::lock_guard<std::mutex> lock(mMutex);
  auto it = std::find_if(mInvitations.begin(), mInvitations.end(), [id](const Invitation& i) { return i.id == id; });
  if (it == mInvitations.end()) return;  // answered already or timed out
  // Both are copied out because the erase destroys the entry they come from.
  MCSession* inviter = it->inviter;
  const MCPeerIDRef invitee = it->invitee;
  mInvitations.erase(it);
  // Accepting without a session, or with the inviter's own session, counts as a decline.
  if (!accept || !session || session.get() == inviter) {
    postSessionState(inviter, invitee, MCSessionState::NotConnected);
    return;
  }
  MCSession* host = session.get();
  // The host's session meshes: the guest joins every session already linked
  // to it.
  std::vector<MCSession*> others;
  // The inviter is left out in case it is linked to the host already; otherwise it would be linked
  // to itself below.
  for (const MCSession::Link& l : host->mLinks)
    if (l.remote != inviter) others.push_back(l.remote);
  linkLocked(inviter, host);
  // The inviter gets no Connecting for the host here, as invitePeer has already reported it. For a
  // host already linked to A that accepts G: the host hears Connecting and Connected for G, G
  // hears Connected for the host, then A and G hear Connecting and Connected for each other.
  postSessionState(host, inviter->mMyPeer, MCSessionState::Connecting);
  postSessionState(host, inviter->mMyPeer, MCSessionState::Connected);
  postSessionState(inviter, host->mMyPeer, MCSessionState::Connected);
  for (MCSession* other : others) {
    linkLocked(inviter, other);
    postSessionState(other, inviter->mMyPeer, MCSessionState::Connecting);
    postSessionState(inviter, other->mMyPeer, MCSessionState::Connecting);
    postSessionState(other, inviter->mMyPeer, MCSessionState::Connected);
    postSessionState(inviter, other->mMyPeer, MCSessionState::Connected);
  }
}

void MCLoopbackMedium::advertiserStart(MCNearbyServiceAdvertiser* advertiser) {
  std::lock_guard<std::mutex> lock(mMutex);
  s32 error = -1;
  // An armed failure comes before the service type check and is used up by this start, whether or
  // not the type is valid.
  if (mFailAdvertising >= 0) {
    error = mFailAdvertising;
    mFailAdvertising = -1;
  } else if (!isValidServiceType(advertiser->mServiceType)) {
    error = MCErrorInvalidParameter;
  }
  if (error >= 0) {
    // The weak pointer is empty unless a shared_ptr owns the advertiser, and the report would then
    // be dropped; hence the make functions.
    std::weak_ptr<MCNearbyServiceAdvertiser> weak = advertiser->weak_from_this();
    postLocked([this, weak, error] {
      std::shared_ptr<MCNearbyServiceAdvertiser> a = weak.lock();
      if (!a) return;
      std::shared_ptr<MCNearbyServiceAdvertiserDelegate> delegate;
      {
        std::lock_guard<std::mutex> inner(mMutex);
        delegate = a->mDelegate.lock();
      }
      if (delegate) delegate->advertiserDidNotStartAdvertising(a.get(), error);
    });
    return;
  }
  // A repeated start changes nothing, so the list holds an advertiser once and browsers are not
  // told of it again.
  if (advertiser->mAdvertising) return;
  advertiser->mAdvertising = true;
  mAdvertisers.push_back(advertiser);
  for (MCNearbyServiceBrowser* b : mBrowsers) {
    // A browser with the advertiser's own peer id is skipped, so a peer that does both does not
    // find itself.
    if (b->mServiceType != advertiser->mServiceType || samePeer(b->mPeer, advertiser->mPeer)) continue;
    std::weak_ptr<MCNearbyServiceBrowser> weak = b->weak_from_this();
    const MCPeerIDRef peer = advertiser->mPeer;
    const bool hasInfo = advertiser->mHasInfo;
    // The dictionary is copied into the closure and the delegate gets a pointer to that copy, good
    // only for the length of the call.
    const MCDiscoveryInfo info = advertiser->mInfo;
    postLocked([this, weak, peer, hasInfo, info] {
      std::shared_ptr<MCNearbyServiceBrowser> browser = weak.lock();
      if (!browser) return;
      std::shared_ptr<MCNearbyServiceBrowserDelegate> delegate;
      {
        std::lock_guard<std::mutex> inner(mMutex);
        delegate = browser->mDelegate.lock();
      }
      if (delegate) delegate->browserFoundPeer(browser.get(), peer, hasInfo ? &info : nullptr);
    });
  }
}

// With destroying set the destructor already holds the lock, and taking it again would deadlock.
// The lost reports queue behind any found reports still waiting, so a browser hears the two in
// order. An invitation already queued for the advertiser is still delivered while the object
// lives.
void MCLoopbackMedium::advertiserStop(MCNearbyServiceAdvertiser* advertiser, bool destroying) {
  std::unique_lock<std::mutex> lock(mMutex, std::defer_lock);
  if (!destroying) lock.lock();
  if (!advertiser->mAdvertising) return;
  advertiser->mAdvertising = false;
  mAdvertisers.erase(std::remove(mAdvertisers.begin(), mAdvertisers.end(), advertiser), mAdvertisers.end());
  for (MCNearbyServiceBrowser* b : mBrowsers) {
    if (b->mServiceType != advertiser->mServiceType || samePeer(b->mPeer, advertiser->mPeer)) continue;
    std::weak_ptr<MCNearbyServiceBrowser> weak = b->weak_from_this();
    const MCPeerIDRef peer = advertiser->mPeer;
    postLocked([this, weak, peer] {
      std::shared_ptr<MCNearbyServiceBrowser> browser = weak.lock();
      if (!browser) return;
      std::shared_ptr<MCNearbyServiceBrowserDelegate> delegate;
      {
        std::lock_guard<std::mutex> inner(mMutex);
        delegate = browser->mDelegate.lock();
      }
      if (delegate) delegate->browserLostPeer(browser.get(), peer);
    });
  }
}

// The mirror of advertiserStart: whichever of the two sides starts second queues the found report,
// so the order of starting does not matter.
void MCLoopbackMedium::browserStart(MCNearbyServiceBrowser* browser) {
  std::lock_guard<std::mutex> lock(mMutex);
  s32 error = -1;
  if (mFailBrowsing >= 0) {
    error = mFailBrowsing;
    mFailBrowsing = -1;
  } else if (!isValidServiceType(browser->mServiceType)) {
    error = MCErrorInvalidParameter;
  }
  std::weak_ptr<MCNearbyServiceBrowser> weak = browser->weak_from_this();
  if (error >= 0) {
    postLocked([this, weak, error] {
      std::shared_ptr<MCNearbyServiceBrowser> b = weak.lock();
      if (!b) return;
      std::shared_ptr<MCNearbyServiceBrowserDelegate> delegate;
      {
        std::lock_guard<std::mutex> inner(mMutex);
        delegate = b->mDelegate.lock();
      }
      if (delegate) delegate->browserDidNotStartBrowsing(b.get(), error);
    });
    return;
  }
  if (browser->mBrowsing) return;
  browser->mBrowsing = true;
  mBrowsers.push_back(browser);
  for (MCNearbyServiceAdvertiser* a : mAdvertisers) {
    if (a->mServiceType != browser->mServiceType || samePeer(a->mPeer, browser->mPeer)) continue;
    const MCPeerIDRef peer = a->mPeer;
    const bool hasInfo = a->mHasInfo;
    const MCDiscoveryInfo info = a->mInfo;
    postLocked([this, weak, peer, hasInfo, info] {
      std::shared_ptr<MCNearbyServiceBrowser> b = weak.lock();
      if (!b) return;
      std::shared_ptr<MCNearbyServiceBrowserDelegate> delegate;
      {
        std::lock_guard<std::mutex> inner(mMutex);
        delegate = b->mDelegate.lock();
      }
      if (delegate) delegate->browserFoundPeer(b.get(), peer, hasInfo ? &info : nullptr);
    });
  }
}

// No lost reports are made, and found reports already queued still reach the delegate while the
// browser lives.
void MCLoopbackMedium::browserStop(MCNearbyServiceBrowser* browser, bool destroying) {
  std::unique_lock<std::mutex> lock(mMutex, std::defer_lock);
  if (!destroying) lock.lock();
  if (!browser->mBrowsing) return;
  browser->mBrowsing = false;
  mBrowsers.erase(std::remove(mBrowsers.begin(), mBrowsers.end(), browser), mBrowsers.end());
}

// ---- session ----

std::shared_ptr<MCSession> MCSession::make(MCPeerIDRef myPeer) { return std::make_shared<MCSession>(std::move(myPeer)); }

// No shared owner is left at this point, so calls still queued for the session fail their weak
// lock and are skipped. The lock is taken here, so the last reference must not be dropped by code
// that holds it.
MCSession::~MCSession() {
  MCLoopbackMedium& m = MCLoopbackMedium::get();
  std::lock_guard<std::mutex> lock(m.mMutex);
  m.disconnectLocked(this);
}

void MCSession::setDelegate(std::weak_ptr<MCSessionDelegate> delegate) {
  MCLoopbackMedium& m = MCLoopbackMedium::get();
  std::lock_guard<std::mutex> lock(m.mMutex);
  mDelegate = std::move(delegate);
}

// Links are made as soon as an invitation is accepted, so a peer can be listed here before its
// Connected report has been delivered.
std::vector<MCPeerIDRef> MCSession::getConnectedPeers() const {
  MCLoopbackMedium& m = MCLoopbackMedium::get();
  std::lock_guard<std::mutex> lock(m.mMutex);
  std::vector<MCPeerIDRef> peers;
  for (const Link& l : mLinks) peers.push_back(l.peer);
  return peers;
}

// The mode is ignored: reliable and unreliable data go through the same queue in the same order.
bool MCSession::sendData(const std::vector<u8>& data, const std::vector<MCPeerIDRef>& peers, MCSessionSendDataMode,
                         s32* error) {
  MCLoopbackMedium& m = MCLoopbackMedium::get();
  std::lock_guard<std::mutex> lock(m.mMutex);
  // A false result does not mean that nothing was sent. With A linked and B not, A still gets the
  // bytes, while the call returns false and sets MCErrorNotConnected.
  bool all = !peers.empty();
  for (const MCPeerIDRef& peer : peers) {
    MCSession* remote = nullptr;
    for (const Link& l : mLinks)
      if (samePeer(l.peer, peer)) remote = l.remote;
    if (!remote) {
      all = false;
      continue;
    }
    std::weak_ptr<MCSession> weak = remote->weak_from_this();
    const MCPeerIDRef from = mMyPeer;
    // Each queued call has its own copy of the bytes, so the caller may reuse its buffer on
    // return.
    m.postLocked([&m, weak, from, data] {
      std::shared_ptr<MCSession> s = weak.lock();
      if (!s) return;
      std::shared_ptr<MCSessionDelegate> delegate;
      {
        std::lock_guard<std::mutex> inner(m.mMutex);
        delegate = s->mDelegate.lock();
      }
      if (delegate) delegate->sessionDidReceiveData(s.get(), data, from);
    });
  }
  if (!all && error) *error = MCErrorNotConnected;
  return all;
}

void MCSession::disconnect() {
  MCLoopbackMedium& m = MCLoopbackMedium::get();
  std::lock_guard<std::mutex> lock(m.mMutex);
  m.disconnectLocked(this);
}

// ---- advertiser ----

std::shared_ptr<MCNearbyServiceAdvertiser> MCNearbyServiceAdvertiser::make(MCPeerIDRef peer,
                                                                           const MCDiscoveryInfo* info,
                                                                           std::string serviceType) {
  return std::make_shared<MCNearbyServiceAdvertiser>(std::move(peer), info, std::move(serviceType));
}

// mHasInfo keeps a null info apart from an empty dictionary, so browsers are handed null only in
// the first case.
MCNearbyServiceAdvertiser::MCNearbyServiceAdvertiser(MCPeerIDRef peer, const MCDiscoveryInfo* info,
                                                     std::string serviceType)
    : mPeer(std::move(peer)), mHasInfo(info != nullptr), mInfo(info ? *info : MCDiscoveryInfo{}),
      mServiceType(std::move(serviceType)) {}

MCNearbyServiceAdvertiser::~MCNearbyServiceAdvertiser() {
  MCLoopbackMedium& m = MCLoopbackMedium::get();
  std::lock_guard<std::mutex> lock(m.mMutex);
  // The flag says that the lock is already held by this destructor.
  m.advertiserStop(this, true);
}

void MCNearbyServiceAdvertiser::setDelegate(std::weak_ptr<MCNearbyServiceAdvertiserDelegate> delegate) {
  MCLoopbackMedium& m = MCLoopbackMedium::get();
  std::lock_guard<std::mutex> lock(m.mMutex);
  mDelegate = std::move(delegate);
}

void MCNearbyServiceAdvertiser::startAdvertisingPeer() { MCLoopbackMedium::get().advertiserStart(this); }
void MCNearbyServiceAdvertiser::stopAdvertisingPeer() { MCLoopbackMedium::get().advertiserStop(this, false); }

// ---- browser ----

std::shared_ptr<MCNearbyServiceBrowser> MCNearbyServiceBrowser::make(MCPeerIDRef peer, std::string serviceType) {
  return std::make_shared<MCNearbyServiceBrowser>(std::move(peer), std::move(serviceType));
}

MCNearbyServiceBrowser::~MCNearbyServiceBrowser() {
  MCLoopbackMedium& m = MCLoopbackMedium::get();
  std::lock_guard<std::mutex> lock(m.mMutex);
  m.browserStop(this, true);
}

void MCNearbyServiceBrowser::setDelegate(std::weak_ptr<MCNearbyServiceBrowserDelegate> delegate) {
  MCLoopbackMedium& m = MCLoopbackMedium::get();
  std::lock_guard<std::mutex> lock(m.mMutex);
  mDelegate = std::move(delegate);
}

void MCNearbyServiceBrowser::startBrowsingForPeers() { MCLoopbackMedium::get().browserStart(this); }
void MCNearbyServiceBrowser::stopBrowsingForPeers() { MCLoopbackMedium::get().browserStop(this, false); }

void MCNearbyServiceBrowser::invitePeer(const MCPeerIDRef& peer, const std::shared_ptr<MCSession>& session,
                                        const std::vector<u8>& context, f64 timeoutSeconds) {
  if (!peer || !session) return;
  MCLoopbackMedium& m = MCLoopbackMedium::get();
  std::lock_guard<std::mutex> lock(m.mMutex);
  const u64 id = m.mNextInvitationId++;
  // Zero, negative, not-a-number and anything from 3600 seconds up fall back to 30 seconds. A
  // time-out of 2.5 puts the deadline 2500 ms from now.
  const f64 seconds = timeoutSeconds > 0 && timeoutSeconds < 3600 ? timeoutSeconds : 30.0;
  // Recorded before an advertiser is looked for: when none matches, the invitation stays pending
  // until its deadline, and expireLocked then reports NotConnected.
  m.mInvitations.push_back({id, session.get(), session->mMyPeer, peer, m.nowLocked() + u64(seconds * 1000.0)});
  m.postSessionState(session.get(), peer, MCSessionState::Connecting);
  for (MCNearbyServiceAdvertiser* a : m.mAdvertisers) {
    if (a->mServiceType != mServiceType || !samePeer(a->mPeer, peer)) continue;
    std::weak_ptr<MCNearbyServiceAdvertiser> weak = a->weak_from_this();
    const MCPeerIDRef from = session->mMyPeer;
    m.postLocked([&m, weak, from, context, id] {
      std::shared_ptr<MCNearbyServiceAdvertiser> adv = weak.lock();
      if (!adv) return;
      std::shared_ptr<MCNearbyServiceAdvertiserDelegate> delegate;
      {
        std::lock_guard<std::mutex> inner(m.mMutex);
        delegate = adv->mDelegate.lock();
      }
      if (!delegate) return;
      // The handler carries only the id, so it may be kept and called later from another thread;
      // once the invitation is gone, answerInvitation ignores the call.
      MCInvitationHandler answer = [&m, id](bool accept, const std::shared_ptr<MCSession>& s) {
        m.answerInvitation(id, accept, s);
      };
      delegate->advertiserDidReceiveInvitation(adv.get(), from, context, answer);
    });
    // Only the first matching advertiser is asked, even if several share the peer id and service
    // type.
    break;
  }
}
