#pragma once
// The peer-to-peer back end a connection manager works through: a job queue
// (job 0x201 connects to a peer's address), datagrams out to a peer id, and
// the reports that come back to its listener on the game thread: a connect's
// result or failure, a datagram from a connected peer, a peer gone.
#include "engine/network/KxNetJob.h"

namespace nNetwork {

enum : s32 { KX_NET_JOB_P2P_CONNECT = 0x201 };

// Errors of the back end (cause 0, no native code).
enum : u32 {
  P2P_ERROR_CONNECT_TIMEOUT = 0x80030010,  // no answer to three hellos within a second
  P2P_ERROR_ADDRESS = 0x80030011,          // an address this object may not reach
  P2P_ERROR_REFUSED = 0x80030012,          // the peer's port refused a datagram
};

class PeerToPeerListener {
 public:
  using Fatal = KxNetObject::Fatal;
  virtual ~PeerToPeerListener() = default;
  virtual void onDisconnected(s32 peerId, const Fatal& error) = 0;
  virtual void onReceive(s32 peerId, const void* data, u32 length) = 0;
  virtual void onConnectResult(u32 requestId, s32 peerId) = 0;
  virtual void onConnectFailed(u32 requestId, const Fatal& error) = 0;
  virtual void forwardEvent(s32 value) = 0;
};

class PeerToPeer : public KxNetObject, public KxNetJobHandler {
 public:
  PeerToPeer() : mQueue(this) {}
  // The queue's jobs end without the handler: it is gone by then.
  ~PeerToPeer() override { mQueue.setHandler(nullptr); }
  PeerToPeer(const PeerToPeer&) = delete;
  PeerToPeer& operator=(const PeerToPeer&) = delete;

  void setListener(PeerToPeerListener* listener) { mpListener = listener; }
  PeerToPeerListener* getListener() const { return mpListener; }
  KxNetJobQueue* getQueue() { return &mQueue; }

  // Once a frame on the game thread: reads what arrived, runs the jobs.
  virtual void update() { mQueue.update(); }
  // One datagram to a connected peer, or to every one for -1.
  virtual bool send(s32 peerId, const void* data, u32 length) = 0;
  virtual void disconnect(s32 peerId) = 0;

 protected:
  KxNetJobQueue mQueue;
  PeerToPeerListener* mpListener = nullptr;
};

}  // namespace nNetwork
