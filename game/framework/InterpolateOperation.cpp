/*
 * Registers three interpolation records and exposes their fields as named properties for loaded
 * data to fill; no interpolating is done here.
 */
#include "game/framework/InterpolateOperation.h"

namespace ost::interpolate::operation {

// The namespace is part of the registered name, so data has to spell it out in full.
KX_DEFINE_DTI_NAMED(linear, "ost::interpolate::operation::linear", KxObject, 0);
KX_DEFINE_DTI_NAMED(divide, "ost::interpolate::operation::divide", KxObject, 0);
KX_DEFINE_DTI_NAMED(timer, "ost::interpolate::operation::timer", KxObject, 0);

void linear::registerProperties(KxPropertyList* list) { list->addField<KX_PROP_F32>("mAdd", this, &mAdd); }

// This mTimer is separate from the one in timer: the two classes share only KxObject.
void divide::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("mStart", this, &mStart);
  list->addField<KX_PROP_F32>("mEnd", this, &mEnd);
  list->addField<KX_PROP_F32>("mTimer", this, &mTimer);
}

void timer::registerProperties(KxPropertyList* list) { list->addField<KX_PROP_F32>("mTimer", this, &mTimer); }

}  // namespace ost::interpolate::operation
