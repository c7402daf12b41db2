/*
 * Registers three GUI instance pointers as properties and, once the base setup has run, fills them
 * from instances 3, 2 and 4.
 */
#include "engine/framework/uParallaxGUITest.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uParallaxGUITest, uAppGUI, 0);

void uParallaxGUITest::registerProperties(KxPropertyList* list) {
  // The entry is registered by raw address as an object reference, so the typed pointer must match
  // its size.
  static_assert(sizeof(mpNull) == sizeof(KxObject*));
  list->addRaw("mpNull", KX_PROP_CLASSREF, this, &mpNull, 0, 0);
  list->addRaw("mpAnim[ SIDE_L ]", KX_PROP_CLASSREF, this, &mpAnim[SIDE_L], 0, 0);
  list->addRaw("mpAnim[ SIDE_R ]", KX_PROP_CLASSREF, this, &mpAnim[SIDE_R], 0, 0);
  uAppGUI::registerProperties(list);
}

void uParallaxGUITest::setup() {
  uAppGUI::setup();
  mpNull = kxCast<cGUIInstNull>(getInstance(3));
  if (mpNull) mpNull->setDepthState(1);
  mpAnim[SIDE_L] = getInstance(2);
  mpAnim[SIDE_R] = getInstance(4);
}
