/*
 * Runs start-up as a state machine: update calls the current state's handler once a frame, and the
 * handler walks its own steps, which setState puts back to 0. Choosing leads to initialising,
 * receiving, saving or checking; the first three find their way to the check, which goes on to the
 * resume offer and then the next area. Handlers start a request in one step and poll for idle in a
 * later one, so no frame blocks. A missing GUI or cloud service counts as finished, so start-up
 * still goes on.
 */
#include "game/menu/aScrnCheck.h"

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/framework/sAppPad.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uScreenFrameGUI.h"
#include "game/menu/aScrnLogo.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppCloudStorage.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/menu/uSaveDataGUI.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/aScenarioPreJump.h"

KX_DEFINE_DTI(aScrnCheck, aAppArea, 0);

namespace {

uSaveDataGUI* saveDataGUI() {
  sAppUnit* units = sAppUnit::get();
  return units ? units->getSaveDataGUI().get() : nullptr;
}

uSysMsgGUI* sysMsgGUI() {
  sAppUnit* units = sAppUnit::get();
  return units ? units->getSysMsgGUI().get() : nullptr;
}

// This screen does not create the icon, so it is fetched only when it already exists; callers must
// accept null.
uLoadingIconGUI* loadingIcon() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistLoadingIconGUI() ? units->getLoadingIconGUI().get() : nullptr;
}

bool isCloudIdle(const sAppCloudStorage* cloud) { return !cloud || cloud->isIdle(); }

s32 cloudChoice() {
  const sAppCloudStorage* cloud = sAppCloudStorage::get();
  return cloud ? cloud->getChoice() : sAppCloudStorage::CHOICE_NONE;
}

}  // namespace

// Also covers an area destroyed without end having run; after end the pointer is null and this
// does nothing.
aScrnCheck::~aScrnCheck() { releasePackage(); }

void aScrnCheck::start() {
  aAppArea::start();
  if (sAppUnit* units = sAppUnit::get()) {
    units->createSaveDataGUI();
    units->createSysMsgGUI();
    units->createSaveLoadGUI();
  }
  setState(STATE_INIT);
}

void aScrnCheck::end() {
  // The area can end in the middle of a send, so the buffer is given back here as well.
  releasePackage();
  if (sAppUnit* units = sAppUnit::get()) {
    units->deleteSaveDataGUI();
    units->deleteSaveLoadGUI();
  }
  aAppArea::end();
}

void aScrnCheck::releasePackage() {
  if (mpPackage)
    if (KxAllocator* temp = kxGetTemporaryAllocator()) temp->free(mpPackage);
  mpPackage = nullptr;
  mPackageSize = 0;
}

void aScrnCheck::update() {
  aAppArea::update();
  switch (mState) {
    case STATE_INIT:
      if (sAppCloudStorage* cloud = sAppCloudStorage::get(); cloud && !cloud->isIdle()) cloud->startInit();
      setState(STATE_CHOOSE);
      break;
    case STATE_CHOOSE:
      updateChoose();
      break;
    case STATE_SAVE:
      updateSave();
      break;
    case STATE_CHECK:
      updateCheck();
      break;
    case STATE_INITIALIZE:
      updateInitialize();
      break;
    case STATE_HAND_OVER:
      handOver();
      break;
    case STATE_RESUME:
      updateResume();
      break;
    case STATE_RECEIVE:
      updateReceive();
      break;
    case STATE_SEND:
      updateSend();
      break;
    default:
      break;
  }
}

void aScrnCheck::updateChoose() {
  sAppSaveData* save = sAppSaveData::get();
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  // Without save data the check counts as the first one, so the initialise button still works.
  const bool firstCheck = !save || !save->mStartupDone;
  if (firstCheck && pad && pad->isOn(PAD_ENTRY_INITIALIZE))
    setState(STATE_INITIALIZE);
  else if (cloudChoice() == sAppCloudStorage::CHOICE_RECEIVE)
    setState(STATE_RECEIVE);
  else
    setState(save && save->mCheckMode ? STATE_SAVE : STATE_CHECK);
  // Written only after the choice above has read both. The check mode is good for one pass: the
  // next check takes the save path only if it is set again.
  if (save) {
    save->mStartupDone = 1;
    save->mCheckMode = 0;
  }
}

// The system file is written quietly through the save and load screen.
void aScrnCheck::updateSave() {
  sAppUnit* units = sAppUnit::get();
  uSaveLoadGUI* screen = units && units->isExistSaveLoadGUI() ? units->getSaveLoadGUI().get() : nullptr;
  // The screen is polled from the next frame on, after open has been called.
  if (mStep == 0) {
    if (screen) screen->open(4, 4, true, true, uSaveLoadGUI::SLOT_NONE, false, true, true);
    mStep = 1;
    return;
  }
  if (screen && screen->getState() != 0) return;
  // A write that failed is not fatal: the file is checked again below.
  if (screen && screen->getResult() == 3)
    nativeDebugPrintf(KX_DEBUG_ERROR, "aScrnCheck: the system file was not written\n");
  // Taken even when no send was chosen: updateSend then moves straight on to the check. This is
  // the only way into the send state.
  setState(STATE_SEND);
}

void aScrnCheck::updateCheck() {
  uSaveDataGUI* gui = saveDataGUI();
  if (mStep == 0) {
    // Defaults go in before the request, so that what the check loads is not overwritten by them.
    if (sAppSaveData* save = sAppSaveData::get()) {
      save->setDefaultOptions();
      save->clearGameData();
    }
    if (gui) gui->requestCheckSystem();
    mStep = 1;
  } else if (!gui || gui->isIdle()) {
    setState(STATE_RESUME);
  }
}

void aScrnCheck::updateInitialize() {
  uSaveDataGUI* gui = saveDataGUI();
  if (mStep == 0) {
    if (gui) gui->requestInitialize();
    mStep = 1;
  } else if (!gui || gui->isIdle()) {
    // The memory is reset only once the request has finished; the check state that follows resets
    // it again and requests the system file check.
    if (sAppSaveData* save = sAppSaveData::get()) {
      save->setDefaultOptions();
      save->clearGameData();
    }
    setState(STATE_CHECK);
  }
}

void aScrnCheck::handOver() {
  const KxDTI* next = &aScrnLogo::DTI;
  if (sAppSaveData* save = sAppSaveData::get(); save && save->mGoToTitle) {
    // The flag serves one return only. The area stored with it counts only while the flag is set,
    // and a null one falls back to the logo.
    save->mGoToTitle = 0;
    if (save->mpAreaAfterCheck) next = save->mpAreaAfterCheck;
  }
  if (sAppArea* area = sAppArea::get()) area->changeArea(next);
  setState(STATE_DONE);
}

// Step 0 makes the offer, step 1 waits for the answer and step 2 for the load. Every way out but a
// successful load ends in the hand-over.
void aScrnCheck::updateResume() {
  sAppSaveData* save = sAppSaveData::get();
  uSysMsgGUI* window = sysMsgGUI();
  uSaveDataGUI* gui = saveDataGUI();
  switch (mStep) {
    case 0:
      if (save && !save->mResumeOffered) {
        // Set before the snapshot is tested, so a run that finds no valid one does not look again
        // at a later check.
        save->mResumeOffered = 1;
        if (window && gui && nSaveData::isSlotValid(sAppSaveData::SLOT_SNAPSHOT)) {
          window->open(MSG_RESUME, -1, RESUME_WINDOW_TYPE, uSaveDataGUI::SE_1, uSaveDataGUI::SE_2);
          if (sAppUnit* units = sAppUnit::get(); units && units->isExistScreenFrameGUI())
            if (uScreenFrameGUI* frame = units->getScreenFrameGUI().get()) frame->setFrameType(true);
          mStep = 1;
          return;
        }
      }
      setState(STATE_HAND_OVER);
      break;
    case 1:
      if (!window) {
        setState(STATE_HAND_OVER);
      } else if (window->isIdle()) {
        // Only the left button accepts; any other result, or a missing save data GUI, counts as a
        // refusal.
        if (window->getResult() == uSysMsgGUI::BUTTON_L && gui) {
          gui->requestLoad(sAppSaveData::SLOT_SNAPSHOT);
          mStep = 2;
        } else {
          window->forceClose(true);
          setState(STATE_HAND_OVER);
        }
      }
      break;
    case 2:
      // A GUI that has gone does not hold the step; the test below then treats it as a failed
      // load.
      if (gui && !gui->isIdle()) return;
      // A refused load has shown its notice: the title is reached the usual way.
      if (!gui || gui->mFailed || !save) {
        setState(STATE_HAND_OVER);
        return;
      }
      // Set before the change is requested, so it is in place when the next area starts.
      save->mStartRequest = sAppSaveData::START_CONTINUE;
      if (sAppArea* area = sAppArea::get())
        area->requestChangeArea(&aScenarioPreJump::DTI, CONTINUE_CHANGE_PARAM, CONTINUE_FADE_FRAMES,
                                CONTINUE_FADE_FRAMES);
      setState(STATE_DONE);
      break;
    default:
      break;
  }
}

// Called each frame from the last step of a transfer; it returns until the cloud is idle again
// after the alert state was set.
void aScrnCheck::endTransfer() {
  sAppCloudStorage* cloud = sAppCloudStorage::get();
  if (!isCloudIdle(cloud)) return;
  // A choice left standing would make updateChoose start the same receive again at the next check.
  if (cloud) cloud->clearChoice();
  if (uLoadingIconGUI* icon = loadingIcon(); icon && icon->isNowLoading()) icon->requestHide(0);
  setState(STATE_CHECK);
}

void aScrnCheck::updateReceive() {
  sAppCloudStorage* cloud = sAppCloudStorage::get();
  // Tested every frame, not just at the start: losing the choice midway drops the transfer and
  // goes on to the check.
  if (!cloud || cloud->getChoice() != sAppCloudStorage::CHOICE_RECEIVE) {
    setState(STATE_CHECK);
    return;
  }
  switch (mStep) {
    case 0:
      if (!cloud->isIdle()) return;
      if (uLoadingIconGUI* icon = loadingIcon()) icon->requestShow(true);
      cloud->requestReceive(0, PACKAGE_BUFFER_SIZE);
      mStep = 1;
      break;
    case 1: {
      if (!cloud->isIdle()) return;
      // Failure is the starting assumption. A refused length, a failed import and any result not
      // named below all keep this alert. For example, 300000 bytes exceed the buffer's 262144 and
      // are not imported.
      s32 alert = sAppCloudStorage::STATE_RECEIVE_FAILED;
      if (cloud->getResult() == sAppCloudStorage::RESULT_NO_DATA) {
        alert = sAppCloudStorage::STATE_NO_DATA;
      } else if (cloud->getResult() == sAppCloudStorage::RESULT_DONE) {
        const u32 length = cloud->getDataLength();
        // Only what the check reads is imported: a longer package is not this game's.
        if (length > PACKAGE_BUFFER_SIZE) {
          nativeDebugPrintf(KX_DEBUG_ERROR, "aScrnCheck: a received package of %u bytes is refused\n", length);
        } else {
          // The stream reads directly from the cloud's buffer, so clearBuffer must come after the
          // import.
          KxMemoryStream in(const_cast<u8*>(cloud->getBuffer()), length, KxMemoryStream::READABLE);
          sAppSaveData* save = sAppSaveData::get();
          if (save && save->importFiles(&in)) alert = sAppCloudStorage::STATE_RECEIVED;
        }
        cloud->clearBuffer();
      }
      cloud->setState(alert);
      mStep = 2;
      break;
    }
    default:
      endTransfer();
      break;
  }
}

void aScrnCheck::updateSend() {
  sAppCloudStorage* cloud = sAppCloudStorage::get();
  if (!cloud || cloud->getChoice() != sAppCloudStorage::CHOICE_SEND) {
    setState(STATE_CHECK);
    return;
  }
  switch (mStep) {
    case 0: {
      if (uLoadingIconGUI* icon = loadingIcon()) icon->requestShow(true);
      KxAllocator* temp = kxGetTemporaryAllocator();
      // A buffer still held from an earlier attempt is used again instead of allocating a second
      // one.
      if (!mpPackage && temp) mpPackage = static_cast<u8*>(temp->allocate(PACKAGE_BUFFER_SIZE, 16));
      sAppSaveData* save = sAppSaveData::get();
      bool exported = false;
      if (mpPackage && save) {
        KxMemoryStream out(mpPackage, PACKAGE_BUFFER_SIZE, KxMemoryStream::WRITABLE);
        exported = save->exportFiles(&out);
        // The position after the export is the number of bytes written, and only that many are
        // sent, not the whole buffer.
        mPackageSize = s32(out.getPosition());
      }
      if (exported) {
        mStep = 1;
      } else {
        // No system file yet, or a package past the buffer: this attempt ends.
        nativeDebugPrintf(KX_DEBUG_ERROR, "aScrnCheck: there is no package to send\n");
        releasePackage();
        cloud->setState(sAppCloudStorage::STATE_SEND_FAILED);
        // Skips the request and its wait, going straight to the step that ends the transfer.
        mStep = 3;
      }
      break;
    }
    case 1:
      if (!cloud->isIdle()) return;
      // The buffer passed here stays allocated until step 2 sees the cloud idle; do not release it
      // earlier.
      cloud->requestSend(0, mpPackage, u32(mPackageSize));
      mStep = 2;
      break;
    case 2: {
      if (!cloud->isIdle()) return;
      s32 alert = sAppCloudStorage::STATE_SEND_FAILED;
      if (cloud->getResult() == sAppCloudStorage::RESULT_DONE) {
        alert = sAppCloudStorage::STATE_SENT;
        // What was sent becomes the files here too.
        KxMemoryStream in(const_cast<u8*>(cloud->getBuffer()), cloud->getDataLength(), KxMemoryStream::READABLE);
        sAppSaveData* save = sAppSaveData::get();
        // Failing to take the package back is only logged: the send itself succeeded, so the alert
        // stays at sent.
        if (!save || !save->importFiles(&in))
          nativeDebugPrintf(KX_DEBUG_ERROR, "aScrnCheck: the sent package could not be taken back\n");
        cloud->clearBuffer();
      }
      cloud->setState(alert);
      releasePackage();
      mStep = 3;
      break;
    }
    default:
      endTransfer();
      break;
  }
}
