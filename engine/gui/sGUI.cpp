/*
 * Holds the state the GUI shares: references to fonts, style and icon table, language and file
 * keyword settings, a pool of message elements and two arenas of vertex and index memory. Pool
 * elements travel between a free stack and their users, while arena blocks form a list in offset
 * order behind a sentinel. A frame starts with beginFrame, which picks the next buffer pair and
 * runs a requested compaction; blocks are then written between lockBuffers and unlockBuffers. The
 * path functions rewrite language codes and a keyword inside resource paths, token by token. One
 * mutex covers the free stack, the block lists and the keyword texts; flags and languages are
 * atomics.
 */
#include "engine/gui/sGUI.h"

#include <cstring>
#include <new>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/gui/nGUIWrapPoint.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIIconInfo.h"
#include "engine/gui/rGUIStyle.h"
#include "engine/gui/uGUI.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sGUI, cSystem, 0);

std::atomic<sGUI*> sGUI::spInstance{nullptr};

namespace {

// Digits separate tokens too, so "msg01_abc" yields "msg" and "abc". A forward slash is not in the
// set and stays inside a token.
constexpr const char* kTokenBreaks = "\\_-.0123456789";
constexpr u32 kLanguageIta = 5;
constexpr u32 kVertexSize = 24;

// strchr also finds the terminating NUL of its string, so without the first test the end of a path
// would count as a break.
bool isBreak(char c) { return c && std::strchr(kTokenBreaks, c); }

// Calls f(start, length) for each token of `path`; stops when f returns false.
template <class F>
void forEachToken(const char* path, F f) {
  // Tokens are reported as offsets, so a caller can apply them to another buffer holding the same
  // text. The path gui\msg_abc.gmd gives starts 0, 4, 8 and 12, each of length 3.
  const char* p = path;
  while (*p) {
    while (*p && isBreak(*p)) ++p;
    const char* start = p;
    while (*p && !isBreak(*p)) ++p;
    // Breaks at the end of the path leave an empty token, which is not reported.
    if (p > start && !f(u32(start - path), u32(p - start))) return;
  }
}

// A bounded copy of the source, or false when it does not fit a path.
bool copyPath(char* out, const char* source) {
  // The longest text that fits has PATH_SIZE - 1 characters; strnlen stops there, so a longer
  // source is not read to its end.
  const size_t n = strnlen(source, sGUI::PATH_SIZE);
  if (n >= sGUI::PATH_SIZE) return false;
  std::memcpy(out, source, n + 1);
  return true;
}

// Cuts the text at KEYWORD_SIZE - 1 and terminates the field. The setters refuse longer texts
// beforehand and hold mMutex around the call, because readers copy the whole field under it.
void copyKeyword(char* field, const char* text) {
  const size_t n = strnlen(text, sGUI::KEYWORD_SIZE - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}

}  // namespace

sGUI::sGUI() : sGUI(Setup{}) {}

sGUI::sGUI(const Setup& setup) : mSetup(setup) {
  // The mutex guards the pool and the arenas whatever the lock flags say.
  // Elements and free stack.
  mElementCapacity = setup.elementCount;
  if (mElementCapacity) {
    mpElements = static_cast<nGUI::MessageElement*>(allocate(u32(sizeof(nGUI::MessageElement) * mElementCapacity)));
    mppFreeStack = static_cast<nGUI::MessageElement**>(allocate(u32(sizeof(void*) * mElementCapacity)));
    // The two arrays are useful only together. If either is missing both go back and the capacity
    // becomes 0, so later allocations report an empty pool instead of touching null arrays.
    if (!mpElements || !mppFreeStack) {
      free(mpElements);
      free(mppFreeStack);
      mpElements = nullptr;
      mppFreeStack = nullptr;
      mElementCapacity = 0;
    }
  }
  // The first element at the bottom: the last one is handed out first.
  for (u32 i = 0; i < mElementCapacity; ++i) {
    mpElements[i].init(0);
    mppFreeStack[i] = &mpElements[i];
  }
  mFreeCount = mElementCapacity;

  // Buffer pairs; a block has three buffers-to-write bits.
  mBufferCount = setup.bufferCount < 1 ? 1 : setup.bufferCount > MAX_BUFFERS ? MAX_BUFFERS : setup.bufferCount;
  for (u32 i = 0; i < mBufferCount; ++i) {
    mVertex.mpBuffer[i] = new nDraw::VertexBuffer(setup.vertexBufferSize, nDraw::USAGE_DYNAMIC, nullptr);
    mIndex.mpBuffer[i] = new nDraw::IndexBuffer(setup.indexBufferSize, nDraw::USAGE_DYNAMIC, nullptr);
    // One bit per buffer pair: two pairs give 3, three give 7. allocBlock copies this mask into a
    // block's write bits, so the mask has to be complete before the unit quad is allocated below.
    mAllBuffers |= 1u << i;
  }
  // The sentinel heads the block list and stands for the space before the first real block. Its
  // FREE_FOLLOWS bit lets allocBlock find room in an empty arena without a special case.
  for (Arena* a : {&mVertex, &mIndex}) {
    a->mSize = a == &mVertex ? setup.vertexBufferSize : setup.indexBufferSize;
    a->mFree = a->mSize;
    a->mSentinel.mWord.store(BufferBlock::FREE_FOLLOWS, std::memory_order_relaxed);
  }
  // beginFrame advances before use, so with two or more pairs the first frame works on pair 1.
  mBufferIndex = 0;
  mBufferBit = 1;

  // The stencil reset's quad: pinned at the start, never moved by a compaction.
  if (allocVertices(&mUnitQuad, 4 * kVertexSize)) mUnitQuad.setPinned(true);

  // A null root would give a table with nothing but its end entry, which the lookups handle like
  // any other.
  mpObjectTable = buildPropertyTable(KxDTI::findByName("cGUIObject"));
  mpInstanceTable = buildPropertyTable(&cGUIInstance::DTI);

  // The codes are full stop, tab and space. addWrapPoint takes over the new objects, also when it
  // refuses one.
  if (setup.defaultWrapPoints)
    for (u32 code : {46u, 9u, 32u}) addWrapPoint(new nGUI::WrapPoint(code, true, true));
  mWrapPointList.setAutoDelete(true);

  // Published last and with release order, so a thread that loads the pointer with acquire order
  // sees the finished object.
  spInstance.store(this, std::memory_order_release);
}

sGUI::~sGUI() {
  releaseResources();
  for (u32 i = 0; i < MAX_BUFFERS; ++i)
    for (Arena* a : {&mVertex, &mIndex})
      if (a->mpBuffer[i]) {
        a->mpBuffer[i]->release();
        a->mpBuffer[i] = nullptr;
      }
  free(mpElements);
  free(mppFreeStack);
  freePropertyTable(mpObjectTable);
  freePropertyTable(mpInstanceTable);
  kxReleaseInstance(spInstance, this);
  mWrapPointList.deleteAll();
}

void sGUI::releaseResources() {
  // Clearing the pointer after the release lets this run again, as the destructor does, without
  // giving a reference back twice.
  auto drop = [](auto*& r) {
    if (r) r->release();
    r = nullptr;
  };
  drop(mpFontFilterResource);
  for (rGUIFont*& f : mpFontSlot) drop(f);
  drop(mpRubyFont);
  drop(mpIconFont);
  drop(mpIconTable);
  drop(mpStyle);
}

void* sGUI::allocate(u32 size) { return kxClassAlloc(DTI, size); }
// Null is accepted; the constructor's failure path and classes without properties rely on that.
void sGUI::free(void* p) {
  if (p) kxClassFree(DTI, p);
}

// An atomic read-modify-write, so two threads changing different flags do not undo each other's
// change.
void sGUI::setFlag(u32 flag, bool on) {
  if (on)
    mFlags.fetch_or(flag, std::memory_order_acq_rel);
  else
    mFlags.fetch_and(~flag, std::memory_order_acq_rel);
}

// ------------------------------------------------------------------ properties

KxObject* sGUI::getFontSlotObject(u32 n) const { return static_cast<KxObject*>(getFontSlot(n)); }
// The result of the cast goes straight to setFont, where a null empties the slot.
void sGUI::setFontSlotObject(KxObject* font, u32 n) { setFont(kxCast<rGUIFont>(font), n); }
KxObject* sGUI::getIconFontObject() const { return static_cast<KxObject*>(mpIconFont); }
void sGUI::setIconFontObject(KxObject* font) { setIconFont(kxCast<rGUIFont>(font)); }
KxObject* sGUI::getRubyFontObject() const { return static_cast<KxObject*>(mpRubyFont); }
void sGUI::setRubyFontObject(KxObject* font) { setRubyFont(kxCast<rGUIFont>(font)); }
KxObject* sGUI::getStyleObject() const { return static_cast<KxObject*>(mpStyle); }
void sGUI::setStyleObject(KxObject* style) { setStyle(kxCast<rGUIStyle>(style)); }

void sGUI::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  // The arena figures are listed for inspection but marked as not saved: they follow from the
  // setup and from the blocks currently allocated.
  constexpr u16 readOnly = KX_PROP_NO_SAVE;
  list->addArrayAccessor<KX_PROP_U32>("Language", this, &sGUI::getLanguageId, &sGUI::getLanguageSettingNum,
                                      &sGUI::setLanguageIdForProperty, &sGUI::setLanguageSettingNum);
  list->addField<KX_PROP_CLASS>("mWrapPointList", this, &mWrapPointList);
  list->addArrayAccessor<KX_PROP_CLASSREF>("FontSlot", this, &sGUI::getFontSlotObject, &sGUI::getFontCount,
                                           &sGUI::setFontSlotObject, &sGUI::setFontCount);
  list->addAccessor<KX_PROP_CLASSREF>("IconFont", this, &sGUI::getIconFontObject, &sGUI::setIconFontObject);
  list->addAccessor<KX_PROP_BOOL>("UseSystemFont", this, &sGUI::isUseSystemFont, &sGUI::setUseSystemFont);
  list->addAccessor<KX_PROP_CLASSREF>("Style", this, &sGUI::getStyleObject, &sGUI::setStyleObject);
  list->addAccessor<KX_PROP_CLASSREF>("RubyFont", this, &sGUI::getRubyFontObject, &sGUI::setRubyFontObject);
  list->addAccessor<KX_PROP_U32>("RubyAlignment", this, &sGUI::getRubyAlignment, &sGUI::setRubyAlignment);
  list->addAccessor<KX_PROP_S32>("RubyLineSpace", this, &sGUI::getRubyLineSpace, &sGUI::setRubyLineSpace);
  list->addAccessor<KX_PROP_F32>("RubyRatio", this, &sGUI::getRubyRatio, &sGUI::setRubyRatio);
  list->addField<KX_PROP_U32>("EnableRubySpace", this, &mEnableRubySpace);
  list->addRaw("mpFontFilterResource", KX_PROP_CLASSREF, this, &mpFontFilterResource, 0, 0);
  list->addAccessor<KX_PROP_BOOL>("UseIconFontFilter", this, &sGUI::isUseIconFontFilter,
                                  &sGUI::setUseIconFontFilter);
  list->addAccessor<KX_PROP_BOOL>("UseFileKeywords", this, &sGUI::isUseFileKeywordsReplace,
                                  &sGUI::setUseFileKeywordsReplace);
  list->addAccessor<KX_PROP_CSTRING>("FileKeywords", this, &sGUI::getFileKeywords, &sGUI::setFileKeywords);
  list->addAccessor<KX_PROP_CSTRING>("FileKeywordsReplaceString", this, &sGUI::getFileKeywordsReplaceString,
                                     &sGUI::setFileKeywordsReplaceString);
  list->addAccessor<KX_PROP_U32>("TempMTagOffset", this, &sGUI::getTempMTagOffset, &sGUI::setTempMTagOffset);
  list->addAccessor<KX_PROP_U32>("TempMTagBufferCount", this, &sGUI::getTempMTagBufferCount,
                                 &sGUI::setTempMTagBufferCount);
  list->addAccessor<KX_PROP_U32>("UseTempMTagCount", this, &sGUI::getUseTempMTagCount, &sGUI::setUseTempMTagCount);
  list->addEvent("Compaction", this, &sGUI::requestBufferCompaction);
  list->addField<KX_PROP_U32>("VBSize", this, &mVertex.mSize, readOnly);
  list->addField<KX_PROP_U32>("VBBlankSize", this, &mVertex.mFree, readOnly);
  list->addField<KX_PROP_U32>("IBSize", this, &mIndex.mSize, readOnly);
  list->addField<KX_PROP_U32>("IBBlankSize", this, &mIndex.mFree, readOnly);
}

// ------------------------------------------------------------------ languages and paths

void sGUI::setLanguageIdForProperty(u32 id, u32 setting) {
  // An id or setting out of range is ignored, which keeps the stored id below Language::COUNT for
  // replaceLanguagePath.
  if (id < nGUI::Language::COUNT && setting < LANGUAGE_SETTINGS) mLanguage[setting].store(id, std::memory_order_release);
}

// Overwrites each three-character token that is a known language code with the code of the given
// setting. Codes have equal length, so the path keeps its size and the token offsets stay valid
// during the walk. The scratch copy allows source and destination to be the same buffer. The
// destination needs room for PATH_SIZE bytes.
bool sGUI::replaceLanguagePath(char* destination, const char* source, u32 setting) const {
  if (!destination) return false;
  char scratch[PATH_SIZE];
  if (!source || !copyPath(scratch, source)) {
    destination[0] = 0;
    return false;
  }
  std::memcpy(destination, scratch, std::strlen(scratch) + 1);
  // From here on a failure leaves the unchanged path in the destination, unlike a null or overlong
  // source, which leaves an empty string.
  if (setting >= LANGUAGE_SETTINGS) return false;
  // One read: a change on another thread gives this path the old code or the new, never half of each.
  const char* code = nGUI::getLanguageCode(getLanguageId(setting));
  if (!code) return false;
  forEachToken(scratch, [&](u32 start, u32 length) {
    if (length != 3) return true;
    for (u32 id = 0; id < nGUI::Language::COUNT; ++id) {
      // This language's code is not searched for, so a token spelling it stays as it is. The
      // language can still be the one written in place of another.
      if (id == kLanguageIta) continue;
      if (std::memcmp(scratch + start, nGUI::getLanguageCode(id), 3) == 0) {
        std::memcpy(destination + start, code, 3);
        break;
      }
    }
    // The walk continues after a hit, so a language directory and a language suffix in one path
    // are both replaced.
    return true;
  });
  return true;
}

namespace {
// Replaces the first token equal to the whole keyword, case included. A keyword containing a break
// character cannot match, since tokens hold none. With keyword "gui" and replacement "hud" the
// path gui\msg_gui.gmd becomes hud\msg_gui.gmd.
bool replaceKeyword(char* destination, const char* source, const char* keyword, const char* replacement) {
  char scratch[sGUI::PATH_SIZE];
  if (!copyPath(scratch, source)) {
    destination[0] = 0;
    return false;
  }
  const size_t sourceLength = std::strlen(scratch);
  // The plain copy goes in first, so the later returns without a replacement leave the source path
  // in the destination.
  std::memcpy(destination, scratch, sourceLength + 1);
  const size_t keyLength = std::strlen(keyword);
  if (keyLength == 0) return true;  // an empty keyword matches nothing
  s64 found = -1;
  forEachToken(scratch, [&](u32 start, u32 length) {
    if (length == keyLength && std::memcmp(scratch + start, keyword, length) == 0) {
      found = start;
      return false;
    }
    return true;
  });
  if (found < 0) return true;
  const size_t replacementLength = std::strlen(replacement);
  const size_t total = sourceLength - keyLength + replacementLength;
  // A total equal to PATH_SIZE is refused as well, because the NUL needs the last byte.
  if (total >= sGUI::PATH_SIZE) return false;  // left as it was
  const size_t at = size_t(found);
  std::memcpy(destination + at, replacement, replacementLength);
  // The tail comes from scratch because a longer replacement has already overwritten its start in
  // the destination. For 11 characters, a 3-character keyword at 0 and a 4-character replacement,
  // 11 - 0 - 3 + 1 = 9 bytes move to offset 4, NUL included.
  std::memcpy(destination + at + replacementLength, scratch + at + keyLength, sourceLength - at - keyLength + 1);
  return true;
}
}  // namespace

// Takes the switch and both texts under one lock. setFileKeywordsReplace changes them under the
// same lock, so a path is not rewritten with a new keyword and an old replacement. The mutex
// orders the accesses, so a relaxed load is enough for the flag.
sGUI::FileKeywords sGUI::getFileKeywordsCopy() const {
  FileKeywords k;
  NativeScopedLock lock(const_cast<NativeMutex*>(&mMutex));
  k.mUse = (mFlags.load(std::memory_order_relaxed) & FLAG_USE_FILE_KEYWORDS) != 0;
  std::memcpy(k.mKeyword, mFileKeyword, KEYWORD_SIZE);
  std::memcpy(k.mReplacement, mFileKeywordReplace, KEYWORD_SIZE);
  return k;
}

// Works whether or not the keyword switch is on; rewriteLayoutPath is the one that consults it.
bool sGUI::replaceFileKeywords(char* destination, const char* source) const {
  if (!destination) return false;
  if (!source) {
    destination[0] = 0;
    return false;
  }
  const FileKeywords k = getFileKeywordsCopy();
  return replaceKeyword(destination, source, k.mKeyword, k.mReplacement);
}

// The language goes first, so the keyword is compared with tokens that already carry the current
// language code. The second step works in place, which replaceKeyword permits through its scratch
// copy. If that step would make the path too long, the result is false and the destination keeps
// the path with its language replaced.
bool sGUI::rewriteLayoutPath(char* destination, const char* source) const {
  if (!replaceLanguagePath(destination, source, 0)) return false;
  const FileKeywords k = getFileKeywordsCopy();
  if (!k.mUse) return true;
  return replaceKeyword(destination, destination, k.mKeyword, k.mReplacement);
}

void sGUI::setUseFileKeywordsReplace(bool on) {
  NativeScopedLock lock(&mMutex);
  setFlag(FLAG_USE_FILE_KEYWORDS, on);
}

const char* sGUI::getFileKeywords() const {
  // The returned pointer outlives the lock because it points to a copy owned by the calling
  // thread. The next call on the same thread overwrites it. The replacement getter has its own
  // buffer, so both texts can be held together.
  static thread_local char copy[KEYWORD_SIZE];
  std::memcpy(copy, getFileKeywordsCopy().mKeyword, KEYWORD_SIZE);
  return copy;
}

const char* sGUI::getFileKeywordsReplaceString() const {
  static thread_local char copy[KEYWORD_SIZE];
  std::memcpy(copy, getFileKeywordsCopy().mReplacement, KEYWORD_SIZE);
  return copy;
}

// A null text clears the field. The property setters below discard the result, so a text that is
// too long simply leaves the old one in force there.
bool sGUI::setKeywordText(char* field, const char* text) {
  if (!text) text = "";
  if (strnlen(text, KEYWORD_SIZE) >= KEYWORD_SIZE) return false;  // the previous one stays
  NativeScopedLock lock(&mMutex);
  copyKeyword(field, text);
  return true;
}

bool sGUI::setFileKeywordsReplace(const char* keyword, const char* replacement, bool on) {
  if (!keyword) keyword = "";
  if (!replacement) replacement = "";
  // Both lengths are checked before either field changes, so a refusal leaves the old pair and the
  // switch intact.
  if (strnlen(keyword, KEYWORD_SIZE) >= KEYWORD_SIZE || strnlen(replacement, KEYWORD_SIZE) >= KEYWORD_SIZE)
    return false;
  NativeScopedLock lock(&mMutex);
  copyKeyword(mFileKeyword, keyword);
  copyKeyword(mFileKeywordReplace, replacement);
  setFlag(FLAG_USE_FILE_KEYWORDS, on);
  return true;
}

void sGUI::setFileKeywords(const char* text) { setKeywordText(mFileKeyword, text); }
void sGUI::setFileKeywordsReplaceString(const char* text) { setKeywordText(mFileKeywordReplace, text); }

// ------------------------------------------------------------------ fonts, style, icons

namespace {
template <class R>
void hold(R*& slot, R* next) {
  // The new reference is taken before the old one is dropped. If both are the same object and the
  // slot holds its last reference, the other order would destroy it before it is stored again.
  if (next) next->addRef();
  if (slot) slot->release();
  slot = next;
}
}  // namespace

void sGUI::setFont(rGUIFont* font, u32 n) {
  if (n < FONT_SLOTS) hold(mpFontSlot[n], font);
}
void sGUI::setIconFont(rGUIFont* font) { hold(mpIconFont, font); }
void sGUI::setRubyFont(rGUIFont* font) { hold(mpRubyFont, font); }
void sGUI::setStyle(rGUIStyle* style) {
  if (style != mpStyle) hold(mpStyle, style);
}
void sGUI::setIconTable(rGUIIconInfo* table) {
  if (table != mpIconTable) hold(mpIconTable, table);
}

// The entry array ends at a null name. The first exact match wins; a null table, a null name or an
// unknown one gives 0xFFFFFFFF.
u32 sGUI::getIconCode(const char* name, const rGUIIconInfo* table) {
  const rGUIIconInfo::Entry* e = table && name ? table->getEntries() : nullptr;
  for (; e && e->mpName; ++e)
    if (std::strcmp(e->mpName, name) == 0) return e->mCode;
  return 0xFFFFFFFFu;
}

// ------------------------------------------------------------------ message elements

nGUI::MessageElement* sGUI::allocElement(u32 type) {
  nGUI::MessageElement* e = nullptr;
  {
    // The lock covers just the pop. Once off the stack the element belongs to this call, so it is
    // initialised outside, and onElementPoolEmpty also runs without the mutex.
    NativeScopedLock lock(&mMutex);
    if (mFreeCount) e = mppFreeStack[--mFreeCount];
  }
  if (!e) {
    onElementPoolEmpty();
    return nullptr;
  }
  e->init(type & 0xff);
  return e;
}

// Hands out n elements linked through next, or none at all. From a fresh pool of 5, a request for
// 3 links elements 4, 3 and 2 and leaves 2 free; a following request for 3 takes nothing and
// returns null.
nGUI::MessageElement* sGUI::allocElements(u32 n) {
  if (n == 0) return nullptr;
  nGUI::MessageElement* first = nullptr;
  {
    NativeScopedLock lock(&mMutex);
    if (mFreeCount >= n) {
      nGUI::MessageElement* previous = nullptr;
      for (u32 i = 0; i < n; ++i) {
        nGUI::MessageElement* e = mppFreeStack[--mFreeCount];
        e->init(0);
        if (previous)
          previous->next = e;
        else
          first = e;
        previous = e;
      }
    }
  }
  if (!first) onElementPoolEmpty();
  return first;
}

void sGUI::freeElement(nGUI::MessageElement* element) {
  if (!element) return;
  // Only elements of this pool go back onto its stack.
  if (element < mpElements || element >= mpElements + mElementCapacity) return;
  // The user data goes before the element returns to the stack: after the push another thread may
  // receive the element and initialise it.
  if (element->getKind() == nGUI::ELEMENT_USER) {
    void* data = element->payload.user.userData;
    element->payload.user.userData = nullptr;
    if (data) releaseUserData(data);
  }
  NativeScopedLock lock(&mMutex);
  if (mFreeCount < mElementCapacity) mppFreeStack[mFreeCount++] = element;
}

void sGUI::freeElements(nGUI::MessageElement** chain) {
  if (!chain) return;
  nGUI::MessageElement* e = *chain;
  // At most the pool's size: a chain linked into a loop still ends.
  for (u32 n = 0; e && n < mElementCapacity; ++n) {
    // Read before the element is freed, since a new owner may relink it at once.
    nGUI::MessageElement* next = e->next;
    freeElement(e);
    e = next;
  }
  *chain = nullptr;
}

// Frees through this class's allocator, so user data that arrives here must have been allocated
// from it.
void sGUI::releaseUserData(void* data) { free(data); }

// ------------------------------------------------------------------ arenas

nDraw::VertexBuffer* sGUI::getVertexBuffer() const {
  return static_cast<nDraw::VertexBuffer*>(mVertex.mpBuffer[mBufferIndex]);
}
nDraw::IndexBuffer* sGUI::getIndexBuffer() const {
  return static_cast<nDraw::IndexBuffer*>(mIndex.mpBuffer[mBufferIndex]);
}

// First fit over the list in offset order. On success the block is linked in and marked for
// writing in all buffers; its contents are the caller's to write. The block itself is the list
// node, so it must stay at its address while allocated.
bool sGUI::allocBlock(Arena& arena, BufferBlock* block, u32 size) {
  if (!block || block == &arena.mSentinel) return false;
  NativeScopedLock lock(&mMutex);
  // A block that keeps its size keeps its place too and is just marked for writing again. With
  // another size it gives up its space first, so that space can serve the new request.
  if (block->isAllocated()) {
    if (block->getSize() == size) {
      block->changeBits(BufferBlock::WRITE_MASK, mAllBuffers << BufferBlock::WRITE_SHIFT);
      return true;
    }
    // freeBlock locks mMutex again while this call holds it, so the mutex has to allow nested
    // locking by one thread.
    freeBlock(arena, block);
  }
  // The size shares one word with the flag bits, hence the upper limit. mFree is the sum of the
  // gaps, so passing this test does not promise that a single gap is large enough.
  if (size > 0 && size < BufferBlock::SIZE_MASK && arena.mFree >= size) {
    for (BufferBlock* b = &arena.mSentinel; b; b = b->mpNext) {
      if (!b->hasFreeSpaceFollowing()) continue;
      const u32 start = b->getEnd();
      const u32 end = b->mpNext ? b->mpNext->mOffset : arena.mSize;
      // A gap runs from the end of b to the next block or the arena's end. If b ends at 96 and its
      // neighbour starts at 160, the gap is 64: a request for 48 is placed at 96 and keeps
      // FREE_FOLLOWS for the 16 left, while a request for 64 fills the gap and does not get the
      // bit.
      if (end < start || end - start < size) continue;
      block->mOffset = start;
      // The block is not in the list yet: nobody else reaches its word.
      block->mWord.store(size | BufferBlock::ALLOCATED | (mAllBuffers << BufferBlock::WRITE_SHIFT) |
                             (end - start != size ? BufferBlock::FREE_FOLLOWS : 0u),
                         std::memory_order_relaxed);
      // The new block now sits directly behind b, so what remains of the gap belongs to the new
      // block.
      b->clearBits(BufferBlock::FREE_FOLLOWS);
      block->mpPrev = b;
      block->mpNext = b->mpNext;
      if (b->mpNext) b->mpNext->mpPrev = block;
      b->mpNext = block;
      arena.mFree -= size;
      return true;
    }
  }
  // Nothing fitted. A block that came in with another size has lost its old space by now and
  // leaves here unallocated and unlinked.
  block->clearBits(BufferBlock::ALLOCATED | BufferBlock::WRITE_MASK);
  block->mpPrev = block->mpNext = nullptr;
  return false;
}

void sGUI::freeBlock(Arena& arena, BufferBlock* block) {
  if (!block || !block->isAllocated()) return;
  NativeScopedLock lock(&mMutex);
  block->clearBits(BufferBlock::ALLOCATED | BufferBlock::WRITE_MASK | BufferBlock::WRITTEN);
  // The freed space passes to the previous block. Any gap behind the freed block joins it without
  // further work, because gaps are measured from neighbouring offsets.
  if (block->mpPrev) {
    block->mpPrev->setBits(BufferBlock::FREE_FOLLOWS);
    block->mpPrev->mpNext = block->mpNext;
  }
  if (block->mpNext) block->mpNext->mpPrev = block->mpPrev;
  block->mpPrev = block->mpNext = nullptr;
  // The clearing above touched flag bits and not the size, so getSize still returns the amount to
  // give back.
  arena.mFree += block->getSize();
}

// Slides blocks down to the end of their predecessor in one pass; the caller holds mMutex. With a
// pinned block at 0 to 96, A at 160 of size 40 and B at 200 of size 50, A moves to 96 and B to
// 136. Pinned blocks stay, along with the gap before them. The free total does not change; the
// gaps merely join.
void sGUI::compact(Arena& arena) {
  for (BufferBlock* b = &arena.mSentinel; b && b->mpNext;) {
    BufferBlock* next = b->mpNext;
    if (b->hasFreeSpaceFollowing() && !next->isPinned()) {
      // Just the offset moves, not the bytes in the buffers. The write bits set next therefore ask
      // for the block to be written again in every buffer.
      next->mOffset = b->getEnd();
      next->setBits(BufferBlock::FREE_FOLLOWS | (mAllBuffers << BufferBlock::WRITE_SHIFT));
      b->clearBits(BufferBlock::FREE_FOLLOWS);
      // The moved block's own gap joins what followed it: the last block's
      // gap runs to the arena's end, another's to its neighbour.
    }
    b = next;
  }
  // A moved block that now touches its neighbour has no gap after it.
  for (BufferBlock* b = arena.mSentinel.mpNext; b; b = b->mpNext) {
    const u32 end = b->mpNext ? b->mpNext->mOffset : arena.mSize;
    if (b->getEnd() == end) b->clearBits(BufferBlock::FREE_FOLLOWS);
  }
}

void sGUI::lockArena(Arena& arena, u32 index) {
  nDraw::ArrayBuffer* buffer = arena.mpBuffer[index];
  // Without a buffer the write pointer becomes null; writeUnitQuad tests for that before it
  // copies.
  u8* write = buffer ? buffer->lock(nDraw::LOCK_WRITE, 0) : nullptr;
  arena.mpWrite = write;
}

// Returns the end of the last block written since the previous unlock, or 0 for none. The list is
// in offset order, so the last hit is also the highest: blocks ending at 96 and 300 give 300.
// Clearing WRITTEN makes the next unlock count its own writes. The caller holds mMutex.
u32 sGUI::takeWrittenExtent(Arena& arena) {
  u32 extent = 0;
  for (BufferBlock* b = arena.mSentinel.mpNext; b; b = b->mpNext)
    if (b->word() & BufferBlock::WRITTEN) {
      extent = b->getEnd();
      b->clearBits(BufferBlock::WRITTEN);
    }
  return extent;
}

void sGUI::unlockArena(Arena& arena, u32 index, u32 extent) {
  // Cleared before the unlock, so the pointer is not left set once the buffer's memory is given
  // up.
  arena.mpWrite = nullptr;
  if (nDraw::ArrayBuffer* buffer = arena.mpBuffer[index]) buffer->unlock(extent);
}

// Called at every lockBuffers, but copies just while the current buffer still lacks the quad.
// lockBuffers holds mMutex around it, so a compaction cannot change the block meanwhile.
void sGUI::writeUnitQuad() {
  if (!mUnitQuad.isAllocated() || !mUnitQuad.needsWrite(mBufferBit) || !mVertex.mpWrite) return;
  struct Vertex {
    f32 x, y, z;
    u32 colour;
    f32 u, v;
  };
  // The constructor reserved 4 * kVertexSize bytes for the quad, 96 in total; a vertex of another
  // size would not match that space.
  static_assert(sizeof(Vertex) == kVertexSize);
  const Vertex quad[4] = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 1, 1}};
  std::memcpy(mVertex.mpWrite + mUnitQuad.mOffset, quad, sizeof quad);
  mUnitQuad.markWritten(mBufferBit);
}

// A buffer's own mutex is held from lock to unlock; the system's mutex is
// taken only inside that span, never around a buffer's lock or unlock.
void sGUI::lockBuffers() {
  lockArena(mVertex, mBufferIndex);
  lockArena(mIndex, mBufferIndex);
  NativeScopedLock lock(&mMutex);
  writeUnitQuad();
}

void sGUI::unlockBuffers() {
  u32 vertexExtent, indexExtent;
  {
    NativeScopedLock lock(&mMutex);
    vertexExtent = takeWrittenExtent(mVertex);
    indexExtent = takeWrittenExtent(mIndex);
  }
  unlockArena(mVertex, mBufferIndex, vertexExtent);
  unlockArena(mIndex, mBufferIndex, indexExtent);
}

// ------------------------------------------------------------------ frame

void sGUI::beginFrame() {
  // With three pairs the index runs 1, 2, 0 and the bit 2, 4, 1. lockBuffers and unlockBuffers
  // both use the current index, so this must not run between them, or the unlock would reach a
  // different pair.
  mBufferIndex = (mBufferIndex + 1) % mBufferCount;
  mBufferBit = 1u << mBufferIndex;
  if (getFlags() & FLAG_COMPACTION) {
    // Both arenas are compacted under one lock, and the request is cleared afterwards, so one
    // request gives one compaction.
    NativeScopedLock lock(&mMutex);
    compact(mVertex);
    compact(mIndex);
    setFlag(FLAG_COMPACTION, false);
  }
  mOrientationChanged = 0;
  const sMain* main = sMain::get();
  const u32 kind = main ? main->getDeviceOrientation() : 1;
  // While the orientation is unchanged the matrix stays as it is, and the changed mark set below
  // lasts for a single frame.
  if (kind == mLastOrientation) return;
  mOrientationMatrix = KxMatrix::IDENTITY;
  mOrientationChanged = 1;
  mLastOrientation = kind;
  // Quarter turns from the engine's sine table, so a zero may be a tiny value.
  f32 angle;
  switch (kind) {
    case 2: angle = KX_HALF_PI; break;
    case 4: angle = KX_HALF_PI * 3.0f; break;
    case 3: angle = KX_PI; break;
    // Other kinds, among them the 1 used without a main system, keep the identity matrix set
    // above.
    default: return;
  }
  const f32 c = kxCos(angle), s = kxSin(angle);
  // For kind 2, a quarter turn, c is about 0 and s is 1: the first row becomes (0, 1) and the
  // second (-1, 0).
  mOrientationMatrix.m[0][0] = c;
  mOrientationMatrix.m[0][1] = s;
  mOrientationMatrix.m[1][0] = -s;
  mOrientationMatrix.m[1][1] = c;
}

// ------------------------------------------------------------------ property tables

namespace {
// Group and page markers structure a property list but carry no value to look up, so they are left
// out together with properties flagged against tables or lists.
bool keptInTable(const KxProperty& p) {
  const u16 t = p.getType();
  if (t == KX_PROP_GROUP || t == KX_PROP_PAGEBEGIN || t == KX_PROP_PAGEEND || t == KX_PROP_GROUPEND) return false;
  return (p.getFlags() & (KX_PROP_NO_TABLE | KX_PROP_NO_LIST)) == 0;
}

template <class F>
void forEachClass(const KxDTI* record, F f) {
  if (!record) return;
  // An abstract class cannot be instantiated, so it is skipped, but its children are still
  // visited.
  if (!record->isAbstract()) f(record);
  for (const KxDTI* c = record->getChild(); c; c = c->getNext()) forEachClass(c, f);
}
}  // namespace

// Walks the class tree twice, first to count and then to fill. A class whose instance or property
// array cannot be made still gets its entry, with a count of 0.
sGUI::ClassProperties* sGUI::buildPropertyTable(const KxDTI* root) {
  u32 classes = 0;
  forEachClass(root, [&](const KxDTI*) { ++classes; });
  // The extra entry has class id 0 and ends the table for the searches and for freePropertyTable.
  auto* table = static_cast<ClassProperties*>(allocate(u32(sizeof(ClassProperties) * (classes + 1))));
  if (!table) return nullptr;
  u32 n = 0;
  forEachClass(root, [&](const KxDTI* record) {
    if (n >= classes) return;
    ClassProperties& entry = table[n++];
    entry = {record->getId(), 0, nullptr};
    // A temporary instance lists the class's properties; GUI constructors
    // have no side effects, so making one here changes nothing.
    KxObject* probe = record->newInstance();
    if (!probe) return;
    KxPropertyList list;
    probe->registerProperties(&list);
    u32 count = 0;
    for (const KxProperty* p = list.getFirst(); p; p = p->getNewer())
      if (keptInTable(*p)) ++count;
    if (count) entry.mpInfo = static_cast<nGUI::PropertyInfo*>(allocate(u32(sizeof(nGUI::PropertyInfo) * count)));
    if (entry.mpInfo)
      for (const KxProperty* p = list.getFirst(); p; p = p->getNewer()) {
        if (!keptInTable(*p)) continue;
        nGUI::PropertyInfo info;
        // The array is raw memory, hence the placement new. mCount rises only for a property that
        // set accepts, so a refused one leaves no hole.
        if (info.set(*p)) new (&entry.mpInfo[entry.mCount++]) nGUI::PropertyInfo(info);
      }
    // The properties were registered with the probe's address, so the list is emptied before the
    // probe goes.
    list.clear();
    delete probe;
  });
  table[n] = {0, 0, nullptr};
  return table;
}

void sGUI::freePropertyTable(ClassProperties* table) {
  if (!table) return;
  for (ClassProperties* e = table; e->mClassId; ++e) free(e->mpInfo);
  free(table);
}

// A null table, left by a failed allocation, is treated like one without the class.
const sGUI::ClassProperties* sGUI::findClassProperties(const ClassProperties* table, u32 classId) {
  for (const ClassProperties* e = table; e && e->mClassId; ++e)
    if (e->mClassId == classId) return e;
  return nullptr;
}

const nGUI::PropertyInfo* sGUI::findPropertyInfo(const ClassProperties* entry, const char* name) {
  if (!entry || !name) return nullptr;
  for (u32 i = 0; i < entry->mCount; ++i)
    if (entry->mpInfo[i].mpName && std::strcmp(entry->mpInfo[i].mpName, name) == 0) return &entry->mpInfo[i];
  return nullptr;
}

// ------------------------------------------------------------------ word-wrap points

const nGUI::WrapPoint* sGUI::findWrapPoint(u32 code) const {
  for (u32 i = 0; i < mWrapPointList.length(); ++i) {
    const auto* w = static_cast<const nGUI::WrapPoint*>(mWrapPointList.get(i));
    if (w && w->getUnicode() == code) return w;
  }
  return nullptr;
}

// Takes ownership in every case: a point whose code is already listed, or that the list cannot
// take, is deleted here. After a false result the caller must not use the pointer again.
bool sGUI::addWrapPoint(nGUI::WrapPoint* point) {
  if (!point) return false;
  if (findWrapPoint(point->getUnicode()) || !mWrapPointList.push(point)) {
    delete point;
    return false;
  }
  return true;
}
