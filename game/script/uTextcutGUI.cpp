/*
 * Shows document pages on one of two layer units, finding each page's labels by row in a table
 * built at start-up. open() fetches the row's message file, swaps it for the one held and hands
 * the texts to the layer; close() releases the file and hides the layer. Both layers share that
 * single held message. Only layer 0 drives the system flag and the shown row, and that row is all
 * a save block keeps, so loading reopens layer 0 alone.
 */
#include "game/script/uTextcutGUI.h"

#include <array>

#include "engine/gui/rGUIMessage.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFader.h"
#include "game/investigation/uTextcutGUIImpl.h"

KX_DEFINE_DTI(uTextcutGUI, uAppGUI, 0);

namespace {

// Each file's pages in order: a page takes the next title label, then the
// next body label; a page that shares the one before's title takes a body
// only. Files 9 and 10 hold untitled pages.
struct FileRange {
  s32 first, last;
  const char* file;
  bool titled;
};
constexpr FileRange FILES[] = {
    {0, 2, "msg\\txtcut0_jpn", true},    {5, 11, "msg\\txtcut1_jpn", true},  {14, 32, "msg\\txtcut2_jpn", true},
    {34, 42, "msg\\txtcut3_jpn", true},  {44, 55, "msg\\txtcut4_jpn", true}, {57, 85, "msg\\txtcut5_jpn", true},
    {87, 89, "msg\\txtcut9_jpn", false}, {91, 93, "msg\\txtcut10_jpn", false},
};

using Table = std::array<uTextcutGUI::Row, uTextcutGUI::ROW_NUM>;

// Numbers labels from 0 in each file. Rows 0 to 2 get title and body 0 and 1, 2 and 3, 4 and 5;
// the untitled rows 87 to 89 get bodies 0, 1 and 2.
Table makeTable() {
  Table t{};
  // Rows between the ranges, such as 3 and 4, keep the null file that open() rejects.
  for (auto& r : t) r = {0, 0, nullptr};
  for (const FileRange& f : FILES) {
    u32 label = 0;
    for (s32 row = f.first; row <= f.last; ++row) {
      if (!f.titled) {
        t[row] = {label++, -1, f.file};
      } else if (f.first == 5 && row == 6) {
        // Row 5 has title 0 and body 1, so row 6 takes body 2 under title 0 and row 7 goes on with
        // title 3.
        t[row] = {label++, 0, f.file};  // the second page of the first title
      } else {
        const s32 title = s32(label++);
        t[row] = {label++, title, f.file};
      }
    }
  }
  return t;
}

const Table TABLE = makeTable();

void setSystemFlag(u32 bit, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, bit) : flags->offFlag(0, bit);
}

}  // namespace

const uTextcutGUI::Row* uTextcutGUI::getRow(s32 row) { return row >= 0 && row < ROW_NUM ? &TABLE[row] : nullptr; }

uTextcutGUI::uTextcutGUI() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  for (u32 n = 0; n < LAYER_NUM; ++n) {
    auto* layer = new uTextcutGUIImpl(s32(n));
    // Layer 0 joins a different pause group from layer 1.
    const u64 groups = n == 0 ? sAppUnit::MASK_PAUSE_GUI_EXCEPT_MOVIE : sAppUnit::MASK_PAUSE_GUI;
    // A unit that was not accepted still belongs to this constructor and is deleted; its slot
    // stays null, and calls for that layer do nothing.
    if (units->addUnit(sAppUnit::LINE_GUI, layer, groups))
      mLayer[n] = layer;
    else
      delete layer;
  }
}

uTextcutGUI::~uTextcutGUI() {
  // Cleared here as well as in kill(), so the flag does not outlive the object.
  setSystemFlag(TEXT_FLAG, false);
  releaseMessage(mpMessage);
}

void uTextcutGUI::kill() {
  setSystemFlag(TEXT_FLAG, false);
  releaseMessage(mpMessage);
  for (auto& layer : mLayer) {
    if (uTextcutGUIImpl* l = layer.get()) l->kill();
    layer = nullptr;
  }
  uAppGUI::kill();
}

uTextcutGUIImpl* uTextcutGUI::getLayerUnit(s32 layer) const {
  return layer >= 0 && u32(layer) < LAYER_NUM ? mLayer[layer].get() : nullptr;
}

void uTextcutGUI::open(s32 row, s32 layerNo, bool arg) {
  // The row comes from scripts and saves.
  const Row* r = getRow(row);
  uTextcutGUIImpl* layer = getLayerUnit(layerNo);
  if (!r || !r->file || !layer) return;
  // Requested before the old file is released, so moving between pages of one file keeps it held
  // throughout.
  rGUIMessage* message = requestMessage(r->file);
  releaseMessage(mpMessage);
  mpMessage = message;
  const char* body = mpMessage ? mpMessage->getMessage(s32(r->body)) : "";
  // A null title means the page has none; an empty one means the file could not be had.
  const char* title = r->title < 0 ? nullptr : mpMessage ? mpMessage->getMessage(r->title) : "";
  layer->setText(body, title);
  layer->show(arg);
  if (layerNo == 0) {
    mShownRow = row;
    setSystemFlag(TEXT_FLAG, true);
  }
}

void uTextcutGUI::setCutRate(s32 layerNo, f32 x) {
  if (uTextcutGUIImpl* layer = getLayerUnit(layerNo)) layer->setPositionX(x);
}

void uTextcutGUI::close(s32 layerNo) {
  releaseMessage(mpMessage);
  if (uTextcutGUIImpl* layer = getLayerUnit(layerNo)) layer->hide();
  if (layerNo == 0) {
    setSystemFlag(TEXT_FLAG, false);
    mShownRow = -1;
  }
  // Runs when either layer closes: the fader is asked for its present value again, with a vector
  // of ones.
  if (sAppFade* fade = sAppFade::get())
    if (uBgFader* ev = fade->mpEvFader.get()) ev->request(ev->mValue, KxVector4(1, 1, 1, 1), 0);
}

bool uTextcutGUI::isHit(s32 layerNo, const KxPoint& at) const {
  const uTextcutGUIImpl* layer = getLayerUnit(layerNo);
  return layer && layer->isHit(at);
}

void uTextcutGUI::setDepth(s32 layerNo, f32 depth) {
  if (uTextcutGUIImpl* layer = getLayerUnit(layerNo)) layer->setDepth(depth);
}

void uTextcutGUI::setColor(const KxVector4& color) {
  for (auto& layer : mLayer)
    if (uTextcutGUIImpl* l = layer.get()) l->setColor(color);
}

// Block: layer 0's row.
void uTextcutGUI::saveState(cSaveBlock& out) const { out.putS32(0, mShownRow); }

bool uTextcutGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 row = in.getS32(0);
  // -1 stands for no page. A gap row such as 3 passes too, and open() then ignores it.
  return row >= -1 && row < ROW_NUM;
}

bool uTextcutGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  const s32 row = in.getS32(0);
  if (row >= 0) open(row, 0, false);
  return true;
}
