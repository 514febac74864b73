// Field markers: a story marker whose range shows either a field's code or
// its last result. The code is kept as text and as a story of its own, the
// result as another story; the field's kind gives it its hooks.
#ifndef SCX_TEXT_FIELDMARKER_H
#define SCX_TEXT_FIELDMARKER_H

#include <string>

#include "core/strings/AtomString.h"
#include "text/markers/StoryMarker.h"

namespace scx {

class CDocument;
class CFieldKind;

class CFieldMarker : public CStoryMarker {
 public:
  static constexpr uint16_t kClassId = 87;
  static constexpr uint32_t kTag = RecordTag("TMrL");
  static constexpr uint16_t kApiType = 540;
  // Field flags.
  static constexpr uint16_t kFixedCode = 0x1;
  static constexpr uint16_t kMarksDocument = 0x2;
  static constexpr uint16_t kAlwaysResult = 0x4;
  static constexpr uint16_t kCodeShown = 0x8;
  static constexpr uint16_t kShowCode = 0x10;
  static constexpr uint16_t kShownDiffers = 0x20;
  static constexpr uint16_t kTextPutIn = 0x40;
  static constexpr uint16_t kSuspended = 0x200;
  static constexpr uint16_t kNotesChange = 0x100;
  // Flags 0x80 and 0x200 are not stored.
  static constexpr uint16_t kStoredFlags = 0xFD7F;
  // Document flags a read field sets.
  static constexpr uint32_t kDocumentHasMarkingField = 0x80;
  static constexpr uint32_t kDocumentHasNotingField = 0x200000;
  // Kind names fit a 64-byte buffer with its terminating zero.
  static constexpr size_t kKindNameLimit = 63;

  CFieldMarker() = default;
  CFieldMarker(CObjectStream& stream, CObjectHandle& handle);
  CFieldMarker(VersionCopyTag tag, CFieldMarker& original);
  ~CFieldMarker() override;
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;
  CObjRef NewOfSameClass() const override { return Create(); }
  uint16_t ApiType() const override { return kApiType; }

  // The code without its leading blanks; empty without one.
  std::string CodeText() const;
  bool HasCode() const { return code_.GetAtom() != 0; }
  // The first word of the code, up to a blank or a double quote, cut to
  // 63 bytes; empty without a code.
  std::string KindName() const;
  // The kind handler's code; 0 for a code without handler.
  uint16_t KindCode() const;
  CFieldKind* Kind() const { return kind_; }
  uint16_t FieldFlags() const { return fieldFlags_; }
  // Stories read from a file that name anything else are none.
  CObjectHandle* CodeStory() const;
  CObjectHandle* ResultStory() const;

  // Takes the code without its leading blanks, its kind (none for a code
  // without handler) and a new code story holding it. A fixed code stays
  // unless a kind is given.
  void SetCode(const char* text, uint16_t kindCode);
  // Under the before-modify hook.
  void SetFieldFlags(uint16_t flags);
  // Tells the new story that it holds a field's result, the old one that
  // it no longer does.
  void SetResultStory(CObjectHandle* story);

  // 1 for a field that always shows its result; else as the root
  // document's field-code option says (flag 0x10 without a document).
  bool ShowsResult() const;
  // The shown code, when the user changed it, becomes the code; the shown
  // result, when changed, the result.
  void CaptureCode();
  void CaptureResult();
  void ShowCode();
  void ShowResult();
  // Shows what the field should show; keep leaves a result story standing
  // in place of the shown text.
  void Show(bool keep);
  // The result is made anew from the code, unless it is fixed.
  void Update();
  static constexpr int kToggle = -1;
  // 1 sets flag 0x10, another value clears it, kToggle toggles it; then
  // what the field shows is captured and the other side shown.
  void SetShowCode(int value);
  // Follows the root document's field-code option.
  void ApplyCodeOption();
  void Refresh();
  // Removes the field, its start and end elements with it; a field
  // showing its code clears its text first. Answers the change kind.
  uint16_t Delete();
  // Fields of kind 3 and fields without kind dissolve the fields inside
  // them when they get their end.
  void SetEnd(const CTextPosition& position, bool deleteOld) override;
  void OnTextChanged() override;
  // A field not yet placed takes the position's story and an empty range
  // there, the position moved to its start; every field then refreshes.
  void InsertAnchorToken(uint32_t token, CAnchorPosition* position) override;
  // Around a change of anchor the field leaves its list's chain and stops
  // following its text; afterwards it is filed in text order again, shows
  // what the field-code option says and follows its text.
  void BeforeAnchorChange() override;
  void AfterAnchorChange() override;

  static CFieldMarker* Of(CObjectHandle* handle);

 protected:
  void CopyInto(CMarker& clone) const override;

 private:
  void CheckStories() const;
  CDocument* RootDocument() const;
  // A copy of the shown text as a new locked story of the field's
  // document; none without one.
  CObjRef CopyShownText() const;
  // The shown text becomes the story's, in the start's attributes.
  void PutStory(CObjectHandle* story);
  // Removes the field and notes the change in its document.
  void DeleteNoted();
  bool ListHas(uint16_t flag) const;
  // Dissolves the fields inside this one.
  void DissolveNestedFields();
  bool Holds(const CFieldMarker& other) const;
  // Drops the code story, the kind told first.
  void DropCodeStory();

  CAtomString code_;
  CPinnedObjRef codeStory_;
  CPinnedObjRef resultStory_;
  CFieldKind* kind_ = nullptr;
  uint32_t reserved_ = 0;
  uint16_t fieldFlags_ = 0;
  uint16_t kindCode_ = 0;
  bool storiesChecked_ = true;
};

// Binds the reading creator of the field record.
void BindFieldMarkerReadingCreator();

}  // namespace scx

#endif
