/*
 * Registers a text object's settings on a property list as pairs of getter and setter, so that
 * generic code such as PropertyInfo and the tracks can set them by name. The template runs on the
 * list it is given and keeps nothing itself. The type given with each entry decides which kinds of
 * track value canBind() lets reach its setter.
 */
#pragma once
// The property entries a message object and a message instance share, in
// their order; each class adds its own before them.
#include "engine/core/KxPropertyList.h"

namespace nGUI {

// M must have each getter and setter named below, or the instantiation does not compile.
template <class M>
void addMessageProperties(KxPropertyList* list, M* self) {
  list->addAccessor<KX_PROP_COLOR>("Color", self, &M::getColor, &M::setColor);
  // An integer track value is cut to 8 bits on its way here: 300 arrives as 44.
  list->addAccessor<KX_PROP_U8>("Alpha", self, &M::getAlpha, &M::setAlpha);
  list->addAccessor<KX_PROP_COLOR>("RGB", self, &M::getRGB, &M::setRGB);
  list->addAccessor<KX_PROP_U32>("FontStyleId", self, &M::getFontStyleId, &M::setFontStyleId);
  list->addAccessor<KX_PROP_U32>("BlendState", self, &M::getBlendState, &M::setBlendState);
  list->addAccessor<KX_PROP_U32>("Font", self, &M::getFontSlot, &M::setFontSlot);
  list->addAccessor<KX_PROP_U32>("FontFilter0", self, &M::getFontFilter0, &M::setFontFilter0);
  list->addAccessor<KX_PROP_U32>("FontFilter1", self, &M::getFontFilter1, &M::setFontFilter1);
  list->addAccessor<KX_PROP_U32>("SamplerState", self, &M::getSamplerState, &M::setSamplerState);
  // Registered as a number, so a bool track value does not bind to it, unlike the three flags that
  // follow.
  list->addAccessor<KX_PROP_U32>("AutoWrap", self, &M::getAutoWrap, &M::setAutoWrap);
  list->addAccessor<KX_PROP_BOOL>("AutoScale", self, &M::isAutoScale, &M::setAutoScale);
  list->addAccessor<KX_PROP_BOOL>("Monospace", self, &M::isMonospace, &M::setMonospace);
  list->addAccessor<KX_PROP_BOOL>("UseRuby", self, &M::isUseRuby, &M::setUseRuby);
  list->addAccessor<KX_PROP_S32>("LineSpace", self, &M::getLineSpace, &M::setLineSpace);
  list->addAccessor<KX_PROP_S32>("LetterSpace", self, &M::getLetterSpace, &M::setLetterSpace);
  list->addAccessor<KX_PROP_U32>("TextDirection", self, &M::getTextDirection, &M::setTextDirection);
  list->addAccessor<KX_PROP_U32>("Layout", self, &M::getLayout, &M::setLayout);
  list->addAccessor<KX_PROP_U32>("LetterHAlign", self, &M::getLetterHAlign, &M::setLetterHAlign);
  list->addAccessor<KX_PROP_U32>("LetterVAlign", self, &M::getLetterVAlign, &M::setLetterVAlign);
  list->addAccessor<KX_PROP_U32>("IconColorType", self, &M::getIconColorType, &M::setIconColorType);
  // A vector track value loses its fraction here, 12.7 becoming 12, while Size below takes floats
  // and keeps it.
  list->addAccessor<KX_PROP_SIZE>("FontSize", self, &M::getFontSize, &M::setFontSize);
  list->addAccessor<KX_PROP_FLOAT2>("Size", self, &M::getSize, &M::setSize);
  list->addAccessor<KX_PROP_U32>("MessageId", self, &M::getMessageId, &M::setMessageId);
  list->addAccessor<KX_PROP_CSTRING>("MessageIndex", self, &M::getMessageIndexName, &M::setMessageIndexName);
}

}  // namespace nGUI
