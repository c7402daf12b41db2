#pragma once
// The emitter-direction record a generator keeps at the start of its work
// buffer: a local direction from the fade record's axis and angles, and that
// direction in world space once per particle state.
#include "engine/core/KxMath.h"
#include "engine/effect/generator/cGeneratorBlock.h"

struct cParticleDirRecord {
  KxVector3 local;
  KxVector3 world[2];
};
static_assert(sizeof(cParticleDirRecord) == 48);

// The local vector = the fade record's axis turned by its three angles in
// its rotation order; both world vectors = the local one turned by the
// matrix's rotation rows (w 0).
void setupFadeDirection(cParticleDirRecord* record, const cFadeRecord& fade, const KxMatrix& m);
