// Stands in for the shader package's writer until it joins the bundle
// program: the bundle then has no "system\shader\ShaderPackage" and the game
// runs as it does without one. The writer replaces this file with its own
// definition of writeShaderPackage (tools/bundle/KxBundle.h), which puts the
// package in with bundle.writeResource(&rShader::DTI, sShader::PACKAGE_PATH, bytes).
#include "tools/bundle/KxBundle.h"

bool writeShaderPackage(KxBundle&) { return true; }
