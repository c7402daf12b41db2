// The engine's shader package, "system\shader\ShaderPackage". Every
// declaration becomes one object of the package, in the order written here;
// the files are read in this order, each declaring what the later ones use.
// The language is described in README.md.

#include "Common.fx"
#include "System.fx"
#include "Filter.fx"
#include "Lighting.fx"
#include "Material.fx"
#include "Primitive.fx"
#include "GUI.fx"
