#include "game/court/uMentalGaugeGUI.h"

#include <algorithm>

#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uMentalGaugeGUI, uAppGUI, 0);

namespace {

// While a movie plays with this system flag on, the gauge stays off screen.
constexpr u32 SYS_FLAG_MOVIE_HIDE = 2;

void restartChild(cGUIObjChildAnimationRoot* o, u32 id) {
  if (!o) return;
  o->setChildSequenceId(uMentalGaugeGUI::SEQ_OFF);
  o->setChildSequenceId(id);
}

bool childAt(const cGUIObjChildAnimationRoot* o, u32 id) { return o && o->getChildSequenceId() == id; }

bool instanceAt(const cGUIInstAnimation* i, u32 id) { return i && i->getSequenceId() == s32(id); }

}  // namespace

uMentalGaugeGUI::uMentalGaugeGUI() : uAppGUI(LAYOUT_PATH) { setPriority(PRIORITY); }

uMentalGaugeGUI::~uMentalGaugeGUI() = default;

void uMentalGaugeGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addEvent("ForceIn", this, &uMentalGaugeGUI::setForceIn);
  list->addEvent("Damage", this, &uMentalGaugeGUI::applyDamage);
  list->addField<KX_PROP_U32>("mDamage", this, &mDamage);
  list->addAccessor<KX_PROP_U32>("Life", this, &uMentalGaugeGUI::getLife, &uMentalGaugeGUI::setLife);
  list->addField<KX_PROP_F32>("mCombTime", this, &mCombTime);
  list->addField<KX_PROP_CLASSREF>("mpGauge00", this, &mpGauge00);
  list->addField<KX_PROP_CLASSREF>("mpGauge01", this, &mpGauge01);
  list->addArray<KX_PROP_CLASSREF>("mpBomb00", this, &mpBomb00[0], SEGMENT_NUM);
  list->addArray<KX_PROP_CLASSREF>("mpBomb01", this, &mpBomb01[0], SEGMENT_NUM);
  list->addField<KX_PROP_BOOL>("mVisibleEx", this, &mVisibleEx);
  list->addField<KX_PROP_BOOL>("mIsAppear", this, &mIsAppear);
  list->addArray<KX_PROP_CLASSREF>("mpGaugeIcon00", this, &mpGaugeIcon00[0], SEGMENT_NUM);
  list->addArray<KX_PROP_CLASSREF>("mpGaugeIcon01", this, &mpGaugeIcon01[0], SEGMENT_NUM);
}

void uMentalGaugeGUI::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  mpGauge00 = kxCast<cGUIInstAnimation>(getInstance(u32(GAUGE00_INSTANCE)));
  mpGauge01 = kxCast<cGUIInstAnimation>(getInstance(u32(GAUGE01_INSTANCE)));
  mpBomb00[0] = kxCast<cGUIInstAnimation>(getInstance(u32(BOMB00_INSTANCE)));
  mpBomb01[0] = kxCast<cGUIInstAnimation>(getInstance(u32(BOMB01_INSTANCE)));
  if (cGUIInstance* parent = getInstance(u32(BOMB_PARENT_INSTANCE))) {
    for (cGUIInstAnimation** set : {mpBomb00, mpBomb01}) {
      if (!set[0]) continue;
      for (s32 i = 1; i < SEGMENT_NUM; ++i) {
        cGUIInstAnimation* copy = kxCast<cGUIInstAnimation>(cloneInstance(set[0]));
        if (!copy) continue;
        copy->setEnable(true);
        parent->addChild(copy);
        set[i] = copy;
      }
    }
  }
  // Without a layout there is nothing to look up (and nothing to report).
  if (getResource()) {
    for (s32 i = 0; i < SEGMENT_NUM; ++i) {
      mpGaugeIcon00[i] = getObject<cGUIObjChildAnimationRoot>(mpGauge00, SEGMENT_OBJECT + i);
      mpGaugeIcon01[i] = getObject<cGUIObjChildAnimationRoot>(mpGauge01, SEGMENT_OBJECT + i);
    }
  }
  playSequence(PLAY_SEQUENCE);
  setDraw(false);
  setPlay(false);
}

void uMentalGaugeGUI::kill() { uAppGUI::kill(); }

void uMentalGaugeGUI::draw(cDraw* draw) {
  const sAppFlag* flags = sAppFlag::get();
  sAppUnit* units = sAppUnit::get();
  if (flags && flags->isFlag(0, SYS_FLAG_MOVIE_HIDE) && units && units->isBusyMovieAnime()) return;
  uAppGUI::draw(draw);
}

// ---- parts ----

cGUIInstAnimation* uMentalGaugeGUI::getBomb(s32 set, s32 i) const {
  if (i < 0 || i >= SEGMENT_NUM) return nullptr;
  return set == 0 ? mpBomb00[i] : mpBomb01[i];
}

cGUIObjChildAnimationRoot* uMentalGaugeGUI::getSegment(s32 set, s32 i) const {
  if (i < 0 || i >= SEGMENT_NUM) return nullptr;
  return set == 0 ? mpGaugeIcon00[i] : mpGaugeIcon01[i];
}

s32 uMentalGaugeGUI::placement() {
  const sScenario* s = sScenario::get();
  return s && s->isListedBg() ? 1 : 0;
}

void uMentalGaugeGUI::choosePlacement() {
  const bool second = placement() == 1;
  if (mpGauge00) mpGauge00->setVisible(!second);
  if (mpGauge01) mpGauge01->setVisible(second);
}

void uMentalGaugeGUI::setGaugeSequence(u32 id) {
  if (mpGauge00) mpGauge00->setSequenceId(s32(id));
  if (mpGauge01) mpGauge01->setSequenceId(s32(id));
}

void uMentalGaugeGUI::setSegmentSequence(s32 i, u32 id) {
  if (mpGaugeIcon00[i]) mpGaugeIcon00[i]->setChildSequenceId(id);
  if (mpGaugeIcon01[i]) mpGaugeIcon01[i]->setChildSequenceId(id);
}

void uMentalGaugeGUI::emptySegments() {
  const s32 full = fullSegments(s32(getLife()));
  for (s32 i = 0; i < SEGMENT_NUM - full; ++i) setSegmentSequence(i, SEQ_OFF);
}

// ---- life ----

s32 uMentalGaugeGUI::fullSegments(s32 life) {
  // A life past 100 (a save, a command) would leave a segment index below 0.
  return std::clamp(life / SEGMENT_LIFE, 0, SEGMENT_NUM);
}

s32 uMentalGaugeGUI::atRiskSegments(s32 life, u32 damage) {
  const u32 segments = damage / SEGMENT_LIFE + (damage % SEGMENT_LIFE != 0 ? 1u : 0u);
  return s32(std::min<u32>(u32(fullSegments(life)), segments));
}

u32 uMentalGaugeGUI::getLife() const {
  const sScenario* s = sScenario::get();
  return s ? u32(std::clamp(s->getLife(), 0, LIFE_MAX)) : 0u;
}

void uMentalGaugeGUI::setLife(u32 life) {
  if (sScenario* s = sScenario::get()) s->setLife(s32(std::min<u32>(life, LIFE_MAX)));
}

// ---- showing ----

void uMentalGaugeGUI::appear() {
  setDraw(true);
  setPlay(true);
  choosePlacement();
  setGaugeSequence(SEQ_SHOWN);
  for (s32 i = 0; i < SEGMENT_NUM; ++i) setSegmentSequence(i, SEQ_SHOWN);
  setDamageBlink(true);
  emptySegments();
  mIsAppear = true;
  mVisibleEx = true;
}

void uMentalGaugeGUI::setForceIn() {
  if (mIsAppear) return;
  setDraw(true);
  setPlay(true);
  choosePlacement();
  setGaugeSequence(SEQ_IN);
  emptySegments();
  for (s32 i = 0; i < SEGMENT_NUM; ++i) {
    if (mpBomb00[i]) mpBomb00[i]->setVisible(false);
    if (mpBomb01[i]) mpBomb01[i]->setVisible(false);
  }
  if (mDamage != 0) setDamageBlink(true);
  mIsMoving = 1;
  mIsAppear = true;
}

void uMentalGaugeGUI::playOut() {
  if (!mIsAppear) return;
  setDraw(true);
  setPlay(true);
  choosePlacement();
  setGaugeSequence(SEQ_OUT);
  const s32 full = fullSegments(s32(getLife()));
  for (s32 i = 0; i < SEGMENT_NUM; ++i) setSegmentSequence(i, i < SEGMENT_NUM - full ? SEQ_OFF : SEQ_OUT);
  mDamage = 0;
  mIsMoving = 1;
  mIsAppear = false;
}

void uMentalGaugeGUI::disappear() {
  setDraw(false);
  mIsAppear = false;
  mVisibleEx = true;
}

void uMentalGaugeGUI::setVisibleEx(bool on) {
  if (on) {
    if (mVisibleEx) return;
    mIsAppear = true;
    setDraw(true);
    setPlay(true);
    setDamageBlink(true);
    mVisibleEx = true;
  } else if (mIsAppear) {
    setDraw(false);
    mIsAppear = false;
    mVisibleEx = false;
  }
}

// ---- damage ----

void uMentalGaugeGUI::setDamage(u32 damage) {
  mDamage = damage;
  setDamageBlink(true);
}

void uMentalGaugeGUI::setDamageBlink(bool on) {
  const s32 full = fullSegments(s32(getLife()));
  const s32 first = SEGMENT_NUM - full;
  const s32 count = atRiskSegments(s32(getLife()), mDamage);
  for (s32 i = first; i < first + count; ++i) {
    restartChild(mpGaugeIcon00[i], on ? SEQ_AT_RISK : SEQ_SHOWN);
    restartChild(mpGaugeIcon01[i], on ? SEQ_AT_RISK : SEQ_SHOWN);
  }
  if (!on) return;
  for (s32 i = 0; i < SEGMENT_NUM; ++i) {
    if (mpBomb00[i]) mpBomb00[i]->setSequenceId(s32(SEQ_OFF));
    if (mpBomb01[i]) mpBomb01[i]->setSequenceId(s32(SEQ_OFF));
  }
}

void uMentalGaugeGUI::explode(s32 i) {
  if (const cGUIInstNull* anchor = kxCast<cGUIInstNull>(getInstance(u32(ANCHOR_INSTANCE + i)))) {
    for (cGUIInstAnimation* bomb : {mpBomb00[i], mpBomb01[i]})
      if (bomb) {
        bomb->setPositionX(anchor->getPositionX());
        bomb->setPositionY(anchor->getPositionY());
        bomb->setPositionZ(anchor->getPositionZ());
      }
  }
  if (cGUIInstAnimation* bomb = placement() == 1 ? mpBomb01[i] : mpBomb00[i]) {
    bomb->setSequenceId(s32(SEQ_BREAK));
    bomb->setVisible(true);
  }
}

void uMentalGaugeGUI::applyDamage() {
  const s32 life = s32(getLife());
  const u32 damage = mDamage;
  mIsDamageAnim = 1;
  if (sAppSound* sound = sAppSound::get()) {
    sound->playSe(SE_KIND_DAMAGE, SE_NO_DAMAGE);
    sound->vibrate();
  }
  const s32 next = damage >= u32(life) ? 0 : life - s32(damage);
  if (next != life && atRiskSegments(life, damage) >= 1) {
    const s32 first = SEGMENT_NUM - fullSegments(life);
    mCombTimer = mCombTime;
    setSegmentSequence(first, SEQ_BREAK);
    explode(first);
  }
  setLife(u32(next));
}

bool uMentalGaugeGUI::stepDamage() {
  bool ended = true;
  for (s32 i = 0; i < SEGMENT_NUM; ++i) {
    cGUIObjChildAnimationRoot* segments[2] = {mpGaugeIcon00[i], mpGaugeIcon01[i]};
    cGUIInstAnimation* bombs[2] = {mpBomb00[i], mpBomb01[i]};
    for (s32 set = 0; set < 2; ++set) {
      cGUIObjChildAnimationRoot* o = segments[set];
      if (childAt(o, SEQ_BREAK)) {
        if (o->isChildAnimationEnd())
          o->setChildSequenceId(SEQ_OFF);
        else
          ended = false;
      } else if (childAt(o, SEQ_AT_RISK)) {
        if (mCombTimer <= 0.0f) {
          mCombTimer = mCombTime;
          setSegmentSequence(i, SEQ_BREAK);
          explode(i);
        }
        return false;
      }
      if (instanceAt(bombs[set], SEQ_BREAK) && !bombs[set]->isAnimationEnd()) ended = false;
    }
  }
  return ended;
}

void uMentalGaugeGUI::move() {
  uAppGUI::move();
  if (mIsMoving) {
    const bool ended = (!mpGauge00 || mpGauge00->isAnimationEnd()) && (!mpGauge01 || mpGauge01->isAnimationEnd());
    if (ended) {
      if (instanceAt(mpGauge00, SEQ_OUT)) {
        setGaugeSequence(SEQ_OFF);
      } else if (instanceAt(mpGauge00, SEQ_IN)) {
        appear();
      }
      mIsMoving = 0;
      if (mDamage != 0) setDamageBlink(true);
    }
  }
  mCombTimer = mCombTimer > 0.0f ? mCombTimer - getDeltaTime() : 0.0f;
  if (mIsDamageAnim && stepDamage()) {
    for (s32 i = 0; i < SEGMENT_NUM; ++i) {
      if (childAt(mpGaugeIcon00[i], SEQ_BREAK)) mpGaugeIcon00[i]->setChildSequenceId(SEQ_OFF);
      if (childAt(mpGaugeIcon01[i], SEQ_BREAK)) mpGaugeIcon01[i]->setChildSequenceId(SEQ_OFF);
    }
    mIsMoving = 0;
    mIsDamageAnim = 0;
    mDamage = 0;
  }
}

// ---- save block ----

void uMentalGaugeGUI::saveState(cSaveBlock& out) const {
  out.putU32(0, mDamage);
  out.putU8(4, mIsAppear ? 1 : 0);
}

bool uMentalGaugeGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  return in.getU8(4) <= 1;
}

bool uMentalGaugeGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mDamage = in.getU32(0);
  mIsAppear = in.getU8(4) != 0;
  if (mIsAppear)
    appear();
  else
    setDraw(false);
  return true;
}
