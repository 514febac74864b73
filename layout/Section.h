// Sections ('Sect') and index sections ('Isec'): elements anchored in text
// that the foundry's section manager keeps. A section names the page
// layout that shows the story it stands in, and carries a colour and a
// text; an index section adds four texts and two settings.
#ifndef SCX_LAYOUT_SECTION_H
#define SCX_LAYOUT_SECTION_H

#include <cstdint>

#include "core/object/ElementBase.h"
#include "core/object/ObjectStream.h"
#include "core/strings/AtomString.h"
#include "core/values/Color.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CAnchorPosition;
class CTextPosition;
struct CReadContext;

class CSection : public CElementBase, public CHeapAllocated {
 public:
  static constexpr uint16_t kClassId = 136;
  static constexpr uint32_t kTag = RecordTag("Sect");
  static constexpr uint16_t kSectionFlag = 0x1;

  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  // None when it cannot be allocated.
  static CObjRef Create();
  // Element base section, flags, layout, colour, text, extension blocks.
  CSection(CObjectStream& stream, CObjectHandle& handle);
  CSection(VersionCopyTag tag, CSection& original);
  ~CSection() override;
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;
  // A section element referring to this section.
  void InsertAnchorToken(uint32_t token, CAnchorPosition* position) override;
  // The foundry's section list.
  CContainerManager* GetContainerManager() override;
  virtual bool IsIndexSection() const { return false; }

  uint16_t Flags() const { return flags_; }
  const CColor& GetColor() const { return color_; }
  const CAtomString& GetText() const { return text_; }
  // None when the reference names no layout that can show a content.
  CObjectHandle* GetLayout() const;
  // Each under the before-modify hook, only when the value changes.
  void SetColor(const CColor& color);
  // A null or empty text leaves none.
  void SetText(const char* text);
  // Only a layout that can show a content is taken (none clears it): it
  // shows the story the section stands in and holds it. False for any
  // other object.
  bool SetLayout(CObjectHandle* layout);
  // Bit 0 on or off; newly set, the division information of the document
  // the section belongs to, and every ancestor's, is marked.
  void SetGroupStart(bool on);
  // The anchor of the next section when it stands in the same story, else
  // the end of this section's story; false without an anchor.
  bool GetEndPosition(CTextPosition& out) const;

  static CSection* Of(CObjectHandle* handle);
  // The section in which a text position stands, through the foundry's
  // section list; none until sections keep the text they start.
  static CSection* FindHolding(const CAnchorPosition& position);

 protected:
  CSection() = default;
  // An index section reads on before the closing blocks.
  CSection(CObjectStream& stream, CObjectHandle& handle, bool closing);
  // The 'Sect' fields after the element base, without the closing 0.
  void WriteSectionFields(CObjectStream& stream);
  void ShowAnchorStory();

 private:
  template <typename T, typename... Args>
  friend CObjRef CreateHeapObject(Args&&... args);
  uint16_t flags_ = 0;
  CPinnedObjRef layout_;
  CColor color_{0, 0, 0, CColor::kLightGrey};
  CAtomString text_;
};

class CIndexSection : public CSection {
 public:
  static constexpr uint16_t kClassId = 48;
  static constexpr uint32_t kTag = RecordTag("Isec");
  static constexpr uint16_t kNewIndexFlags = 0x1;
  static constexpr int kTextCount = 4;

  static CObjRef Create();
  // The section's fields, the four texts, the setting, the index flags,
  // extension blocks.
  CIndexSection(CObjectStream& stream, CObjectHandle& handle);
  CIndexSection(VersionCopyTag tag, CIndexSection& original);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  bool IsIndexSection() const override { return true; }

  uint16_t IndexFlags() const { return indexFlags_; }
  uint16_t Setting() const { return setting_; }
  // Texts 0 to 3: first, second, third, fourth.
  const CAtomString& GetIndexText(int which) const { return texts_[which]; }
  // Each under the before-modify hook, only when the value changes.
  void SetIndexFlags(uint16_t flags);
  void SetSetting(uint16_t setting);
  void SetIndexText(int which, const char* text);

 private:
  CIndexSection() = default;
  template <typename T, typename... Args>
  friend CObjRef CreateHeapObject(Args&&... args);
  CAtomString texts_[kTextCount];
  uint16_t setting_ = 0;
  uint16_t indexFlags_ = kNewIndexFlags;
};

}  // namespace scx

#endif
