#pragma once
// The system font: labels shown in the platform's own font. Changed labels
// are handed to the view, which queues their styling on the main thread;
// each frame the platform's finished label bitmaps become the textures of
// the data entries with the same ids. Nothing in the game registers labels
// or data entries, and this platform lists no bitmaps, so the service runs
// with empty sets.
#include <atomic>
#include <set>

#include "engine/core/KxObject.h"
#include "engine/framework/cSystem.h"

class cSystemFontLabel;
class cSystemFontView;
namespace nDraw {
class Texture;
}

class sSystemFont : public cSystem {
  KX_DECLARE_DTI(sSystemFont)
 public:
  // One finished label bitmap's texture and rendered size.
  class SystemFontData : public KxObject {
    KX_DECLARE_DTI(SystemFontData)
   public:
    ~SystemFontData() override;
    u32 mId = 0;
    u32 mWidth = 0;
    u32 mHeight = 0;
    nDraw::Texture* mpTexture = nullptr;
  };

  sSystemFont() = default;
  ~sSystemFont() override;

  // The service, made on first use; a destroy is safe twice.
  static sSystemFont* getInstance();
  static void destroyInstance();
  static sSystemFont* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void reset() override { deleteView(); }                  // slot 6
  void update() override;                                  // slot 7
  virtual void createView();                               // slot 10: a 320 x 480 view
  void deleteView();

  cSystemFontView* getView() const { return mpSystemFontView; }

  // The service keeps references only: the caller owns labels and entries
  // and removes them before deleting them. A label added while the view
  // exists gets its native record.
  void registerLabel(cSystemFontLabel* label);
  void unregisterLabel(cSystemFontLabel* label);
  void addData(SystemFontData* data);
  void removeData(SystemFontData* data);
  SystemFontData* findData(u32 id) const;

  u32 getFlag() const { return mFlag; }
  void setFlag(u32 flag) { mFlag = flag; }

 private:
  // Makes the texture of one listed bitmap; false when it is dropped.
  bool takeBitmap(SystemFontData* data, s32 index);

  cSystemFontView* mpSystemFontView = nullptr;
  std::set<cSystemFontLabel*> mLabels;
  std::set<SystemFontData*> mData;
  u32 mValue = 0;
  u32 mFlag = 0;

  static std::atomic<sSystemFont*> spInstance;
};
