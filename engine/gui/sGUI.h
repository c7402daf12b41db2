#pragma once
// The GUI framework's system: what all GUI units share. The language of each
// language setting and the rewriting of resource paths by language code and
// file keyword; the font slots, the icon font and table, ruby and style
// settings; the pool of message elements; the rotating vertex and index
// buffers GUI objects keep their vertex data in; the property tables layout
// records address GUI properties through; the word-wrap points; and the
// device-orientation matrix.
// Path rewriting also runs on the resource loader thread while the game
// thread changes the settings: the language ids are atomic, and the file
// keyword, its replacement and the switch change together under the mutex
// and are copied out once per rewrite.
// Not yet: the font-filter layout (the layout resource does not exist yet;
// the field is kept and listed).
#include <atomic>

#include "engine/core/KxArray.h"
#include "engine/core/KxMath.h"
#include "engine/framework/cSystem.h"
#include "engine/gui/nGUIMessageElement.h"
#include "engine/gui/nGUIPropertyInfo.h"

class cResource;
class rGUIFont;
class rGUIIconInfo;
class rGUIStyle;
namespace nDraw {
class ArrayBuffer;
class VertexBuffer;
class IndexBuffer;
}  // namespace nDraw
namespace nGUI {
class WrapPoint;
}

class sGUI : public cSystem {
  KX_DECLARE_DTI(sGUI)
 public:
  struct Setup {
    u32 bufferCount = 2;          // rotating vertex and index buffer pairs (1-3)
    u32 elementCount = 4096;      // message elements
    u32 vertexBufferSize = 131072;
    u32 indexBufferSize = 16384;
    u32 defaultWrapPoints = 1;
  };
  static constexpr u32 LANGUAGE_SETTINGS = 4;
  static constexpr u32 LANGUAGE_SETTINGS_LISTED = 3;  // what the property shows
  static constexpr u32 FONT_SLOTS = 8;
  static constexpr u32 MAX_BUFFERS = 3;  // a block's buffers-to-write bits
  static constexpr u32 PATH_SIZE = 1024;  // paths have at most 1,023 characters
  static constexpr u32 KEYWORD_SIZE = 16;

  enum : u32 {
    FLAG_USE_ICON_FONT_FILTER = 1u << 0,
    FLAG_USE_SYSTEM_FONT = 1u << 1,
    FLAG_COMPACTION = 1u << 2,
    FLAG_USE_FILE_KEYWORDS = 1u << 8,
  };

  // A block of a vertex or index arena, owned by the GUI object that draws
  // from it. Blocks keep their offsets across frames; a block is written into
  // each buffer as its buffers-to-write bits say.
  struct BufferBlock {
    static constexpr u32 SIZE_MASK = 0x7fffff;
    static constexpr u32 ALLOCATED = 1u << 23;
    static constexpr u32 WRITE_SHIFT = 24;
    static constexpr u32 WRITE_MASK = 7u << WRITE_SHIFT;
    static constexpr u32 PINNED = 1u << 27;
    static constexpr u32 FREE_FOLLOWS = 1u << 30;
    static constexpr u32 WRITTEN = 1u << 31;

    u32 mOffset = 0;
    // Units draw on several job threads: an allocation next to this block
    // clears its FREE_FOLLOWS bit (under the GUI system's mutex) while the
    // owner reads and marks its write bits without it, so every change is
    // one atomic read-modify-write that keeps the other side's bits.
    std::atomic<u32> mWord{0};
    BufferBlock* mpPrev = nullptr;
    BufferBlock* mpNext = nullptr;

    u32 word() const { return mWord.load(std::memory_order_relaxed); }
    void setBits(u32 bits) { mWord.fetch_or(bits, std::memory_order_relaxed); }
    void clearBits(u32 bits) { mWord.fetch_and(~bits, std::memory_order_relaxed); }
    // Clears some bits and sets others in one change.
    void changeBits(u32 clear, u32 set) {
      u32 w = word();
      while (!mWord.compare_exchange_weak(w, (w & ~clear) | set, std::memory_order_relaxed)) {
      }
    }
    u32 getSize() const { return word() & SIZE_MASK; }
    u32 getEnd() const { return mOffset + getSize(); }
    bool isAllocated() const { return word() & ALLOCATED; }
    bool isPinned() const { return word() & PINNED; }
    void setPinned(bool on) { on ? setBits(PINNED) : clearBits(PINNED); }
    bool hasFreeSpaceFollowing() const { return word() & FREE_FOLLOWS; }
    // Whether the buffer of that bit (sGUI::getCurrentBufferBit) still wants this block's data.
    bool needsWrite(u32 bufferBit) const { return (word() >> WRITE_SHIFT) & bufferBit & 7; }
    // The owner wrote its data into the current buffer.
    void markWritten(u32 bufferBit) { changeBits((bufferBit & 7) << WRITE_SHIFT, WRITTEN); }
  };

  // One class's properties as layout records address them.
  struct ClassProperties {
    u32 mClassId;
    u32 mCount;
    nGUI::PropertyInfo* mpInfo;
  };

  // The file keyword, its replacement and the switch, as one rewrite sees them.
  struct FileKeywords {
    bool mUse = false;
    char mKeyword[KEYWORD_SIZE] = {};
    char mReplacement[KEYWORD_SIZE] = {};
  };

  sGUI();
  explicit sGUI(const Setup& setup);
  ~sGUI() override;

  static sGUI* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;

  virtual void setup() {}           // slot 10
  virtual void beginFrame();        // slot 11
  virtual void endFrame() {}        // slot 12
  virtual void lockBuffers();       // slot 13: before the frame's recording
  virtual void unlockBuffers();     // slot 14: after it
  virtual void releaseUserData(void* data);  // slot 16: a freed user element's data
  // Slot 17: true when the hook represented a character the font lacks itself.
  virtual bool addMissingGlyph(void* analyzer, const rGUIFont* font, u32 code) {
    (void)analyzer, (void)font, (void)code;
    return false;
  }
  virtual void onElementPoolEmpty() {}  // slot 18
  // Slot 19: a tag neither the tag language nor the analyzer knows.
  virtual void analyzeTag(void* analyzer, u32 tag, const char* argument, bool closing, KxObject* owner) {
    (void)analyzer, (void)tag, (void)argument, (void)closing, (void)owner;
  }
  // Slots 21 and 22: the class allocator, 16-byte aligned.
  virtual void* allocate(u32 size);
  virtual void free(void* p);

  // ---- languages and paths
  u32 getLanguageId(u32 setting) const {
    return setting < LANGUAGE_SETTINGS ? mLanguage[setting].load(std::memory_order_acquire) : 0;
  }
  // Ids above 21 and settings above 3 are not stored.
  void setLanguageIdForProperty(u32 id, u32 setting);
  u32 getLanguageSettingNum() const { return LANGUAGE_SETTINGS_LISTED; }
  void setLanguageSettingNum(u32) {}
  // `destination` holds PATH_SIZE bytes and may be `source`. False (and the
  // source copied unchanged) when the rewritten path would pass 1,023
  // characters; false with an empty destination for a longer source.
  bool replaceLanguagePath(char* destination, const char* source, u32 setting) const;
  bool replaceFileKeywords(char* destination, const char* source) const;
  // A layout's path: the language of setting 0, then the file keyword when
  // the switch is on, all from one copy of the settings.
  bool rewriteLayoutPath(char* destination, const char* source) const;
  FileKeywords getFileKeywordsCopy() const;

  bool isUseFileKeywordsReplace() const { return getFlags() & FLAG_USE_FILE_KEYWORDS; }
  void setUseFileKeywordsReplace(bool on);
  // The getters give a copy in a per-thread buffer: the stored text may change under the mutex.
  const char* getFileKeywords() const;
  const char* getFileKeywordsReplaceString() const;
  // Texts of more than 15 characters are ignored.
  void setFileKeywords(const char* text);
  void setFileKeywordsReplaceString(const char* text);
  // Keyword, replacement and switch at once, so that no rewrite sees half a
  // change; nothing changes when either text is too long.
  bool setFileKeywordsReplace(const char* keyword, const char* replacement, bool on);

  // ---- fonts, style, icons
  rGUIFont* getFontSlot(u32 n) const { return n < FONT_SLOTS ? mpFontSlot[n] : nullptr; }
  void setFont(rGUIFont* font, u32 n);
  u32 getFontCount() const { return FONT_SLOTS; }
  void setFontCount(u32) {}
  rGUIFont* getIconFont() const { return mpIconFont; }
  void setIconFont(rGUIFont* font);
  rGUIFont* getRubyFont() const { return mpRubyFont; }
  void setRubyFont(rGUIFont* font);
  rGUIStyle* getStyle() const { return mpStyle; }
  void setStyle(rGUIStyle* style);
  // The table the ICON tag looks names up in; held with a reference.
  rGUIIconInfo* getIconTable() const { return mpIconTable; }
  void setIconTable(rGUIIconInfo* table);
  bool isUseSystemFont() const { return getFlags() & FLAG_USE_SYSTEM_FONT; }
  void setUseSystemFont(bool on) { setFlag(FLAG_USE_SYSTEM_FONT, on); }
  bool isUseIconFontFilter() const { return getFlags() & FLAG_USE_ICON_FONT_FILTER; }
  void setUseIconFontFilter(bool on) { setFlag(FLAG_USE_ICON_FONT_FILTER, on); }
  cResource* getFontFilterResource() const { return mpFontFilterResource; }

  u32 getRubyAlignment() const { return mRubyAlignment; }
  void setRubyAlignment(u32 v) { mRubyAlignment = v; }
  s32 getRubyLineSpace() const { return mRubyLineSpace; }
  void setRubyLineSpace(s32 v) { mRubyLineSpace = v; }
  f32 getRubyRatio() const { return mRubyRatio; }
  void setRubyRatio(f32 v) { mRubyRatio = v; }
  u32 getEnableRubySpace() const { return mEnableRubySpace; }

  // The code of the first icon of that name (exact bytes); 0xFFFFFFFF when
  // none matches or there is no table.
  static u32 getIconCode(const char* name, const rGUIIconInfo* table);

  // ---- message elements
  nGUI::MessageElement* allocElement(u32 type);
  // A chain of n cleared elements, or null (and nothing taken) when fewer are free.
  nGUI::MessageElement* allocElements(u32 n);
  void freeElement(nGUI::MessageElement* element);
  void freeElements(nGUI::MessageElement** chain);
  u32 getTempMTagOffset() const { return mFreeCount; }
  void setTempMTagOffset(u32) {}
  u32 getTempMTagBufferCount() const { return mElementCapacity; }
  void setTempMTagBufferCount(u32) {}
  u32 getUseTempMTagCount() const { return mElementCapacity - mFreeCount; }
  void setUseTempMTagCount(u32) {}

  // ---- vertex and index arenas
  bool allocVertices(BufferBlock* block, u32 size) { return allocBlock(mVertex, block, size); }
  void freeVertices(BufferBlock* block) { freeBlock(mVertex, block); }
  bool allocIndices(BufferBlock* block, u32 size) { return allocBlock(mIndex, block, size); }
  void freeIndices(BufferBlock* block) { freeBlock(mIndex, block); }
  void requestBufferCompaction() { setFlag(FLAG_COMPACTION, true); }
  // While the buffers are locked: the current buffers and their data; null otherwise.
  u8* getVertexWritePointer() const { return mVertex.mpWrite; }
  u8* getIndexWritePointer() const { return mIndex.mpWrite; }
  nDraw::VertexBuffer* getVertexBuffer() const;
  nDraw::IndexBuffer* getIndexBuffer() const;
  u32 getCurrentBufferIndex() const { return mBufferIndex; }
  u32 getCurrentBufferBit() const { return mBufferBit; }
  u32 getAllBuffersMask() const { return mAllBuffers; }
  u32 getVertexFreeTotal() const { return mVertex.mFree; }
  u32 getIndexFreeTotal() const { return mIndex.mFree; }
  // The sentinel of each arena's block list, for tools and tests.
  const BufferBlock* getVertexBlocks() const { return &mVertex.mSentinel; }
  const BufferBlock* getIndexBlocks() const { return &mIndex.mSentinel; }
  // The stencil reset's quad in the vertex arena: a pinned block of four GUI
  // vertices (0, 0), (1, 0), (0, 1), (1, 1), written into each buffer once.
  const BufferBlock* getUnitQuad() const { return &mUnitQuad; }

  // ---- property tables
  const ClassProperties* getObjectPropertyTable() const { return mpObjectTable; }
  const ClassProperties* getInstancePropertyTable() const { return mpInstanceTable; }
  static const ClassProperties* findClassProperties(const ClassProperties* table, u32 classId);
  static const nGUI::PropertyInfo* findPropertyInfo(const ClassProperties* entry, const char* name);

  // ---- word-wrap points
  const nGUI::WrapPoint* findWrapPoint(u32 code) const;
  // Appended unless one with the same code is listed; the list then owns it.
  // False (and the point deleted) when it is not kept.
  bool addWrapPoint(nGUI::WrapPoint* point);
  const KxArray& getWrapPointList() const { return mWrapPointList; }

  // ---- orientation
  // Layout space to the screen under the device orientation, rebuilt at the
  // frame start when the orientation changed; the flag holds for that frame.
  const KxMatrix& getOrientationMatrix() const { return mOrientationMatrix; }
  bool isOrientationChanged() const { return mOrientationChanged != 0; }

  u32 getFlags() const { return mFlags.load(std::memory_order_acquire); }
  const Setup& getSetup() const { return mSetup; }

 private:
  struct Arena {
    u32 mSize = 0;  // "VBSize" / "IBSize"
    u32 mFree = 0;  // "VBBlankSize" / "IBBlankSize"
    nDraw::ArrayBuffer* mpBuffer[MAX_BUFFERS] = {};
    u8* mpWrite = nullptr;
    BufferBlock mSentinel;
  };

  void setFlag(u32 flag, bool on);
  bool allocBlock(Arena& arena, BufferBlock* block, u32 size);
  void freeBlock(Arena& arena, BufferBlock* block);
  void compact(Arena& arena);
  static void lockArena(Arena& arena, u32 index);
  static u32 takeWrittenExtent(Arena& arena);
  static void unlockArena(Arena& arena, u32 index, u32 extent);
  ClassProperties* buildPropertyTable(const KxDTI* root);
  void freePropertyTable(ClassProperties* table);
  void writeUnitQuad();
  bool setKeywordText(char* field, const char* text);
  void releaseResources();

  // Property wrappers: resource entries list KxObject pointers.
  KxObject* getFontSlotObject(u32 n) const;
  void setFontSlotObject(KxObject* font, u32 n);
  KxObject* getIconFontObject() const;
  void setIconFontObject(KxObject* font);
  KxObject* getRubyFontObject() const;
  void setRubyFontObject(KxObject* font);
  KxObject* getStyleObject() const;
  void setStyleObject(KxObject* style);

  Setup mSetup;
  std::atomic<u32> mFlags{0};
  std::atomic<u32> mLanguage[LANGUAGE_SETTINGS] = {};
  rGUIFont* mpFontSlot[FONT_SLOTS] = {};
  rGUIFont* mpIconFont = nullptr;
  rGUIIconInfo* mpIconTable = nullptr;
  cResource* mpFontFilterResource = nullptr;
  u32 mRubyAlignment = 3;
  u32 mEnableRubySpace = 1;
  s32 mRubyLineSpace = 0;
  f32 mRubyRatio = 0.5f;
  rGUIFont* mpRubyFont = nullptr;

  u32 mFreeCount = 0;
  u32 mElementCapacity = 0;
  nGUI::MessageElement* mpElements = nullptr;
  nGUI::MessageElement** mppFreeStack = nullptr;

  ClassProperties* mpObjectTable = nullptr;
  ClassProperties* mpInstanceTable = nullptr;

  u32 mBufferCount = 0;
  u32 mAllBuffers = 0;
  u32 mBufferIndex = 0;
  u32 mBufferBit = 1;
  Arena mVertex;
  BufferBlock mUnitQuad;
  u8 mOrientationChanged = 0;
  u32 mLastOrientation = 0;
  KxMatrix mOrientationMatrix = KxMatrix::IDENTITY;
  Arena mIndex;

  // Guarded by the mutex.
  char mFileKeyword[KEYWORD_SIZE] = {};
  char mFileKeywordReplace[KEYWORD_SIZE] = {};

  KxArray mWrapPointList;
  rGUIStyle* mpStyle = nullptr;

  static std::atomic<sGUI*> spInstance;
};
