#include "game/court/uGadgetGUI.h"

#include "engine/gui/cGUIInstAnimation.h"

KX_DEFINE_DTI(uGadgetGUI, uAppGUI, 0);

namespace {

// The passing states and the states they come to rest in.
constexpr s32 kRestingSequence[][2] = {{1000001, 1000003}, {1000004, 1000000}, {1000005, 1000002},
                                       {1000006, 1000000}, {1000007, 1000002}, {1000009, 1000008},
                                       {1000010, 1000000}, {1000011, 1000008}};

}  // namespace

cGUIInstAnimation* uGadgetGUI::getInstAnim() const { return kxCast<cGUIInstAnimation>(getInstance(INST_ANIM)); }

s32 uGadgetGUI::getSaveSequence() const {
  const cGUIInstAnimation* anim = getInstAnim();
  const s32 id = anim ? anim->getSequenceId() : mSequence;
  for (const auto& pair : kRestingSequence)
    if (id == pair[0]) return pair[1];
  return id;
}

void uGadgetGUI::setSequence(s32 id) {
  mSequence = id;
  if (cGUIInstAnimation* anim = getInstAnim()) anim->setSequenceId(id);
}
