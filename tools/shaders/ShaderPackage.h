#pragma once
// The engine's shader package, "system\shader\ShaderPackage": compiled from
// the shader text in data/shader (ShaderPackage.fx and what it includes).
#include <string>
#include <vector>

#include "tools/builders/MfxBuilder.h"

namespace kxtools {

// The folder of the package's shader text in the source tree.
std::string shaderSourceDirectory();
// The package's path under a resource root.
constexpr const char* SHADER_PACKAGE_FILE = "system/shader/ShaderPackage.mfx";

// Compiles the package into `b`; false with a message ("file:line: ...").
bool buildShaderPackage(kxtest::MfxBuilder* b, std::string* error,
                        const std::string& directory = shaderSourceDirectory());
// The package's bytes.
bool shaderPackageBytes(std::vector<u8>* out, std::string* error,
                        const std::string& directory = shaderSourceDirectory());

}  // namespace kxtools
