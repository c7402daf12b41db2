#pragma once
// A moving sphere against the faces of the collision meshes: a mesh triangle
// with its stored normal and edges that can be switched off, a horizontal
// height-field cell and a planar quad. The collision system's sphere and
// chain-node casts call them per candidate face; nothing allocates.
//
// One record, the sphere's, whose travel is the distance the centre moves
// before the contact (as in KxGeomSphereSweep.h). A null record is allowed.
// After a false answer it carries no meaning.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeomQuad.h"

// The plane of the given normal first. A touch beyond an edge that is on is
// followed against that edge grown by r; beyond one that is off it counts
// only within sqrt(0.001) of the edge's segment, keeping the plane contact.
bool sweepSphereMeshTriangle(const KxSphere& s, const KxTriangle& tri, const KxVector3& normal, const KxVector3& v,
                             KxContactInfo* rec, bool edge01, bool edge12, bool edge20);
// The region code of the plane contact is written once the plane is
// reached; a contact beyond an edge or a corner is taken with that edge or
// corner, first as a static touch of the sphere's centre (the record's point
// the centre, its normal towards the feature). oneSided turns away motions
// along the face's up side.
bool sweepSphereQuadXZ(const KxSphere& s, const KxQuadXZ& quad, const KxVector3& v, KxContactInfo* rec, u32* code,
                       bool oneSided);
bool sweepSphereQuad(const KxSphere& s, const KxQuad& quad, const KxVector3& v, KxContactInfo* rec, u32* code,
                     bool oneSided);
