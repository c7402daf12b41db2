/*
 * Shows one page of credit captions at a time and times it. setup loads the credit table, requests
 * both message files and resolves the text objects of the five groups; setCredit then turns a
 * table row into a layout sequence and texts, and startTimer and move count how long the page
 * stays. mRno carries the state: new until setup ends, then idle, and timing while the count runs.
 * Running out of time does not hide the page; the caller has to ask isTimeUp and call hide.
 */
#include "game/menu/uCreditTextGUI.h"

#include <cstring>

#include "engine/framework/sMain.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppGUI.h"

KX_DEFINE_DTI(uCreditTextGUI, uAppGUI, 0);

namespace {

u32 guiLanguage() {
  const sGUI* gui = sGUI::get();
  return gui ? gui->getLanguageId(0) : 0;
}

// The text of a label; a missing file, an empty label or one the file lacks
// gives the empty text.
const char* textOf(const rGUIMessage* file, const KxString& label) {
  const char* name = label.c_str();
  if (!file || !name || !*name) return "";
  return file->getMessage(file->getIndex(name));
}

void write(cGUIObjMessage* object, const char* text) {
  if (!object) return;
  const u32 length = u32(std::strlen(text));
  if (length)
    object->setMessage(text, length);
  else
    object->clearMessage();
}

}  // namespace

uCreditTextGUI::uCreditTextGUI() : uAppGUI(LAYOUT_PATH) { mRno = STEP_NEW; }

uCreditTextGUI::~uCreditTextGUI() { releaseMessages(); }

void uCreditTextGUI::releaseMessages() {
  releaseMessage(mpName);
  releaseMessage(mpJob);
}

void uCreditTextGUI::setup() {
  uAppGUI::setup();
  mTable.load();
  // Lets go of what an earlier setup requested before the pointers are replaced.
  releaseMessages();
  mpName = requestMessage(NAME_PATH);
  mpJob = requestMessage(JOB_PATH);
  mpInstPage = kxCast<cGUIInstAnimation>(getInstance(u32(PAGE_INSTANCE)));
  if (!mpInstPage)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n",
                      cGUIInstAnimation::DTI.getName(), PAGE_INSTANCE);
  lookUpGroups();
  if (guiLanguage() == 0)
    if (sAppGUI* app = sAppGUI::get()) app->loadFont(FONT_SLOT, FONT_PATH);
  hide();
  // From here on isReady answers true, so this comes last, after the files, groups and font have
  // been dealt with.
  mRno = STEP_IDLE;
}

void uCreditTextGUI::lookUpGroups() {
  const u32 language = guiLanguage();
  for (u32 g = 0; g < GROUP_NUM; ++g) {
    Group& group = mGroup[g];
    // Cleared first, so a missing page or container leaves null pointers, which write passes over.
    group = Group{};
    if (!mpInstPage) continue;
    cGUIObject* container = getObject<cGUIObject>(mpInstPage, GROUP_ID[g]);
    if (!container) continue;
    group.job = getChildObj<cGUIObjMessage>(container, jobTextId(language));
    group.name = getChildObj<cGUIObjMessage>(container, nameTextId(language));
    if (g == EXTRA_GROUP) group.extra = getChildObj<cGUIObjMessage>(container, extraTextId(language));
  }
}

bool uCreditTextGUI::setCredit(u32 row) {
  // The row comes from the script: one the table lacks changes nothing.
  const APP_PARAM_CREDIT_TEXT::PARAM* p = mTable.row(row);
  if (!p) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uCreditTextGUI::setCredit() no row %u of %u\n", row, mTable.rowCount());
    return false;
  }
  // The table holds the sequence without its base: a row with 3 selects sequence 1000003.
  if (mpInstPage) mpInstPage->setSequenceId(s32(p->sequence) + SEQUENCE_BASE);
  const rGUIMessage* J = mpJob;
  const rGUIMessage* N = mpName;
  write(mGroup[0].job, textOf(J, p->job00));
  write(mGroup[0].name, textOf(N, p->name00));
  write(mGroup[1].job, textOf(J, p->job01));
  write(mGroup[1].name, textOf(N, p->name01));
  write(mGroup[2].job, textOf(J, p->job02));
  write(mGroup[2].name, textOf(N, p->name02));
  // The last two groups show the small names in both of their lines.
  write(mGroup[3].extra, textOf(J, p->job03));
  write(mGroup[3].job, textOf(N, p->name_s01));
  write(mGroup[3].name, textOf(N, p->name_s00));
  write(mGroup[4].job, textOf(N, p->name_s01));
  write(mGroup[4].name, textOf(N, p->name_s00));
  return true;
}

void uCreditTextGUI::startTimer(f32 duration) {
  // Starting again during a count drops the time already counted.
  mTimer = 0.0f;
  mDuration = duration;
  mRno = STEP_TIMING;
}

void uCreditTextGUI::move() {
  uAppGUI::move();
  if (mRno != STEP_TIMING) return;
  mTimer += getDeltaTime();
  // The duration is in sixtieths of a second, the timer in frames.
  const sMain* main = sMain::get();
  const f32 fps = main ? main->getFps() : 60.0f;
  // At 30 fps a duration of 120 gives a limit of 60 frames. The test is strict, so with a delta of
  // 1 the 61st move ends the count.
  if (mTimer > mDuration * (fps / 60.0f)) mRno = STEP_IDLE;
}

void uCreditTextGUI::kill() {
  if (sAppGUI* app = sAppGUI::get()) app->clearFont(FONT_SLOT);
  uAppGUI::kill();
}
