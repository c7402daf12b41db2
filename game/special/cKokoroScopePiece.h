#pragma once
// One piece of an emotion-scope picture: the part the player can point at.
// "Null_<name>" is the piece's node (its visibility gates the pick, its
// first polygon child takes the pulse colour), "Null_Rect<name>" its hit
// area. A piece without its hit area is never picked.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

class cGUIInstAnimation;
class cGUIObject;
class cGUIObjPolygon;

class cKokoroScopePiece : public KxObject {
  KX_DECLARE_DTI(cKokoroScopePiece)
 public:
  // The objects are looked up in the picture instance's tree; a missing one
  // is printed and left null. `text` is not owned.
  void initialize(s32 id, cGUIInstAnimation* picture, const char* name, const char* text);
  // The hit area exists and the piece's node shows.
  bool isPickable() const;
  void setColor(const KxColor& color);
  KxColor getColor() const;

  s32 mId = -1;
  cGUIObject* mpNull = nullptr;
  cGUIObjPolygon* mpColorTarget = nullptr;
  cGUIObject* mpRect = nullptr;
  const char* mpText = nullptr;
};
