// Click-here blocks: a numbered, named story marker whose range shows a
// prompt until it is filled in. The prompt is a story of its own.
#ifndef SCX_TEXT_CHBLKMARKER_H
#define SCX_TEXT_CHBLKMARKER_H

#include <string>

#include "core/strings/AtomString.h"
#include "text/markers/StoryMarker.h"

namespace scx {

class CFoundry;

class CCHBlkMarker : public CStoryMarker {
 public:
  static constexpr uint16_t kClassId = 94;
  static constexpr uint32_t kTag = RecordTag("CHMk");
  static constexpr uint16_t kApiType = 608;
  // Block flags.
  static constexpr uint16_t kShowsPrompt = 0x1;
  static constexpr uint16_t kPromptPending = 0x2;
  static constexpr uint16_t kPromptsHidden = 0x10;
  static constexpr uint16_t kNewBlockFlags = 0xC;
  // Flags 0x2 and 0x80 are not stored.
  static constexpr uint16_t kStoredFlags = 0x7D;

  CCHBlkMarker() = default;
  CCHBlkMarker(CObjectStream& stream, CObjectHandle& handle);
  CCHBlkMarker(VersionCopyTag tag, CCHBlkMarker& original);
  ~CCHBlkMarker() override;
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;
  CObjRef NewOfSameClass() const override { return Create(); }
  uint16_t ApiType() const override { return kApiType; }
  // Places the block at the position, the position moved to its start,
  // and shows the prompt in an empty block.
  void InsertAnchorToken(uint32_t token, CAnchorPosition* position) override;
  uint16_t PromptState() const override { return (blockFlags_ & (kShowsPrompt | kPromptPending)) ? 1 : 0; }

  uint32_t Number() const { return number_; }
  void SetNumber(uint32_t number);
  // Takes the number and the name "ClickHere" and the number.
  void Renumber(uint32_t number);
  uint16_t Value() const { return value_; }
  // Under the before-modify hook.
  void SetValue(uint16_t value);
  uint16_t BlockFlags() const { return blockFlags_; }
  // Under the before-modify hook.
  void SetBlockFlags(uint16_t flags);
  // The block's 8-bit text.
  std::string GetText() const;
  void SetText(const char* text);
  // The prompt story; a reference read from a file that names no story is
  // none.
  CObjectHandle* Prompt() const;
  // The prompt story, made empty and locked when there is none yet.
  CObjectHandle* GetPrompt();
  // A copy of the source's prompt, made in this block's foundry, becomes
  // the prompt, locked.
  void CopyPromptOf(const CCHBlkMarker& source);
  // Nothing lies between the start and end elements.
  bool IsEmpty() const;
  // Puts a copy of the prompt in the document's click-here style into the
  // block; the text stays without a root document.
  void ShowPrompt();
  void ShowPromptIfEmpty();
  // The block's text becomes the story's: the prompt is gone.
  void ReplacePrompt(CObjectHandle* story);
  // A block showing its prompt empties when prompts are hidden and shows
  // the prompt again when they are shown; 0x10 keeps the state.
  void SetPromptsHidden(bool hide);

  static CCHBlkMarker* Of(CObjectHandle* handle);

 protected:
  void CopyInto(CMarker& clone) const override;

 private:
  CPinnedObjRef prompt_;
  bool promptChecked_ = true;
  CAtomString text_;
  uint16_t value_ = 0;
  uint32_t number_ = 0;
  uint16_t blockFlags_ = kNewBlockFlags;
};

// Among the foundry's editable blocks in no style: the one with the
// smallest number above the given one, or the largest below it (numbers
// unsigned, the first in list order of equal numbers); none when there is
// no such block.
CObjRef FindNextClickHere(const CFoundry& foundry, uint32_t number);
CObjRef FindPreviousClickHere(const CFoundry& foundry, uint32_t number);

// Binds the reading creator of the click-here record.
void BindCHBlkMarkerReadingCreator();

}  // namespace scx

#endif
