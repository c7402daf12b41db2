/*
 * Puts the messages of one message file into one message instance of a GUI layout, as its subtitle
 * entries are written through properties. The unit holds the message file and the instance id; an
 * entry reaches both through mpOwner and writes only when its language bits match the layout's
 * language. Nothing is looked up again later, so the layout, the file, the id and an entry's
 * Language have to be in place before its label is set.
 */
#include "engine/movie/uGUISubtitles.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"

KX_DEFINE_DTI(uGUISubtitles, uGUI, 0);
KX_DEFINE_DTI_NAMED(uGUISubtitles::Subtitles, "uGUISubtitles::Subtitles", KxObject, 0);

uGUISubtitles::uGUISubtitles() {
  for (Subtitles& s : mSubtitles) s.mpOwner = this;
}

uGUISubtitles::~uGUISubtitles() { releaseMessage(); }

void uGUISubtitles::registerProperties(KxPropertyList* list) {
  uGUI::registerProperties(list);
  list->addAccessor<KX_PROP_STRING>("MessageResourcePath", this, &uGUISubtitles::getMsgResourcePath,
                                    &uGUISubtitles::setMsgResourcePath);
  list->addAccessor<KX_PROP_S32>("MessageInstanceId", this, &uGUISubtitles::getMsgInstanceId,
                                 &uGUISubtitles::setMsgInstanceId);
  list->addArray<KX_PROP_CLASS>("Subtitles", this, mSubtitles, SUBTITLE_NUM);
}

void uGUISubtitles::release() {
  releaseMessage();
  uGUI::release();
}

void uGUISubtitles::releaseMessage() {
  MessageResourcePath[0] = '\0';
  if (mpMessage) mpMessage->release();
  mpMessage = nullptr;
}

void uGUISubtitles::setMsgResourcePath(const KxString& path) {
  const rGUI* layout = getResource();
  const sGUI* gui = sGUI::get();
  if (!layout) return;
  char converted[sGUI::PATH_SIZE];
  const char* given = path.c_str();
  if (!gui || !gui->replaceLanguagePath(converted, given, layout->getLanguageSettingNo()))
    std::snprintf(converted, sizeof converted, "%s", given);
  if (mpMessage && std::strcmp(mpMessage->getPath(), converted) == 0) return;
  releaseMessage();
  sResource* resources = sResource::get();
  if (!resources) return;
  // A file another unit already holds in this language first, else the path as given.
  cResource* found = resources->requestResource(&rGUIMessage::DTI, converted, sResource::REQUEST_FIND);
  if (!found) found = resources->requestResource(&rGUIMessage::DTI, given, sResource::REQUEST_NOW);
  mpMessage = kxCast<rGUIMessage>(found);
  if (!mpMessage) {
    // A resource of another class is not kept, but the reference from the request still has to be
    // given back.
    if (found) found->release();
    return;
  }
  // The path of the file really held, which can be the language version, cut to 63 characters.
  std::snprintf(MessageResourcePath, sizeof MessageResourcePath, "%s", mpMessage->getPath());
}

cGUIInstMessage* uGUISubtitles::messageInstance() const {
  cGUIInstRoot* root = getRootInstance();
  cGUIInstance* instance = root ? root->getInstance(MessageInstanceId) : nullptr;
  // The id is data: an instance of another class takes no text.
  return instance && instance->getDTI()->isKindOf(&cGUIInstMessage::DTI) ? static_cast<cGUIInstMessage*>(instance)
                                                                          : nullptr;
}

void uGUISubtitles::Subtitles::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("Language", this, &Language);
  list->addAccessor<KX_PROP_STRING>("IndexName", this, &Subtitles::getIndexName, &Subtitles::setIndexName);
  list->addAccessor<KX_PROP_BOOL>("Visible", this, &Subtitles::getVisible, &Subtitles::setVisible);
}

bool uGUISubtitles::Subtitles::isForCurrentLanguage() const {
  const rGUI* layout = mpOwner ? mpOwner->getResource() : nullptr;
  if (!layout) return false;
  const sGUI* gui = sGUI::get();
  const u32 id = gui ? gui->getLanguageId(layout->getLanguageSettingNo()) : 0;
  // Language 5 has bits 0 and 2 set: for id 2, 5 >> 2 is 1 and the entry applies; for id 1 it is
  // 2, whose lowest bit is 0. Ids from 32 up are refused because the shift would be undefined.
  return id < 32 && (u32(Language) >> id & 1u);
}

void uGUISubtitles::Subtitles::setIndexName(const KxString& label) {
  std::snprintf(IndexName, sizeof IndexName, "%s", label.c_str());
  if (!isForCurrentLanguage()) return;
  // mpOwner is not null here, as isForCurrentLanguage() is false without an owner.
  const rGUIMessage* message = mpOwner->mpMessage;
  cGUIInstMessage* instance = message ? mpOwner->messageInstance() : nullptr;
  if (!instance) return;
  const s32 index = message->getIndex(IndexName);
  // A label without an index leaves the instance's former text in place.
  if (index < 0) return;
  const char* text = message->getMessage(index);
  instance->setMessage(text, u32(std::strlen(text)));
}

void uGUISubtitles::Subtitles::setVisible(bool visible) {
  // Kept even when the language does not match. The entries share one instance, so the last
  // matching call decides.
  Visible = visible;
  if (!isForCurrentLanguage()) return;
  if (cGUIInstMessage* instance = mpOwner->messageInstance()) instance->setVisible(visible);
}
