/*
 * Runs each cloud transfer as a state machine: a request stores its data and a start state, and
 * update() then handles one state per call. States 1 to 4 prepare the storage, 20 runs the choice
 * dialogs, those from 100 send, those from 200 receive and those from 300 settle a conflict before
 * the transfer starts over. Sending and receiving share one buffer, so a new request wipes what
 * the last one left there. The outcome stays in mResult after the state is back at 10.
 */
#include "game/menu/sAppCloudStorage.h"

#include <cstring>
#include <string>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSingleton.h"
#include "engine/framework/sMain.h"
#include "platform/ios/NativeAppCloudStorage.h"

KX_DEFINE_DTI(sAppCloudStorage, cSystem, 0);

std::atomic<sAppCloudStorage*> sAppCloudStorage::spInstance{nullptr};

namespace {
NativeAppCloudStorage* alerts() { return NativeAppCloudStorage::getInstance(); }
}  // namespace

sAppCloudStorage::sAppCloudStorage()
    : mpBuffer(new u8[BUFFER_SIZE]()), mDocument(BUFFER_SIZE, 0) {
  spInstance.store(this, std::memory_order_release);
}

sAppCloudStorage::~sAppCloudStorage() {
  clearVersions();
  kxReleaseInstance(spInstance, this);
}

void sAppCloudStorage::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("Status", this, &mState);
  list->addField<KX_PROP_S32>("fileIndex", this, &mKey);
  if (mpCloudStorage) mpCloudStorage->registerProperties(list);
}

void sAppCloudStorage::reset() {
  if (mpCloudStorage) mpCloudStorage->reset();
}

void sAppCloudStorage::addDebugMenu(KxPropertyList* list) {
  if (mpCloudStorage) mpCloudStorage->addDebugMenu(list);
}

// A new object is in state 0 and so not idle: startInit has to be called and states 1 to 4 passed
// first.
bool sAppCloudStorage::isIdle() const {
  return mpCloudStorage && mpCloudStorage->isInitialized() && mState == STATE_IDLE;
}

// The button index is reset before the alert opens, so that choose() cannot take an earlier press
// for an answer.
void sAppCloudStorage::openChooseDialog() {
  alerts()->resetSelectButtonIndex();
  mChoice = CHOICE_NONE;
  mSelected = NO_BUTTON;
  alerts()->callAlertView(2);
  mState = 20;
  mSubStep = 1;
}

// The data is copied, so the caller may free it at once. A full package takes 8272 + 17616 + 3 *
// 13792 = 67264 bytes, far below the buffer's 1048576.
void sAppCloudStorage::requestSend(s32 key, const void* data, u32 length) {
  std::memset(mpBuffer.get(), 0, BUFFER_SIZE);
  mKey = key;
  if (length > BUFFER_SIZE) length = BUFFER_SIZE;
  if (data && length) std::memcpy(mpBuffer.get(), data, length);
  mDataLength = length;
  mState = 100;
}

void sAppCloudStorage::requestReceive(s32 key, u32 length) {
  std::memset(mpBuffer.get(), 0, BUFFER_SIZE);
  mDataLength = length;
  mKey = key;
  mState = 200;
}

void sAppCloudStorage::clearBuffer() {
  std::memset(mpBuffer.get(), 0, BUFFER_SIZE);
  mDataLength = 0;
}

void sAppCloudStorage::clearVersions() {
  for (sCloudStorage::cVersionEntry* e : mVersions) delete e;
  mVersions.clear();
}

// Pass resume as true once suspendUpdates has been called for this transfer; only the failure in
// state 102, which comes before that call, passes false.
void sAppCloudStorage::finish(s32 result, bool resume) {
  mState = STATE_IDLE;
  mResult = result;
  if (resume) mpCloudStorage->resumeUpdates();
}

bool sAppCloudStorage::takeReceived() {
  const u32 length = mDocument.length();
  // This test must come first: with a shorter document the unsigned subtraction below would wrap
  // to a huge limit.
  if (length < sCloudStorage::HEADER_SIZE) return false;
  const u32 stated = mDocument.statedPayload();
  if (stated == 0 || stated > length - sCloudStorage::HEADER_SIZE || stated > BUFFER_SIZE) return false;
  std::memcpy(mpBuffer.get(), mDocument.data() + sCloudStorage::HEADER_SIZE, stated);
  mDataLength = stated;
  return true;
}

void sAppCloudStorage::choose() {
  NativeAppCloudStorage* a = alerts();
  if (a->isViewActive()) return;
  const s32 button = a->getSelectButtonIndex();
  // Sub-step 1 is the first dialog, 2 confirms a send and 3 a receive. While no button is known,
  // both stages keep waiting.
  if (mSubStep == 1) {
    if (button == 0) {
      mChoice = CHOICE_CANCEL;
      mState = STATE_IDLE;
    } else if (button == 1) {
      a->callAlertView(3);
      mSubStep = 2;
    } else if (button == 2) {
      a->callAlertView(4);
      mSubStep = 3;
    }
    return;
  }
  if (button == NO_BUTTON) return;
  if (button == 0) mChoice = CHOICE_CANCEL;
  else if (button == 1) mChoice = mSubStep == 2 ? CHOICE_SEND : CHOICE_RECEIVE;
  mState = STATE_IDLE;
  mSubStep = 0;
}

void sAppCloudStorage::update() {
  if (!mpCloudStorage) return;
  mpCloudStorage->update();
  sCloudStorage& cloud = *mpCloudStorage;
  switch (mState) {
    case 1:
      cloud.initialize();
      mState = 2;
      break;
    case 2:
      if (cloud.isInitialized()) mState = 3;
      break;
    case 3:
      mResult = RESULT_DONE;
      mState = 4;
      break;
    case 4:
      mState = STATE_IDLE;
      break;
    case 20:
      choose();
      break;
    case 100:
    case 101:
      ++mState;
      break;
    case 102:
      // The document is built anew from the transfer buffer, which sending leaves unchanged, so a
      // send repeated after a conflict carries the same bytes.
      mDocument.clearPayload();
      if (!mDocument.resize(mDataLength + sCloudStorage::HEADER_SIZE) ||
          !mDocument.setPayload(mpBuffer.get(), mDataLength)) {
        finish(RESULT_FAILED, false);
        break;
      }
      cloud.suspendUpdates();
      cloud.mStateKey = mKey;
      cloud.write(&mDocument);
      mState = 103;
      break;
    case 103:
      if (!cloud.isWriteDone()) break;
      switch (cloud.mStatus) {
        case 0: finish(RESULT_DONE, true); break;
        // mMode remembers which transfer met the conflict, so that state 303 can restart it: 0 for
        // a send, 1 for a receive.
        case 1:
          mState = 300;
          mMode = 0;
          break;
        case 2:
          mState = STATE_NO_DATA;
          mResult = RESULT_FAILED;
          cloud.resumeUpdates();
          break;
        // The platform's other failure (5) ends too: waiting on it would never end.
        case 3: case 5: case 6: case 7: finish(RESULT_FAILED, true); break;
        default: break;
      }
      break;
    case 104:
      alerts()->callAlertView(5);
      mState = 106;
      break;
    case 105:
      alerts()->callAlertView(7);
      mState = 106;
      break;
    case 106:
    case 206:
      if (!alerts()->isViewActive()) mState = STATE_IDLE;
      break;
    case 200:
      cloud.suspendUpdates();
      cloud.mStateKey = mKey;
      mTimer = 0.0f;
      mState = 201;
      break;
    case 201:
      // At 30 updates a second the delta is 1.0 and the wait lasts about 450 updates. When it runs
      // out the read is tried anyway, and its status decides.
      if (!cloud.isReady(mKey)) {
        // The delta time is in frames of 1/30 s: the wait is seconds at any rate.
        const sMain* main = sMain::get();
        mTimer += (main ? main->getDeltaTime() : 1.0f) / 30.0f;
        if (mTimer <= 15.0f) break;
      }
      cloud.read(&mDocument);
      mState = 202;
      break;
    case 202:
      if (!cloud.isReadDone()) break;
      switch (cloud.mStatus) {
        case 0: finish(takeReceived() ? RESULT_DONE : RESULT_FAILED, true); break;
        case 1:
          mState = 300;
          mMode = 1;
          break;
        case 2:
          // No alert is opened here: state 206 falls back to idle once no view is active, and
          // RESULT_NO_DATA tells the caller.
          mState = 206;
          mResult = RESULT_NO_DATA;
          cloud.resumeUpdates();
          break;
        case 3: case 5: case 6: case 7: finish(RESULT_FAILED, true); break;
        default: break;
      }
      break;
    case 203:
      alerts()->callAlertView(6);
      mState = 206;
      break;
    case 204:
      alerts()->callAlertView(8);
      mState = 206;
      break;
    case 205:
      alerts()->callAlertView(9);
      mState = 206;
      break;
    case 300:
      mState = 301;
      // The entries are owned here, so those of an earlier conflict are deleted before the list is
      // filled again.
      clearVersions();
      cloud.listVersions(&mVersions);
      break;
    case 301: {
      if (!cloud.isListDone()) break;
      if (cloud.mStatus != 0) {
        finish(RESULT_FAILED, true);
        break;
      }
      // Labels keep the order of mVersions, since the button pressed is turned back into an index:
      // button 2 picks mVersions[1].
      std::vector<std::string> labels;
      for (sCloudStorage::cVersionEntry* e : mVersions)
        labels.push_back(NativeAppCloudStorage::getFileLabel(e->mHeader.data(), e->mHeader.length()));
      alerts()->callAlertViewConflict(labels);
      mState = 302;
      break;
    }
    case 302: {
      NativeAppCloudStorage* a = alerts();
      if (a->isViewActive()) break;
      const s32 button = a->getSelectButtonIndex();
      mSelected = button;
      if (button == 0) {
        finish(RESULT_FAILED, true);
      } else if (button >= 1 && button <= 4) {
        // A button past the versions shown counts as cancelling.
        if (u32(button) > mVersions.size()) {
          finish(RESULT_FAILED, true);
          break;
        }
        cloud.resolveConflict(mVersions[button - 1]);
        mState = 303;
      }
      break;
    }
    case 303:
      if (!cloud.isResolveDone()) break;
      if (cloud.mStatus == 7) {
        finish(RESULT_FAILED, true);
        break;
      }
      // Updates resume here because the restarted transfer suspends them again itself.
      cloud.resumeUpdates();
      mState = mMode == 1 ? 200 : 100;
      break;
    default:
      break;
  }
}
