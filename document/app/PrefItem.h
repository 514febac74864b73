// Preference items: a 16-bit id, a flags byte and a value that takes its
// built-in default on first read, so an item nobody changed costs nothing
// and the changed flag tells a host which preferences to store.
#ifndef SCX_DOCUMENT_PREFITEM_H
#define SCX_DOCUMENT_PREFITEM_H

#include <cstdint>

#include "core/strings/AtomString.h"
#include "core/values/Color.h"

namespace scx {

class CPrefItem {
 public:
  static constexpr uint8_t kPresent = 0x01;
  static constexpr uint8_t kChanged = 0x02;
  // Set on the items of the user's name forms (112, 113) when they are made.
  static constexpr uint8_t kNameForm = 0x04;

  uint8_t GetFlags() const { return flags_; }
  uint16_t GetId() const { return id_; }
  bool IsPresent() const { return (flags_ & kPresent) != 0; }
  bool IsChanged() const { return (flags_ & kChanged) != 0; }
  void SetFlags(uint8_t flags) { flags_ = flags; }

  // The built-in numeric default of a preference; 0 for ids not in the table.
  static uint32_t NumericDefault(uint16_t id);

 protected:
  explicit CPrefItem(uint16_t id);
  // Id 0 never loads a default.
  bool NeedsDefault() const { return !IsPresent() && id_ != 0; }
  void MarkSet() { flags_ |= kPresent | kChanged; }

  uint8_t flags_ = 0;
  uint16_t id_ = 0;
};

class CShortPrefItem : public CPrefItem {
 public:
  explicit CShortPrefItem(uint16_t id = 0) : CPrefItem(id) {}
  uint16_t Get();
  void LoadDefault();
  uint16_t Set(uint16_t value);
  uint16_t SetBits(uint16_t mask);
  // A mask of all ones (-1) changes nothing.
  uint16_t ClearBits(uint16_t mask);

 private:
  uint16_t value_ = 0;
};

class CLongPrefItem : public CPrefItem {
 public:
  explicit CLongPrefItem(uint16_t id = 0) : CPrefItem(id) {}
  uint32_t Get();
  void LoadDefault();
  uint32_t Set(uint32_t value);

 private:
  uint32_t value_ = 0;
};

class CPairPrefItem : public CPrefItem {
 public:
  explicit CPairPrefItem(uint16_t id = 0) : CPrefItem(id) {}
  const CColor& Get();
  void LoadDefault();
  void Set(const CColor& color);

 private:
  CColor value_{0, 0, 0, CColor::kAbsentSide};
};

class CTextPrefItem : public CPrefItem {
 public:
  explicit CTextPrefItem(uint16_t id = 0) : CPrefItem(id) {}
  CTextPrefItem(const CTextPrefItem&) = delete;
  CTextPrefItem& operator=(const CTextPrefItem&) = delete;
  const char* Get();
  int32_t GetAtom();
  void LoadDefault();
  void Set(const char* text);

 private:
  CAtomString value_;
};

}  // namespace scx

#endif
