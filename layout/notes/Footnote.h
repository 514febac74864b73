// A footnote or endnote ('FNot'): a text element that owns the story of
// the note's text. Its kind says where that text goes (0x80 marks an
// endnote). The foundry's endnote manager keeps the notes it makes; their
// placement in note tables comes with the manager's placing.
#ifndef SCX_LAYOUT_FOOTNOTE_H
#define SCX_LAYOUT_FOOTNOTE_H

#include <cstdint>

#include "core/object/ElementBase.h"
#include "core/object/ObjectStream.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CObjectOwner;
class CAnchorPosition;
struct CReadContext;

class CFootnote : public CElementBase, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 53;
  static constexpr uint32_t kTag = RecordTag("FNot");
  static constexpr uint16_t kEndnote = 0x80;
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
  // Notes are not filed by container yet.
  CContainerManager* GetContainerManager() override { return nullptr; }

  uint16_t Kind() const { return kind_; }
  uint16_t Number() const { return number_; }
  // None when the reference names no story.
  CObjectHandle* Story() const;
  // The old story loses the note flag, the new one gets it.
  void SetStory(CObjectHandle* story);

  static CFootnote* Of(CObjectHandle* handle);
  // The note kind of a host's note type: 2 gives 1, 3 132, 4 196, 5 130,
  // 6 194, 7 131, 8 195, anything else 0.
  static uint16_t NoteKindFromApiType(int16_t apiType);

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
