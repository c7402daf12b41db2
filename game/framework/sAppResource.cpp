#include "game/framework/sAppResource.h"

KX_DEFINE_DTI(sAppResource, sResource, 0);

// A ring of 1 MB for the archive batches.
sAppResource::sAppResource() : sResource(1u << 20) {}
