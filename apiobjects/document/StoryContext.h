// The API object of a story (API type 18): a host edits the story's text
// through it. It works at the story's shared cursor, which every story
// object of the story uses, and keeps the typing attributes that inserted
// text receives.
#ifndef SCX_APIOBJECTS_DOCUMENT_STORYCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_STORYCONTEXT_H

#include <cstdint>

#include "apiobjects/document/ContentContext.h"
#include "format/appliers/CharAttributeSet.h"
#include "text/TextPosition.h"

namespace scx {

class CAttributeApplier;
class CFoundry;
class CListCursor;
class CStory;
class CStoryCursor;

class CStoryContext : public CContentContext {
 public:
  // Motion units of the move and read primitives.
  enum Unit : uint16_t {
    kUnitRecord = 10,
    kUnitStory = 34,
    kUnitParagraph = 35,
    kUnitSentence = 36,
    kUnitWord = 38,
    kUnitChar = 39,
    kUnitEmpty = 166,
    kUnitSpaceWord = 300,
    kUnitWordToo = 301,
    kUnitTombstone = 600,
  };

  static constexpr uint16_t kApiType = kApiTypeStory;

  // Flag bits: 0 and 1 are reported as properties 684 and 685; the
  // constructor sets bits 2 and 3.
  static constexpr uint16_t kNewFlags = 0x000C;
  static constexpr uint16_t kFlagTypingFrozen = 0x0800;
  static constexpr uint16_t kFlagBoundedMotion = 0x1000;
  static constexpr uint16_t kFlagRootFlag4 = 0x2000;

  explicit CStoryContext(const CObjRef& story);
  ~CStoryContext() override;

  // Settles a pending bullet separator before another object covers it.
  bool MayCover(CStack& stack, CStackElement& element) override;
  void OnPushed(CStack& stack) override;
  void OnPopped(CStack& stack) override;
  const CObjRef& GetObjectRef() override { return story_; }
  void GetDebugName(char* buffer, size_t size) override;
  void OnSelected(CCommandStack& stack, CRequest& request) override;
  Decision IsPrimitiveEnabled(uint16_t id, CRequest& request) override;
  Decision IsPropertyEnabled(uint16_t id, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // The revision mode object hands its mode back to the typing attributes.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  void SetDocumentRef(const CObjRef& document) override;
  // Names the root document's main list cursor as the view, or no view.
  void SetMainView(bool on);
  bool HasMainView() const { return mainView_ && View(); }
  const CObjRef& MakeSelection() override;
  void ApplySelection(CCommandStack& stack, const CObjRef& selection) override;
  RequestStatus Execute(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CStory* Story() const;
  // The shared cursor, once the context was selected or pushed; none when
  // the story could not make one.
  CStoryCursor* Cursor() const { return cursor_; }
  const CCharAttributeSet& TypingAttributes() const { return typing_; }
  uint16_t Flags() const { return flags_; }
  void SetFlags(uint16_t flags) { flags_ = flags; }

  // The character style new text takes; the context holds a count on it
  // while the typing attributes name it.
  void SetCharacterStyle(CObjectHandle* style);

  void EnsureCursor();
  // Re-reads the typing attributes at the cursor when forced or when this
  // context is current on its stack (top, or named by a select record).
  void SyncTypingAttributes(CCommandStack* stack, bool force);
  void FinishEditing();
  // Closes the open automatic typing step of the story's document.
  void CloseAutomaticStep();

 private:
  // The primitives, by theme.
  RequestStatus InsertText(CCommandStack& stack, CRequest& request);
  RequestStatus InsertCodePageText(CRequest& request);
  RequestStatus SplitParagraph(CRequest& request);
  RequestStatus InsertElements(uint16_t operation, CRequest& request);
  enum class Direction { kForward, kBackward };
  RequestStatus Move(CCommandStack& stack, CRequest& request, Direction direction);
  RequestStatus Backspace(CCommandStack& stack, CRequest& request);
  RequestStatus ReadUnitText(uint16_t operation, CCommandStack& stack, CRequest& request);
  RequestStatus ReplaceUnitText(CRequest& request);
  RequestStatus FindElement(CRequest& request);
  RequestStatus ApiText(CRequest& request);
  RequestStatus Counts(CRequest& request);
  RequestStatus ShowOutline(uint16_t operation, CRequest& request);
  // Promote, demote, a paragraph's number and renumbering.
  RequestStatus MoveInOutline(uint16_t operation, CRequest& request);

  // Properties and the simple queries.
  RequestStatus GetProperty(uint16_t id, CCommandStack& stack, CRequest& request);
  RequestStatus SetProperty(uint16_t id, CCommandStack& stack, CRequest& request);
  RequestStatus SimpleQuery(uint16_t operation, CRequest& request);
  // Which kinds of formatting are set locally at the cursor.
  uint32_t LocalFormattingMask() const;
  // Every character field of the typing attributes becomes inherited.
  void InheritTypingAttributes();
  // Every paragraph value of the cursor's paragraph becomes inherited.
  void InheritParagraphValues();
  RequestStatus SetStyleByName(CCommandStack& stack, const char* name, bool paragraph);
  // A paragraph style goes to the cursor's paragraph; a character style to
  // the cursor's record inside a word, and to the typing attributes.
  void ApplyStyle(CCommandStack& stack, const CObjRef& style);
  // Applies inside the story's edit bracket, over the paragraph for a
  // paragraph-level applier.
  void ApplyAtCursor(CAttributeApplier& applier);

  CContext* MakeRevisionChild();
  // The formatting value objects over the value at the cursor, and taking
  // their edits back.
  CContext* MakeValueChild(CRequest& request, uint16_t childType);
  // The paragraph (9) or character (547) style at the cursor.
  static constexpr uint16_t kChildParagraphStyle = 9;
  static constexpr uint16_t kChildCharacterStyle = 547;
  CContext* MakeStyleChild(uint16_t childType);
  void AbsorbValueChild(CCommandStackElement* child, uint16_t childType);

  // Makes or moves a story marker at the cursor (68); moves the cursor to
  // a marker of this story (44).
  RequestStatus PlaceStoryMarker(CRequest& request);
  // Anchors the object of that name at the cursor.
  RequestStatus AnchorNamedObject(CRequest& request);
  RequestStatus MoveToMarker(CCommandStack& stack, CRequest& request);

  // Revisions and the markers around the cursor (66, 67, 110, 127, 215,
  // 284, 285); paragraph named properties, tombstones and whole-story
  // operations (95, 96, 98, 146, 278, 72, 130, 142, 307, 8, 62). Each
  // answers "not mine" for the other ids.
  RequestStatus RevisionOrMarkerPrimitive(uint16_t operation, CRequest& request);
  RequestStatus ParagraphDataPrimitive(uint16_t operation, CCommandStack& stack, CRequest& request);
  RequestStatus ReviewRevisions(bool accept, CRequest& request);
  // The name of the editable marker of that kind whose inside holds the
  // cursor; of nested ones the one starting last. None: an empty reference.
  CObjRef MarkerAroundCursor(uint16_t kind) const;
  RequestStatus RenumberTombstones(CRequest& request);
  RequestStatus RemoveTombstoneGroups(CRequest& request);
  RequestStatus WholeStoryOperation(CCommandStack& stack, CRequest& request);
  // Pastes a foundry's transfer lists at the cursor (19); sets the
  // transfer target for the moment of the request (18).
  RequestStatus Paste(CCommandStack& stack, CRequest& request);
  RequestStatus SetTransferTarget(CRequest& request);
  // Adjusts the blanks at the cursor and in the copy before the copy goes
  // in; 0 when the copy is not to be inserted.
  uint16_t SmartSpace(CStory& copy);
  bool InsertCopiedStory(CStory& story, CStory& copy);
  // Whether the content, layout or table list holds anything.
  static bool HoldsAnythingToPaste(const CFoundry& foundry);

  const CListCursor* View() const;
  const CListCursor* RootMainListCursor() const;
  CTextPosition* Position() const;
  // Takes a count on the character style the typing attributes name, so
  // that it outlives the text it was read from.
  void HoldTypingStyle();

  CObjRef story_;
  CStoryCursor* cursor_ = nullptr;
  uint16_t flags_ = kNewFlags;
  uint16_t state_ = 0;
  CCharAttributeSet typing_;
  CObjRef typingStyle_;
  CTextPosition lastPosition_;
  CObjRef divisionHint_;
  // The last selection made, held while it is handed on.
  CObjRef selection_;
  // The document reference names the root document's main list cursor,
  // which is no counted object: it is found again through the story each
  // time, so the context never holds it past its document.
  bool mainView_ = false;
};

}  // namespace scx

#endif
