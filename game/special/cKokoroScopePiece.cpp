/*
 * Resolves one picture piece's GUI objects by name and keeps the pointers for later pick tests and
 * colour changes. Until initialize has run they are null, so nothing can be picked and setColor
 * does nothing.
 */
#include "game/special/cKokoroScopePiece.h"

#include <cstdio>

#include "engine/gui/cGUIObjPolygon.h"
#include "game/framework/uAppGUI.h"

KX_DEFINE_DTI(cKokoroScopePiece, KxObject, 0);

void cKokoroScopePiece::initialize(s32 id, cGUIInstAnimation* picture, const char* name, const char* text) {
  mId = id;
  mpText = text;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Null_%s", name ? name : "");
  mpNull = uAppGUI::getObject<cGUIObject>(picture, buffer);
  std::snprintf(buffer, sizeof buffer, "Null_Rect%s", name ? name : "");
  mpRect = uAppGUI::getObject<cGUIObject>(picture, buffer);
  mpColorTarget = nullptr;
  // The hit area can itself be a child of the node, so it is passed over; the first other child
  // that casts to a polygon wins.
  for (cGUIObject* c = mpNull ? mpNull->getChild() : nullptr; c && !mpColorTarget; c = c->getNext())
    if (c != mpRect) mpColorTarget = kxCast<cGUIObjPolygon>(c);
}

bool cKokoroScopePiece::isPickable() const { return mpRect && mpNull && mpNull->isVisible(); }

void cKokoroScopePiece::setColor(const KxColor& color) {
  if (mpColorTarget) mpColorTarget->setVertexColor(color);
}

KxColor cKokoroScopePiece::getColor() const { return mpColorTarget ? mpColorTarget->getVertexColor() : KxColor(0, 0, 0, 0); }
