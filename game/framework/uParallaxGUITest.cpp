/*
 * Finds three layout instances by number and publishes the pointers as class-reference properties.
 */
#include "game/framework/uParallaxGUITest.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uParallaxGUITest, uAppGUI, 0);

void uParallaxGUITest::registerProperties(KxPropertyList* list) {
  static_assert(sizeof(mpNull) == sizeof(KxObject*));
  list->addField<KX_PROP_CLASSREF>("mpNull", this, &mpNull);
  list->addField<KX_PROP_CLASSREF>("mpAnim[ SIDE_L ]", this, &mpAnim[SIDE_L]);
  list->addField<KX_PROP_CLASSREF>("mpAnim[ SIDE_R ]", this, &mpAnim[SIDE_R]);
  uAppGUI::registerProperties(list);
}

void uParallaxGUITest::setup() {
  // The base setup comes first, because getInstance searches the loaded layout.
  uAppGUI::setup();
  mpNull = kxCast<cGUIInstNull>(getInstance(3));
  if (mpNull) mpNull->setDepthState(1);
  mpAnim[SIDE_L] = getInstance(2);
  mpAnim[SIDE_R] = getInstance(4);
}
