/*
 * The base apply does nothing, leaving the model as it was.
 */
#include "engine/model/rMontage.h"

KX_DEFINE_DTI(rMontage, cResource, 0);

void rMontage::apply(uModel*, u32) {}
