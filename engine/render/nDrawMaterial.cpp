#include "engine/render/nDrawMaterial.h"

#include "engine/render/sShader.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(Material, "nDraw::Material", Resource, 0);
KX_DEFINE_DTI_NAMED(MaterialNull, "nDraw::MaterialNull", Material, 0);

MaterialNull::MaterialNull() : Material(SHADER_HANDLE_HOLDER<MaterialNull, 0>::get("TMaterialNull")) {}

}  // namespace nDraw
