// A story ('Stry'): the content that holds a flow of text as a chain of
// paragraphs, the paragraph style new paragraphs take, the edit state of the
// current edit bracket and the cursors through which its API objects edit.
#ifndef SCX_TEXT_STORY_H
#define SCX_TEXT_STORY_H

#include <cstdint>

#include "core/object/AnchorableObject.h"
#include "core/object/LinkedObject.h"
#include "core/object/RefCounted.h"
#include "layout/Content.h"
#include "text/TextPosition.h"

namespace scx {

class CFoundry;
class CListCursor;
class CParagraph;
class CStoryCursor;
struct CReadContext;

// The change range of the current edit bracket and the head of the cursor
// list; shared by the versions of a story.
class CStoryEditState : public CRefCounted {
 public:
  ~CStoryEditState() override;
  CTextPosition changeStart;
  CTextPosition changeEnd;
  uint16_t depth = 0;
  CStoryCursor* firstCursor = nullptr;
};

class CStory final : public CContent, public CAnchorStory {
 public:
  static constexpr uint16_t kClassId = 13;
  static constexpr uint32_t kTag = RecordTag("Stry");

  // Story flags.
  static constexpr uint16_t kSmartSpacing = 0x0010;
  // Set by trimming a pasted copy: its seam wants a second blank.
  static constexpr uint16_t kSecondBlank = 0x0040;
  // The last element is followed by the paragraph end that closes it: a
  // paste joins the text after it.
  static constexpr uint16_t kJoinsTail = 0x0080;
  static constexpr uint16_t kDuplicatedFlags = kSmartSpacing | kSecondBlank | kJoinsTail;
  static constexpr uint16_t kInEdit = 0x0004;
  static constexpr uint16_t kNewStoryFlags = kSmartSpacing;
  // Content flags the story reads or sets.
  static constexpr uint16_t kChainChanged = 0x0004;
  static constexpr uint16_t kOneParagraphStyle = 0x0010;
  static constexpr uint16_t kTextChanged = 0x0020;
  static constexpr uint16_t kLayoutTold = 0x0100;
  static constexpr uint16_t kNoBullets = 0x2000;
  static constexpr uint16_t kFootnoteBullets = 0x4000;
  // Set once every paragraph carries the bullet-text paragraph flag.
  static constexpr uint16_t kBulletParagraphsMarked = 0x1000;

  // Key steps of the paragraph chain.
  static constexpr uint32_t kKeyStep = 0x100;
  static constexpr uint32_t kLastSpacedKey = 0xFFFFFF00u;
  static constexpr uint32_t kRespaceLimit = 0xFFFFFEFFu;

  explicit CStory(CObjectHandle* newParagraphStyle = nullptr);
  CStory(CObjectStream& stream, CObjectHandle& handle);
  CStory(VersionCopyTag tag, CStory& original);
  ~CStory() override;
  // A new story; the answer holds the creation count.
  static CObjRef Create(CObjectHandle* newParagraphStyle = nullptr);
  static CPersistentObject* Read(CReadContext& context);
  static CStory* FromHandle(CObjectHandle* handle);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  int CheckIntegrity(std::string* report, IntegrityRepair repair) override;
  void CountReferences(CRecountWorkList& work) override;
  int IsStory() const override { return 1; }
  int HoldsText() const override { return 1; }
  int IsEmpty() override;
  // Empty, or holding nothing but the two ends of a click-here block.
  int IsEmptyOrClickHereOnly();
  void ResetContentState() override;

  // The edit bracket. Unless recording is kept, the document's edit
  // recording is suspended inside it; a forced bracket always keeps the
  // change range and tells the dependents once, when the outermost ends.
  void BeginEdit(const CTextPosition* start, bool keepRecording, bool forced = false);
  void EndEdit(const CTextPosition* end, bool keepRecording, bool forced = false);
  void ResetEditState();
  CStoryEditState* EditState() const { return editState_.As<CStoryEditState>(); }

  // CAnchorStory: the bracket as anchored objects call it.
  using CContent::BeginChange;
  using CContent::EndChange;
  void BeginChange(const CObjRef& story, CAnchorPosition* position, uint16_t flag) override;
  void EndChange(const CObjRef& story, CAnchorPosition* position, uint16_t flag) override;

  // The paragraph chain. An empty story makes its first paragraph first.
  CParagraph* FirstParagraph();
  CParagraph* LastParagraph();
  CParagraph* FirstAdmittedParagraph(const CListCursor* view);
  CParagraph* LastAdmittedParagraph(const CListCursor* view);
  CObjectList& Paragraphs() { return paragraphs_; }
  // After a read: the readable paragraphs are linked around those whose
  // record could not be read; a story left without any makes an empty one
  // on first use. Answers whether a link changed.
  bool LinkAroundUnreadParagraphs();
  // Keys: the first 0, appended ones 0x100 apart, inserted ones halfway.
  void InsertFirst(CParagraph* paragraph);
  void Append(CParagraph* paragraph);
  void InsertParagraphAfter(CParagraph* paragraph, CParagraph* after);
  void RemoveParagraph(CParagraph* paragraph);
  // Cuts first..last out and releases the run.
  void UnlinkParagraphs(CParagraph* first, CParagraph* last);
  void RespaceKeys(CParagraph* from);
  // Moves every paragraph of the other story after `after` (none: at the
  // end), keys counting up from after's so that no paragraph of this
  // story is respaced; the other story is left without paragraphs.
  void InsertChainAfter(CStory& from, CParagraph* after);
  // The other story's cursors become this story's.
  void MoveCursorsTo(CStory& target);
  // Ends every open edit bracket and empties the paragraph list.
  void DetachParagraphs();
  // The story's text goes into the text at the position (its tail joined)
  // and the story leaves its parent.
  void InsertAnchorToken(uint32_t token, CAnchorPosition* position) override;
  // Paragraphs, not counting a last one that holds only its end.
  uint32_t CountParagraphs();
  bool HasSeveralParagraphs();
  void GetWholeRange(CTextPosition& start, CTextPosition& end, const CListCursor* view = nullptr);
  // Inside one edit bracket over the whole story, all text goes but one
  // paragraph end.
  void DeleteAllText();
  // Every paragraph drops its shown and hidden entries for the view.
  void ForgetView(const CListCursor* view);
  bool HasText();
  // Every paragraph's text equal, in order.
  bool TextEquals(CStory& other);
  // Paragraph by paragraph, record by record: the same kinds, lengths and
  // contents whoever typed them; with ignoreAttributes the attribute areas
  // are left out.
  bool TextAndRecordsEqual(CStory& other, bool ignoreAttributes);
  // The story becomes a bullet scheme's text: once, every paragraph gets
  // the bullet-text paragraph flag.
  void MarkAllParagraphsOnce();
  // The characters and words of every paragraph.
  void CountWords(const CListCursor* view, uint32_t& chars, uint32_t& words) override;
  // Whether a record of some paragraph carries the editor id.
  bool UsesEditorId(uint8_t id) override;
  // Inside one edit bracket that keeps recording, over the whole story.
  void ApplyToAll(CAttributeApplier& applier) override;
  // A new story of the target foundry holding a copy of the whole text,
  // with this story's content flags and its spacing flags; none when
  // nothing could be copied.
  CObjRef Duplicate(CFoundry& target);
  CObjRef CopyToFoundry(CFoundry& target) override { return Duplicate(target); }
  // Pending content delivered first; paragraphs that hold no bytes go.
  void RemoveEmptyParagraphs();
  // Bytes of 16-bit text the story's records give the interface; 0 for a
  // story holding only a paragraph end.
  uint32_t ApiTextLength();

  CObjectHandle* NewParagraphStyle() const { return newParagraphStyle_; }
  void SetNewParagraphStyle(CObjectHandle* style) { newParagraphStyle_ = style; }
  uint16_t StoryFlags() const { return storyFlags_; }
  void SetStoryFlags(uint16_t flags) { storyFlags_ = flags; }
  // A paragraph's text changed: the story is marked changed.
  void NoteParagraphChanged();

  // Cursors: the shared one for a view, or a new one at the end of the list.
  CStoryCursor* GetCursor(const CListCursor* view, bool shared);
  void RemoveCursor(CStoryCursor* cursor);
  void DeleteAllCursors();
  CStoryCursor* FirstCursor() const;

 private:
  // The paragraph at an end of the chain; a link there that names no
  // readable paragraph is linked around first (a document read on demand
  // meets it here).
  CParagraph* EndParagraph(bool first);
  CStoryEditState* EnsureEditState();
  void DropEditStateIfUnused();
  // Makes the first paragraph of an empty story, in the story's oldest
  // version, without an edit step.
  CParagraph* MakeFirstParagraph();
  void NoteChainChanged();

  CObjectList paragraphs_;
  CObjectHandle* newParagraphStyle_ = nullptr;
  CObjRef extra_;
  CObjRef editState_;
  uint16_t storyFlags_ = kNewStoryFlags;
};

// Binds the reading creators of paragraphs and stories; the engine's
// start-up calls it.
void BindStoryCreators();

}  // namespace scx

#endif
