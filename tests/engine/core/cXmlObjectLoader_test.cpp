/*
 * Saves objects as XML text and loads them back, checking the exact text, the rebuilt objects and
 * the refusal of bad input. The helpers run a serializer over memory streams, so a test can hand
 * the saved text straight to the loader or write a document by hand. Where text alone could hide a
 * difference, objects are compared through their binary form. Many tests also take the count of
 * live test objects before and after, which shows leaks from both successful and refused loads.
 */
#include "engine/core/cXmlObjectLoader.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxStream.h"
#include "tests/support/KxSerialTestObjects.h"

namespace {

// Only mValue is registered without KX_PROP_CONFIG, so the default mode writes just that one
// field, and a test that needs the others has to save and load with MODE_ALL.
class XmlValue : public KxObject {
  KX_DECLARE_DTI(XmlValue)
 public:
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_U32>("mValue", this, &mValue);
    l->addField<KX_PROP_F32>("mSmall", this, &mSmall, KX_PROP_CONFIG);
    l->addField<KX_PROP_SPHERE>("mSphere", this, &mSphere, KX_PROP_CONFIG);
    l->addField<KX_PROP_MATRIX33>("mMatrix", this, &mMatrix, KX_PROP_CONFIG);
    l->addField<KX_PROP_STRING>("mText", this, &mText, KX_PROP_CONFIG);
  }
  u32 mValue = 0;
  f32 mSmall = 0;
  KxSphere mSphere;
  KxMatrix33 mMatrix;
  KxString mText;
};

// One object, referenced once without its body and once owning it.
class XmlPair : public KxObject {
  KX_DECLARE_DTI(XmlPair)
 public:
  // Both fields may point to the same object, as they do after loading a shared id, so the second
  // delete is skipped then. A field set to an object that lives elsewhere must be cleared before
  // the pair goes.
  ~XmlPair() override {
    delete mpOwner;
    if (mpRef != mpOwner) delete mpRef;
  }
  void registerProperties(KxPropertyList* l) override {
    // Registered before mpOwner, so the saved text names the object by id before the element that
    // carries its body. The loader therefore has to create it at the first mention and fill it at
    // the second.
    l->addField<KX_PROP_CLASSREF>("mpRef", this, &mpRef, KX_PROP_REFERENCE);
    l->addField<KX_PROP_CLASSREF>("mpOwner", this, &mpOwner);
  }
  KxObject* mpRef = nullptr;
  KxObject* mpOwner = nullptr;
};

KX_DEFINE_DTI(XmlValue, KxObject, 0);
KX_DEFINE_DTI(XmlPair, KxObject, 0);

// The stream starts empty and owns a buffer that grows with the text; the position after saving is
// the length of the text. The result of the save is reported through ok when the caller passes
// one, and the text written so far is returned even if it failed.
std::string saveXml(KxObject* root, u32 mode = 0, u32 raw = 0, bool* ok = nullptr) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  KxSerializer s;
  const bool saved = s.saveXml(&out, "Root", root, mode, raw);
  if (ok) *ok = saved;
  return std::string(static_cast<char*>(out.getBuffer()), out.getPosition());
}

// With a root the document is read into it and the same pointer comes back. With a null root the
// loader creates the object from the type in the document, and the caller must delete it. Null
// means that the load was refused. A base, if given, is the class that a created root must belong
// to.
KxObject* loadXml(const std::string& text, KxObject* root, u32 mode = 0, u32 raw = 0, const KxDTI* base = nullptr) {
  // The cast only satisfies the stream's parameter type: it is opened as READABLE, and the text
  // must outlive it.
  KxMemoryStream in(const_cast<char*>(text.data()), u32(text.size()), KxMemoryStream::READABLE);
  KxSerializer s;
  return s.loadXml(&in, "Root", root, mode, raw, base);
}

// Gives the binary form, which the tests use as a fingerprint: two objects with equal bytes hold
// equal saved values, including digits that the text form might round.
std::string saveXfs(KxObject* root) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  KxSerializer s;
  s.saveXfs(&out, 1, root, 0, nullptr);
  return std::string(static_cast<char*>(out.getBuffer()), out.getPosition());
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// A document around the given elements of the root.
std::string doc(const std::string& type, const std::string& body) {
  return kDeclaration + "<class name=\"Root\" type=\"" + type + "\">\r\n" + body + "</class>\r\n";
}

}  // namespace

// ---- the form of the document ----

TEST(KxSerializerXml, AValueIsAnElementNamedByItsType) {
  XmlValue v;
  v.mValue = 7;
  EXPECT_EQ(saveXml(&v), kDeclaration +
                             "<class name=\"Root\" type=\"XmlValue\">\r\n"
                             "\t<u32 name=\"mValue\" value=\"7\"/>\r\n"
                             "</class>\r\n");
}

TEST(KxSerializerXml, AnArrayHoldsOneElementPerElementWithoutNames) {
  KxArray list;
  // The list deletes its leaves when it goes, so nothing below has to free them.
  list.setAutoDelete(true);
  for (u8 i = 1; i <= 2; ++i) {
    auto* leaf = new SerialLeaf;
    leaf->mByte = i;
    list.push(leaf);
  }
  const std::string text = saveXml(&list);
  EXPECT_NE(text.find("\t<array name=\"mpArray\" type=\"classref\" count=\"2\">\r\n"
                      "\t\t<classref type=\"SerialLeaf\">\r\n"
                      "\t\t\t<u8 name=\"mByte\" value=\"1\"/>\r\n"
                      "\t\t\t<string name=\"mName\" value=\"\"/>\r\n"
                      "\t\t</classref>\r\n"
                      "\t\t<classref type=\"SerialLeaf\">\r\n"),
            std::string::npos)
      << text;
  KxArray back;
  back.setAutoDelete(true);
  // Asserted before the element is used, since a refused load returns null and would leave nothing
  // at index 1.
  ASSERT_EQ(loadXml(text, &back), &back);
  ASSERT_EQ(back.length(), 2u);
  EXPECT_EQ(static_cast<SerialLeaf*>(back.get(1))->mByte, 2);
}

TEST(KxSerializerXml, ASharedObjectCarriesItsIdAndItsChildrenOnlyWhereItIsOwned) {
  XmlPair pair;
  auto* leaf = new SerialLeaf;
  leaf->mByte = 6;
  // One object in two fields is what makes the writer give it an id. The entry with the reference
  // flag becomes an empty element, and the owning one holds the children under the same id.
  pair.mpRef = pair.mpOwner = leaf;
  const std::string text = saveXml(&pair);
  EXPECT_NE(text.find("\t<classref name=\"mpRef\" type=\"SerialLeaf\" id=\"1\"/>\r\n"
                      "\t<classref name=\"mpOwner\" type=\"SerialLeaf\" id=\"1\">\r\n"
                      "\t\t<u8 name=\"mByte\" value=\"6\"/>\r\n"),
            std::string::npos)
      << text;
  XmlPair back;
  ASSERT_EQ(loadXml(text, &back), &back);
  ASSERT_NE(back.mpOwner, nullptr);
  EXPECT_EQ(back.mpRef, back.mpOwner);
  EXPECT_EQ(static_cast<SerialLeaf*>(back.mpOwner)->mByte, 6);
}

TEST(KxSerializerXml, NumbersKeepTheirFormats) {
  XmlValue v;
  // Six decimals cannot hold this value: it is written as 0.000000 and so comes back as exactly 0.
  v.mSmall = 0.0000001f;
  v.mSphere = {0.1f, -2.5f, 1e30f, 0.3f};
  v.mMatrix.row[0] = KxVector3(1, 0, 0);
  v.mMatrix.row[1] = KxVector3(0, 1, 0);
  v.mMatrix.row[2] = KxVector3(5, 7, 1);
  const std::string text = saveXml(&v, KxSerializer::MODE_ALL);
  EXPECT_NE(text.find("<f32 name=\"mSmall\" value=\"0.000000\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("m20=\"5.000000\" m21=\"7.000000\" m22=\"1.000000\""), std::string::npos) << text;
  XmlValue back;
  // Any value other than 0 will do. It shows that the 0 found after loading came from the text and
  // was not simply left from construction.
  back.mSmall = 9;
  ASSERT_EQ(loadXml(text, &back, KxSerializer::MODE_ALL), &back);
  EXPECT_EQ(back.mSmall, 0.0f);
  EXPECT_EQ(back.mSphere.x, 0.1f);  // %.20lf gives every float back
  EXPECT_EQ(back.mSphere.z, 1e30f);
  EXPECT_EQ(back.mSphere.r, 0.3f);
  EXPECT_EQ(back.mMatrix.row[2].x, 5.0f);
  EXPECT_EQ(back.mMatrix.row[2].y, 7.0f);
}

TEST(KxSerializerXml, TextIsUtf8UnlessRaw) {
  XmlValue v;
  // These two bytes are one Shift-JIS character, which takes the three bytes e3 81 82 in UTF-8.
  v.mText = "\x82\xa0";  // Shift-JIS
  const std::string converted = saveXml(&v, KxSerializer::MODE_ALL, 0);
  EXPECT_NE(converted.find("value=\"\xe3\x81\x82\""), std::string::npos);
  const std::string raw = saveXml(&v, KxSerializer::MODE_ALL, 1);
  EXPECT_NE(raw.find("value=\"\x82\xa0\""), std::string::npos);
  XmlValue back;
  ASSERT_EQ(loadXml(raw, &back, KxSerializer::MODE_ALL, 1), &back);
  EXPECT_STREQ(back.mText.c_str(), "\x82\xa0");
  // The flag matters on reading too. The same raw text gives the Shift-JIS bytes back with raw 1,
  // but with raw 0 its attribute values are turned into UTF-8.
  ASSERT_EQ(loadXml(raw, &back, KxSerializer::MODE_ALL, 0), &back);
  EXPECT_STREQ(back.mText.c_str(), "\xe3\x81\x82");
}

// ---- round trips ----

TEST(KxSerializerXml, EveryTypeArraysObjectsAndLinksComeBack) {
  ASSERT_EQ(kxSerialPairType(), KX_PROP_CUSTOM) << "the test handler must hold slot 0";
  // Taken outside the inner block and compared after it, when the objects in the block are gone.
  // Any object that a load created and nobody freed would raise the count.
  const s32 live = KxSerialCounter::sLive;
  {
    SerialAll source;
    source.fill(3);
    const std::string text = saveXml(&source);
    SerialAll back;
    ASSERT_EQ(loadXml(text, &back), &back);
    // Saving the loaded object must give the same text again, which also covers the order of the
    // entries and the ids.
    EXPECT_EQ(saveXml(&back), text);
    // The binary form holds every value exactly: the text lost none of them.
    EXPECT_EQ(saveXfs(&back), saveXfs(&source));
    EXPECT_EQ(back.mpShared, back.mpSharedAgain);
    // A link to the object being loaded must lead to the new root, not to the source or to a copy.
    EXPECT_EQ(back.mpBack, &back);
    EXPECT_EQ(back.mEntry.getOwner(), &back);
    EXPECT_EQ(back.mSelecter.getSelected(), &SerialLeaf::DTI);
    EXPECT_EQ(back.mNotInFile, 12u);  // the text form keeps 0x2000 entries
    EXPECT_EQ(back.mNotSaved, 0u);
    EXPECT_EQ(back.mConfig, 0u);

    // Without a root the loader makes the object itself, and it must be as complete as one read
    // into an existing object.
    KxObject* made = loadXml(text, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(saveXml(made), text);
    delete made;
    EXPECT_EQ(loadXml(text, nullptr, 0, 0, &SerialLeaf::DTI), nullptr);  // not of the expected base

    SerialAccessors accessors;
    accessors.fill(2);
    SerialAccessors accessorsBack;
    ASSERT_EQ(loadXml(saveXml(&accessors), &accessorsBack), &accessorsBack);
    EXPECT_EQ(saveXfs(&accessorsBack), saveXfs(&accessors));
  }
  EXPECT_EQ(KxSerialCounter::sLive, live);
}

TEST(KxSerializerXml, ModesSelectWhatIsWrittenAndRead) {
  SerialAll source;
  source.fill(1);
  SerialAll config;
  // Configuration mode writes mConfig and mConfigAlso but not mU32, so mU32 keeps its 0. The
  // normal load below takes only mConfigAlso from the same kind of text, as that entry belongs to
  // both modes.
  ASSERT_EQ(loadXml(saveXml(&source, KxSerializer::MODE_CONFIG), &config, KxSerializer::MODE_CONFIG), &config);
  EXPECT_EQ(config.mConfig, 13u);
  EXPECT_EQ(config.mConfigAlso, 14u);
  EXPECT_EQ(config.mU32, 0u);
  // Mode 0 reading ignores configuration-only entries even when the text has them.
  SerialAll normal;
  ASSERT_EQ(loadXml(saveXml(&source, KxSerializer::MODE_CONFIG), &normal, KxSerializer::MODE_NORMAL), &normal);
  EXPECT_EQ(normal.mConfig, 0u);
  EXPECT_EQ(normal.mConfigAlso, 14u);

  // Mode 2 leaves reference entries as they are.
  XmlPair pair;
  auto* leaf = new SerialLeaf;
  pair.mpRef = pair.mpOwner = leaf;
  const std::string text = saveXml(&pair);
  XmlPair back;
  SerialLeaf keep;
  // The field points to a local object before loading, so any write to it would show. The text
  // names the shared object first in mpRef; skipping that entry must not stop mpOwner from
  // creating it.
  back.mpRef = &keep;
  ASSERT_EQ(loadXml(text, &back, KxSerializer::MODE_NO_REFERENCES), &back);
  EXPECT_EQ(back.mpRef, &keep);
  EXPECT_NE(back.mpOwner, nullptr);
  // The destructor of XmlPair deletes mpRef, and keep lives on the stack, so the pointer has to be
  // taken out first.
  back.mpRef = nullptr;
}

// ---- reading what other writers left ----

TEST(KxSerializerXml, UnknownPropertiesAreIgnoredWithTheirObjects) {
  // Counted before leaf exists, so the expected live + 1 is leaf itself. The objects described
  // under mpGone and mGone must not remain.
  const s32 live = KxSerialCounter::sLive;
  SerialLeaf leaf;
  leaf.mByte = 1;
  const std::string text = doc("SerialLeaf",
                               "\t<classref name=\"mpGone\" type=\"SerialLeaf\">\r\n"
                               "\t\t<u8 name=\"mByte\" value=\"5\"/>\r\n"
                               "\t</classref>\r\n"
                               "\t<array name=\"mGone\" type=\"classref\" count=\"1\">\r\n"
                               "\t\t<classref type=\"SerialLeaf\"><u8 name=\"mByte\" value=\"6\"/></classref>\r\n"
                               "\t</array>\r\n"
                               "\t<u32 name=\"mByte\" value=\"7\"/>\r\n"
                               "\t<u8 name=\"mByte\" value=\"2\"/>\r\n");
  ASSERT_EQ(loadXml(text, &leaf), &leaf);
  // The 2 comes from the last element, whose u8 type is the one that mByte is saved with.
  EXPECT_EQ(leaf.mByte, 2);
  EXPECT_EQ(KxSerialCounter::sLive, live + 1);
}

TEST(KxSerializerXml, AnIdUsedAgainGivesItsObjectWhateverTheType) {
  // The first element with id 3 creates a SerialLeaf. The second names another class but the same
  // id, so it gets the existing leaf and its own type has no effect.
  const std::string text = doc("XmlPair",
                               "\t<classref name=\"mpOwner\" type=\"SerialLeaf\" id=\"3\"/>\r\n"
                               "\t<classref name=\"mpRef\" type=\"SerialChain\" id=\"3\"/>\r\n");
  XmlPair back;
  ASSERT_EQ(loadXml(text, &back), &back);
  ASSERT_NE(back.mpOwner, nullptr);
  EXPECT_EQ(back.mpOwner->getDTI(), &SerialLeaf::DTI);
  EXPECT_EQ(back.mpRef, back.mpOwner);
}

TEST(KxSerializerXml, AnObjectFieldTakesOnlyItsClassOrADerivedOne) {
  const std::string value = "\t<u32 name=\"mValue\" value=\"7\"/>\r\n";
  // Builds an array of two elements from two class names; the name "null" stands for an empty
  // element.
  auto leaves = [](const char* first, const char* second) {
    return std::string("\t<array name=\"mpLeaves\" type=\"classref\" count=\"2\">") + "<classref type=\"" + first +
           "\"/><classref type=\"" + second + "\"/></array>\r\n";
  };
  const struct {
    const char* what;
    std::string body;
    bool loads;
  } cases[] = {
      {"its own class", "<classref name=\"mpLeaf\" type=\"SerialLeaf\"/>" + leaves("SerialLeaf", "null"), true},
      {"a derived class",
       "<classref name=\"mpLeaf\" type=\"SerialDerivedLeaf\"><s32 name=\"mExtra\" value=\"4\"/></classref>" +
           leaves("SerialDerivedLeaf", "SerialLeaf"),
       true},
      {"a foreign class in a single field", "<classref name=\"mpLeaf\" type=\"SerialChain\"/>", false},
      {"a foreign class in an array", leaves("SerialLeaf", "SerialChain"), false},
      {"a foreign object under an id used before",
       "<classref name=\"mpAny\" type=\"SerialChain\" id=\"1\"/><classref name=\"mpLeaf\" type=\"SerialLeaf\" id=\"1\"/>",
       false},
      {"a foreign class inside an object the document creates",
       "<classref name=\"mpAny\" type=\"SerialTyped\"><classref name=\"mpLeaf\" type=\"SerialChain\"/></classref>",
       false},
  };
  // Each body is loaded twice, once into a created object and once into an existing one, and both
  // must agree. In the case with the used id, the second element claims to be a SerialLeaf, but
  // the object already under id 1 is a SerialChain, so the check goes by the object and not by the
  // written type.
  for (const auto& c : cases) {
    const std::string text = doc("SerialTyped", value + c.body);
    const s32 live = KxSerialCounter::sLive;
    {
      KxObject* made = loadXml(text, nullptr);
      EXPECT_EQ(made != nullptr, c.loads) << c.what;
      delete made;
      SerialTyped target;
      // The document sets mValue to 7 ahead of the disputed element. Finding 99 after a refusal
      // shows that not even the valid values before the error reached the target.
      target.mValue = 99;
      EXPECT_EQ(loadXml(text, &target) == &target, c.loads) << c.what;
      if (c.loads) {
        // Asserted because the class check below follows this pointer.
        ASSERT_NE(target.mpLeaf, nullptr) << c.what;
        ASSERT_NE(target.mpLeaves[0], nullptr) << c.what;
        EXPECT_TRUE(target.mpLeaf->getDTI()->isKindOf(&SerialLeaf::DTI)) << c.what;
      } else {
        EXPECT_EQ(target.mValue, 99u) << c.what;
        EXPECT_EQ(target.mpAny, nullptr) << c.what;
        EXPECT_EQ(target.mpLeaf, nullptr) << c.what;
        EXPECT_EQ(target.mpLeaves[0], nullptr) << c.what;
      }
    }
    // Runs after the inner block has destroyed the target, so it covers the objects of accepted
    // loads as well as those given up on a refusal.
    EXPECT_EQ(KxSerialCounter::sLive, live) << c.what;
  }
}

TEST(KxSerializerXml, AnArrayCountBeyondItsElementsLeavesTheRestNull) {
  auto list = [](u32 count) {
    return doc("KxArray", "<array name=\"mpArray\" type=\"classref\" count=\"" + std::to_string(count) +
                              "\"><classref type=\"SerialLeaf\"><u8 name=\"mByte\" value=\"5\"/></classref></array>");
  };
  const s32 live = KxSerialCounter::sLive;
  {
    KxArray target;
    target.setAutoDelete(true);
    // An old element that the load has to deal with: the array ends with the document's three
    // entries, not four, and the final count shows that no leaf is lost.
    target.push(new SerialLeaf);
    // The count says 3 but one element follows, so index 0 gets the leaf and indexes 1 and 2 are
    // null.
    ASSERT_EQ(loadXml(list(3), &target), &target);
    ASSERT_EQ(target.length(), 3u);
    ASSERT_NE(target.get(0), nullptr);
    EXPECT_EQ(static_cast<SerialLeaf*>(target.get(0))->mByte, 5);
    EXPECT_EQ(target.get(1), nullptr);
    EXPECT_EQ(target.get(2), nullptr);
    // A count beyond the elements is bounded by the object table.
    ASSERT_EQ(loadXml(list(65536), &target), &target);
    EXPECT_EQ(target.length(), 65536u);
    // One past the limit refuses the whole document, and the target keeps the 65536 entries of the
    // load before.
    EXPECT_EQ(loadXml(list(65537), &target), nullptr);
    EXPECT_EQ(target.length(), 65536u);
  }
  EXPECT_EQ(KxSerialCounter::sLive, live);
}

TEST(KxSerializerXml, NestingUpToTheLoadersLevels) {
  // Objects nested in objects: each level is one classref element.
  auto chainDoc = [](u32 levels) {
    // Opening and closing tags are collected apart and joined at the end, so 2 levels give two
    // opening tags followed by two closing ones.
    std::string body, tail;
    for (u32 i = 0; i < levels; ++i) {
      body += "<classref name=\"mpNext\" type=\"SerialChain\">";
      tail += "</classref>";
    }
    return doc("SerialChain", body + tail);
  };
  auto chain = [](u32 length) {
    auto* head = new SerialChain;
    // The loop adds length - 1 objects behind the head, so chain(3) makes 3 in all. The length
    // must be at least 1, since 0 would wrap around in the decrement.
    for (SerialChain* at = head; --length;) at = static_cast<SerialChain*>(at->mpNext = new SerialChain);
    return head;
  };
  const s32 live = KxSerialCounter::sLive;
  KxObject* deepest = loadXml(chainDoc(KxSerializer::XML_LEVEL_MAX), nullptr);
  EXPECT_NE(deepest, nullptr);
  delete deepest;
  // The root's class element is not among the counted levels, so this document has exactly one
  // classref too many.
  EXPECT_EQ(loadXml(chainDoc(KxSerializer::XML_LEVEL_MAX + 1), nullptr), nullptr);

  // The innermost null reference takes a level of its own.
  bool saved = false;
  // The head is the root element, so a chain of 3 would need 2 levels for the other objects and 1
  // for the null at its end. A chain of XML_LEVEL_MAX objects thus uses the levels up exactly.
  SerialChain* fits = chain(KxSerializer::XML_LEVEL_MAX);
  const std::string text = saveXml(fits, 0, 0, &saved);
  EXPECT_TRUE(saved);
  KxObject* back = loadXml(text, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(saveXml(back), text);
  delete back;
  delete fits;
  SerialChain* tooLong = chain(KxSerializer::XML_LEVEL_MAX + 1);
  // One object more needs one level more than the loader would take, so the writer already reports
  // failure instead of producing a text that cannot be read.
  saveXml(tooLong, 0, 0, &saved);
  EXPECT_FALSE(saved);
  delete tooLong;
  EXPECT_EQ(KxSerialCounter::sLive, live);
}

TEST(KxSerializerXml, BadDocumentsAreRefusedBeforeAnythingIsBuilt) {
  const std::string manyAttributes = [] {
    std::string a;
    // Together with the name attribute this makes 514 on one element, past the limit of 512.
    for (int i = 0; i < 513; ++i) a += " a" + std::to_string(i) + "=\"1\"";
    return doc("SerialAll", "<u32 name=\"mU32\"" + a + "/>");
  }();
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no root element", kDeclaration},
      {"a root that is not class", kDeclaration + "<u32 name=\"x\" value=\"1\"/>"},
      {"a second root", doc("SerialAll", "") + "<class name=\"Root\" type=\"SerialAll\"></class>"},
      {"an unclosed root", kDeclaration + "<class name=\"Root\" type=\"SerialAll\">"},
      {"a syntax error", doc("SerialAll", "<u32 name=\"mU32\" value=\"1\"/ >")},
      {"a negative id", doc("SerialAll", "<classref name=\"mpChild\" type=\"SerialLeaf\" id=\"-1\"/>")},
      {"an id past the table", doc("SerialAll", "<classref name=\"mpChild\" type=\"SerialLeaf\" id=\"65536\"/>")},
      {"an id that is no number", doc("SerialAll", "<classref name=\"mpChild\" type=\"SerialLeaf\" id=\"1x\"/>")},
      {"a root id past the table", kDeclaration + "<class name=\"Root\" type=\"SerialAll\" id=\"70000\"></class>"},
      {"an owner number past the table",
       doc("SerialAll", "<property name=\"mEntry\" classname=\"SerialAll\" classid=\"65536\" ptype=\"6\" pname=\"mU32\"/>")},
      {"an owner number below -1",
       doc("SerialAll", "<property name=\"mEntry\" classname=\"SerialAll\" classid=\"-2\" ptype=\"6\" pname=\"mU32\"/>")},
      {"an array count beyond its elements and the object table",
       doc("SerialAll", "<array name=\"mpList\" type=\"classref\" count=\"4000000000\"><classref type=\"SerialLeaf\"/></array>")},
      {"an array count that is no number", doc("SerialAll", "<array name=\"mU32Array\" type=\"u32\" count=\"x\"></array>")},
      {"an end tag that closes no level", doc("SerialAll", "<classref name=\"mpChild\" type=\"SerialLeaf\"></u8>")},
      {"a level closed by a value's end tag", doc("SerialAll", "<u8 name=\"mU8\" value=\"1\"></classref>")},
      {"more than 512 attributes", manyAttributes},
  };
  for (const auto& c : cases) {
    const s32 live = KxSerialCounter::sLive;
    SerialAll target;
    // Gives the target a value of its own, so that a refused load which reset or overwrote it
    // would change the binary form compared below.
    target.mU32 = 5;
    const std::string before = saveXfs(&target);
    // Taken with the target alive, because the comparison at the end of the loop body happens
    // while it still exists.
    const s32 withTarget = KxSerialCounter::sLive;
    EXPECT_EQ(loadXml(c.text, nullptr), nullptr) << c.what;
    EXPECT_EQ(loadXml(c.text, &target), nullptr) << c.what;
    EXPECT_EQ(saveXfs(&target), before) << c.what;
    EXPECT_EQ(KxSerialCounter::sLive, withTarget) << c.what;
    (void)live;
  }
}

TEST(KxSerializerXml, EveryCutOfADocumentIsRefused) {
  SerialAll source;
  source.fill(2);
  const std::string text = saveXml(&source);
  SerialAll target;
  const std::string before = saveXfs(&target);
  const s32 live = KxSerialCounter::sLive;
  // Every cut ends inside markup or inside the root element.
  for (size_t n = 0; n + 2 < text.size(); n += 3) {
    // The text ends in a line break of two bytes, and a cut there would leave a whole document.
    // The loop bound keeps n below size - 2, so the final '>' is missing from even the longest
    // cut. The first cut, n = 0, is the empty text.
    ASSERT_EQ(loadXml(text.substr(0, n), nullptr), nullptr) << n;
    ASSERT_EQ(loadXml(text.substr(0, n), &target), nullptr) << n;
  }
  EXPECT_EQ(saveXfs(&target), before);
  EXPECT_EQ(KxSerialCounter::sLive, live);
}

TEST(KxSerializerXml, SavingToAStreamThatTakesTooLittleFails) {
  SerialAll source;
  source.fill(1);
  const std::string text = saveXml(&source);
  std::string buffer(text.size(), '\0');
  // A buffer handed in from outside with half the needed size: the text cannot fit, and the save
  // must say so.
  KxMemoryStream out(buffer.data(), u32(text.size() / 2), KxMemoryStream::WRITABLE);
  KxSerializer s;
  EXPECT_FALSE(s.saveXml(&out, "Root", &source, 0, 0));
  // Here the buffer is large enough, but the stream is not open for writing.
  KxMemoryStream readOnly(buffer.data(), u32(buffer.size()), KxMemoryStream::READABLE);
  EXPECT_FALSE(s.saveXml(&readOnly, "Root", &source, 0, 0));
}
