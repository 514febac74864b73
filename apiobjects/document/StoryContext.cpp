/*
 * Answers the API requests on a story by working on the text at that story's cursor: inserting,
 * moving, deleting, reading, counting and outline changes. Execute takes each request and picks a
 * handler by operation number, passing numbers it does not list through three group handlers and
 * then to the base class. The handlers share the cursor, the view it works in and the typing
 * attributes that new text is given. EnsureCursor has to run first, on push or selection, because
 * without a cursor Position is null and handlers that need it have nothing to work on. Handlers
 * that move the cursor end in SyncTypingAttributes, so the next insertion takes up the attributes
 * found at the new place. Edits mostly stand between BeginEdit and EndEdit of the story.
 */
#include "apiobjects/document/StoryContext.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "apiobjects/document/RevisionContext.h"
#include "core/object/AnchorableObject.h"
#include "core/object/ObjectHandle.h"
#include "core/runtime/Resources.h"
#include "core/strings/AtomString.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "document/app/Application.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/Selection.h"
#include "document/info/Editor.h"
#include "format/appliers/CharAttributeAppliers.h"
#include "format/appliers/ParaAttributeAppliers.h"
#include "format/styles/TextStyle.h"
#include "routing/CommandStack.h"
#include "routing/EngineRequests.h"
#include "text/Paragraph.h"
#include "text/markers/Marker.h"
#include "text/Story.h"
#include "text/StoryCursor.h"

namespace scx {

namespace {

// Argument type codes of the tables.
constexpr uint16_t kShort = kValueShort;
constexpr uint16_t kLong = kValueLong;
constexpr uint16_t kText = kValueText;
constexpr uint16_t kBool = kTypeBoolean;
constexpr uint16_t kEnum = 0x8001;
constexpr uint16_t kMeasurement = 0x1002;
constexpr uint16_t kCompound = 0xa001;
constexpr uint16_t kLocked = kBlockedWhenLocked;

// Story flag bits.
constexpr uint16_t kStoryReceivedText = 0x0008;
// While this bit is set, OnPopped leaves out FinishEditing, so a bullet standing as text stays
// text when the object leaves the stack.
constexpr uint16_t kStoryKeepsEditing = 0x0080;
// Set by OnPushed and cleared by OnPopped, so it tells whether an API object of this story is on a
// command stack.
constexpr uint16_t kStoryHasEditingContext = 0x0200;

// A text left out for want of room is answered as a failure, never as
// typed; the story stays as it was.
constexpr uint16_t kErrorTextDoesNotFit = SCX_ERROR_TEXT_DOES_NOT_FIT;
// The bytes a new text record takes besides its text.
constexpr uint32_t kNewRecordBytes = 6;

// Text encodings of primitives 5 and 252.
enum Encoding : int16_t {
  // InsertText accepts the numbers from this one to kEncodingCodePage and answers done without
  // inserting for one outside them. An encoding added at either end has to widen that check as
  // well as the switch.
  kEncodingUnicode = 0,
  kEncodingText = 1,
  kEncodingKanji = 2,
  kEncodingHalfKatakana = 3,
  kEncodingConvertedUnicode = 4,
  kEncodingCodePage = 5,
};

// Break kinds of primitive 59.
constexpr int16_t kBreakPage = 7;
constexpr int16_t kBreakFlow = 34;
constexpr int16_t kBreakLine = 37;
constexpr int16_t kBreakSoftHyphen = 38;
constexpr int16_t kBreakColumn = 43;

// The flag bits of a page number that a host may set; the others are dropped without an error.
// Flags of 0x3f go in as 0x37, for example, since bit 3 is not in the mask.
constexpr uint16_t kPageNumberFlagMask = 0x37;
constexpr uint16_t kTombstoneEditorText = 10618;
// The upper bound on the records ApiText visits in one call, however large the host's room is. The
// cursor has moved on by then, so a further call continues with the text after them.
constexpr int kApiTextSteps = 64;

// Primitives.
constexpr uint16_t kOpInsertRuns = 16;
constexpr uint16_t kOpInsertText = 5;
// A primitive whose name ends in Too shares its case in Execute with the one named without it: 5
// with 252, 60 with 306 and 239 with 301. A change to one handler therefore changes both numbers.
constexpr uint16_t kOpInsertTextToo = 252;
constexpr uint16_t kOpBackspace = 63;
// The kind flag of a click-here block's elements.
constexpr uint32_t kClickHereElement = 0x10000;
constexpr uint16_t kOpForward = 38;
constexpr uint16_t kOpBackward = 39;
constexpr uint16_t kOpSplit = 35;
constexpr uint16_t kOpTabs = 48;
constexpr uint16_t kOpSpecialTab = 313;
constexpr uint16_t kOpBreak = 59;
constexpr uint16_t kOpHardSpace = 64;
constexpr uint16_t kOpParaNumber = 87;
constexpr uint16_t kOpPageNumber = 152;
constexpr uint16_t kOpDocVariable = 160;
constexpr uint16_t kOpAnchor = 55;
constexpr uint16_t kOpReplaceUnit = 60;
constexpr uint16_t kOpReplaceUnitToo = 306;
constexpr uint16_t kOpReadUnit = 24;
constexpr uint16_t kOpDescribeUnit = 61;
constexpr uint16_t kOpFindKind = 93;
constexpr uint16_t kOpApiText = 303;
constexpr uint16_t kOpToMarker = 44;
constexpr uint16_t kOpStoryMarker = 68;
constexpr uint16_t kOpCounts = 134;
constexpr uint16_t kOpExpand = 49;
constexpr uint16_t kOpCollapse = 50;
constexpr uint16_t kOpPromote = 51;
constexpr uint16_t kOpDemote = 52;
constexpr uint16_t kOpParagraphNumber = 133;
constexpr uint16_t kOpRenumber = 239;
constexpr uint16_t kOpRenumberToo = 301;
constexpr uint16_t kOpPaste = 19;
constexpr uint16_t kOpTransferTarget = 18;
constexpr uint16_t kOpNoFormula = 177;

// The one scope that Counts accepts, and also its default when the host names none.
constexpr uint16_t kScopeStory = 18;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CStoryContext::kApiType,
    18, 0, 0,
    18, 1, kText, 0,
    9, 0, 0,
    547, 0, 0,
    28, 0, 0,
    28, 1, kShort, 0,
    146, 0, 0,
    118, 0, 0,
    33, 0, 0,
    174, 0, 0,
    152, 0, 0,
    355, 0, 0,
    37, 0, 0,
    463, 0, 0,
    414, 0, 0,
    432, 0, 0,
    196, 0, 0,
    437, 0, 0,
    59, 0, 0,
    58, 0, 0,
    462, 0, 0,
    186, 0, 0,
    123, 0, 0,
    607, 0, 0,
    478, 0, 0,
    478, 1, kText, 0,
    0};

// {id, argument count, argument types, lock flag, name id}. Ids declared
// for describe requests only answer "not mine".
constexpr uint16_t kPrimitiveTable[] = {
    CStoryContext::kApiType,
    16, 1, kText, kLocked, 0,
    5, 3, kText, kBool, kEnum, kLocked, 0,
    252, 3, kText, kBool, kEnum, kLocked, 0,
    6, 0, 0, 0,
    253, 0, 0, 0,
    63, 1, kShort, 0, 0,
    1, 0, 0, 0,
    2, 0, 0, 0,
    36, 0, 0, 0,
    37, 0, 0, 0,
    38, 4, kEnum, kShort, kBool, kBool, 0, 0,
    39, 4, kEnum, kShort, kBool, kBool, 0, 0,
    116, 0, 0, 0,
    kOpStoryMarker, 3, kEnum, kText, kEnum, 0, 0,
    44, 1, kText, kLocked, 0,
    305, 0, 0, 0,
    72, 1, kEnum, 0, 0,
    130, 1, kEnum, 0, 0,
    284, 0, kLocked, 0,
    285, 0, kLocked, 0,
    40, 0, 0, 0,
    41, 0, 0, 0,
    49, 1, kBool, 0, 0,
    50, 1, kBool, 0, 0,
    51, 0, kLocked, 0,
    52, 0, kLocked, 0,
    85, 0, 0, 0,
    35, 1, kBool, kLocked, 0,
    17, 0, 0, 0,
    18, 2, kBool, kBool, 0, 0,
    19, 1, kEnum, kLocked, 0,
    114, 0, 0, 0,
    177, 0, 0, 0,
    48, 1, kShort, kLocked, 0,
    313, 5, kMeasurement, kEnum, kEnum, kEnum, kShort, kLocked, 0,
    190, 0, 0, 0,
    60, 2, kEnum, kText, kLocked, 0,
    306, 2, kEnum, kText, kLocked, 0,
    61, 6, kEnum, kBool, kShort, kShort, kText, kBool, 0, 0,
    24, 6, kEnum, kBool, kShort, kShort, kText, kBool, 0, 0,
    106, 0, 0, 0,
    136, 0, 0, 0,
    59, 2, kEnum, kEnum, kLocked, 0,
    66, 3, kBool, kText, kText, kLocked, 0,
    67, 3, kBool, kText, kText, kLocked, 0,
    142, 2, kEnum, kShort, kLocked, 0,
    307, 2, kEnum, kShort, kLocked, 0,
    3, 0, 0, 0,
    4, 0, 0, 0,
    7, 0, 0, 0,
    8, 3, kEnum, kBool, kBool, kLocked, 0,
    73, 0, 0, 0,
    76, 0, 0, 0,
    55, 2, kText, kBool, kLocked, 0,
    64, 0, kLocked, 0,
    237, 0, 0, 0,
    71, 0, 0, 0,
    86, 0, 0, 0,
    93, 2, kText, kBool, 0, 0,
    87, 4, kEnum, kShort, kShort, kShort, kLocked, 0,
    152, 6, kEnum, kText, kText, kShort, kShort, kShort, kLocked, 0,
    160, 2, kEnum, kText, kLocked, 0,
    91, 0, 0, 0,
    110, 1, kEnum, 0, 0,
    125, 0, 0, 0,
    127, 1, kText, 0, 0,
    129, 0, 0, 0,
    143, 0, 0, 0,
    62, 4, kEnum, kShort, kText, kText, kLocked, 0,
    140, 0, 0, 0,
    230, 0, 0, 0,
    193, 0, 0, 0,
    196, 0, 0, 0,
    135, 0, 0, 0,
    11, 0, 0, 0,
    95, 1, kText, 0, 0,
    96, 2, kText, kText, kLocked, 0,
    98, 0, 0, 0,
    146, 1, kText, kLocked, 0,
    278, 1, kText, kLocked, 0,
    82, 0, 0, 0,
    170, 0, 0, 0,
    178, 0, 0, 0,
    105, 0, 0, 0,
    25, 0, 0, 0,
    65, 1, kEnum, kLocked, 0,
    133, 1, kShort, kLocked, 0,
    58, 1, kShort, kLocked, 0,
    163, 0, 0, 0,
    219, 0, 0, 0,
    218, 0, 0, 0,
    215, 1, kText, kLocked, 0,
    239, 0, kLocked, 0,
    301, 0, kLocked, 0,
    265, 0, 0, 0,
    134, 2, kEnum, kEnum, kLocked, 0,
    158, 0, 0, 0,
    13, 0, 0, 0,
    14, 0, 0, 0,
    243, 0, 0, 0,
    303, 1, kLong, kLocked, 0,
    kOpTakeSelection, 0, 0, 19514,
    kOpGiveSelection, 0, 0, 19513,
    kOpContentPlacement, 9, 0x2, 0xa4e1, 0xac21, 0x1002, 0x1002, 0x2, 0x1002, 0x1002, 0x2, kLocked, 19521,
    kOpTakeSelection, 0, 0, 19514,
    kOpGiveSelection, 0, 0, 19513,
    0};

// {id, type, access, lock flag, name id}
constexpr uint16_t kPropertyTable[] = {
    CStoryContext::kApiType,
    9, kText, kAccessReadWrite, 0, 0,
    39, kText, kAccessReadWrite, 0, 0,
    70, kCompound, kAccessReadWrite, 0, 0,
    166, kShort, kAccessRead, 0, 0,
    141, kText, kAccessRead, 0, 0,
    711, kShort, kAccessRead, 0, 0,
    306, kShort, kAccessRead, 0, 0,
    227, kValueRef, kAccessWrite, 0, 0,
    633, kBool, kAccessRead, 0, 0,
    355, kBool, kAccessReadWrite, 0, 0,
    519, kShort, kAccessRead, 0, 0,
    482, kShort, kAccessRead, 0, 0,
    503, kShort, kAccessRead, 0, 0,
    339, kText, kAccessRead, 0, 0,
    93, kEnum, kAccessRead, 0, 0,
    723, kShort, kAccessRead, 0, 0,
    43, kShort, kAccessRead, 0, 0,
    645, kShort, kAccessRead, 0, 0,
    11, kShort, kAccessRead, 0, 0,
    67, kShort, kAccessRead, 0, 0,
    151, kShort, kAccessRead, 0, 0,
    335, kShort, kAccessRead, 0, 0,
    336, kShort, kAccessRead, 0, 0,
    89, kShort, kAccessRead, 0, 0,
    90, kShort, kAccessRead, 0, 0,
    249, kText, kAccessRead, 0, 0,
    724, kText, kAccessRead, 0, 0,
    341, kBool, kAccessRead, 0, 0,
    342, kBool, kAccessRead, 0, 0,
    343, kBool, kAccessRead, 0, 0,
    344, kBool, kAccessRead, 0, 0,
    345, kShort, kAccessRead, 0, 0,
    346, kShort, kAccessRead, 0, 0,
    347, kBool, kAccessRead, 0, 0,
    348, kBool, kAccessRead, 0, 0,
    349, kBool, kAccessRead, 0, 0,
    350, kBool, kAccessRead, 0, 0,
    481, kBool, kAccessRead, 0, 0,
    480, kBool, kAccessRead, 0, 0,
    7, kShort, kAccessRead, 0, 0,
    646, kShort, kAccessRead, 0, 0,
    126, kText, kAccessRead, 0, 0,
    540, kShort, kAccessRead, 0, 0,
    541, kShort, kAccessRead, 0, 0,
    444, kBool, kAccessRead, 0, 0,
    725, kBool, kAccessRead, 0, 0,
    542, kShort, kAccessRead, 0, 0,
    98, kBool, kAccessRead, 0, 0,
    337, kBool, kAccessReadWrite, 0, 0,
    408, kShort, kAccessReadWrite, 0, 0,
    483, kText, kAccessRead, 0, 0,
    511, kShort, kAccessRead, 0, 0,
    6, kText, kAccessRead, 0, 0,
    562, kBool, kAccessReadWrite, 0, 0,
    22, kLong, kAccessRead, 0, 0,
    414, kBool, kAccessReadWrite, 0, 0,
    37, kBool, kAccessReadWrite, 0, 0,
    234, kBool, kAccessReadWrite, 0, 0,
    32897, kLong, kAccessRead, 0, 0,
    361, kShort, kAccessReadWrite, 0, 0,
    570, kShort, kAccessReadWrite, 0, 0,
    634, kBool, kAccessRead, 0, 0,
    237, kTypeLanguage, kAccessRead, 0, 0,
    650, kShort, kAccessWrite, 0, 0,
    684, kBool, kAccessReadWrite, 0, 0,
    685, kBool, kAccessReadWrite, 0, 0,
    695, kBool, kAccessRead, 0, 0,
    694, kShort, kAccessRead, 0, 0,
    12, kShort, kAccessRead, 0, 0,
    45, kShort, kAccessRead, 0, 0,
    88, kBool, kAccessRead, 0, 0,
    702, kBool, kAccessRead, 0, 0,
    127, kShort, kAccessRead, 0, 0,
    364, kLong, kAccessRead, 0, 0,
    479, 0x8221, kAccessRead, 0, 21562,
    29, kText, kAccessReadWrite, 0, 21051,
    109, kText, kAccessReadWrite, 0, 21152,
    411, kBool, kAccessRead, 0, 21295,
    41, kBool, kAccessRead, 0, 21563,
    253, kBool, kAccessRead, 0, 21564,
    684, kBool, kAccessReadWrite, 0, 22618,
    685, kBool, kAccessReadWrite, 0, 22619,
    0};
// clang-format on

// The argument of that index as a 16-bit value, or the default.
int16_t ShortArg(const CRequest& request, size_t index, int16_t fallback) {
  // The outcome of GetArgShort is not looked at: the value starts as the default and relies on
  // staying so when the argument cannot be read. Optional arguments are read this way, while
  // handlers call GetArgShort themselves where a missing argument has to fail the request.
  int16_t value = fallback;
  request.GetArgShort(index, &value);
  return value;
}

// The stored byte length of a text argument, without its terminator.
size_t TextArgLength(const CRequest& request, size_t index) {
  // Unlike strlen this also counts zero bytes inside the text, which 16-bit text needs. A stored
  // size of 4 for "abc" and its terminator gives 3; an argument that cannot be read as text, or
  // one of size 0, gives 0 and does not wrap below zero.
  CRequestValue value(nullptr);
  if (!request.Args().GetValue(index, kValueText, &value)) return 0;
  size_t size = value.DataSize();
  return size ? size - 1 : 0;
}

// The text calls take 16-bit lengths, and a plain cast would turn 65536 into 0 and insert nothing.
// Clamping gives 65535 instead, so an overlong text is cut at that length.
uint16_t Clamp16(size_t n) { return static_cast<uint16_t>(n > UINT16_MAX ? UINT16_MAX : n); }

// Answers a text result whole, also when it holds zero bytes.
void AddTextResult(CRequest& request, const CDynString& text) {
  // A result is added in both cases, so the results after it keep their index: the three flags
  // that ReadUnitText adds stay second to fourth even when the text is empty.
  if (text.GetLength())
    request.AddResultString(text.GetText(), text.GetLength());
  else
    request.AddResultString("");
}

// The cursor's direction word: 1 after a backward move, 0 after a forward
// move or an edit.
constexpr size_t kDirection = 0;

// Forgets what earlier moves left in the cursor, both the goal and the direction word. Handlers
// that reset only the goal leave the direction of the last move standing.
void ClearMotion(CStoryCursor& cursor) {
  cursor.goal = 0;
  cursor.motion[kDirection] = 0;
}

}  // namespace

// Makes no cursor yet; EnsureCursor does so on push or selection. The root document's flag is
// copied once, so a later change of it does not reach flags_.
CStoryContext::CStoryContext(const CObjRef& story) : story_(story) {
  if (CStory* made = Story()) {
    if (CObjectHandle* root = made->GetRootDocument().Handle(); root && root->HasFlag(0x4)) flags_ |= kFlagRootFlag4;
  }
}

// lastPosition_ is tracked from EnsureCursor on, so it has to be untracked before its memory goes.
// OnPopped untracks it too, but an object that was selected and not pushed gets no such call.
CStoryContext::~CStoryContext() {
  selection_.Release();
  lastPosition_.Untrack();
  divisionHint_.Release();
  typingStyle_.Release();
}

// Resolved from the reference on every call and not kept as a pointer, so callers test the result
// for null before using it.
CStory* CStoryContext::Story() const { return CStory::FromHandle(story_.Handle()); }

// Only the main list cursor can be named as the view: a reference to any
// other object is no view.
const CListCursor* CStoryContext::View() const { return mainView_ ? RootMainListCursor() : nullptr; }

// Goes from the story to its root document and on to that document's main list cursor, giving null
// where a step finds nothing. EnsureCursor calls it directly, and not through View, because it has
// to compare views while mainView_ is still false.
const CListCursor* CStoryContext::RootMainListCursor() const {
  CStory* story = Story();
  CDocument* root = story ? CDocument::FromRef(story->GetRootDocument()) : nullptr;
  return root ? root->GetMainListCursor() : nullptr;
}

// Points into the cursor and is no copy: a handler that writes through it moves the story's
// cursor. Null until EnsureCursor has found a cursor.
CTextPosition* CStoryContext::Position() const { return cursor_ ? &cursor_->Position() : nullptr; }

// Ends the editing before another element goes on top, so a bullet left as text is turned back
// while this object is still the current one. This happens whatever the base class then answers.
bool CStoryContext::MayCover(CStack& stack, CStackElement& element) {
  FinishEditing();
  return CPersistentContext::MayCover(stack, element);
}

void CStoryContext::OnPushed(CStack&) {
  if (CStory* story = Story()) story->SetStoryFlags(story->StoryFlags() | kStoryHasEditingContext);
  EnsureCursor();
  state_ &= static_cast<uint16_t>(~1u);
  CloseAutomaticStep();
}

// The editing is finished while the editing-context flag is still set, and the flag is cleared
// afterwards. A story that is already gone skips both, but lastPosition_ is untracked either way.
void CStoryContext::OnPopped(CStack&) {
  CStory* story = Story();
  if (story && !(story->StoryFlags() & kStoryKeepsEditing)) FinishEditing();
  if (story) story->SetStoryFlags(story->StoryFlags() & static_cast<uint16_t>(~kStoryHasEditingContext));
  lastPosition_.Untrack();
}

void CStoryContext::GetDebugName(char* buffer, size_t size) {
  std::string name = "CStoryContext: ";
  if (CStory* story = Story()) name += story->GetName();
  CopyDebugName(name.c_str(), buffer, size);
}

void CStoryContext::OnSelected(CCommandStack&, CRequest&) { EnsureCursor(); }

Decision CStoryContext::IsPrimitiveEnabled(uint16_t id, CRequest&) {
  switch (id) {
    case 17:
    case 18:
    case 114:
      return Decision::kUndecided;
    // Paste is enabled only while the default foundry holds something to paste. Without an
    // application or a default foundry the answer is no, so the null pointers do not reach
    // HoldsAnythingToPaste.
    case kOpPaste: {
      CApplication* application = GetApplication();
      CFoundry* foundry = application ? application->GetDefaultFoundry() : nullptr;
      return foundry && HoldsAnythingToPaste(*foundry) ? Decision::kYes : Decision::kNo;
    }
    case kOpNoFormula:
      return Decision::kNo;
    default:
      return Decision::kYes;
  }
}

Decision CStoryContext::IsPropertyEnabled(uint16_t id, CRequest&) { return id == 166 ? Decision::kNo : Decision::kYes; }

const uint16_t* CStoryContext::ClassTable() { return kClassTable; }
// The table is one flat run of numbers without separators: the API type first, then the rows, then
// a closing 0. The argument count in a row tells where the next row begins. The row of 63 has one
// argument and so takes five entries, id, count, type, lock flag and name id; a count that does
// not match its types would shift the reading of the rows behind it.
const uint16_t* CStoryContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CStoryContext::PropertyTable() { return kPropertyTable; }

// Tries the child types from the special to the general: revision, the two styles, values, and
// last the story itself. For its own type and the content type it hands out this same object,
// which is why AbsorbChild tests whether the child is this one. A story name given as argument 2
// has to match, or there is no child.
CContext* CStoryContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  if (childType == CRevisionContext::kApiType) return MakeRevisionChild();
  if (childType == kChildParagraphStyle || childType == kChildCharacterStyle) {
    // A style child is always the one at the cursor, so a request with a further argument, which
    // would pick another, gets none.
    return request.GetArgCount() > 2 ? nullptr : MakeStyleChild(childType);
  }
  if (childType != kApiType && childType != CContentContext::kApiType) return MakeValueChild(request, childType);
  const char* name = nullptr;
  if (request.GetArgString(2, &name)) {
    CStory* story = Story();
    if (!story || story->GetName() != name) return nullptr;
  }
  return this;
}

// The style at the cursor answers as its own object.
CContext* CStoryContext::MakeStyleChild(uint16_t childType) {
  CTextPosition* position = Position();
  if (!position) return nullptr;
  CObjectHandle* handle = nullptr;
  if (childType == kChildParagraphStyle) {
    // The applier serves only as a reader here: ReadAt fills it from the cursor's place and Style
    // gives the handle found. Nothing is applied to the text.
    CParaStyleApplier read;
    read.ReadAt(*position);
    handle = read.Style();
  } else {
    CCharStyleApplier read;
    read.ReadAt(*position);
    handle = read.Style();
  }
  CTextStyle* style = CTextStyle::Of(handle);
  return style ? style->CreateContext() : nullptr;
}

// The typing attributes' revision mode, or the text's at the cursor when
// they state none.
CContext* CStoryContext::MakeRevisionChild() {
  uint32_t mode = typing_.revision;
  CTextPosition* position = Position();
  if (mode == CCharFlagApplier::kLeaveMark && position) {
    CCharFlagApplier read;
    read.ReadAt(*position);
    mode = read.Mode();
  }
  // The child is given the mode as a number, and a mode set on it comes back into typing_ through
  // AbsorbChild. When neither the typing attributes nor a cursor supply a mode, kLeaveMark itself
  // is passed on. The result is null when memory runs out.
  return new (std::nothrow) CRevisionContext(mode);
}

// Takes back what a finished child changed. A revision child sets the mode that later insertions
// use, and a paragraph style may have changed the text at the cursor, so the typing attributes are
// read again. A child that is this object has nothing to hand over. The answer is true for each
// child type.
bool CStoryContext::AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) {
  if (childType == CRevisionContext::kApiType && child != this) {
    if (auto* revision = dynamic_cast<CRevisionContext*>(child)) typing_.revision = revision->Mode();
  } else if (childType == kChildParagraphStyle && child != this) {
    SyncTypingAttributes(&stack, false);
  } else if (childType == kChildCharacterStyle) {
    // The character style changed itself; the typing attributes name it.
  } else if (child != this) {
    AbsorbValueChild(child, childType);
  }
  return true;
}

// Naming a document ends the main view. mainView_ has to be cleared before View is called, since
// View decides by it. The typing attributes and the cursor are then given the same view, because
// insertions use the one and moves the other.
void CStoryContext::SetDocumentRef(const CObjRef& document) {
  CContext::SetDocumentRef(document);
  mainView_ = false;
  typing_.view = View();
  if (cursor_) cursor_->SetView(typing_.view);
}

// Calls the base class's SetDocumentRef, since this class's own would set mainView_ back to false.
// The document reference is emptied because a named document and the main view exclude each other.
void CStoryContext::SetMainView(bool on) {
  CContext::SetDocumentRef(NullObjRef());
  mainView_ = on;
  typing_.view = View();
  if (cursor_) cursor_->SetView(typing_.view);
}

// Keeps the new selection in selection_ and returns a reference to that member, so the next call
// replaces what an earlier result refers to. The old selection is released first, and so is gone
// even when no new one can be made.
const CObjRef& CStoryContext::MakeSelection() {
  selection_.Release();
  CTextPosition* position = Position();
  if (!position) return NullObjRef();
  CObjRef made = CTextSelection::Create();
  auto* selection = dynamic_cast<CTextSelection*>(made.Get());
  if (!selection) return NullObjRef();
  selection->SetTarget(story_);
  selection->SetPosition(*position);
  selection_ = made;
  return selection_;
}

// An object that is no text selection, or a selection with an empty position, leaves the cursor
// where it is. Otherwise the cursor jumps there, and the goal of earlier moves is dropped because
// it belongs to the old place.
void CStoryContext::ApplySelection(CCommandStack& stack, const CObjRef& selection) {
  auto* text = dynamic_cast<CTextSelection*>(selection.Get());
  CTextPosition* position = Position();
  if (!text || !position || text->GetPosition().IsEmpty()) return;
  *position = text->GetPosition();
  cursor_->goal = 0;
  SyncTypingAttributes(&stack, false);
}

// May be called repeatedly: a cursor already held is kept, so a push after a selection does not
// lose the place. When the story gives no cursor, cursor_ stays empty and the next push or
// selection tries again.
void CStoryContext::EnsureCursor() {
  if (cursor_) return;
  CStory* story = Story();
  if (!story) return;
  cursor_ = story->GetCursor(View(), true);
  if (!cursor_) return;
  // The cursor outlives the story objects over it: one made anew for a
  // reference that was current before finds the main view it was given.
  if (!mainView_ && cursor_->View() && cursor_->View() == RootMainListCursor()) {
    // Does what SetMainView does, without setting the view on the cursor, which has it already.
    // The typing attributes get the view from the forced SyncTypingAttributes below, unless they
    // are frozen.
    CContext::SetDocumentRef(NullObjRef());
    mainView_ = true;
  }
  CTextPosition& position = cursor_->Position();
  // kNoDelivery is set while the position is copied and its attributes are read, and cleared
  // afterwards only if it was not set before. A cursor that already carried the flag therefore
  // keeps it.
  bool hadNoLoad = (position.Flags() & CTextPosition::kNoDelivery) != 0;
  position.SetFlags(CTextPosition::kNoDelivery);
  lastPosition_ = position;
  lastPosition_.Track(true);
  // Forced, because no stack is at hand to show that this object is on top, and its use count may
  // still be 0. Without the force the first insertion could work with attributes that were never
  // read.
  SyncTypingAttributes(nullptr, true);
  if (!hadNoLoad) position.ClearFlags(CTextPosition::kNoDelivery);
}

// Loads the typing attributes from the text at the cursor, but only for an object in use: forced,
// with a use count above 0, or on top of the given stack. For others it returns early and leaves
// lastPosition_ alone too.
void CStoryContext::SyncTypingAttributes(CCommandStack* stack, bool force) {
  CTextPosition* position = Position();
  if (!position) return;
  bool current = force || UseCount() != 0 || (stack && stack->GetTop() == this);
  if (!current) return;
  if (!(flags_ & kFlagTypingFrozen)) {
    // GetCharAttributes fills typing_ from the text, while the revision mode and the state byte
    // are settings of this object and not of the text. They are saved and put back; otherwise a
    // mode taken over by AbsorbChild would be lost at the next move.
    uint32_t revision = typing_.revision;
    uint16_t state = typing_.stateByte;
    position->GetCharAttributes(typing_, true);
    typing_.revision = revision;
    typing_.stateByte = state;
    typing_.view = View();
    // The font has a read of its own that can fail. In that case the id that GetCharAttributes
    // left in typing_ stands.
    uint32_t font = 0;
    if (position->GetFontId(font)) typing_.fontId = font;
    HoldTypingStyle();
  }
  // Runs for frozen attributes too, so lastPosition_ follows the cursor even when typing_ does
  // not.
  lastPosition_ = *position;
}

// typing_ holds only a bare pointer to the style. The counted reference taken by HoldTypingStyle
// is what this object holds the style by, so code that changes typing_.characterStyle has to call
// that afterwards.
void CStoryContext::SetCharacterStyle(CObjectHandle* style) {
  typing_.characterStyle = style;
  HoldTypingStyle();
}

// Brings the counted reference in line with the bare pointer in typing_. The comparison comes
// first because releasing and taking the same style again could give up its last reference in
// between. A null pointer just leaves the reference empty.
void CStoryContext::HoldTypingStyle() {
  if (typing_.characterStyle == typingStyle_.Handle()) return;
  typingStyle_.Release();
  if (typing_.characterStyle) typingStyle_ = CObjRef(typing_.characterStyle);
}

// A bullet left as text before a separator turns back into the bullet when
// the editing ends, in no typing step of its own.
void CStoryContext::FinishEditing() {
  CStory* story = Story();
  CTextPosition* position = Position();
  if (!story || !position || !position->HasTextBullet(View()) || !position->HasSeparatorAhead()) return;
  CDocument* root = CDocument::FromRef(story->GetRootDocument());
  // Keeps the change back to a bullet out of the user's typing step. Suspending and resuming have
  // to stay paired, so no return may be put between them. The cursor goes to the paragraph's first
  // record only when the bullet was really made.
  if (root) root->SuspendTypingStep();
  if (position->TextToBullet(View())) position->ToFirstRecord();
  if (root) root->ResumeTypingStep();
}

void CStoryContext::CloseAutomaticStep() {
  CStory* story = Story();
  if (CDocument* root = story ? CDocument::FromRef(story->GetRootDocument()) : nullptr) root->CloseAutomaticStep();
}

RequestStatus CStoryContext::Execute(uint16_t operation, CCommandStack& stack, CRequest& request) {
  switch (operation) {
    case kOpInsertText:
    case kOpInsertTextToo:
      return InsertText(stack, request);
    case kOpInsertRuns:
      return InsertCodePageText(request);
    case kOpSplit:
      return SplitParagraph(request);
    case kOpTabs:
    case kOpSpecialTab:
    case kOpBreak:
    case kOpHardSpace:
    case kOpParaNumber:
    case kOpPageNumber:
    case kOpDocVariable:
      return InsertElements(operation, request);
    case kOpForward:
      return Move(stack, request, Direction::kForward);
    case kOpBackward:
      return Move(stack, request, Direction::kBackward);
    case kOpBackspace:
      return Backspace(stack, request);
    case kOpReadUnit:
    case kOpDescribeUnit:
      return ReadUnitText(operation, stack, request);
    case kOpReplaceUnit:
    case kOpReplaceUnitToo:
      return ReplaceUnitText(request);
    case kOpFindKind:
      return FindElement(request);
    case kOpApiText:
      return ApiText(request);
    case kOpCounts:
      return Counts(request);
    case kOpExpand:
    case kOpCollapse:
      return ShowOutline(operation, request);
    case kOpPromote:
    case kOpDemote:
    case kOpParagraphNumber:
    case kOpRenumber:
    case kOpRenumberToo:
      return MoveInOutline(operation, request);
    case kOpAnchor:
      return AnchorNamedObject(request);
    case kOpToMarker:
      return MoveToMarker(stack, request);
    case kOpStoryMarker:
      return PlaceStoryMarker(request);
    case kOpPaste:
      return Paste(stack, request);
    case kOpTransferTarget:
      return SetTransferTarget(request);
    case kOpGetProperty:
    case kOpSetProperty: {
      // The id is read as a signed 16-bit value and cast back, so ids above 32767 survive:
      // property 32897 is read as -32639 and becomes 32897 again for the handlers.
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      if (operation == kOpGetProperty) return GetProperty(static_cast<uint16_t>(id), stack, request);
      return SetProperty(static_cast<uint16_t>(id), stack, request);
    }
    default: {
      // The three groups are asked in turn, and kNotMine means that the next may try. Any other
      // status ends the search, failures included, so a group must not answer kFailed for a number
      // it does not know.
      RequestStatus status = SimpleQuery(operation, request);
      if (status == RequestStatus::kNotMine) status = RevisionOrMarkerPrimitive(operation, request);
      if (status == RequestStatus::kNotMine) status = ParagraphDataPrimitive(operation, stack, request);
      if (status != RequestStatus::kNotMine) return status;
      // The primitives of paragraphs, markers and revisions are answered
      // further down.
      return CContentContext::Execute(operation, stack, request);
    }
  }
}

// Inserts the text of argument 1 at the cursor and leaves the cursor behind it. Argument 2 asks
// for a paragraph split after the text and is off by default; argument 3 names the encoding and
// defaults to kEncodingText. Text and split share one edit bracket, so the story is told of them
// together.
RequestStatus CStoryContext::InsertText(CCommandStack& stack, CRequest& request) {
  const char* text = nullptr;
  if (!request.GetArgString(1, &text)) return RequestStatus::kFailed;
  bool split = ShortArg(request, 2, 0) != 0;
  int16_t encoding = ShortArg(request, 3, kEncodingText);
  CStory* story = Story();
  CTextPosition* position = Position();
  if (!story || !position) return RequestStatus::kFailed;
  // 16-bit text takes the argument's stored length, its terminating zero
  // included: a host's text can end in a character whose high byte is zero,
  // which it could not pass otherwise. An even text loses the extra byte to
  // the two-byte cut.
  size_t stored = TextArgLength(request, 1);
  // Traced for converted 16-bit text: three stored bytes, the last character's zero byte being the
  // terminator, give length 4 and so two whole characters. Four stored bytes give length 5, which
  // is cut to 4. The other encodings take no terminator, and kEncodingText ends at its first zero
  // byte.
  bool sixteenBit = encoding == kEncodingUnicode || encoding == kEncodingConvertedUnicode;
  uint16_t length = Clamp16(encoding == kEncodingText ? std::strlen(text) : sixteenBit ? stored + 1 : stored);
  // An unknown encoding is answered as done with the story untouched. The check has to stay ahead
  // of BeginEdit, since the switch below would treat such a number as code page text.
  if (encoding < kEncodingUnicode || encoding > kEncodingCodePage) return RequestStatus::kDone;
  // Runs of converted text go in one after another, each refused alone when
  // it does not fit: the room for all of it is made sure of first.
  if (encoding == kEncodingCodePage && !position->HasRoomFor(length + kNewRecordBytes)) {
    request.SetError(kErrorTextDoesNotFit);
    return RequestStatus::kFailed;
  }

  // Whatever the encoding, the cursor ends right after what went in: a
  // tracked position at the insertion point is pushed on by the inserted
  // text while the inserting position stays in front of it.
  CTextPosition after(*position);
  after.Track(false);
  story->BeginEdit(position, true);
  uint16_t done = 0;
  switch (encoding) {
    case kEncodingText:
      done = position->InsertText(typing_, text, length);
      break;
    case kEncodingUnicode:
      done = position->InsertUnicodeText(typing_, text, length);
      break;
    case kEncodingKanji:
      done = position->InsertKanjiText(typing_, text, length);
      break;
    case kEncodingHalfKatakana:
      done = position->InsertHalfKatakanaText(typing_, text, length);
      break;
    case kEncodingConvertedUnicode: {
      // Copying into 16-bit units gives the text the alignment that the argument's bytes may not
      // have. The length handed on still counts bytes: 5 is cut to 4, which fills two of the three
      // units. The extra unit keeps the vector from being empty for a length of 0 or 1.
      std::vector<uint16_t> wide(length / 2u + 1u, 0);
      std::memcpy(wide.data(), text, length & ~1u);
      done = position->InsertWideText(typing_, wide.data(), static_cast<uint16_t>(length & ~1u));
      break;
    }
    default:
      if (CCodePage* page = GetSystemCodePageObject()) {
        // InsertConvertedText counts characters and not bytes, so the byte length is first
        // converted by the code page. Without a system code page nothing goes in and done stays 0.
        done = cursor_->InsertConvertedText(typing_, *page, text, page->CharCount(text, length));
      }
      break;
  }
  // The cursor moves only when something went in, and before the split, which would otherwise fall
  // in front of the new text.
  if (done) *position = after;
  if (split && done) {
    position->SplitParagraph(typing_, false);
    ClearMotion(*cursor_);
  }
  story->EndEdit(position, true);
  // Stands ahead of the failure return, so that the tracked position is untracked on both ways out
  // before it goes out of scope.
  after.Untrack();
  // Zero inserted is no failure by itself, since an empty text gives the same. It becomes an error
  // only when the room is lacking as well.
  if (!done && !position->HasRoomFor(length + kNewRecordBytes)) {
    request.SetError(kErrorTextDoesNotFit);
    return RequestStatus::kFailed;
  }
  cursor_->goal = 0;
  // Only the first text a story receives gets here; once the flag is set, later insertions skip
  // both calls. BeforeModify has to come before the flag changes.
  if (!(story->StoryFlags() & kStoryReceivedText)) {
    story->BeforeModify();
    story->SetStoryFlags(story->StoryFlags() | kStoryReceivedText);
  }
  SyncTypingAttributes(&stack, false);
  return RequestStatus::kDone;
}

// Inserts plain text through the system code page and, as InsertText does, moves the cursor behind
// it by means of a tracked copy. The text ends at its first zero byte. There is no split, and the
// typing attributes are not read again.
RequestStatus CStoryContext::InsertCodePageText(CRequest& request) {
  const char* text = nullptr;
  if (!request.GetArgString(1, &text)) return RequestStatus::kFailed;
  CStory* story = Story();
  CTextPosition* position = Position();
  if (!story || !position) return RequestStatus::kFailed;
  CTextPosition after(*position);
  after.Track(false);
  CCodePage* page = GetSystemCodePageObject();
  uint16_t length = Clamp16(std::strlen(text));
  // The converted runs go in one after another, so the room for the whole text is checked first;
  // otherwise a part of it could be left standing. The copy is already tracked here, so this
  // return has to untrack it itself.
  if (!position->HasRoomFor(length + kNewRecordBytes)) {
    after.Untrack();
    request.SetError(kErrorTextDoesNotFit);
    return RequestStatus::kFailed;
  }
  if (page && cursor_->InsertConvertedText(typing_, *page, text, page->CharCount(text, length))) *position = after;
  after.Untrack();
  if (!(story->StoryFlags() & kStoryReceivedText)) {
    story->BeforeModify();
    story->SetStoryFlags(story->StoryFlags() | kStoryReceivedText);
  }
  return RequestStatus::kDone;
}

// Only the paragraph split, without text. An absent argument 1 counts as 0, so nothing is asked to
// be copied, and the typing attributes are used as they stand.
RequestStatus CStoryContext::SplitParagraph(CRequest& request) {
  bool copy = ShortArg(request, 1, 0) != 0;
  CStory* story = Story();
  CTextPosition* position = Position();
  if (!story || !position) return RequestStatus::kFailed;
  story->BeginEdit(position, true);
  position->SplitParagraph(typing_, copy);
  story->EndEdit(position, true);
  ClearMotion(*cursor_);
  return RequestStatus::kDone;
}

// A name that finds nothing, or an object that cannot stand in text,
// changes nothing.
RequestStatus CStoryContext::AnchorNamedObject(CRequest& request) {
  const char* name = nullptr;
  if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
  const bool stepOver = ShortArg(request, 2, 1) != 0;
  CStory* story = Story();
  CTextPosition* position = Position();
  // Names are looked up in the foundry that owns this story. A story without one can find no
  // object, and the request then ends as done with nothing changed.
  auto* foundry = story_.Handle() ? dynamic_cast<CFoundry*>(story_.Handle()->Owner()) : nullptr;
  if (!story || !position || !foundry) return RequestStatus::kDone;
  CObjRef found = foundry->FindObject(name);
  auto* object = found.Handle() ? dynamic_cast<CAnchorableObject*>(found.Handle()->GetObject()) : nullptr;
  // The second test keeps a story from being anchored inside its own text.
  if (!object || found.Handle() == story_.Handle()) return RequestStatus::kDone;
  object->InsertAnchor(0, position);
  ClearMotion(*cursor_);
  // The position stays in front of the new anchor, so the step puts the cursor behind it. This is
  // the default; a host passes 0 as argument 2 to stay in front.
  if (stepOver) position->NextRecord(View());
  return RequestStatus::kDone;
}

RequestStatus CStoryContext::InsertElements(uint16_t operation, CRequest& request) {
  CStory* story = Story();
  CTextPosition* position = Position();
  if (!story || !position) return RequestStatus::kFailed;
  const CListCursor* view = View();
  // More than two arguments means that index 2 is filled, which the plain tab primitive does not
  // use. Such a request is read with the argument layout of primitive 313.
  if (operation == kOpTabs && request.GetArgCount() > 2) operation = kOpSpecialTab;
  // Each element goes in inside the edit bracket; the text store leaves the
  // position in front of it, so a step forward puts the cursor behind it.
  auto insertOne = [&](auto&& insert, bool recordStep) {
    story->BeginEdit(position, true);
    uint16_t done = insert();
    story->EndEdit(position, true);
    ClearMotion(*cursor_);
    // Nothing went in, so the cursor must not step, or it would pass over text that was there
    // before. Otherwise the breaks step by a whole record and the other elements by one character.
    if (!done) return;
    if (recordStep)
      position->NextRecord(view);
    else
      position->MoveByChars(view, 1, 0);
  };
  switch (operation) {
    case kOpTabs: {
      // Without the argument one tab goes in; a count of 0 or less inserts none and is still
      // answered as done. Each tab has an edit bracket of its own, and the cursor steps behind it
      // before the next goes in.
      int16_t count = ShortArg(request, 1, 1);
      for (int16_t i = 0; i < count; ++i) insertOne([&] { return position->InsertTab(typing_); }, false);
      return RequestStatus::kDone;
    }
    case kOpSpecialTab: {
      int32_t at = 0;
      if (!request.GetArgLong(1, &at)) return RequestStatus::kFailed;
      uint8_t kinds[3] = {static_cast<uint8_t>(ShortArg(request, 2, 0)), static_cast<uint8_t>(ShortArg(request, 3, 0)),
                          static_cast<uint8_t>(ShortArg(request, 4, 0))};
      auto value = static_cast<uint16_t>(ShortArg(request, 5, 0));
      insertOne([&] { return position->InsertSpecialTab(typing_, static_cast<uint32_t>(at), kinds, value); }, false);
      return RequestStatus::kDone;
    }
    case kOpBreak: {
      int16_t kind = 0;
      if (!request.GetArgShort(1, &kind)) return RequestStatus::kFailed;
      int16_t flow = ShortArg(request, 2, kBreakLine);
      switch (kind) {
        case kBreakPage:
          insertOne([&] { return position->InsertPageBreak(typing_, nullptr); }, true);
          return RequestStatus::kDone;
        case kBreakFlow: {
          // The second argument reuses the break numbers to say where the text goes on: 43 becomes
          // 1 and 7 becomes 2. Any other number, the default 37 included, becomes 0.
          uint8_t value = flow == kBreakColumn ? 1 : flow == kBreakPage ? 2 : 0;
          insertOne([&] { return position->InsertFlowBreak(typing_, value); }, true);
          cursor_->motion[kDirection] = 0;
          return RequestStatus::kDone;
        }
        case kBreakLine:
          insertOne([&] { return position->InsertLineBreak(typing_); }, true);
          cursor_->motion[kDirection] = 0;
          return RequestStatus::kDone;
        case kBreakSoftHyphen:
          insertOne([&] { return position->InsertSoftHyphen(typing_); }, true);
          return RequestStatus::kDone;
        case kBreakColumn:
          insertOne([&] { return position->InsertColumnBreak(typing_); }, true);
          return RequestStatus::kDone;
        default:
          return RequestStatus::kFailed;
      }
    }
    case kOpHardSpace:
      insertOne([&] { return position->InsertHardSpace(typing_); }, false);
      return RequestStatus::kDone;
    case kOpParaNumber: {
      // The first three values are required and come from arguments 1 to 3 in the loop; only the
      // fourth may be left out and is then 0. All are read before the insertion, so a failing
      // request changes nothing.
      uint16_t values[4] = {0, 0, 0, static_cast<uint16_t>(ShortArg(request, 4, 0))};
      for (size_t i = 0; i < 3; ++i) {
        int16_t value = 0;
        if (!request.GetArgShort(i + 1, &value)) return RequestStatus::kFailed;
        values[i] = static_cast<uint16_t>(value);
      }
      insertOne([&] { return position->InsertParaNumber(typing_, values); }, false);
      return RequestStatus::kDone;
    }
    case kOpPageNumber: {
      int16_t value = 0;
      int16_t second = 0;
      int16_t third = 0;
      int16_t flags = 0;
      const char* first = nullptr;
      const char* other = nullptr;
      if (!request.GetArgShort(1, &value) || !request.GetArgString(2, &first) || !request.GetArgString(3, &other) ||
          !request.GetArgShort(4, &second) || !request.GetArgShort(5, &third) || !request.GetArgShort(6, &flags)) {
        return RequestStatus::kFailed;
      }
      CAtomString name1;
      CAtomString name2;
      name1.SetText(first);
      name2.SetText(other);
      insertOne(
          [&] {
            return position->InsertPageNumber(typing_, static_cast<uint16_t>(value), name1, name2,
                                              static_cast<uint16_t>(second), static_cast<uint16_t>(third),
                                              static_cast<uint16_t>(flags) & kPageNumberFlagMask);
          },
          false);
      return RequestStatus::kDone;
    }
    case kOpDocVariable: {
      int16_t code = 0;
      if (!request.GetArgShort(1, &code)) return RequestStatus::kFailed;
      CAtomString name;
      // The name is optional: without argument 2 the variable goes in with an empty name.
      if (const char* text = nullptr; request.GetArgString(2, &text)) name.SetText(text);
      insertOne([&] { return position->InsertDocVariable(typing_, static_cast<uint16_t>(code), name); }, false);
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CStoryContext::Move(CCommandStack& stack, CRequest& request, Direction direction) {
  bool forward = direction == Direction::kForward;
  int16_t unit = 0;
  int16_t count = 0;
  if (!request.GetArgShort(1, &unit) || !request.GetArgShort(2, &count)) return RequestStatus::kFailed;
  bool stops = ShortArg(request, 3, 0) != 0;
  bool charsOnly = ShortArg(request, 4, 0) != 0;
  CTextPosition* position = Position();
  if (!position) return RequestStatus::kFailed;
  const CListCursor* view = View();
  // At the edge moved to nothing moves: result 0, status 1.
  if (forward ? position->IsAtStoryEnd(view, true) : position->IsAtStoryStart(view)) {
    request.AddResultShort(0);
    return RequestStatus::kDone;
  }
  // The count is taken as unsigned, so -1 becomes 65535 and in practice means as far as the text
  // goes. The stepping loops below also end at the first step that fails.
  auto n = static_cast<uint16_t>(count);
  switch (static_cast<uint16_t>(unit)) {
    case kUnitRecord:
      for (uint16_t i = 0; i < n && (forward ? position->NextRecord(view) : position->PrevRecord(view)); ++i) {}
      break;
    case kUnitStory:
      if (forward)
        position->SetToStoryEnd(view);
      else
        position->ToStoryStart(view);
      break;
    case kUnitParagraph:
      if (forward) {
        for (uint16_t i = 0; i < n && position->NextParagraph(view); ++i) {}
      } else if (position->IsAtParagraphStart()) {
        // From the paragraph's start to the previous paragraphs; from
        // inside a paragraph to its start.
        for (uint16_t i = 0; i < n && position->PrevParagraph(view); ++i) {}
      } else {
        // The count plays no part here: from inside a paragraph a request for three paragraphs
        // back goes only to the start of this one. The host has to ask again to reach the earlier
        // ones.
        position->ToFirstRecord();
      }
      break;
    case kUnitSentence:
      if (forward)
        position->MoveSentences(view, n, false);
      else
        position->MoveSentencesBack(view, n);
      break;
    case kUnitWord:
    case kUnitWordToo:
      if (forward)
        position->MoveWords(view, n);
      else
        position->MoveWordsBack(view, n);
      break;
    case kUnitChar:
      if (forward) {
        cursor_->MoveByChars(n, charsOnly, stops);
      } else {
        // Builds the filter that the forward way gets as two flags: characters only, cursor stops
        // only, or both bits together. A mask of 0 filters nothing. The count is widened to 32
        // bits before it is negated, so 65535 goes back by that many and does not turn into 1.
        uint32_t mask = (charsOnly ? CTextElementKind::kCharacter : 0) | (stops ? CTextElementKind::kCursorStop : 0);
        position->MoveByChars(view, -static_cast<int32_t>(n), mask);
      }
      break;
    case kUnitSpaceWord:
      // Unit 300 names no unit of its own: it moves by space-separated words.
      if (forward)
        position->MoveSpaceWords(view, n, false, true);
      else
        position->MoveSpaceWordsBack(view, n, true);
      break;
    default:
      break;
  }
  cursor_->goal = 0;
  cursor_->motion[kDirection] = forward ? 0 : 1;
  // Says that the cursor was not at the edge, not how far it went: ten words asked for with three
  // left are answered with 1 as well. A host that loops ends on the 0 given at the edge.
  request.AddResultShort(1);
  SyncTypingAttributes(&stack, false);
  return RequestStatus::kDone;
}

// Deletes backwards by stepping back and then deleting forward, up to the story's start. A
// click-here block just behind the cursor is looked at first, because its prompt must not be taken
// apart.
RequestStatus CStoryContext::Backspace(CCommandStack& stack, CRequest& request) {
  int16_t count = 0;
  if (!request.GetArgShort(1, &count)) return RequestStatus::kFailed;
  CStory* story = Story();
  CTextPosition* position = Position();
  if (!story || !position) return RequestStatus::kFailed;
  const CListCursor* view = View();
  // Behind a block that shows its prompt the prompt stays: behind its start
  // nothing goes, behind its end the character after the block does.
  CTextPosition behind(*position);
  // The copy drops the tracked and sticky flags, so it can look around without following edits and
  // the story's cursor stays put. At the start of a record the element before the cursor belongs
  // to the previous record, hence the step back to that record's end.
  behind.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
  if (!behind.IsAtStoryStart(view) && behind.AtRecordStart() && behind.PrevRecord()) behind.ToRecordEnd();
  const bool atBlock = (behind.Kind()->Flags(&behind) & kClickHereElement) != 0;
  CMarker* block = atBlock ? CMarker::Of(behind.Kind()->ObjectAt(behind)) : nullptr;
  if (block && block->PromptState() != 0) {
    // Side 0 is the block's start, where the request fails and nothing goes. At its end one
    // character after the cursor is deleted whatever the count says, and none at the end of the
    // story.
    if (behind.MarkerSide() == 0) return RequestStatus::kFailed;
    story->BeginEdit(position, true);
    if (!position->IsAtStoryEnd(view, false)) position->DeleteChars(view, 1, false);
    story->EndEdit(position, true);
    SyncTypingAttributes(&stack, false);
    return RequestStatus::kDone;
  }
  // No ruby layout shows a story yet, so each step is a character back and
  // a forward deletion.
  for (int16_t i = 0; i < count; ++i) {
    bool deleted = false;
    // A deletion may take away nothing at a place the cursor steps over, so the loop goes on back
    // until something has gone or the story starts. With a count of 2 and one character before the
    // cursor, the second round finds the start and ends, and the request is still done.
    while (!deleted && !position->IsAtStoryStart(view)) {
      position->MoveByChars(view, -1, 0);
      // Read while the character is still there, so that text typed after the deletion can take on
      // the attributes of what was deleted.
      SyncTypingAttributes(&stack, false);
      story->BeginEdit(position, true);
      deleted = position->DeleteChars(view, 1, false) != 0;
      story->EndEdit(position, true);
    }
  }
  cursor_->goal = 0;
  return RequestStatus::kDone;
}

// Reads the unit at the cursor and, when argument 2 is not 0, moves past it. Primitives 24 and 61
// differ only for the record unit, where the operation decides the last argument of PutApiData.
RequestStatus CStoryContext::ReadUnitText(uint16_t operation, CCommandStack& stack, CRequest& request) {
  int16_t unit = 0;
  int16_t advance = 0;
  if (!request.GetArgShort(1, &unit)) return RequestStatus::kFailed;
  if (!request.GetArgShort(2, &advance)) return RequestStatus::kFailed;
  CTextPosition* position = Position();
  if (!position) return RequestStatus::kFailed;
  const CListCursor* view = View();
  bool move = advance != 0;
  switch (static_cast<uint16_t>(unit)) {
    case kUnitRecord:
      position->PutApiData(request, nullptr, operation == kOpReadUnit);
      if (move) {
        position->NextRecord(view);
        SyncTypingAttributes(&stack, false);
      }
      return RequestStatus::kDone;
    case kUnitParagraph:
    case kUnitSentence:
    case kUnitWord:
    // Reads no text: the inner switch leaves it empty, and the host gets an empty string with the
    // three flags about the cursor's place.
    case kUnitEmpty:
    case kUnitSpaceWord: {
      CDynString text;
      switch (static_cast<uint16_t>(unit)) {
        case kUnitParagraph:
          position->GetParagraphText(view, text, move);
          break;
        case kUnitSentence:
          position->GetSentenceText(view, text, move, false);
          break;
        case kUnitWord:
          position->GetWordText(view, text, move);
          break;
        case kUnitSpaceWord:
          position->GetSpaceWordText(view, text, move, false, true);
          break;
        default:
          break;
      }
      if (move) {
        cursor_->goal = 0;
        cursor_->motion[kDirection] = 0;
      }
      AddTextResult(request, text);
      // The flags are asked for after the text was read, so with an advance they describe the
      // place reached and not the one left. Their order is fixed: start of a record, end of the
      // story, end of the paragraph.
      request.AddResultShort(position->AtRecordStart() ? 1 : 0);
      request.AddResultShort(position->IsAtStoryEnd(view, true) ? 1 : 0);
      request.AddResultShort(position->IsAtParagraphEnd(true) ? 1 : 0);
      if (move) SyncTypingAttributes(&stack, false);
      return RequestStatus::kDone;
    }
    case kUnitTombstone: {
      // The cursor itself goes to the paragraph's first record, whatever the advance argument
      // says. The search then runs on a copy and ends at the first tombstone; a paragraph without
      // one gives no result at all.
      position->ToFirstRecord();
      CTextPosition at(*position);
      do {
        uint8_t editor = 0;
        uint16_t first = 0;
        uint16_t second = 0;
        // In this loop continue jumps to the condition at the bottom, so the search goes on with
        // the next record of the paragraph.
        if (!at.GetTombstoneData(editor, first, second)) continue;
        // The editor of that id; none (or one the document no longer
        // knows) reads as the original author.
        std::string text;
        CStory* story = Story();
        CDocument* root = story ? CDocument::FromRef(story->GetRootDocument()) : nullptr;
        if (const CEditor* who = editor && root ? root->GetEditorById(editor) : nullptr) text = who->GetName();
        if (text.empty()) {
          char original[64] = {};
          text = LoadResourceText(kTombstoneEditorText, original, sizeof original);
        }
        // The answer is the name and the first number, then the second only if it is not 0: 12 and
        // 34 give "name:12:34", 12 and 0 give "name:12".
        text += ":" + std::to_string(first);
        if (second) text += ":" + std::to_string(second);
        request.AddResultString(text.c_str());
        break;
      } while (at.NextRecordInParagraph());
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kDone;
  }
}

// Replaces the sentence, word or space-separated word at the cursor. Other units are answered as
// done with the text and the cursor's motion left alone. A text longer than 65535 bytes is cut at
// that length.
RequestStatus CStoryContext::ReplaceUnitText(CRequest& request) {
  int16_t unit = 0;
  const char* text = nullptr;
  if (!request.GetArgShort(1, &unit) || !request.GetArgString(2, &text)) return RequestStatus::kFailed;
  CTextPosition* position = Position();
  if (!position) return RequestStatus::kFailed;
  const CListCursor* view = View();
  auto length = static_cast<uint16_t>(std::min<size_t>(std::strlen(text), UINT16_MAX));
  switch (static_cast<uint16_t>(unit)) {
    case kUnitSentence:
      position->ReplaceSentence(view, text, length);
      break;
    case kUnitWord:
      position->ReplaceWord(view, text, length);
      break;
    case kUnitSpaceWord:
      position->ReplaceSpaceWord(view, text, length);
      break;
    default:
      return RequestStatus::kDone;
  }
  cursor_->goal = 0;
  cursor_->motion[kDirection] = 0;
  return RequestStatus::kDone;
}

// Looks for an element of the named kind at the cursor, then one character ahead, then one behind,
// and no further. Starting at place 10 it tries 10, 11 and 9. The answer is 1 with the element's
// data, or 0 with the cursor back where it was.
RequestStatus CStoryContext::FindElement(CRequest& request) {
  const char* name = nullptr;
  if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
  bool stay = ShortArg(request, 2, 0) != 0;
  CTextPosition* position = Position();
  if (!position) return RequestStatus::kFailed;
  const CListCursor* view = View();
  // The kind is read from the cursor itself, which is why the search has to move it. A kind
  // without a name matches nothing.
  auto matches = [&] {
    const char* kind = position->Kind()->Name();
    return kind && std::strcmp(kind, name) == 0;
  };
  auto found = [&] {
    // The data is taken from the cursor's present place, so this has to run before the cursor is
    // moved back. If argument 2 is set, the cursor stays on the element found.
    request.AddResultShort(1);
    position->PutApiData(request, nullptr, false);
    return RequestStatus::kDone;
  };
  if (matches()) return found();
  auto forward = [&] { position->MoveByChars(view, 1, 0); };
  auto back = [&] { position->MoveByChars(view, -1, 0); };
  auto atStart = [&] { return position->AtRecordStart() || position->IsAtStoryStart(view); };
  // At the end of the paragraph or story there is no step ahead, so only the place behind is
  // tried. The search thus does not go on into the next paragraph.
  if (!position->IsAtParagraphEnd(false) && !position->IsAtStoryEnd(view, false)) {
    forward();
    if (matches()) {
      found();
      if (!stay) back();
      return RequestStatus::kDone;
    }
    // Undoes the step ahead. A second step back is made only if the cursor is not at a record's or
    // the story's start, which keeps the search from leaving the record backwards.
    back();
    if (atStart()) {
      request.AddResultShort(0);
      return RequestStatus::kDone;
    }
    back();
    if (matches()) {
      found();
      if (!stay) forward();
      return RequestStatus::kDone;
    }
    forward();
  } else if (!atStart()) {
    back();
    if (matches()) {
      found();
      if (!stay) forward();
      return RequestStatus::kDone;
    }
    forward();
  }
  request.AddResultShort(0);
  return RequestStatus::kDone;
}

RequestStatus CStoryContext::ApiText(CRequest& request) {
  int32_t size = 0;
  if (!request.GetArgLong(1, &size)) return RequestStatus::kFailed;
  CTextPosition* position = Position();
  if (!position) return RequestStatus::kFailed;
  // A negative size would turn into a huge one in the cast below. It counts as 0, and the host
  // gets an empty string.
  if (size < 0) size = 0;
  // Only the bytes written are read back: a host asking for a large room
  // should not pay for clearing it on every call.
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size) + 1u);
  uint32_t used = 0;
  const CListCursor* view = View();
  for (int step = 0; step < kApiTextSteps; ++step) {
    // A result of 0 ends the loop before the step, so the cursor stays on that record and the next
    // call begins with it. used carries the fill of the buffer from one record to the next, and
    // the limit passed on leaves out the buffer's spare byte.
    if (position->Kind()->WriteApiText(*position, buffer.get(), used, static_cast<uint32_t>(size)) == 0) break;
    if (position->IsAtStoryEnd(view, false) || !position->NextRecord(view)) break;
  }
  if (used)
    request.AddResultString(reinterpret_cast<const char*>(buffer.get()), used);
  else
    request.AddResultString("");
  return RequestStatus::kDone;
}

// Gives both counts, the one asked for first: with 120 characters and 20 words the answer is 120
// and 20 for characters, but 20 and 120 for words. Characters in the whole story are the default,
// and another scope or unit fails.
RequestStatus CStoryContext::Counts(CRequest& request) {
  int16_t scope = ShortArg(request, 1, kScopeStory);
  int16_t unit = ShortArg(request, 2, kUnitChar);
  CStory* story = Story();
  if (!story || scope != kScopeStory || (unit != kUnitChar && unit != kUnitWord)) return RequestStatus::kFailed;
  uint32_t chars = 0;
  uint32_t words = 0;
  story->CountWords(View(), chars, words);
  request.AddResultLong(static_cast<int32_t>(unit == kUnitChar ? chars : words));
  request.AddResultLong(static_cast<int32_t>(unit == kUnitChar ? words : chars));
  return RequestStatus::kDone;
}

// The story hears of the shown or hidden paragraphs as one change over
// their range.
RequestStatus CStoryContext::ShowOutline(uint16_t operation, CRequest& request) {
  CTextPosition* position = Position();
  CStory* story = Story();
  if (!position || !story) return RequestStatus::kFailed;
  const bool all = ShortArg(request, 1, 0) != 0;
  CTextPosition first;
  CTextPosition last;
  const uint16_t changed = operation == kOpExpand ? position->ExpandOutline(View(), all, first, last)
                                                  : position->CollapseOutline(View(), all, first, last);
  // The paragraphs have been shown or hidden by now, so this bracket holds no edit of its own and
  // only reports the range from first to last. When nothing changed, the two positions are not
  // used and the story hears nothing.
  if (changed) {
    story->BeginEdit(&first, true);
    story->EndEdit(&last, true);
  }
  return RequestStatus::kDone;
}

// Changes the outline by way of the story cursor, or reads from it. Promoting and demoting add no
// result; primitive 133 answers with the paragraph's number at the level asked for.
RequestStatus CStoryContext::MoveInOutline(uint16_t operation, CRequest& request) {
  CStoryCursor* cursor = Cursor();
  if (!cursor || !Story()) return RequestStatus::kFailed;
  switch (operation) {
    case kOpPromote:
      cursor->Promote(true, true);
      break;
    case kOpDemote:
      cursor->Demote(true, true);
      break;
    case kOpParagraphNumber: {
      int16_t level = 0;
      if (!request.GetArgShort(1, &level)) return RequestStatus::kFailed;
      request.AddResultShort(static_cast<int16_t>(cursor->Position().ParagraphNumber(static_cast<uint16_t>(level))));
      break;
    }
    default:
      // Reached by both renumbering primitives, 239 and 301. The work runs from the cursor to the
      // end, so paragraphs before the cursor are not what it is asked to renumber, and the answer
      // is 1 in any case.
      cursor->RenumberToEnd();
      request.AddResultShort(1);
      break;
  }
  return RequestStatus::kDone;
}

}  // namespace scx
