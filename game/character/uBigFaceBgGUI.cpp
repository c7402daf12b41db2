/*
 * Decides in each third pass whether the close-up picture is drawn. It looks up the live layout
 * afresh, picks the animation for camera index 47 or 48, and then copies the background fader's
 * colour to the tinted object, whether or not the picture is shown.
 */
#include "game/character/uBigFaceBgGUI.h"

#include "engine/gui/cGUIObjPolygon.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uBigFaceBgGUI, uAppGUI, 0);

namespace {

const uAppLayout* liveLayout() {
  sAppUnit* units = sAppUnit::get();
  const auto* scene = units ? static_cast<const uScene*>(units->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0))
                            : nullptr;
  const uAppLayout* layout = scene && scene->isAlive() ? scene->getLayout() : nullptr;
  return layout && layout->isAlive() ? layout : nullptr;
}

// Clamps to the range 0 to 1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
u8 toByte(f32 v) { return u8(v >= 1.0f ? 255.0f : v > 0.0f ? v * 255.0f + 0.5f : 0.0f); }

// The colour of a drawn object: the corners of a polygon, the scale of a
// colour-adjusting group.
void tint(cGUIObject* object, const KxVector4& colour) {
  if (auto* polygon = kxCast<cGUIObjPolygon>(object)) {
    const KxColor c(toByte(colour.x), toByte(colour.y), toByte(colour.z), toByte(colour.w));
    // Writes the vertex colour only when it differs from the present one.
    if (polygon->getVertexColor() != c) polygon->setVertexColor(c);
  } else if (auto* adjust = kxCast<cGUIObjColorAdjust>(object)) {
    adjust->setColorScale(colour);
  }
}

}  // namespace

void uBigFaceBgGUI::setup() {
  uAppGUI::setup();
  (void)getInstance(INSTANCE_FRAME);
  mpInstPicture = kxCast<cGUIInstAnimation>(getInstance(INSTANCE_PICTURE));
  // A layout file without them is data: the lookups print it, and the GUI
  // stays hidden.
  mpObjTinted = getObject<cGUIObject>(mpInstPicture, OBJECT_TINTED);
}

void uBigFaceBgGUI::moveThird() {
  moveAnimation();
  // Hidden first, so a missing layout, another camera or a missing object leaves the picture
  // hidden without a branch of its own.
  setShown(false);
  const uAppLayout* layout = liveLayout();
  if (layout && layout->isBigFaceCamera() && mpInstPicture && mpObjTinted) {
    mpInstPicture->setSequenceId(layout->isCameraIndex47() ? SEQUENCE_CAMERA_47 : SEQUENCE_CAMERA_48);
    setShown(true);
  }
  const sAppFade* fade = sAppFade::get();
  const uBgFader* fader = fade ? fade->mpBgFader.get() : nullptr;
  if (fader && mpObjTinted) tint(mpObjTinted, KxVector4(fader->mValue.x, fader->mValue.y, fader->mValue.z, 1.0f));
}
