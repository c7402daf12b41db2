/*
 * Turns the generator type number of an effect entry into the DTI object of the matching class,
 * picking the lite class where a type has one.
 */
#include "engine/effect/generator/cParticleGeneratorTypes.h"

namespace nParticleGeneratorType {

// The numbering has gaps, for example 8 and 10 to 14, so a caller has to test for null before
// building from the result. From type 3 on the lite argument has no effect.
const KxDTI* getGeneratorClass(u32 type, bool lite) {
  switch (type) {
    case 0: return lite ? &cParticleGeneratorLiteBillboard::DTI : &cParticleGeneratorBillboard::DTI;
    case 1: return lite ? &cParticleGeneratorLitePolyline::DTI : &cParticleGeneratorPolyline::DTI;
    case 2: return lite ? &cParticleGeneratorLitePolygon::DTI : &cParticleGeneratorPolygon::DTI;
    case 3: return &cParticleGeneratorTexline::DTI;
    case 4: return &cParticleGeneratorLine::DTI;
    case 5: return &cParticleGeneratorModel::DTI;
    case 6: return &cParticleGeneratorPrimModel::DTI;
    case 7: return &cParticleGeneratorLensFlare::DTI;
    case 9: return &cParticleGeneratorFilter::DTI;
    case 15: return &cParticleGeneratorPolygonStrip::DTI;
    case 16: return &cParticleGeneratorCustom::DTI;
    case 20: return &cParticleGeneratorSizeBillboard::DTI;
    case 23: return &cParticleGeneratorAxisPolygon::DTI;
    case 26: return &cParticleGeneratorTrail::DTI;
    default: return nullptr;
  }
}

}  // namespace nParticleGeneratorType
