#include "engine/render/nDrawSamplerState.h"

#include <cstring>

namespace nDraw {

KX_DEFINE_DTI_NAMED(SamplerState, "nDraw::SamplerState", Resource, 0);

SamplerState::SamplerState(const void* description) {
  if (description) std::memcpy(mDescription, description, DESCRIPTION_SIZE);
}

}  // namespace nDraw
