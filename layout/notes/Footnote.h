// A footnote or endnote ('FNot'): a text element that owns the story of
// the note's text. Its kind says where that text goes (0x80 marks an
// endnote). The foundry's endnote manager files, numbers and places them.
#ifndef SCX_LAYOUT_FOOTNOTE_H
#define SCX_LAYOUT_FOOTNOTE_H

#include <cstdint>

#include "core/object/ElementBase.h"
#include "core/object/ObjectStream.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CObjectOwner;
class CAnchorPosition;
class CDocument;
class CFoundry;
struct CNoteNumbering;
struct CReadContext;

class CFootnote : public CElementBase, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 53;
  static constexpr uint32_t kTag = RecordTag("FNot");
  static constexpr uint16_t kEndnote = 0x80;
  // Asks for an endnote division of its own.
  static constexpr uint16_t kOwnDivision = 0x40;
  // A note neither numbered nor placed.
  static constexpr uint16_t kUnplaced = 0x20;
  // Comparisons of kinds look at these bits.
  static constexpr uint16_t kKindMask = 0x8f;
  static constexpr uint16_t kFootnote = 1;
  static constexpr uint16_t kDivisionEndnote = 130;
  static constexpr uint16_t kGroupEndnote = 131;
  static constexpr uint16_t kDocumentEndnote = 132;
  static constexpr uint16_t kDivisionEndnoteDivision = 194;
  static constexpr uint16_t kGroupEndnoteDivision = 195;
  static constexpr uint16_t kDocumentEndnoteDivision = 196;
  // Set on the story's content flags while a note refers to it.
  static constexpr uint16_t kNoteStoryFlag = 0x10;

  // A note owned by the foundry, number 0, with the story; none when it
  // cannot be made.
  static CObjRef Create(CObjectOwner* foundry, uint16_t kind, CObjectHandle* story);
  // Element base section, kind, number, story, extension blocks.
  CFootnote(CObjectStream& stream, CObjectHandle& handle);
  CFootnote(VersionCopyTag tag, CFootnote& original);
  ~CFootnote() override;
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;
  // A footnote-mark element referring to this note.
  void InsertAnchorToken(uint32_t token, CAnchorPosition* position) override;
  // The anchor story itself when it, or a content above it, is shown
  // first by a layout with option bit 14 or is a footnote table; else the
  // element base's container.
  CObjectHandle* GetContainer() override;
  // The foundry's endnote manager.
  CContainerManager* GetContainerManager() override;

  uint16_t Kind() const { return kind_; }
  uint16_t Number() const { return number_; }
  // The manager files the note again under its new kind.
  void SetKind(uint16_t kind);
  // Takes the text back from its place first.
  void ChangeKind(uint16_t kind);
  void SetNumber(uint16_t number);
  // The previous note's number + 1, or 0.
  void Renumber();
  // Within the list for footnotes and division endnotes, else on into the
  // following (preceding) divisions; each stored element once.
  CObjectHandle* GetNextNote();
  CObjectHandle* GetPreviousNote();
  // The number shown: number + start + the notes of the kind in earlier
  // divisions, as the numbering's continuation mode says.
  int32_t GetDisplayNumber();
  CNoteNumbering* GetNumberingRecord();
  // The document whose foundry owns the note; none.
  CDocument* GetDocument() const;
  CFoundry* GetFoundry() const;
  // The anchor or a content above it is shown first by a layout with
  // option bit 14, or is a footnote table.
  bool IsInNoteText();
  // None when the reference names no story.
  CObjectHandle* Story() const;
  // The old story loses the note flag, the new one gets it.
  void SetStory(CObjectHandle* story);
  // A text selection at the start of the story shown in the note's place;
  // none while the note is not placed or its place shows no story.
  CObjRef GetTextSelection();

  static CFootnote* Of(CObjectHandle* handle);
  // The note kind of a host's note type: 2 gives 1, 3 132, 4 196, 5 130,
  // 6 194, 7 131, 8 195, anything else 0.
  static uint16_t KindFromApiType(int16_t apiType);
  // The reverse; 1 for a kind outside the table.
  static int16_t ApiTypeFromKind(uint16_t kind);
  // "DivisionFootnote", "DivisionEndnote", "DivisionGroupEndnote",
  // "DocumentEndnote"; none for another kind.
  static const char* KindName(uint16_t kind);

 private:
  template <typename T, typename... Args>
  friend CObjRef CreateHeapObject(Args&&... args);
  CFootnote() = default;
  uint16_t kind_ = 0;
  uint16_t number_ = 0;
  CPinnedObjRef story_;
};

}  // namespace scx

#endif
