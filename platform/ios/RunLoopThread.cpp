/*
 * Polls for requests that are left as bits in the shared module state. start launches a detached
 * thread, main repeats pass with a sleep in between, and pass does the work under the module lock,
 * the host's requests before the client's. Each bit is cleared as it is taken up, so a request is
 * served once.
 */
#include "platform/ios/RunLoopThread.h"

#include <pthread.h>

#include <cstring>
#include <string>
#include <thread>

#include "engine/core/NativeAutoreleasePool.h"
#include "platform/ios/McSessionHandler.h"
#include "platform/ios/NativeNetwork.h"

namespace nn = native::network;

void RunLoopThread::start() {
  // The object must already be owned by a shared_ptr, or this throws. The captured copy keeps it
  // alive after the caller lets go.
  std::shared_ptr<RunLoopThread> self = shared_from_this();
  nn::noteThreadStarted(true);
  std::thread([self]() mutable {
    pthread_setname_np(pthread_self(), "RunLoopThread");
    self->main();
    // Dropped before the end is noted, so by then this thread no longer holds the object.
    self.reset();
    nn::noteThreadEnded(true);
  }).detach();
}

void RunLoopThread::main() {
  for (;;) {
    native::beginAutoreleasePool();
    // The lock is released when pass returns, so it is not held during the sleep below.
    const int runCount = pass();
    native::endAutoreleasePool();
    nn::notePassEnded();
    if (runCount <= 0) break;
    nativeSleep(PASS_SLEEP_MS);
  }
}

int RunLoopThread::pass() {
  nn::ModuleLock hold;
  nn::ModuleState& st = nn::getState();
  // After the last stop nothing is served: a handler made now would outlive
  // the module's run.
  if (st.runCount <= 0) return st.runCount;

  if (st.hostRequests & nn::REQUEST_DISCONNECT) {
    st.hostRequests &= ~nn::REQUEST_DISCONNECT;
    // Counted before disconnectAll, which may change the number. Only with no members does this
    // step itself clear busy and report OK.
    const s32 members = st.hostHandler ? st.hostHandler->getMemberCount() : 0;
    if (st.hostHandler) st.hostHandler->disconnectAll();
    if (members == 0) {
      st.busy = false;
      st.status = {nn::STATUS_OK, 0};
    }
  }

  if (st.hostRequests & nn::REQUEST_CREATE) {
    st.hostRequests &= ~nn::REQUEST_CREATE;
    st.busy = false;
    if (st.memberLimit <= nn::MEMBER_LIMIT_MAX) {
      st.status = {nn::STATUS_OK, 0};
      if (st.clientHandler) {
        st.clientHandler->destroy();
        st.clientHandler.reset();
      }
      st.isHost = true;
      st.joinedCount = 1;
      // A host made again replaces the one advertising.
      if (st.hostHandler) st.hostHandler->destroy();
      st.hostHandler = McSessionHandler::make();
      st.hostHandler->create(st.serviceType, st.ownId, McSessionHandler::MODE_HOST);
      st.hostHandler->setAvailable(true);
    } else {
      st.status = {nn::STATUS_INVALID, 0};
    }
  }

  if (st.clientRequests & nn::REQUEST_DISCONNECT) {
    st.clientRequests &= ~nn::REQUEST_DISCONNECT;
    const s32 members = st.clientHandler ? st.clientHandler->getMemberCount() : 0;
    if (st.clientHandler) st.clientHandler->disconnectAll();
    if (members == 0) {
      st.busy = false;
      st.status = {nn::STATUS_OK, 0};
    }
  }

  if (st.clientRequests & nn::REQUEST_CREATE) {
    st.clientRequests &= ~nn::REQUEST_CREATE;
    if (!st.clientHandler) {
      st.clientHandler = McSessionHandler::make();
      st.clientHandler->create(st.serviceType, st.ownId, McSessionHandler::MODE_CLIENT);
    }
  }

  // Comes after the create step, so a create and a connect found in the same pass work together.
  // Without a handler the attempt ends at once with STATUS_NO_SERVER.
  if (st.clientRequests & nn::REQUEST_CONNECT) {
    st.clientRequests &= ~nn::REQUEST_CONNECT;
    st.connecting = true;
    if (st.clientHandler) {
      st.clientHandler->connect(std::string(st.serverPeerId, strnlen(st.serverPeerId, nn::UNIQUE_ID_LENGTH)));
    } else {
      st.busy = false;
      st.status = {nn::STATUS_NO_SERVER, 0};
      st.connecting = false;
    }
  }
  return st.runCount;
}
