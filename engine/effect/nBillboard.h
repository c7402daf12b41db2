#pragma once
// The orientations that turn flat or modelled particles toward the viewer,
// by the billboard type of their settings, and the look-at that aims a
// whole effect. Each rewrites the three axis rows of the matrix (rows X, Y,
// Z; the translation row is left alone), with fourth components of 0.
#include "engine/core/KxMath.h"

namespace nBillboard {

// Types 0-8 from the camera's orientation: 2 and 6 keep the world X axis,
// 3 and 7 the world Y axis, 4 and 8 the world Z axis; others unchanged.
void calcBillboardAxisMatrix(KxMatrix* m, u32 type);
// Types 9-12 per particle; the matrix's translation row is the camera
// position, `up` the camera's up vector. Other types do nothing.
void calcBillboardViewMatrix(KxMatrix* m, const KxVector3& position, const KxVector3& up, u32 type);
// Type 13: the Y axis of the reference frame `b` kept, turned toward the
// camera (the matrix's translation row).
void calcBillboardLocalYMatrix(KxMatrix* m, const KxMatrix& b, const KxVector3& position);
// Turns the matrix toward `target`, keeping the length of each row.
void lookAtKeepScale(KxMatrix* m, const KxVector3& target, const KxVector3& up);

}  // namespace nBillboard
