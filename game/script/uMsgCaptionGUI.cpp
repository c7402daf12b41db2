/*
 * Shows a caption chosen by number, tied to the message window that owns it. setCaption() turns
 * the number into a message file and label through a fixed table, holds that message and hands its
 * text to the layout's text object; setup() repeats the last step for a caption set before the
 * layout parts were found. move() places the caption relative to the owner's mBasePos, and draw()
 * lets it appear only while that window is shifted up, so without an owner nothing is drawn.
 */
#include "game/script/uMsgCaptionGUI.h"

#include <array>
#include <cstring>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"

KX_DEFINE_DTI(uMsgCaptionGUI, uAppGUI, 0);

namespace {

using Table = std::array<uMsgCaptionGUI::Row, uMsgCaptionGUI::ROW_NUM>;

// Each fill() numbers its labels upward from the given start: row 47 is the third of 45 to 52 and
// so gets label 46. Rows 44, 66, 80 and 94 to 100 stay empty.
Table makeTable() {
  Table t{};
  for (auto& r : t) r = {nullptr, 0};
  auto fill = [&](s32 first, s32 last, const char* file, u32 label) {
    for (s32 row = first; row <= last; ++row) t[row] = {file, label++};
  };
  fill(0, 43, "msg\\Caption_00_jpn", 0);
  fill(45, 52, "msg\\Caption_00_jpn", 44);
  fill(53, 65, "msg\\Caption_05_jpn", 0);
  fill(67, 79, "msg\\Caption_09_jpn", 0);
  fill(81, 93, "msg\\Caption_10_jpn", 0);
  return t;
}

const Table TABLE = makeTable();

constexpr u32 SEQ_DECISION = 1000000, SEQ_PLAIN = 1;
constexpr u32 HIDE_FLAG = 2;  // system flag

}  // namespace

const uMsgCaptionGUI::Row* uMsgCaptionGUI::getRow(s32 n) { return n >= 0 && n < ROW_NUM ? &TABLE[n] : nullptr; }

uMsgCaptionGUI::uMsgCaptionGUI() : uAppGUI(LAYOUT_PATH) { setPriority(101); }

uMsgCaptionGUI::uMsgCaptionGUI(uMsgWndGUI* owner) : uMsgCaptionGUI() { mpOwner = owner; }

uMsgCaptionGUI::~uMsgCaptionGUI() { releaseMessage(); }

void uMsgCaptionGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpInstAnim", this, &mpInstAnim, KX_PROP_NO_SAVE);
}

void uMsgCaptionGUI::setup() {
  uAppGUI::setup();
  setPriority(101);
  mpInstAnim = kxCast<cGUIInstAnimation>(getInstance(u32(ANIM_INSTANCE)));
  mpInstPosition = kxCast<cGUIInstNull>(getInstance(u32(POSITION_INSTANCE)));
  showText();
}

cGUIObjMessage* uMsgCaptionGUI::textObject() const {
  const u32 id = isJapanese() ? TEXT_OBJECT : TEXT_OBJECT_OTHER;
  cGUIObjRoot* root = mpInstAnim ? mpInstAnim->getAnimationRoot() : nullptr;
  return root ? kxCast<cGUIObjMessage>(root->getObject(id)) : nullptr;
}

void uMsgCaptionGUI::releaseMessage() {
  uAppGUI::releaseMessage(mpMessage);
  mText = "";
}

void uMsgCaptionGUI::setCaption(s32 n) {
  // Kept even when no row matches, so getCaption() hands back the number that was set.
  mCaptionNo = n;
  // The number comes from scripts and saves: outside the table it is an empty row.
  const Row* row = getRow(n);
  rGUIMessage* message = row && row->file ? requestMessage(row->file) : nullptr;
  // mText is a pointer obtained from the message, so both are dropped together. The old message
  // goes only after the new one is requested, so two captions from one file keep it held
  // throughout.
  releaseMessage();
  mpMessage = message;
  mText = mpMessage && row->label < mpMessage->getMessageNum() ? mpMessage->getMessage(s32(row->label)) : "";
  showText();
}

void uMsgCaptionGUI::showText() {
  cGUIObjMessage* text = textObject();
  if (!text) return;
  if (mText[0])
    text->setMessage(mText, u32(std::strlen(mText)));
  else
    text->clearMessage();
}

void uMsgCaptionGUI::move() {
  const sScenario* scenario = sScenario::get();
  const u32 flags = scenario ? scenario->mSceFlag : 0;
  if (mpInstAnim) {
    const bool decision = flags & (sScenario::SCE_FLAG_DECISION | sScenario::SCE_FLAG_PRESENT);
    mpInstAnim->setSequenceId(s32(decision ? SEQ_DECISION : SEQ_PLAIN));
  }
  // The sequence above is still chosen while the backlog is open; only the movement stops here.
  if (flags & sScenario::SCE_FLAG_BACKLOG) return;
  uAppGUI::move();
  if (mpInstPosition && mpOwner) {
    const sAppCamera* camera = sAppCamera::get();
    const s32 layoutClass = camera ? camera->mLayoutClass : 3;
    // With the window at its full shift of -64 this gives -48, or -64 for layout class 4.
    mpInstPosition->setPositionY(mpOwner->mBasePos.y + 64.0f - (layoutClass == 4 ? 64.0f : 48.0f));
  }
}

void uMsgCaptionGUI::draw(cDraw* draw) {
  const sScenario* scenario = sScenario::get();
  if (scenario && (scenario->mSceFlag & sScenario::SCE_FLAG_BACKLOG)) return;
  if (sAppFlag::isSystemFlag(HIDE_FLAG)) return;
  if (!mpOwner || !(mpOwner->mBasePos.y < 0.0f)) return;
  uAppGUI::draw(draw);
}
