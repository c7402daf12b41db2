#include "engine/render/rRenderTargetTexture.h"

KX_DEFINE_DTI(rRenderTargetTexture, rTexture, 0);
