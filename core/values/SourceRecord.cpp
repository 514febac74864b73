/*
 * Reads, writes and shares the source object behind a record. A record's read takes the name, two
 * texts and a kind, then builds the object through MakeTyped, which gets its name part from the
 * installed maker or the plain one. Records hold the object by raw pointer and count their shares
 * inside it, so the pointer changes only in SetSourceObject and CopyFrom. A maker must be set
 * before the objects meant to use it are made, since existing name parts are not rebuilt.
 */
#include "core/values/SourceRecord.h"

#include <new>
#include <string>
#include <vector>

#include "core/object/ObjectStream.h"

namespace scx {
namespace {

// Kind 2 stores one more terminating word after its items.
constexpr uint16_t kKindWithExtraBlock = 2;
constexpr uint16_t kKindWithExtraText = 5;
// The setting, the item count and the terminating word, two bytes each.
constexpr size_t kTypedFixedSize = 6;
constexpr size_t kExtraBlockSize = 2;

class CPlainSourceName final : public CSourceNamePart {
 public:
  // CSourceRecord::Read passes null for the second text, so null is ordinary input here and
  // becomes an empty text.
  CPlainSourceName(const char* name, const char* second) : name_(name ? name : ""), second_(second ? second : "") {}
  const char* GetName() const override { return name_.GetText(); }
  const char* GetSecondText() const override { return second_.GetText(); }

 private:
  CDynString name_;
  CDynString second_;
};

std::unique_ptr<CSourceNamePart> MakePlainSourceName(const char* name, const char* second) {
  return std::unique_ptr<CSourceNamePart>(new (std::nothrow) CPlainSourceName(name, second));
}

// One maker for the whole process; null selects the plain one.
SourceNameMaker g_nameMaker = nullptr;

// A string field of any stored length into text. The buffer is the
// thread's own, made once: a list can hold thousands of items, each with
// a text.
bool ReadStringField(CObjectStream& stream, std::string& text) {
  thread_local std::vector<char> buffer(kDynStringMaxCapacity);
  if (!stream.ReadStringLimited(buffer.data(), buffer.size())) return false;
  // The text ends at the first null character, so whatever an earlier, longer string left further
  // on in the buffer is not taken.
  text.assign(buffer.data());
  return true;
}

}  // namespace

void SetSourceNameMaker(SourceNameMaker maker) { g_nameMaker = maker; }

std::unique_ptr<CSourceNamePart> MakeSourceName(const char* name, const char* second) {
  return g_nameMaker ? g_nameMaker(name, second) : MakePlainSourceName(name, second);
}

CSourceItem::CSourceItem(const char* name, const char* text, uint16_t value) : text_(text), value_(value) {
  InitWithText(name);
}

// value_ is read in place, so a failure in the trailing blocks leaves it changed; ReadTyped then
// gives up the whole object.
bool CSourceItem::Read(CObjectStream& stream) {
  std::string text;
  if (!ReadInit(stream) || !ReadStringField(stream, text) || !stream.ReadU16(value_) || !stream.SkipExtensionBlocks())
    return false;
  text_.AssignText(text.c_str());
  return true;
}

void CSourceItem::Write(CObjectStream& stream) const {
  CNamedListNode::Write(stream);
  stream.WriteString(text_.GetText());
  stream.WriteU16(value_);
  stream.WriteEndOfBlocks();
}

size_t CSourceItem::StoredSize(CObjectStream& stream) const {
  // The 4 is two bytes for value_ and two for the terminating word.
  return stream.StringFieldSize(text_.GetText()) + CNamedListNode::StoredSize(stream) + 4;
}

std::unique_ptr<CSourceObject> CSourceObject::MakeBase(const char* name) { return MakeTyped(kBaseKind, name, nullptr); }

// Kind 0 is accepted because MakeBase comes through here. A kind above 5 or a failed allocation
// answers null, and the unique_ptr frees the half-made object.
std::unique_ptr<CSourceObject> CSourceObject::MakeTyped(uint16_t kind, const char* name, const char* second) {
  if (kind > kLastKind) return nullptr;
  std::unique_ptr<CSourceObject> object(new (std::nothrow) CSourceObject(kind));
  if (!object) return nullptr;
  object->name_ = MakeSourceName(name, second);
  if (!object->name_) return nullptr;
  if (kind == kKindWithExtraText) {
    object->extra_.reset(new (std::nothrow) CDynString());
    if (!object->extra_) return nullptr;
  }
  return object;
}

std::unique_ptr<CSourceObject> CSourceObject::ReadTyped(CObjectStream& stream, uint16_t kind, const char* name,
                                                        const char* second) {
  // Write stores no object fields for the base kind, so there is nothing to read for it.
  if (kind == kBaseKind) return nullptr;
  std::unique_ptr<CSourceObject> object = MakeTyped(kind, name, second);
  uint16_t count = 0;
  if (!object || !stream.ReadU16(object->storedSetting_) || !stream.ReadU16(count)) return nullptr;
  for (uint16_t i = 0; i < count; ++i) {
    auto* item = new (std::nothrow) CSourceItem();
    if (!item) return nullptr;
    // The item joins the list before its read can fail, so no path leaves it outside the object.
    object->items_.Append(item);
    if (!item->Read(stream)) return nullptr;
  }
  if (!stream.SkipExtensionBlocks()) return nullptr;
  if (kind == kKindWithExtraBlock && !stream.SkipExtensionBlocks()) return nullptr;
  return object;
}

// Must stay in step with Write. A kind 2 object without items takes 6 + 2 = 8 bytes: setting,
// count and two terminating words.
size_t CSourceObject::StoredSize(CObjectStream& stream) const {
  size_t size = kTypedFixedSize + (kind_ == kKindWithExtraBlock ? kExtraBlockSize : 0);
  for (CListNode* node = items_.First(); node; node = node->GetNext())
    size += static_cast<CSourceItem*>(node)->StoredSize(stream);
  return size;
}

void CSourceObject::Write(CObjectStream& stream) const {
  stream.WriteU16(storedSetting_);
  stream.WriteU16(items_.Count());
  for (CListNode* node = items_.First(); node; node = node->GetNext()) static_cast<CSourceItem*>(node)->Write(stream);
  stream.WriteEndOfBlocks();
  if (kind_ == kKindWithExtraBlock) stream.WriteEndOfBlocks();
}

const char* CSourceObject::GetName() const { return name_ ? name_->GetName() : ""; }

// A count of 0 means one holder. With two records the count is 1: the first to let go brings it to
// 0 and gets false, the second gets true and deletes.
bool CSourceObject::Unshare() {
  if (shareCount_ == 0) return true;
  --shareCount_;
  return false;
}

void CSourceRecord::SetSourceObject(std::unique_ptr<CSourceObject> object) {
  if (source_ && source_->Unshare()) delete source_;
  source_ = object.release();
}

// The pointer is null afterwards, so the destructor can run after an explicit call without giving
// up a second share. value_ and origin_ keep their values.
void CSourceRecord::Destroy() {
  SetSourceObject(nullptr);
  first_.Release();
  second_.Release();
  unstoredText_.Empty();
}

void CSourceRecord::CopyFrom(const CSourceRecord& other) {
  if (&other == this) return;
  // When both records already share one object with count 1, this makes it 2 and the next line
  // brings it back to 1.
  if (other.source_) other.source_->Share();
  SetSourceObject(nullptr);
  source_ = other.source_;
  first_.Assign(other.first_);
  second_.Assign(other.second_);
  value_ = other.value_;
  origin_ = other.origin_;
  unstoredWord_ = other.unstoredWord_;
  unstoredText_.Assign(other.unstoredText_);
  unstoredLong_ = other.unstoredLong_;
}

bool CSourceRecord::Read(CObjectStream& stream) {
  std::string name;
  CAtomString first;
  CAtomString second;
  uint16_t kind = 0;
  if (!ReadStringField(stream, name) || !first.ReadNarrow(stream) || !second.Read(stream) || !stream.ReadU16(kind))
    return false;
  std::unique_ptr<CSourceObject> object;
  // Any other kind has no object fields read: a name then makes a base object, and an empty name
  // leaves the record without one.
  if (kind >= 1 && kind <= CSourceObject::kLastKind) {
    object = CSourceObject::ReadTyped(stream, kind, name.c_str(), nullptr);
    if (!object) return false;
  } else if (!name.empty()) {
    object = CSourceObject::MakeBase(name.c_str());
    if (!object) return false;
  }
  uint16_t value = 0;
  if (!stream.ReadU16(value) || !stream.SkipExtensionBlocks()) return false;
  // The record is first touched here, after the last read that can fail.
  SetSourceObject(std::move(object));
  first_.Assign(first);
  second_.Assign(second);
  value_ = value;
  if (!name.empty()) origin_ = kNamedOrigin;
  return true;
}

void CSourceRecord::Write(CObjectStream& stream) const {
  stream.WriteString(GetSourceName());
  first_.WriteNarrow(stream);
  second_.Write(stream);
  uint16_t kind = GetKind();
  stream.WriteU16(kind);
  // GetKind answers 0 without an object, so source_ cannot be null here.
  if (kind != CSourceObject::kBaseKind) source_->Write(stream);
  stream.WriteU16(value_);
  stream.WriteEndOfBlocks();
}

}  // namespace scx
