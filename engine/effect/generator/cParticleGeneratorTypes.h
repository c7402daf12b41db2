#pragma once
// The generator types of the effect lists, each registered under its name so
// that a chain of every type builds; every type has its own files. The lite
// classes derive from their full classes.
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/cParticleGeneratorBillboard.h"
#include "engine/effect/generator/cParticleGeneratorCustom.h"
#include "engine/effect/generator/cParticleGeneratorFilter.h"
#include "engine/effect/generator/cParticleGeneratorLensFlare.h"
#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/generator/cParticleGeneratorModel.h"
#include "engine/effect/generator/cParticleGeneratorLine.h"
#include "engine/effect/generator/cParticleGeneratorPolyline.h"
#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "engine/effect/generator/cParticleGeneratorTexline.h"
#include "engine/effect/generator/cParticleGeneratorTrail.h"

namespace nParticleGeneratorType {
// The class of an entry's generator type (the lite class with a lite
// nibble, for types 0-2); null for types that give no generator.
const KxDTI* getGeneratorClass(u32 type, bool lite);
}  // namespace nParticleGeneratorType
