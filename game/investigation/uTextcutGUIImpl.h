#pragma once
// One text-cut layer: a framed document page with a title and a body.
// Not yet: its layout, the page sequences and the zoom-in; it keeps the texts
// it was given, whether it is open, its depth, tint and page position.
#include <string>

#include "engine/core/KxMath.h"
#include "game/framework/uAppGUI.h"

class uTextcutGUIImpl : public uAppGUI {
  KX_DECLARE_DTI(uTextcutGUIImpl)
 public:
  uTextcutGUIImpl() = default;

  // A null title shows the body only.
  void setText(const char* body, const char* title) {
    mBody = body ? body : "";
    mHasTitle = title != nullptr;
    mTitle = title ? title : "";
  }
  void open(bool arg) {
    mOpen = true;
    mArg = arg;
  }
  void close() { mOpen = false; }
  bool isHit(const KxPoint&) const { return false; }
  void setDepth(f32 depth) { mDepth = depth; }
  f32 getDepth() const { return mDepth; }
  void setColor(const KxVector4& color) { mColor = color; }
  void setPositionX(f32 x) { mPageX = x; }

  bool isOpen() const { return mOpen; }
  bool hasTitle() const { return mHasTitle; }
  const std::string& getBody() const { return mBody; }
  const std::string& getTitle() const { return mTitle; }
  const KxVector4& getColor() const { return mColor; }

 private:
  std::string mBody, mTitle;
  bool mHasTitle = false;
  bool mOpen = false;
  bool mArg = false;
  f32 mDepth = 0.0f;
  f32 mPageX = 0.0f;
  KxVector4 mColor{1, 1, 1, 1};
};
