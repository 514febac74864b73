// Sections ('Sect') and index sections ('Isec'): elements anchored in text
// that the foundry's section manager keeps, each with a colour and a text.
// Their layouts, setters and stored form come with the layout model's
// sections.
#ifndef SCX_LAYOUT_SECTION_H
#define SCX_LAYOUT_SECTION_H

#include <cstdint>

#include "core/object/ElementBase.h"
#include "core/strings/AtomString.h"
#include "core/values/Color.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CAnchorPosition;

class CSection : public CElementBase, public CHeapAllocated {
 public:
  static constexpr uint16_t kClassId = 136;
  static constexpr uint16_t kSectionFlag = 0x1;

  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  // None when it cannot be allocated.
  static CObjRef Create();
  uint16_t GetClassId() const override { return kClassId; }
  // Sections are not filed by container yet.
  CContainerManager* GetContainerManager() override { return nullptr; }
  virtual bool IsIndexSection() const { return false; }

  uint16_t Flags() const { return flags_; }
  const CColor& GetColor() const { return color_; }
  const CAtomString& GetText() const { return text_; }

  static CSection* Of(CObjectHandle* handle);
  // The section in which a text position stands, through the foundry's
  // section list; none until sections keep the text they start.
  static CSection* FindHolding(const CAnchorPosition& position);

 protected:
  explicit CSection(uint16_t flags = 0) : flags_(flags) {}

 private:
  template <typename T, typename... Args>
  friend CObjRef CreateHeapObject(Args&&... args);
  uint16_t flags_;
  CColor color_{0, 0, 0, CColor::kLightGrey};
  CAtomString text_;
};

class CIndexSection : public CSection {
 public:
  static constexpr uint16_t kClassId = 48;
  static constexpr uint16_t kNewFlags = 0x1;

  static CObjRef Create();
  uint16_t GetClassId() const override { return kClassId; }
  bool IsIndexSection() const override { return true; }

 private:
  CIndexSection() : CSection(kNewFlags) {}
  template <typename T, typename... Args>
  friend CObjRef CreateHeapObject(Args&&... args);
};

}  // namespace scx

#endif
