/*
 * Turns a line-based text list of fingerprint files into builders and writes each one as an
 * rFinger resource. A file line opens a new entry, and the tuning, print, profile and order lines
 * after it fill the builder of the last entry opened. The small readers each take the rest of one
 * line from the stream and return false on bad input, which the parser turns into an error showing
 * the expected form. Checks that need a whole file wait until the next file line or the end of the
 * text. Writing starts only once the whole list has parsed.
 */
#include "tools/bundle/KxFingerprintSample.h"

#include <sstream>

#include "game/investigation/rFinger.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

// An image path that fits the record's field with its zero.
bool readImagePath(std::istream& in, std::string* path) {
  return (in >> *path) && !path->empty() && path->size() < nFinger::PATH_SIZE;
}

bool readPrint(std::istream& in, kxtest::FngPrint* p) {
  if (!kxReadSourceSigned(in, &p->hitId) || p->hitId < 0 || !kxReadSourceFloat(in, &p->x) ||
      !kxReadSourceFloat(in, &p->y) || !kxReadSourceNumber(in, 0, 0xffffffffu, &p->pixNum) ||
      !kxReadSourceNumber(in, 0, 0xffffffffu, &p->profId))
    return false;
  std::string word;
  // The options may come in any order but once each: a repeated one fails its own test, falls
  // through to the last branch and is refused.
  while (in >> word) {
    if (word == "change" && !p->change) {
      if (!kxReadSourceNumber(in, 1, 0xffffffffu, &p->changeId)) return false;
      p->change = true;
    } else if (word == "tuto" && !p->tuto) {
      p->tuto = true;
    } else if (word == "image" && p->path.empty()) {
      if (!readImagePath(in, &p->path)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool readProfile(std::istream& in, kxtest::FngProfile* p) {
  std::string shown;
  if (!kxReadSourceNumber(in, 1, 0xffffffffu, &p->profId) || !(in >> shown) ||
      (shown != "shown" && shown != "hidden"))
    return false;
  p->set = shown == "shown";
  std::string word;
  if (!(in >> word)) return true;
  std::string rest;
  // The failed read of another word is what proves the line ends after the path.
  return word == "image" && readImagePath(in, &p->path) && !(in >> rest);
}

bool readTuning(std::istream& in, kxtest::FngBuilder* f) {
  // The chain reads the fields in the order they stand on the line, and the end test refuses a
  // tenth value.
  return kxReadSourceFloat(in, &f->updateRange) && kxReadSourceFloat(in, &f->updateRangeSub) &&
         kxReadSourceFloat(in, &f->cameraZ) && kxReadSourceFloat(in, &f->panSpeed) &&
         kxReadSourceSigned(in, &f->startMotion) && kxReadSourceNumber(in, 0, 0xffffffffu, &f->powderNum) &&
         kxReadSourceSigned(in, &f->powderFew) && kxReadSourceSigned(in, &f->powderSome) &&
         kxReadSourceSigned(in, &f->powderMin) && (in >> std::ws).eof();
}

bool readOrder(std::istream& in, std::vector<u32>* order) {
  // A second order line for the same table replaces the first instead of adding to it.
  order->clear();
  u32 n = 0;
  while (kxReadSourceNumber(in, 0, 0xffffffffu, &n)) order->push_back(n);
  // The loop also ends by a failed read on a good line, so the result rests on having reached the
  // end with at least one number.
  return in.eof() && !order->empty();
}

}  // namespace

bool kxParseFingerprints(const std::string& text, std::vector<KxFingerprintSample>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  // An order line names records that its file lists, wherever it stands.
  auto ordered = [](const std::vector<u32>& order, size_t records) {
    // Only the range is checked, so repeats and omissions pass: with 3 records, "2 0 2" is
    // accepted and "0 3" is not.
    for (u32 n : order)
      if (n >= records) return false;
    return true;
  };
  // Checks the last file opened. Its error carries the line that ended the file, not the line at
  // fault.
  auto finish = [&](u32 line) {
    if (out->empty()) return true;
    const kxtest::FngBuilder& f = out->back().file;
    if (f.prints.empty() || f.profiles.empty())
      return kxSourceLineError(error, line, "a file has at least one print and one profile");
    if (!ordered(f.printIndex, f.prints.size()) || !ordered(f.profileIndex, f.profiles.size()))
      return kxSourceLineError(error, line, "an order names a record the file does not have");
    return true;
  };
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    if (word == "file") {
      // This must run before the push below, while back() is still the file being closed.
      if (!finish(src.number())) return false;
      KxFingerprintSample s;
      if (!(in >> s.path) || !(in >> std::ws).eof()) return src.fail("a file line names one path");
      out->push_back(std::move(s));
      continue;
    }
    if (out->empty()) return src.fail("a file line comes first");
    // Taken afresh for each line, since adding a file can move the vector's elements.
    kxtest::FngBuilder& file = out->back().file;
    if (word == "tuning") {
      if (!readTuning(in, &file))
        return src.fail("tuning <dust radius> <remove radius> <camera z> <pan speed> <start motion> <powder> <few> "
                        "<some> <minimum>");
    } else if (word == "print") {
      kxtest::FngPrint p;
      if (!readPrint(in, &p))
        return src.fail("print <hit id> <x> <y> <pixels> <person file> [change <id>] [tuto] [image <path>]");
      file.prints.push_back(p);
    } else if (word == "profile") {
      kxtest::FngProfile p;
      if (!readProfile(in, &p)) return src.fail("profile <person file> shown|hidden [image <path>]");
      file.profiles.push_back(p);
    } else if (word == "order") {
      std::string table;
      in >> table;
      std::vector<u32>* order = table == "prints" ? &file.printIndex : table == "profiles" ? &file.profileIndex : nullptr;
      if (!order || !readOrder(in, order)) return src.fail("order prints|profiles <record number>...");
    } else {
      return src.fail("a line starts with file, tuning, print, profile or order");
    }
  }
  // No file line follows the last file, so it is checked here.
  return finish(src.number());
}

bool writeSampleFingerprints(KxBundle& bundle) {
  std::vector<KxFingerprintSample> files;
  if (!bundle.parseSource("investigation/fingerprints.txt", [&](const std::string& text, std::string* error) {
        return kxParseFingerprints(text, &files, error);
      }))
    return false;
  return bundle.writeEach(&rFinger::DTI, files);
}
