// Where a document came from, as the user-interface document record keeps
// it: a source record naming a typed source object (kinds 0 to 5) with its
// name, items and settings. Copies of a record share the object.
#ifndef SCX_CORE_VALUES_SOURCERECORD_H
#define SCX_CORE_VALUES_SOURCERECORD_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/containers/IntrusiveList.h"
#include "core/strings/AtomString.h"
#include "core/strings/DynString.h"
#include "core/values/NamedListNode.h"

namespace scx {

class CObjectStream;

// The name part of a source object. The user-interface layer keeps host
// values in it that it releases through the engine, so it installs a maker
// of its own at start-up; without one the texts alone are kept.
class CSourceNamePart {
 public:
  virtual ~CSourceNamePart() = default;
  virtual const char* GetName() const = 0;
  virtual const char* GetSecondText() const = 0;
};

using SourceNameMaker = std::unique_ptr<CSourceNamePart> (*)(const char* name, const char* second);
void SetSourceNameMaker(SourceNameMaker maker);
// Null without memory.
std::unique_ptr<CSourceNamePart> MakeSourceName(const char* name, const char* second);

class CSourceItem : public CNamedListNode {
 public:
  CSourceItem() = default;
  CSourceItem(const char* name, const char* text, uint16_t value);

  bool Read(CObjectStream& stream);
  void Write(CObjectStream& stream) const;
  size_t StoredSize(CObjectStream& stream) const;

  const CDynString& GetText() const { return text_; }
  uint16_t GetValue() const { return value_; }

 private:
  CDynString text_;
  uint16_t value_ = 0;
};

class CSourceObject {
 public:
  static constexpr uint16_t kBaseKind = 0;
  static constexpr uint16_t kLastKind = 5;

  // Settings the user-interface layer keeps in memory; never stored.
  struct Settings {
    uint16_t word = 0;
    uint32_t first = 0;
    uint32_t made = 1;
    CIntrusiveList list;
    uint32_t second = 0;
    CDynString text;
    uint16_t secondWord = 0;
    uint32_t third = 0;
  };

  // The base object, made only for a name read without a typed object.
  static std::unique_ptr<CSourceObject> MakeBase(const char* name);
  // A typed object (kinds 1 to 5) with that name, its setting and items
  // read from the stream; null when they cannot be read.
  static std::unique_ptr<CSourceObject> ReadTyped(CObjectStream& stream, uint16_t kind, const char* name,
                                                  const char* second);
  // A typed object made in memory.
  static std::unique_ptr<CSourceObject> MakeTyped(uint16_t kind, const char* name, const char* second);

  uint16_t GetKind() const { return kind_; }
  // The bytes Write stores.
  size_t StoredSize(CObjectStream& stream) const;
  void Write(CObjectStream& stream) const;

  const char* GetName() const;
  const CSourceNamePart* GetNamePart() const { return name_.get(); }
  CIntrusiveList& Items() { return items_; }
  uint16_t GetStoredSetting() const { return storedSetting_; }
  void SetStoredSetting(uint16_t setting) { storedSetting_ = setting; }
  Settings& GetSettings() { return settings_; }
  // Kind 5's extra string.
  CDynString* GetExtraText() { return extra_.get(); }

  uint16_t GetShareCount() const { return shareCount_; }
  void Share() { ++shareCount_; }
  // True when the caller held the last share and must delete the object.
  bool Unshare();

 private:
  explicit CSourceObject(uint16_t kind) : kind_(kind) {}

  uint16_t kind_;
  std::unique_ptr<CSourceNamePart> name_;
  CIntrusiveList items_;
  uint16_t storedSetting_ = 0;
  Settings settings_;
  uint16_t shareCount_ = 0;
  std::unique_ptr<CDynString> extra_;
};

class CSourceRecord {
 public:
  static constexpr uint16_t kNamedOrigin = 2;

  CSourceRecord() = default;
  ~CSourceRecord() { Destroy(); }
  CSourceRecord(const CSourceRecord&) = delete;
  CSourceRecord& operator=(const CSourceRecord&) = delete;

  // A failed read leaves the record as it was.
  bool Read(CObjectStream& stream);
  void Write(CObjectStream& stream) const;
  // Gives up the share of the source object (the last share deletes it),
  // then the texts.
  void Destroy();
  // Shares the other's source object and copies everything else.
  void CopyFrom(const CSourceRecord& other);

  CSourceObject* GetSourceObject() const { return source_; }
  // Takes the object (its share count as it stands) in place of the current one.
  void SetSourceObject(std::unique_ptr<CSourceObject> object);
  const char* GetSourceName() const { return source_ ? source_->GetName() : ""; }
  uint16_t GetKind() const { return source_ ? source_->GetKind() : 0; }
  CAtomString& FirstText() { return first_; }
  CAtomString& SecondText() { return second_; }
  uint16_t GetValue() const { return value_; }
  void SetValue(uint16_t value) { value_ = value; }
  uint16_t GetOrigin() const { return origin_; }

 private:
  CAtomString first_;
  CAtomString second_;
  uint16_t value_ = 0;
  CSourceObject* source_ = nullptr;
  uint16_t origin_ = 0;
  uint16_t unstoredWord_ = 0;
  CDynString unstoredText_;
  uint32_t unstoredLong_ = 0;
};

}  // namespace scx

#endif
