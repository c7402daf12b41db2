/*
 * Compiles ShaderPackage.fx from the given folder into a builder, which the byte form then
 * serialises in one step.
 */
#include "tools/shaders/ShaderPackage.h"

#include "tools/shaders/FxCompiler.h"

namespace kxtools {

std::string shaderSourceDirectory() { return KX_SHADER_SOURCE_DIR; }

bool buildShaderPackage(kxtest::MfxBuilder* b, std::string* error, const std::string& directory) {
  return FxCompiler::compileFile(directory + "/ShaderPackage.fx", b, error);
}

bool shaderPackageBytes(std::vector<u8>* out, std::string* error, const std::string& directory) {
  kxtest::MfxBuilder b;
  // On failure `out` keeps its old bytes; only `error` tells why.
  if (!buildShaderPackage(&b, error, directory)) return false;
  *out = b.build();
  return true;
}

}  // namespace kxtools
