/*
 * Supplies preference values on demand, from tables keyed by id. A getter loads the default when
 * the item is not yet present, and later reads use the stored value. Loading marks an item present
 * only, while setters also mark it changed, which keeps untouched defaults apart from values
 * somebody set. The four item classes share this scheme and differ in how a default is turned into
 * their value.
 */
#include "document/app/PrefItem.h"

#include "core/runtime/Directories.h"
#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"

namespace scx {
namespace {

constexpr uint16_t kNameFormIds[] = {112, 113};

struct NumericDefault {
  uint16_t id;
  uint32_t value;
};

// Ids not listed default to 0.
constexpr NumericDefault kNumericDefaults[] = {
    {46, 45},
    {192, 2},
    {193, 0x10},
    {194, 0x10000},
};

struct ColorDefault {
  uint16_t first;
  uint16_t last;
  CColor color;
};

constexpr uint16_t kFull = 0xFFFF;

// Both ends of a range belong to it, so 70 and 85 get the same color. The search runs through the
// whole table and a later match would win; the ranges must stay disjoint for the order not to
// matter.
const ColorDefault kColorDefaults[] = {
    {100, 100, CColor(kFull, kFull, 0)},
    {195, 195, CColor(0, 0, 0, CColor::kBlue)},
    {196, 196, CColor(0, 0, 0, CColor::kShadowDefault)},
    {198, 198, CColor(0, 0, 0, CColor::kShadowDefault)},
    {197, 197, CColor(0, 0, 0, CColor::kRed)},
    {10, 10, CColor(0, kFull, kFull)},
    {30, 30, CColor(0, kFull, kFull)},
    {14, 14, CColor(kFull, kFull, 0)},
    {70, 85, CColor(kFull, kFull, kFull)},
    {169, 169, CColor(0, 0, 0, CColor::kLightGrey)},
};

enum class TextSource : uint8_t { kLiteral, kResource, kDirectory, kDateField };

struct TextDefault {
  uint16_t id;
  TextSource source;
  uint32_t number;  // string id or directory kind
  const char* text;
};

// For kLiteral only text is used, for the other sources only number. An id must appear once, as
// the search stops at the first match.
constexpr TextDefault kTextDefaults[] = {
    {11, TextSource::kDateField, 6073, nullptr},
    {18, TextSource::kDirectory, 24, nullptr},
    {19, TextSource::kDirectory, 27, nullptr},
    {20, TextSource::kDirectory, 25, nullptr},
    {21, TextSource::kDirectory, 13, nullptr},
    {22, TextSource::kDirectory, 26, nullptr},
    {33, TextSource::kDirectory, 38, nullptr},
    {172, TextSource::kDirectory, 69, nullptr},
    {43, TextSource::kLiteral, 0, "45,47,48,49,43,50,51"},
    {55, TextSource::kResource, 10840, nullptr},
    {64, TextSource::kResource, 13646, nullptr},
    {102, TextSource::kResource, 6023, nullptr},
    {106, TextSource::kResource, 6012, nullptr},
    {107, TextSource::kLiteral, 0, "1"},
};

const TextDefault* FindTextDefault(uint16_t id) {
  for (const TextDefault& entry : kTextDefaults) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

void LoadTextDefault(const TextDefault& entry, CDynString& out) {
  switch (entry.source) {
    case TextSource::kLiteral:
      out.Append(entry.text);
      break;
    case TextSource::kResource:
      LoadResourceString(entry.number, out);
      break;
    case TextSource::kDirectory:
      GetDirectoryPath(out, static_cast<uint16_t>(entry.number));
      break;
    // Builds a field expression, not a date: "Now() %FL" followed directly by the resource string.
    case TextSource::kDateField: {
      CDynString date;
      LoadResourceString(entry.number, date);
      out.Append("Now()");
      out.Append(" %FL");
      out.Append(date.GetText());
      break;
    }
  }
}

}  // namespace

CPrefItem::CPrefItem(uint16_t id) : id_(id) {
  for (uint16_t nameForm : kNameFormIds) {
    if (id == nameForm) flags_ |= kNameForm;
  }
}

uint32_t CPrefItem::NumericDefault(uint16_t id) {
  for (const auto& entry : kNumericDefaults) {
    if (entry.id == id) return entry.value;
  }
  return 0;
}

uint16_t CShortPrefItem::Get() {
  if (NeedsDefault()) LoadDefault();
  return value_;
}

void CShortPrefItem::LoadDefault() {
  // Only the low 16 bits survive: id 193 gives 0x10, but the 0x10000 of id 194 would become 0 and
  // needs a long item.
  value_ = static_cast<uint16_t>(NumericDefault(id_));
  flags_ |= kPresent;
}

uint16_t CShortPrefItem::Set(uint16_t value) {
  // No default is loaded for the comparison. Setting id 46 to 45 on an unread item marks it
  // changed, but after a Get has loaded the default 45 the same call changes nothing.
  if (!IsPresent() || value_ != value) {
    value_ = value;
    MarkSet();
  }
  return value_;
}

uint16_t CShortPrefItem::SetBits(uint16_t mask) {
  // The default has to be in place first, or its bits would be missing from the combined value.
  if (NeedsDefault()) LoadDefault();
  if (mask != 0) {
    value_ = static_cast<uint16_t>(value_ | mask);
    flags_ |= kChanged;
  }
  return value_;
}

uint16_t CShortPrefItem::ClearBits(uint16_t mask) {
  if (NeedsDefault()) LoadDefault();
  // The mask names the bits to keep, not those to clear: 0xFFFE clears bit 0, and 0 clears the
  // whole value.
  if (mask != 0xFFFF) {
    value_ = static_cast<uint16_t>(value_ & mask);
    flags_ |= kChanged;
  }
  return value_;
}

uint32_t CLongPrefItem::Get() {
  if (NeedsDefault()) LoadDefault();
  return value_;
}

void CLongPrefItem::LoadDefault() {
  value_ = NumericDefault(id_);
  flags_ |= kPresent;
}

uint32_t CLongPrefItem::Set(uint32_t value) {
  if (!IsPresent() || value_ != value) {
    value_ = value;
    MarkSet();
  }
  return value_;
}

const CColor& CPairPrefItem::Get() {
  if (NeedsDefault()) LoadDefault();
  return value_;
}

void CPairPrefItem::LoadDefault() {
  value_ = CColor();
  // The numeric default is the starting point, 0 for most ids; a matching color entry then
  // replaces it.
  value_.Init(static_cast<uint16_t>(NumericDefault(id_)));
  for (const ColorDefault& entry : kColorDefaults) {
    if (id_ >= entry.first && id_ <= entry.last) value_ = entry.color;
  }
  flags_ |= kPresent;
}

void CPairPrefItem::Set(const CColor& color) {
  if (!IsPresent() || !value_.Equals(color)) {
    value_ = color;
    MarkSet();
  }
}

const char* CTextPrefItem::Get() {
  if (NeedsDefault()) LoadDefault();
  return value_.GetText();
}

int32_t CTextPrefItem::GetAtom() {
  if (NeedsDefault()) LoadDefault();
  return value_.GetAtom();
}

void CTextPrefItem::LoadDefault() {
  flags_ |= kPresent;
  CDynString text;
  if (const TextDefault* entry = FindTextDefault(id_)) {
    LoadTextDefault(*entry, text);
  } else if (uint32_t number = NumericDefault(id_); number != 0) {
    LoadResourceString(number, text);
  }
  value_.SetText(text.GetText());
}

void CTextPrefItem::Set(const char* text) {
  // Texts are compared by atom, so equal texts need no character comparison.
  int32_t atom = InternAtom(text);
  if (IsPresent() && atom == value_.GetAtom()) {
    ReleaseAtom(atom);
    return;
  }
  MarkSet();
  value_.SetAtom(atom);
  // Balances the InternAtom call, as the early return does. It comes after SetAtom so that the
  // atom is not let go before value_ has received it.
  ReleaseAtom(atom);
}

}  // namespace scx
