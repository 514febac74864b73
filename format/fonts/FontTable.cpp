/*
 * Interns font values as pairs of record indices and turns the pairs back into values. The upper
 * half of an id names a font record, which names its faces by index, and the lower half an
 * attribute record; 0 stands for none throughout. A save runs in a fixed order: the write marks
 * are reset, WriteFontId numbers the records each id uses, and Write then stores the numbered
 * records in that order. Read rebuilds the pools in the same order, so the ids stored earlier fit
 * without translation. Faces are classified on demand, and the result is kept in the face record.
 */
#include "format/fonts/FontTable.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/object/ObjectStream.h"
#include "core/strings/AtomTable.h"
#include "format/fonts/FontClassification.h"

namespace scx {
namespace {

// A name's text, copied out of the atom table before anything is interned
// (an intern may move the stored texts).
std::string TextOf(const CAtomString& name) {
  return name.GetAtom() == kNoAtom ? std::string() : std::string(name.GetText());
}

bool CopyAtom(const CAtomString& name, char* out, size_t length) {
  return MapFaceName(name.GetAtom() == kNoAtom ? "" : name.GetText(), out, length);
}

// The order and widths here must match ReadFontPart. The face names are not part of it: Write
// stores their numbers right after it.
void WriteFontPart(CObjectStream& stream, const CFontPart& part) {
  stream.WriteU8(part.set);
  stream.WriteU8(part.touched);
  stream.WriteU32(static_cast<uint32_t>(part.size));
  stream.WriteU16(part.fieldA);
  stream.WriteU16(part.fieldB);
  part.color.Write(stream);
  part.secondColor.Write(stream);
  stream.WriteEndOfBlocks();
}

// The first read that fails ends the chain, so on false the part may be half filled and the caller
// drops it.
bool ReadFontPart(CObjectStream& stream, CFontPart& part) {
  return stream.ReadU8(part.set) && stream.ReadU8(part.touched) && stream.ReadI32(part.size) &&
         stream.ReadU16(part.fieldA) && stream.ReadU16(part.fieldB) && part.color.Read(stream) &&
         part.secondColor.Read(stream) && stream.SkipExtensionBlocks();
}

void WriteAttributePart(CObjectStream& stream, const CFontAttributePart& part) {
  stream.WriteU16(part.values);
  stream.WriteU16(part.set);
  stream.WriteU16(part.touched);
  stream.WriteU8(part.selectorSet);
  stream.WriteU8(part.selectorTouched);
  stream.WriteU8(part.selectorA);
  stream.WriteU8(part.selectorB);
  stream.WriteEndOfBlocks();
}

bool ReadAttributePart(CObjectStream& stream, CFontAttributePart& part) {
  return stream.ReadU16(part.values) && stream.ReadU16(part.set) && stream.ReadU16(part.touched) &&
         stream.ReadU8(part.selectorSet) && stream.ReadU8(part.selectorTouched) && stream.ReadU8(part.selectorA) &&
         stream.ReadU8(part.selectorB) && stream.SkipExtensionBlocks();
}

// Ten 1s mean the face was asked about and has no classification, while ten 0s mean it was not
// asked yet; GetFacePanose asks again only for the second.
CPanose NoClassification() {
  CPanose panose;
  panose.fill(1);
  return panose;
}

}  // namespace

CFontTable::CFontTable() : fonts_(kGrowthStep), faces_(kGrowthStep), attributes_(kGrowthStep) {}

// Must run before the first WriteFontId of a save, or the numbers of the last save carry over into
// the new ids.
void CFontTable::ResetWriteMarks() {
  fonts_.ResetWriteMarks();
  faces_.ResetWriteMarks();
  attributes_.ResetWriteMarks();
}

void CFontTable::Destroy() {
  fonts_.FreeAll();
  faces_.FreeAll();
  attributes_.FreeAll();
}

uint16_t CFontTable::WriteMark(int pool) const {
  switch (pool) {
    case kFontPool: return fonts_.MarkedCount();
    case kFacePool: return faces_.MarkedCount();
    case kAttributePool: return attributes_.MarkedCount();
    default: return 0;
  }
}

uint16_t CFontTable::CountRecords(int pool) const {
  switch (pool) {
    case kFontPool: return fonts_.CountUsed();
    case kFacePool: return faces_.CountUsed();
    case kAttributePool: return attributes_.CountUsed();
    default: return 0;
  }
}

uint32_t CFontTable::AddFont(const CFontOverride& value) {
  uint32_t font = AddFontRecord(value);
  // Font record 3 with attribute record 5 gives 0x00030005. Each half is interned by itself, so
  // values that differ only in attributes share the font record.
  return font << 16 | FindOrAddAttributes(value);
}

// Looks without adding, so that AddFontRecord can search for an equal record before it changes the
// face pool.
uint16_t CFontTable::FaceIndexOf(const CAtomString& name) const {
  if (name.GetAtom() == kNoAtom) return 0;
  return FindFaceName(TextOf(name).c_str());
}

uint16_t CFontTable::InternFace(const CAtomString& name) {
  if (name.GetAtom() == kNoAtom) return 0;
  // Matches stored names only: a face that merely has this name in use is a different face to a
  // font record.
  return FindOrAddFaceName(TextOf(name).c_str(), nullptr, true);
}

uint16_t CFontTable::AddFontRecord(const CFontOverride& value) {
  const CFontPart part = value.FontPart();
  if (part.set == 0 && part.touched == 0) return 0;
  const bool hasFace = (part.set & CFontOverride::kFaceName) != 0;
  const bool hasSecond = (part.set & CFontOverride::kSecondFaceName) != 0;
  const uint16_t face = hasFace ? FaceIndexOf(value.FaceName()) : 0;
  const uint16_t second = hasSecond ? FaceIndexOf(value.SecondFaceName()) : 0;
  // A set face the table does not hold yet matches no record.
  const bool searchable = (!hasFace || face || value.FaceName().GetAtom() == kNoAtom) &&
                          (!hasSecond || second || value.SecondFaceName().GetAtom() == kNoAtom);
  // Index 0 stands both for an empty name and for a name the table lacks. Without this test a font
  // with an unknown face could match a record that has no face and take over its id.
  if (searchable) {
    for (uint16_t i = fonts_.FirstUsed(); i; i = fonts_.NextUsed(i)) {
      const FontRecord* record = fonts_.Get(i);
      if (record->part.Equals(part) && record->face == face && record->secondFace == second) return i;
    }
  }
  // The record is allocated before the faces are interned, so a full font pool returns 0 without
  // adding faces that no record uses.
  uint16_t index = fonts_.Allocate();
  if (!index) return 0;
  uint16_t newFace = hasFace ? InternFace(value.FaceName()) : 0;
  uint16_t newSecond = hasSecond ? InternFace(value.SecondFaceName()) : 0;
  FontRecord* record = fonts_.Get(index);
  record->part = part;
  record->face = newFace;
  record->secondFace = newSecond;
  return index;
}

// An empty part takes no record and gets 0. Any other part is compared whole with each record in
// use, so two values share an index only when every compared field agrees.
uint16_t CFontTable::FindOrAddAttributes(const CFontOverride& value) {
  const CFontAttributePart part = value.AttributePart();
  if (part.IsEmpty()) return 0;
  for (uint16_t i = attributes_.FirstUsed(); i; i = attributes_.NextUsed(i)) {
    if (*attributes_.Get(i) == part) return i;
  }
  uint16_t index = attributes_.Allocate();
  if (index) *attributes_.Get(index) = part;
  return index;
}

void CFontTable::GetFont(uint32_t id, CFontOverride& out) const {
  const FontRecord* font = fonts_.Get(static_cast<uint16_t>(id >> 16));
  if (!font) {
    out.Init();
  } else {
    out.SetFontPart(font->part);
    // Face index 0 yields no record and so an empty name; whether the name counts as set still
    // comes from the font part.
    const FaceRecord* face = faces_.Get(font->face);
    const FaceRecord* second = faces_.Get(font->secondFace);
    out.SetFaceNames(face ? face->stored : CAtomString(), second ? second->stored : CAtomString());
  }
  const CFontAttributePart* attributes = attributes_.Get(static_cast<uint16_t>(id));
  out.SetAttributePart(attributes ? *attributes : CFontAttributePart{});
}

void CFontTable::ResolveFontInfo(const uint32_t (&ids)[3], CFontInfo& out) const {
  CFontOverride value;
  for (int i = 0; i < 3; ++i) {
    // The base is applied even when its id is 0, while an override of 0 is skipped. The order
    // matters, since a later id writes over what an earlier one left in out.
    if (i > 0 && ids[i] == 0) continue;
    GetFont(ids[i], value);
    value.GetFontInfo(out);
  }
}

// Goes through the whole value because record indices mean nothing outside their own table. The
// target may gain font, face and attribute records.
uint32_t CFontTable::CopyFontId(uint32_t id, const CFontTable& source, CFontTable& target) {
  CFontOverride value;
  source.GetFont(id, value);
  return target.AddFont(value);
}

void CFontTable::WriteFontId(uint32_t id, CObjectStream& stream) {
  const uint16_t fontIndex = static_cast<uint16_t>(id >> 16);
  // Faces are marked along with their font, so they are numbered in the order the fonts are first
  // used. If font record 3 and attribute record 5 are the first marked since the reset, 0x00030005
  // is stored as 0x00010001.
  if (const FontRecord* record = fonts_.Get(fontIndex)) {
    faces_.MarkForWrite(record->face);
    faces_.MarkForWrite(record->secondFace);
  }
  const uint32_t font = fonts_.MarkForWrite(fontIndex);
  const uint32_t attributes = attributes_.MarkForWrite(static_cast<uint16_t>(id));
  stream.WriteU32(font << 16 | attributes);
}

bool CFontTable::ReadFontId(CObjectStream& stream, uint32_t& id) { return stream.ReadU32(id); }

uint16_t CFontTable::RawTextMarker(uint16_t recordIndex) const {
  const FontRecord* record = fonts_.Get(recordIndex);
  return record ? record->rawText : 0;
}

// Stores fonts, then faces, then attributes, each behind its count; Read depends on this order.
// Records that were never marked are left out.
void CFontTable::Write(CObjectStream& stream) {
  stream.WriteU16(fonts_.MarkedCount());
  for (uint16_t i = fonts_.FirstMarked(); i; i = fonts_.NextMarked(i)) {
    const FontRecord* record = fonts_.Get(i);
    WriteFontPart(stream, record->part);
    // The faces were numbered with the font's id; a face numbered here for
    // the first time is stored all the same.
    stream.WriteU16(faces_.MarkForWrite(record->face));
    stream.WriteU16(faces_.MarkForWrite(record->secondFace));
    stream.WriteEndOfBlocks();
  }
  // The face count can only be written now, since the font loop above may have marked further
  // faces.
  stream.WriteU16(faces_.MarkedCount());
  for (uint16_t i = faces_.FirstMarked(); i; i = faces_.NextMarked(i)) {
    // Classifies a face that was not asked about yet, so that the stored bytes carry the answer.
    // This changes the record, though not its number.
    GetFacePanose(i);
    const FaceRecord* record = faces_.Get(i);
    (record->inUse.GetAtom() != kNoAtom ? record->inUse : record->stored).Write(stream);
    WritePanose(stream, record->panose);
    stream.WriteEndOfBlocks();
  }
  // These two ends pair with the two skips Read makes after the faces; the attribute list closes
  // the same way.
  stream.WriteEndOfBlocks();
  stream.WriteEndOfBlocks();
  stream.WriteU16(attributes_.MarkedCount());
  for (uint16_t i = attributes_.FirstMarked(); i; i = attributes_.NextMarked(i))
    WriteAttributePart(stream, *attributes_.Get(i));
  stream.WriteEndOfBlocks();
  stream.WriteEndOfBlocks();
}

// Starts from new pools so that records get the numbers they were stored under. A false return
// leaves the records read so far in place, the old ones being gone already.
bool CFontTable::Read(CObjectStream& stream) {
  fonts_ = CRecordPool<FontRecord>(kGrowthStep);
  faces_ = CRecordPool<FaceRecord>(kGrowthStep);
  attributes_ = CRecordPool<CFontAttributePart>(kGrowthStep);

  uint16_t fontCount = 0;
  if (!stream.ReadU16(fontCount)) return false;
  for (uint16_t n = 0; n < fontCount; ++n) {
    // Face numbers are taken unchecked here because the faces follow later in the stream; the loop
    // after the faces checks them.
    FontRecord read;
    if (!ReadFontPart(stream, read.part) || !stream.ReadU16(read.face) || !stream.ReadU16(read.secondFace) ||
        !stream.SkipExtensionBlocks())
      return false;
    uint16_t index = fonts_.Allocate();
    if (!index) return false;
    *fonts_.Get(index) = read;
  }
  uint16_t faceCount = 0;
  if (!stream.ReadU16(faceCount)) return false;
  for (uint16_t n = 0; n < faceCount; ++n) {
    CAtomString inUse;
    CPanose panose{};
    if (!inUse.Read(stream) || !ReadPanose(stream, panose) || !stream.SkipExtensionBlocks()) return false;
    // Faces without a classification are asked again on demand.
    if (IsPanoseWithoutClassification(panose)) panose.fill(0);
    // The stored text is the name in use; mapped, it is the stored name
    // as well.
    uint16_t index = AddFaceName(nullptr, nullptr, &panose);
    if (!index) return false;
    faces_.Get(index)->stored.Assign(inUse);
    faces_.Get(index)->inUse.Assign(inUse);
  }
  if (!stream.SkipExtensionBlocks() || !stream.SkipExtensionBlocks()) return false;
  // Face numbers past the faces read name none.
  for (uint16_t i = fonts_.FirstUsed(); i; i = fonts_.NextUsed(i)) {
    FontRecord* record = fonts_.Get(i);
    if (!faces_.Get(record->face)) record->face = 0;
    if (!faces_.Get(record->secondFace)) record->secondFace = 0;
    record->rawText = 0;
  }
  uint16_t attributeCount = 0;
  if (!stream.ReadU16(attributeCount)) return false;
  for (uint16_t n = 0; n < attributeCount; ++n) {
    CFontAttributePart part;
    if (!ReadAttributePart(stream, part)) return false;
    uint16_t index = attributes_.Allocate();
    if (!index) return false;
    *attributes_.Get(index) = part;
  }
  return stream.SkipExtensionBlocks() && stream.SkipExtensionBlocks();
}

uint16_t CFontTable::FindFaceName(const char* name) const {
  const int32_t atom = name ? FindAtom(name) : kNoAtom;
  // Needed for more than speed: without it a name with no atom would match a face whose stored
  // name is empty.
  if (atom == kNoAtom) return 0;
  for (uint16_t i = faces_.FirstUsed(); i; i = faces_.NextUsed(i)) {
    if (faces_.Get(i)->stored.GetAtom() == atom) return i;
  }
  return 0;
}

uint16_t CFontTable::FindFaceNameAny(const char* name) const {
  const int32_t atom = name ? FindAtom(name) : kNoAtom;
  // Faces can lack a name in use, and a name with no atom would match the first of them.
  if (atom == kNoAtom) return 0;
  for (uint16_t i = faces_.FirstUsed(); i; i = faces_.NextUsed(i)) {
    const FaceRecord* record = faces_.Get(i);
    if (record->stored.GetAtom() == atom || record->inUse.GetAtom() == atom) return i;
  }
  return 0;
}

// The classification given is used only for a new face; a face already held keeps its own. With
// storedOnly false, a name in use matches too. A name without an atom gets 0 and adds nothing.
uint16_t CFontTable::FindOrAddFaceName(const char* name, const CPanose* panose, bool storedOnly) {
  CAtomString interned;
  interned.SetText(name);
  const int32_t atom = interned.GetAtom();
  if (atom == kNoAtom) return 0;
  for (uint16_t i = faces_.FirstUsed(); i; i = faces_.NextUsed(i)) {
    const FaceRecord* record = faces_.Get(i);
    if (record->stored.GetAtom() == atom || (!storedOnly && record->inUse.GetAtom() == atom)) return i;
  }
  // The mapping takes the name as it stands: both names are the name,
  // whole, so that the next lookup of a long name finds this face.
  return AddFaceName(name, name, panose);
}

// Adds without looking for a duplicate, so callers search first. A null inUse leaves the face
// without a name in use, and a null panose leaves ten 0s, to be classified on first demand.
uint16_t CFontTable::AddFaceName(const char* stored, const char* inUse, const CPanose* panose) {
  uint16_t index = faces_.Allocate();
  if (!index) return 0;
  FaceRecord* record = faces_.Get(index);
  record->stored.SetText(stored);
  if (inUse) record->inUse.SetText(inUse);
  if (panose) record->panose = *panose;
  return index;
}

bool CFontTable::GetFaceNameText(uint16_t index, char* out, size_t length) const {
  const FaceRecord* record = faces_.Get(index);
  if (!record) {
    MapFaceName("", out, length);
    return false;
  }
  return CopyAtom(record->stored, out, length);
}

bool CFontTable::GetFaceInUseText(uint16_t index, char (&out)[CFontInfo::kFaceNameSize]) const {
  const FaceRecord* record = faces_.Get(index);
  // On false the caller's buffer is left untouched, unlike in GetFaceNameText, which writes the
  // mapping of an empty name.
  if (!record || record->inUse.GetAtom() == kNoAtom) return false;
  return CopyAtom(record->inUse, out, sizeof out);
}

bool CFontTable::GetFaceInUse(const char* name, char (&out)[CFontInfo::kFaceNameSize]) {
  // A name the table lacks is added as both stored name and name in use, so asking can grow the
  // face pool.
  return GetFaceInUseText(FindOrAddFaceName(name, nullptr, false), out);
}

bool CFontTable::ResolveFaceName(const char* name, char (&out)[CFontInfo::kFaceNameSize]) {
  if (const FaceRecord* record = faces_.Get(FindFaceNameAny(name))) return CopyAtom(record->stored, out, sizeof out);
  // The new face keeps the mapped name as stored and the asked name as in use, which is why the
  // search above looks at both: the next ask for the same name finds this face. The buffer is
  // filled before the face is added, so the caller has its answer even when the pool is full.
  MapFaceName(name, out, sizeof out);
  CPanose panose{};
  GetPanoseForFace(name ? name : "", panose);
  AddFaceName(out, name, &panose);
  return true;
}

CPanose CFontTable::GetFacePanose(uint16_t index) {
  FaceRecord* record = faces_.Get(index);
  if (!record) return NoClassification();
  if (IsPanoseUnclassified(record->panose)) {
    const std::string name = TextOf(record->inUse.GetAtom() != kNoAtom ? record->inUse : record->stored);
    // If the service cannot be had, the ten 0s stay and the next call asks again. A false result
    // is kept as ten 1s, which ends the asking for this face.
    if (!GetPanoseForFace(name.c_str(), record->panose)) record->panose = NoClassification();
  }
  return record->panose;
}

CPanose CFontTable::StoredPanose(uint16_t index) const {
  const FaceRecord* record = faces_.Get(index);
  return record ? record->panose : NoClassification();
}

bool CFontTable::GetPanoseOfFace(const char* name, CPanose& out) {
  uint16_t index = FindFaceNameAny(name);
  // Never adds a face; on false out keeps what it held.
  if (!index) return false;
  out = GetFacePanose(index);
  return true;
}

void CFontTable::FillGenericPanose(const char* name, uint8_t pitchAndFamily) {
  uint16_t index = FindFaceName(name);
  if (!index) return;
  CPanose panose = GetFacePanose(index);
  if (!IsPanoseWithoutClassification(panose)) return;
  // The low bit is tested first and wins over the family: 0x11 becomes monospace although it lies
  // in the serif range, while 0x12 becomes serif and 0x22 sans serif. With the bit clear, values
  // outside both ranges leave the face without a classification.
  if (pitchAndFamily & 1) {
    SetMonospacePanose(panose);
  } else if (pitchAndFamily >= 16 && pitchAndFamily <= 31) {
    SetSerifPanose(panose);
  } else if (pitchAndFamily >= 32 && pitchAndFamily <= 47) {
    SetSansSerifPanose(panose);
  }
  faces_.Get(index)->panose = panose;
}

uint8_t CFontTable::GetPitchAndFamily(const char* name) {
  uint16_t index = FindFaceNameAny(name);
  if (!index) return 0x12;
  // May classify the face on the way, which is why the method is not const.
  return PitchAndFamilyFromPanose(GetFacePanose(index));
}

}  // namespace scx
