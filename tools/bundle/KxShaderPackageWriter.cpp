// The shader package of the bundle, compiled from data/shader.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/rShader.h"
#include "engine/render/sShader.h"
#include "tools/bundle/KxBundle.h"
#include "tools/shaders/ShaderPackage.h"

// Builds the package whole in memory before it writes, so a failed build prints its error to
// stderr and returns false with nothing put in the bundle.
bool writeShaderPackage(KxBundle& bundle) {
  std::vector<u8> bytes;
  std::string error;
  if (!kxtools::shaderPackageBytes(&bytes, &error, bundle.getDataFolder() + "/shader")) {
    std::fprintf(stderr, "kx_bundle: %s\n", error.c_str());
    return false;
  }
  return bundle.writeResource(&rShader::DTI, sShader::PACKAGE_PATH, bytes.data(), bytes.size());
}
