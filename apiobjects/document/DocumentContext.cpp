/*
 * Turns API requests on a document or division into calls on the CDocument that document_ refers
 * to. The reference may start empty, and Adopt then fills it and keys the command stack by it;
 * ClearStack ends that life and deletes this object. Handle routes by operation and leaves unknown
 * ones to HandleDivisionTree, while properties are looked up in a table of flag bits first and in
 * a switch second. Undo, edit steps, edit recording and list cursors belong to the root document,
 * whereas flags, names and tree links are those of the document itself.
 */
#include "apiobjects/document/DocumentContext.h"

#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "apiobjects/application/FoundryContext.h"
#include "apiobjects/document/markers/BookMarkManagerContext.h"
#include "apiobjects/document/divisions/DivisionInfoContext.h"
#include "apiobjects/document/info/DocControlContext.h"
#include "apiobjects/document/info/DocInfoContext.h"
#include "apiobjects/document/info/DocOptionsContext.h"
#include "apiobjects/document/info/EditorManagerContext.h"
#include "apiobjects/document/info/SortOptionsContext.h"
#include "apiobjects/document/info/VersionManagerContext.h"
#include "apiobjects/format/FootnoteOptionsContext.h"
#include "apiobjects/format/LineNumberOptionsContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/app/Application.h"
#include "document/app/UIDocData.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/lists/HeldListManager.h"
#include "document/history/DocStamp.h"
#include "document/info/Editor.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStackSet.h"
#include "routing/EngineRequests.h"
#include "storage/StorageEvents.h"

namespace scx {

namespace {

// Every note of the document and of each division below it is numbered and
// placed. The divisions are taken first: placing can add endnote divisions.
void RepositionNotes(CDocument& document) {
  // Counted references are collected instead of pointers because the second pass changes the tree.
  // Each one is resolved again just before use, and one that no longer gives a division is passed
  // over.
  std::vector<CObjRef> divisions;
  std::vector<CDocument*> pending{&document};
  std::unordered_set<CDocument*> seen;
  while (!pending.empty()) {
    CDocument* at = pending.back();
    pending.pop_back();
    // A division reached a second time is dropped here, so it is listed and expanded once.
    if (!at || !seen.insert(at).second) continue;
    divisions.emplace_back(at->Handle());
    // Children are pushed from last to first, so the first child is popped first and the list
    // comes out in document order. For children A, B and C the pushes are C, B, A, and A is taken
    // with its whole subtree before B.
    for (CDocument* child = at->LastChild(); child; child = child->PreviousSibling()) {
      if (seen.count(child)) break;
      pending.push_back(child);
    }
  }
  for (const CObjRef& ref : divisions) {
    CDocument* division = CDocument::FromRef(ref);
    if (CFoundry* foundry = division ? division->GetFoundry() : nullptr) foundry->EndnoteManager().RenumberAndPlaceAll();
  }
}

constexpr uint16_t kLocked = kBlockedWhenLocked;

// Argument type codes of the tables.
constexpr uint16_t kShort = kValueShort;
constexpr uint16_t kLong = kValueLong;
constexpr uint16_t kText = kValueText;
constexpr uint16_t kShortOrText = 7;
constexpr uint16_t kBool = kTypeBoolean;
constexpr uint16_t kMeasurement = 0x1002;
constexpr uint16_t kListCursorKind = 0x89d1;
constexpr uint16_t kReleaseKind = 0x8a91;
constexpr uint16_t kConstant504 = 0x8b71;

// Children.
constexpr uint16_t kChildDivisionByName = 522;
constexpr uint16_t kChildDataOwner = 127;

// Primitives this object answers itself.
constexpr uint16_t kOpAdopt = 21;
constexpr uint16_t kOpClearStack = 22;
constexpr uint16_t kOpUndo = 31;
constexpr uint16_t kOpBeginStep = 28;
constexpr uint16_t kOpEndStep = 29;
constexpr uint16_t kOpRedo = 145;
// Answered as a question in IsPrimitiveEnabled, yes if there is something to undo or to redo.
// Handle has no case of its own for it.
constexpr uint16_t kOpUndoOrRedoEnabled = 54;
constexpr uint16_t kOpHandOverSelection = 97;
constexpr uint16_t kOpNoteChange = 264;
constexpr uint16_t kOpRefused = 254;
constexpr uint16_t kOpRepositionNotes = 148;
constexpr uint16_t kOpFinishReading = 3;
constexpr uint16_t kOpListCursorOption = 99;
constexpr uint16_t kOpRefreshContents = 103;
constexpr uint16_t kOpEditorHasChanges = 132;
constexpr uint16_t kOpGiveToEditor = 189;
constexpr uint16_t kOpMarkFlag = 109;
constexpr uint16_t kOpNothing = 105;
constexpr uint16_t kOpNothingToo = 117;
constexpr uint16_t kOpDropPending = 166;
constexpr uint16_t kOpDropPendingAnswering = 165;
constexpr uint16_t kOpRenameUniquely = 195;
constexpr uint16_t kOpPurge = 257;
constexpr uint16_t kOpCheckConsistency = 287;
constexpr uint16_t kOpListCursor = 53;
// Sent around the file commands; the file commands rely on nothing but the send.
constexpr uint16_t kOpAroundFileCommand = 134;
constexpr uint16_t kOpAroundFileCommandToo = 43;

// Properties.
constexpr uint16_t kPropStyleValue = 19;
constexpr uint16_t kPropNotNew = 129;
constexpr uint16_t kPropViewRevisions = 196;
constexpr uint16_t kPropChanged = 110;
constexpr uint16_t kPropChangedFirst = 660;
constexpr uint16_t kPropChangedSecond = 661;
constexpr uint16_t kPropFlag4000 = 589;
// Property ids and primitive ids are separate number ranges: 54 is also kOpUndoOrRedoEnabled.
// Handle compares the operation, GetProperty and SetProperty compare argument 1, so the two never
// meet in one switch.
constexpr uint16_t kPropFlag20 = 54;
constexpr uint16_t kPropFlag10000 = 235;
constexpr uint16_t kPropFlag8 = 106;
constexpr uint16_t kPropListEntries = 7;
constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropParentName = 88;
constexpr uint16_t kPropDivisionPath = 183;
constexpr uint16_t kPropFirstGroup = 115;
constexpr uint16_t kPropLastGroup = 149;
constexpr uint16_t kPropFirstGroupToo = 679;
constexpr uint16_t kPropLastGroupToo = 680;
constexpr uint16_t kPropFirstChild = 307;
constexpr uint16_t kPropLastChild = 309;
constexpr uint16_t kPropNextGroup = 249;
constexpr uint16_t kPropPreviousGroup = 534;
constexpr uint16_t kPropNextSibling = 99;
constexpr uint16_t kPropPreviousSibling = 102;
constexpr uint16_t kPropRevisionMarking = 291;
constexpr uint16_t kPropReleaseReader = 306;
constexpr uint16_t kPropRecording = 48;
constexpr uint16_t kPropEmptyTree = 411;
constexpr uint16_t kPropConstant = 166;
constexpr uint16_t kPropUserValue = 49;
constexpr uint16_t kPropListed473 = 473;
constexpr uint16_t kPropInitialised = 358;
constexpr uint16_t kPropListed501 = 501;
constexpr uint16_t kPropEndnotes = 319;
constexpr uint16_t kPropEditorName = 483;
constexpr uint16_t kPropStamp = 93;
constexpr uint16_t kPropListStart = 231;
constexpr uint16_t kPropEntriesBefore = 365;
constexpr uint16_t kPropStateBit = 71;
constexpr uint16_t kPropListed579 = 579;
constexpr uint16_t kPropChangeCounter = 636;
constexpr uint16_t kPropNameAtomText = 644;
constexpr uint16_t kPropListed529 = 529;
constexpr uint16_t kPropChangeGate = 113;
constexpr uint16_t kPropFlag1000000 = 687;
constexpr uint16_t kPropFlag2000000 = 315;
constexpr uint16_t kPropPreview = 331;
constexpr uint16_t kPropTableOfContents = 10;
constexpr uint16_t kPropIndexSection = 545;
constexpr uint16_t kPropTypingStep = 735;
constexpr uint16_t kPropReaderHeader = 740;
constexpr uint16_t kPropListed512 = 512;

constexpr int16_t kConstantValue = 504;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CDocumentContext::kApiType,
    2, 0, 21428,
    522, 1, kText, 21429,
    91, 0, 21932,
    503, 0, 21431,
    522, 0, 21366,
    522, 1, kText, 21429,
    131, 0, 21367,
    84, 0, 21013,
    533, 0, 21100,
    130, 0, 21368,
    210, 0, 21369,
    502, 0, 21328,
    451, 0, 21370,
    538, 0, 21371,
    313, 0, 21066,
    494, 0, 21372,
    497, 0, 21373,
    320, 0, 21355,
    505, 0, 21374,
    0};

// {id, argument count, argument types, lock flag, name id}
constexpr uint16_t kPrimitiveTable[] = {
    CDocumentContext::kApiType,
    21, 0, kLocked, 19626,
    22, 0, kLocked, 19627,
    25, 3, kLong, kShort, kLong, 0, 19628,
    5, 0, kLocked, 19629,
    31, 1, kShort, kLocked, 19630,
    28, 2, kShortOrText, kBool, kLocked, 19631,
    29, 0, kLocked, 19632,
    145, 1, kShort, kLocked, 19633,
    54, 0, kLocked, 19634,
    97, 0, kLocked, 19635,
    150, 2, kText, kBool, kLocked, 19636,
    42, 2, kText, kShort, kLocked, 19637,
    227, 0, kLocked, 19639,
    16, 0, kLocked, 19640,
    264, 1, kShort, kLocked, 20204,
    13, 0, kLocked, 19681,
    254, 0, 0, 20128,
    148, 0, kLocked, 20073,
    7, 4, kText, kText, kBool, kText, kLocked, 19601,
    85, 4, kText, kText, kBool, kText, kLocked, 19533,
    167, 4, kText, kText, kBool, kText, 0, 19508,
    8, 1, kText, kLocked, 19602,
    32, 1, kShort, 0, 19519,
    138, 2, kText, kText, kLocked, 19603,
    3, 0, kLocked, 19604,
    15, 0, kLocked, 19605,
    62, 0, kLocked, 19529,
    99, 1, kBool, kLocked, 19606,
    103, 0, kLocked, 19530,
    132, 1, kText, kLocked, 19607,
    189, 1, kText, kLocked, 19608,
    137, 0, kLocked, 19609,
    109, 1, kBool, kLocked, 19610,
    49, 2, kBool, kBool, kLocked, 19611,
    134, 0, kLocked, 20155,
    16, 0, kLocked, 20228,
    47, 0, kLocked, 19612,
    26, 1, kBool, kLocked, 19613,
    27, 1, kBool, kLocked, 19614,
    105, 0, 0, 19615,
    95, 1, kText, 0, 19522,
    96, 2, kText, kText, kLocked, 19523,
    98, 0, 0, 19524,
    146, 1, kText, kLocked, 20137,
    278, 1, kText, kLocked, 20153,
    188, 2, kText, kText, kLocked, 19617,
    276, 0, kLocked, 20156,
    166, 0, 0, 19618,
    165, 0, 0, 19514,
    157, 2, kShort, kShort, 0, 20088,
    117, 0, 0, 19620,
    139, 2, kShort, kBool, 0, 19621,
    195, 0, kLocked, 19622,
    257, 0, kLocked, 20138,
    198, 0, kLocked, 20136,
    199, 0, kLocked, 19624,
    200, 1, kLong, kLocked, 19625,
    244, 1, kText, kLocked, 20102,
    245, 2, kText, kText, kLocked, 20103,
    258, 0, kLocked, 20145,
    317, 0, kLocked, 20275,
    5, 0, kLocked, 19629,
    287, 3, kBool, kBool, kBool, kLocked, 20279,
    53, 2, kListCursorKind, kShort, 0, 20215,
    kOpAroundFileCommandToo, 1, kShort, 0, 0,
    0};

// {id, type, access, lock flag, name id}. Every property but 196 and the
// lock is blocked while the document is locked, so the lock can be lowered.
constexpr uint16_t kPropertyTable[] = {
    CDocumentContext::kApiType,
    kPropStyleValue, kShort, kAccessRead, kLocked, 21375,
    kPropNotNew, kShort, kAccessReadWrite, kLocked, 21208,
    kPropViewRevisions, kShort, kAccessReadWrite, 0, 21376,
    kPropChanged, kBool, kAccessReadWrite, kLocked, 21297,
    kPropChangedFirst, kBool, kAccessReadWrite, kLocked, 22571,
    kPropChangedSecond, kBool, kAccessReadWrite, kLocked, 22572,
    kPropFlag4000, kBool, kAccessReadWrite, kLocked, 21377,
    kPropFlag20, kBool, kAccessReadWrite, kLocked, 21378,
    kPropFlag10000, kBool, kAccessReadWrite, kLocked, 21379,
    kPropFlag8, kShort, kAccessReadWrite, kLocked, 21380,
    kPropListEntries, kShort, kAccessRead, kLocked, 21381,
    kPropName, kText, kAccessReadWrite, kLocked, 21051,
    kPropParentName, kText, kAccessRead, kLocked, 21382,
    kPropDivisionPath, kText, kAccessRead, kLocked, 21383,
    kPropFirstGroup, kText, kAccessRead, kLocked, 21384,
    kPropLastGroup, kText, kAccessRead, kLocked, 21385,
    kPropFirstGroupToo, kText, kAccessRead, kLocked, 22573,
    kPropLastGroupToo, kText, kAccessRead, kLocked, 22574,
    kPropFirstChild, kText, kAccessRead, kLocked, 21386,
    kPropLastChild, kText, kAccessRead, kLocked, 21387,
    kPropNextGroup, kText, kAccessRead, kLocked, 21388,
    kPropPreviousGroup, kText, kAccessRead, kLocked, 21389,
    kPropNextSibling, kText, kAccessRead, kLocked, 21390,
    kPropPreviousSibling, kText, kAccessRead, kLocked, 21391,
    kPropUIDocData, kLong, kAccessRead, kLocked, 21392,
    kPropRevisionMarking, kBool, kAccessReadWrite, kLocked, 21393,
    kPropReleaseReader, kReleaseKind, kAccessWrite, kLocked, 21394,
    kPropRecording, kBool, kAccessReadWrite, kLocked, 21395,
    kPropEmptyTree, kBool, kAccessRead, kLocked, 21396,
    kPropConstant, kConstant504, kAccessRead, kLocked, 22072,
    kPropUserValue, kLong, kAccessReadWrite, kLocked, 21397,
    kPropListed473, kShort, kAccessRead, kLocked, 21398,
    kPropInitialised, kShort, kAccessReadWrite, kLocked, 21399,
    kPropListed501, kShort, kAccessRead, kLocked, 22575,
    kPropEndnotes, kBool, kAccessRead, kLocked, 22697,
    kPropEditorName, kText, kAccessRead, kLocked, 21240,
    kPropStamp, kMeasurement, kAccessReadWrite, kLocked, 21400,
    kPropListStart, kShort, kAccessRead, kLocked, 21401,
    kPropEntriesBefore, kShort, kAccessRead, kLocked, 21402,
    kPropStateBit, kBool, kAccessReadWrite, kLocked, 21403,
    kPropDocumentLocked, kShort, kAccessReadWrite, 0, 21404,
    kPropListed579, kMeasurement, kAccessRead, kLocked, 21405,
    kPropChangeCounter, kLong, kAccessRead, kLocked, 22375,
    kPropNameAtomText, kText, kAccessRead, kLocked, 22526,
    kPropListed529, kBool, kAccessReadWrite, kLocked, 21408,
    kPropChangeGate, kShort, kAccessRead, kLocked, 22545,
    kPropFlag1000000, kBool, kAccessReadWrite, kLocked, 22613,
    kPropFlag2000000, kBool, kAccessReadWrite, kLocked, 22614,
    kPropPreview, kBool, kAccessRead, kLocked, 22615,
    kPropTableOfContents, kBool, kAccessRead, kLocked, 22616,
    kPropIndexSection, kBool, kAccessRead, kLocked, 22617,
    kPropTypingStep, kBool, kAccessWrite, kLocked, 22698,
    kPropReaderHeader, kBool, kAccessRead, kLocked, 22709,
    kPropListed512, kShort, kAccessRead, kLocked, 22675,
    0};
// clang-format on

// The flag properties: the bits, whether get and set read them inverted,
// and which directions are answered.
struct FlagProperty {
  uint16_t id;
  // May name more than one bit. A get is true when at least one of them is set, and a set through
  // the table raises or clears them together.
  uint32_t bits;
  // Turns the meaning round in both directions. For kPropNotNew a clear bit 0x4 reads as 1, and
  // setting 1 clears that bit again.
  bool inverted;
  // False makes GetProperty answer kNotMine instead of a value.
  bool gets;
  // False makes SetProperty answer kNotMine and leave the flags alone.
  bool sets;
};
// A property with a row here never reaches the switch in GetProperty, so a case added there for
// the same id would have no effect. Only properties that are plain bits fit; one whose set has a
// further effect, such as revision marking, is kept out and handled in the switches.
constexpr FlagProperty kFlagProperties[] = {
    {kPropNotNew, 0x4, true, true, true},
    {kPropFlag8, 0x8, false, true, true},
    {kPropInitialised, CDocument::kFlagInitialised, false, true, true},
    {kPropFlag10000, 0x10000, false, true, true},
    {kPropFlag4000, 0x4000, false, false, true},
    {kPropFlag1000000, 0x1000000, false, true, true},
    {kPropFlag2000000, 0x2000000, false, true, true},
    {kPropChangedFirst, CDocument::kFlagChanged, false, true, false},
    {kPropChangedSecond, CDocument::kFlagChangedToo, false, true, false},
    // The file commands set it back around a save, and to 0 after one.
    {kPropChanged, CDocument::kFlagChanged | CDocument::kFlagChangedToo, false, true, true},
};

constexpr uint32_t kFlagRevisionMarking = 0x200;
// Only gets of kPropFlag20 test this bit. Sets of it work on kFlagInitialised, which is why the
// property has no row in the table above: a row uses the same bits both ways.
constexpr uint32_t kFlagRead54 = 0x20;

// Null means that the property is not a plain flag, and the caller goes on to its switch.
const FlagProperty* FindFlagProperty(uint16_t id) {
  for (const FlagProperty& entry : kFlagProperties) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// A division's name; the empty text for none.
RequestStatus AnswerDivisionName(CRequest& request, CDocument* division) {
  // Naming the base class picks CNamedTreeObject's own GetName, even if the division's class
  // overrides or hides it.
  return AnswerText(request, division ? division->CNamedTreeObject::GetName().c_str() : "");
}

// The division information's name of the document, then a backslash and
// the name of each ancestor below the root whose children are not kept
// apart.
std::string DivisionPath(CDocument& document, CDocument* root) {
  // A division without an information record, or with a null name, gives an empty piece. Its
  // backslash is still written, so the path keeps one place for each ancestor that counts.
  auto infoName = [](CDocument& division) {
    CDivisionInfo* info = division.GetDivisionInfo();
    const char* name = info ? info->GetName().GetText() : nullptr;
    return std::string(name ? name : "");
  };
  // The path runs from the inside out. For C inside B inside A, with A directly below the root,
  // the result is C\B\A.
  std::string path = infoName(document);
  constexpr int kMostAncestors = 4096;
  int depth = 0;
  // The walk stops at the root, at a missing parent, or after 4096 steps, so a circular chain of
  // parents cannot hold it for ever.
  for (CDocument* at = document.GetParentDocument(); at && at != root && depth < kMostAncestors;
       at = at->GetParentDocument(), ++depth) {
    // A skipped ancestor leaves neither name nor backslash, and the walk still moves on to its
    // parent: with B kept apart, C\B\A becomes C\A.
    if (at->HasBaseFlag(CDocument::kBaseChildrenApart)) continue;
    path += '\\';
    path += infoName(*at);
  }
  return path;
}

// Null while there is no engine, which Adopt and ClearStack both turn into kFailed.
CCommandStackSet* StackSet() {
  CCommandEngine* engine = CCommandEngine::Instance();
  return engine ? &engine->StackSet() : nullptr;
}

}  // namespace

CDocumentContext::CDocumentContext(const CObjRef& document) : document_(document) {}

CDocumentContext::~CDocumentContext() = default;

// The reference is resolved anew at each call, because it is empty before Adopt and can be
// replaced by it. A null result has to be expected wherever this is used.
CDocument* CDocumentContext::Document() const { return CDocument::FromRef(document_); }

bool CDocumentContext::IsKeyDocumentLocked(const CObjRef& key) {
  CDocument* document = CDocument::FromRef(key);
  // A key that leads to no document counts as unlocked.
  return document && document->IsLockedForEngine();
}

bool CDocumentContext::MayCover(CStack&, CStackElement& element) {
  // The question is also used to pass things on: the element about to lie on top gets this
  // object's document reference and document core, so it works on the same document. Elements of
  // another type are let through unchanged. The answer is yes in either case.
  if (auto* above = dynamic_cast<CCommandStackElement*>(&element)) {
    if (CObjRef* slot = above->GetDocumentRefSlot()) slot->AssignFrom(*GetDocumentRefSlot());
    above->SetDocumentCore(GetDocumentCore());
  }
  return true;
}

CFoundry* CDocumentContext::GetDocumentCore() {
  CDocument* document = Document();
  // The inherited core is handed out only while the reference leads to a document, so a caller
  // gets null instead of a core without its document.
  return document ? CContext::GetDocumentCore() : nullptr;
}

void CDocumentContext::GetDebugName(char* buffer, size_t size) {
  CDocument* document = Document();
  std::string name = "CDocumentContext: ";
  name += document ? document->GetName() : std::string("(None)");
  CopyDebugName(name.c_str(), buffer, size);
}

const uint16_t* CDocumentContext::ClassTable() { return kClassTable; }
const uint16_t* CDocumentContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CDocumentContext::PropertyTable() { return kPropertyTable; }

Decision CDocumentContext::CanSelectChild(uint16_t apiType, CRequest&) {
  // The object's own type is allowed even when it is empty, because CreateChild answers it with
  // this object and adoption begins from an empty one. Other types need a document. A yes does not
  // promise a child: CreateChild can still find that the part is missing.
  return apiType == kApiType || Document() ? Decision::kYes : Decision::kNo;
}

Decision CDocumentContext::IsPrimitiveEnabled(uint16_t id, CRequest&) {
  CDocument* document = Document();
  CDocument* root = document ? document->GetRootDocument() : nullptr;
  // A document without a root acts as its own. With no document at all, root stays null and the
  // undo and redo questions are answered no.
  if (!root) root = document;
  switch (id) {
    case kOpUndo:
      return root && root->GetUndoCount() ? Decision::kYes : Decision::kNo;
    case kOpRedo:
      return root && root->GetRedoCount() ? Decision::kYes : Decision::kNo;
    case kOpUndoOrRedoEnabled:
      return root && (root->GetUndoCount() || root->GetRedoCount()) ? Decision::kYes : Decision::kNo;
    case 8:
      return IsDivisionDeletable() ? Decision::kYes : Decision::kNo;
    default:
      // Other primitives are reported as enabled even for an empty object; whether a document is
      // needed is decided when the request is handled.
      return Decision::kYes;
  }
}

// Gives this object itself, a new object for a part of the document, or null. Null covers an
// unknown type, a part the document does not have and, through nothrow, a failed allocation, so
// the caller cannot tell these apart. Optional parts are tested before the object is built, so
// that its wrapper does not start on a missing part.
CContext* CDocumentContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  CDocument* document = Document();
  if (!document) return nullptr;
  switch (childType) {
    case kChildDivisionByName: {
      const char* name = nullptr;
      // Argument 1 is the child type, as in the select that Adopt builds, so the name follows as
      // argument 2.
      if (!request.GetArgString(2, &name)) return nullptr;
      CDocument* division = document->FindDivisionByName(name, true);
      return division ? division->CreateApiContext() : nullptr;
    }
    case CDivisionInfoContext::kApiType:
      return document->DivisionInfoRef().IsEmpty() ? nullptr
                                                   : new (std::nothrow)
                                                         CDivisionInfoContext(document->DivisionInfoRef());
    case CSortOptionsContext::kApiType:
      return document->GetSortOptions() ? new (std::nothrow) CSortOptionsContext(document_) : nullptr;
    case kApiTypeFoundry:
      return document->GetFoundry() ? new (std::nothrow) CFoundryContext(document->GetFoundry()) : nullptr;
    case kApiTypeVersionManager: {
      // The history the document's steps go to: its data owner's.
      CDocument* root = document->GetRootDocument();
      CDocument* owner = root ? root : document;
      CVersionManager* history = owner->GetVersionManager();
      return history ? new (std::nothrow) CVersionManagerContext(history, owner->SelfRef()) : nullptr;
    }
    case CDocOptionsContext::kApiType:
      return new (std::nothrow) CDocOptionsContext(document_);
    case CEditorManagerContext::kApiType:
      return new (std::nothrow) CEditorManagerContext(document_);
    case CBookMarkManagerContext::kApiType:
      return document->GetFoundry() ? new (std::nothrow) CBookMarkManagerContext(document->GetFoundry()) : nullptr;
    case CDocInfoContext::kApiType:
      return document->GetDocInfo() ? new (std::nothrow) CDocInfoContext(document->GetDocInfo(), document_) : nullptr;
    case CDocControlContext::kApiType:
      return document->GetDocControl() ? new (std::nothrow) CDocControlContext(document->GetDocControl(), document_)
                                       : nullptr;
    case CLineNumberOptionsContext::kApiType:
      return document->GetLineNumberOptions() ? new (std::nothrow) CLineNumberOptionsContext(document_) : nullptr;
    case CFootnoteOptionsContext::kApiType:
      return CFootnoteOptionsContext::Create(document_);
    case kChildDataOwner: {
      CDocument* owner = document->GetDataOwner();
      if (!owner) return nullptr;
      auto* child = new (std::nothrow) CDocumentContext(owner->SelfRef());
      // This child receives its document through the constructor and never runs Adopt, which would
      // otherwise set the core, so the core is set here.
      if (child) child->SetDocumentCore(owner->GetFoundry());
      return child;
    }
    default:
      return nullptr;
  }
}

bool CDocumentContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // The two listed kinds stand for other documents and are deleted here, and false tells the
  // caller that the pointer is gone. The comparison with this keeps the object from deleting
  // itself. Other children are left as they are and answered with true.
  if ((childType == kChildDivisionByName || childType == kChildDataOwner) && child != this) {
    delete child;
    return false;
  }
  return true;
}

RequestStatus CDocumentContext::Handle(uint16_t operation, CCommandStack& stack, CRequest& request) {
  // May be null here, since Adopt is sent to an empty object. Cases that need a document test it
  // themselves or leave the test to the method they call.
  CDocument* document = Document();
  switch (operation) {
    case kOpAdopt:
      return Adopt(stack, request);
    case kOpClearStack:
      return ClearStack();
    case kOpBeginStep:
      return BeginStep(request);
    case kOpEndStep:
      // The step is closed on the root, where BeginStep opened it. Without a root both do nothing
      // and still answer kDone, so a begin and its end stay matched for the caller.
      if (CDocument* root = document ? document->GetRootDocument() : nullptr) root->EndEditStep();
      return RequestStatus::kDone;
    case kOpUndo:
      return Undo(request, 1);
    case kOpRedo:
      // Redo is undo with the sign turned, so both share the count argument and one call on the
      // root.
      return Undo(request, -1);
    case kOpHandOverSelection:
      return HandOverSelection(request);
    case kOpGetNamedProperty:
    case kOpSetNamedProperty:
    case kOpListNamedProperties:
    case kOpRemoveNamedProperty:
    case kOpHasNamedProperty:
      return FreeProperty(operation, request);
    case kOpAroundFileCommand:
    case kOpAroundFileCommandToo:
    case kOpFinishReading:
    case kOpListCursorOption:
    case kOpMarkFlag:
    case kOpNothing:
    case kOpNothingToo:
      // A new document has no reader left to finish, no list cursors and no
      // divisions to mark.
      return RequestStatus::kDone;
    case kOpRepositionNotes:
      if (!document) return RequestStatus::kFailed;
      RepositionNotes(*document);
      return RequestStatus::kDone;
    case kOpRefreshContents:
    case kOpRenameUniquely:
    case kOpPurge:
    case kOpNoteChange:
    case kOpGiveToEditor:
      return document ? RequestStatus::kDone : RequestStatus::kFailed;
    case kOpEditorHasChanges: {
      const char* name = nullptr;
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      if (!document) return RequestStatus::kFailed;
      request.AddResultShort(document->HasEditorText(name) ? 1 : 0);
      return RequestStatus::kDone;
    }
    case kOpDropPending:
      return RequestStatus::kDone;
    case kOpDropPendingAnswering:
      // The document keeps no pending objects.
      return RequestStatus::kNotMine;
    case kOpCheckConsistency:
      request.AddResultShort(0);
      return RequestStatus::kDone;
    case kOpListCursor:
      // The document keeps no list cursors yet.
      return RequestStatus::kFailed;
    case kOpRefused:
      return RequestStatus::kFailed;
    case kOpSetProperty:
      return SetProperty(request);
    case kOpGetProperty:
      return GetProperty(request);
    default:
      return HandleDivisionTree(operation, request);
  }
}

// Gives this object its document. An empty object takes the document the application has just
// read, or else creates and initialises one, keys its stack by it and answers the key value. An
// object that already has a document keeps it: a fresh stack is added, a new document object is
// selected on it, and the same request is sent again to be answered there by the path for an empty
// object.
RequestStatus CDocumentContext::Adopt(CCommandStack& stack, CRequest& request) {
  CCommandStackSet* set = StackSet();
  if (!set) return RequestStatus::kFailed;
  if (Document()) {
    // A second adoption goes to a fresh stack, whose bottom object adopts.
    CRequest deselect(kRequestSelect);
    deselect.AddArgShort(static_cast<int16_t>(kOpDeselect));
    deselect.AddArgShort(1);
    set->Dispatch(deselect, DocumentLock::kUnlocked);
    if (!set->AddStack()) return RequestStatus::kFailed;
    CRequest select(kRequestSelect);
    select.AddArgShort(static_cast<int16_t>(kOpSelect));
    select.AddArgShort(static_cast<int16_t>(kApiType));
    // The select has to succeed before the request is sent again, since the adoption needs an
    // empty document object at the bottom of the fresh stack.
    if (set->Dispatch(select, DocumentLock::kUnlocked) != RequestStatus::kDone) return RequestStatus::kFailed;
    return set->Dispatch(request, DocumentLock::kUnlocked);
  }
  // Only an engine stack has a key to set. Testing this before document_ is filled leaves the
  // object empty when it fails.
  auto* engineStack = dynamic_cast<CEngineCommandStack*>(&stack);
  if (!engineStack) return RequestStatus::kFailed;
  bool wasRead = false;
  if (CApplication* application = GetApplication(); application && application->HasDocumentJustRead()) {
    application->TakeDocumentJustRead(document_);
    // Remembered so that Init runs only for a document created here; one that was read already has
    // its contents.
    wasRead = true;
  } else {
    document_ = CDocument::Create();
  }
  CDocument* document = Document();
  if (!document || (!wasRead && !document->Init())) {
    // Letting go of a document that could not be initialised makes the object empty again, so a
    // later adoption takes this same path and not the one for a second document.
    document_.Release();
    return RequestStatus::kFailed;
  }
  // The key has to be set before KeyValue is read for the answer, because the caller receives the
  // value that belongs to this document.
  engineStack->SetKey(document_);
  SetDocumentCore(document->GetFoundry());
  request.AddResultLong(static_cast<int32_t>(engineStack->KeyValue()));
  // A reader still reading the data owner learns of the adoption.
  if (CDocument* owner = document->GetDataOwner()) owner->NotifyReader();
  return RequestStatus::kDone;
}

RequestStatus CDocumentContext::ClearStack() {
  CCommandStackSet* set = StackSet();
  // Both are fetched into locals now, because the members are gone by the time ReleaseOwnData is
  // called below.
  CDocument* document = Document();
  if (!set || !document) return RequestStatus::kFailed;
  // The stack holds this object: clearing it deletes this object, so
  // nothing of it is touched afterwards. The local key keeps the document
  // alive; its own data goes last, once no object of the stack refers into
  // it any more.
  CObjRef key(document_);
  set->ClearStack(key);
  set->DeleteStack(key);
  document->ReleaseOwnData();
  return RequestStatus::kDone;
}

RequestStatus CDocumentContext::BeginStep(CRequest& request) {
  CDocument* document = Document();
  CDocument* root = document ? document->GetRootDocument() : nullptr;
  int16_t code = 0;
  const char* name = nullptr;
  // The type of argument 1 picks the kind of step. A short starts a coded step, with an optional
  // merge flag in argument 2 that counts as off when it is absent; a text starts a named step. An
  // argument that is neither fails the request.
  if (request.GetArgShort(1, &code)) {
    int16_t merge = 0;
    request.GetArgShort(2, &merge);
    if (root) root->BeginEditStep(static_cast<uint16_t>(code), merge != 0);
    return RequestStatus::kDone;
  }
  if (request.GetArgString(1, &name)) {
    if (root) root->BeginNamedEditStep(name);
    return RequestStatus::kDone;
  }
  return RequestStatus::kFailed;
}

RequestStatus CDocumentContext::Undo(CRequest& request, int sign) {
  int16_t count = 1;
  // The count stays at 1 when the request carries none. A redo of 3 reaches the root as -3, and an
  // undo of 3 as 3.
  request.GetArgShort(1, &count);
  CDocument* document = Document();
  CDocument* root = document ? document->GetRootDocument() : nullptr;
  if (root) root->UndoRedo(sign * count);
  return RequestStatus::kDone;
}

// The order matters: the selection has to be waiting on the document before the take request goes
// out. The object on top then claims it, as CContentContext does by answering 1. The result stays
// 0 when there is no engine or no object claims the selection, and the request itself is done
// either way.
RequestStatus CDocumentContext::HandOverSelection(CRequest& request) {
  PushSelectionToDocument();
  // The document's pending selection goes straight back to the object on top.
  int16_t answer = 0;
  if (CCommandEngine::Instance()) {
    CRequest take(kRequestPrimitive);
    take.AddArgShort(static_cast<int16_t>(kOpTakeSelection));
    CCommandEngine::SendRequest(take);
    take.GetResultShort(0, &answer);
  }
  request.AddResultShort(answer);
  return RequestStatus::kDone;
}

RequestStatus CDocumentContext::FreeProperty(uint16_t operation, CRequest& request) {
  CDocument* document = Document();
  if (!document) return RequestStatus::kFailed;
  if (operation == kOpListNamedProperties) {
    // A null name starts the walk, and each name returned is the key to the next, so the
    // properties must not change while the loop runs. A document without properties gives no
    // results and still answers kDone.
    for (const char* name = document->NextPropertyName(nullptr); name; name = document->NextPropertyName(name)) {
      request.AddResultString(name);
    }
    return RequestStatus::kDone;
  }
  const char* name = nullptr;
  if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
  switch (operation) {
    case kOpGetNamedProperty: {
      const char* value = document->GetProperty(name);
      // A property that is missing reads as an empty text, just like one that holds an empty text.
      // The has-property operation is the way to tell them apart.
      request.AddResultString(value ? value : "");
      return RequestStatus::kDone;
    }
    case kOpSetNamedProperty: {
      const char* value = nullptr;
      if (!request.GetArgString(2, &value)) return RequestStatus::kFailed;
      return document->SetProperty(name, value) ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpRemoveNamedProperty:
      // An empty name would remove every property: only a named one goes.
      if (*name) document->RemoveProperty(name);
      return RequestStatus::kDone;
    // Handle sends just five operations here, so what is left is the has-property question. A new
    // operation routed to this method needs its own case, or it would be answered as that
    // question.
    default:
      request.AddResultShort(document->HasProperty(name) ? 1 : 0);
      return RequestStatus::kDone;
  }
}

RequestStatus CDocumentContext::GetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  CDocument* document = Document();
  if (!document) return RequestStatus::kFailed;
  auto property = static_cast<uint16_t>(id);
  if (const FlagProperty* flag = FindFlagProperty(property)) {
    if (!flag->gets) return RequestStatus::kNotMine;
    bool on = (document->GetFlags() & flag->bits) != 0;
    // With inverted false the bit is passed on as it is; with inverted true the comparison flips
    // it. For kPropNotNew, flags of 0x4 give 0 and flags of 0 give 1.
    return AnswerShort(request, on != flag->inverted ? 1 : 0);
  }
  CDocument* root = document->GetRootDocument();
  // With this fallback the cases below can use root without testing it, also when the document is
  // itself the top one.
  if (!root) root = document;
  switch (property) {
    case kPropFlag20:
      return AnswerShort(request, document->HasFlag(kFlagRead54) ? 1 : 0);
    case kPropRevisionMarking:
      return AnswerShort(request, document->HasFlag(kFlagRevisionMarking) ? 1 : 0);
    case kPropDocumentLocked:
      // The number of locks is reduced to yes or no, so a count of 3 reads as 1.
      return AnswerShort(request, document->LockCount() ? 1 : 0);
    case kPropChangeGate:
      return AnswerShort(request, static_cast<int16_t>(document->LiveUpdateWord()));
    case kPropUserValue:
      return AnswerLong(request, static_cast<int32_t>(document->Property49()));
    case kPropUIDocData:
      return AnswerLong(request, static_cast<int32_t>(document->UIDocDataHandle()));
    case kPropStamp: {
      CDocStamp* stamp = document->GetStamp();
      // A missing stamp fails instead of reading as 0, because 0 could be a real value.
      if (!stamp) return RequestStatus::kFailed;
      return AnswerLong(request, stamp->GetValue());
    }
    case kPropName:
    case kPropNameAtomText:
      return AnswerText(request, document->GetName().c_str());
    case kPropRecording:
      return AnswerShort(request, root->IsEditRecordingOn() ? 1 : 0);
    case kPropEndnotes:
      return AnswerShort(request, document->GetEndnotePlacement() ? 1 : 0);
    case kPropConstant:
      return AnswerShort(request, kConstantValue);
    case kPropListEntries:
      // The cursor belongs to the root, but the entries counted are those of this division.
      return AnswerShort(request, static_cast<int16_t>(document->CountListEntries(root->GetMainListCursor(), 0)));
    case kPropListStart:
      return AnswerShort(request,
                         static_cast<int16_t>(root->GetListStartOfDivision(document, root->GetMainListCursor())));
    case kPropViewRevisions: {
      CListCursor* view = root->GetMainListCursor();
      // A root without a main list cursor reads as not showing revisions.
      return AnswerShort(request, view && view->RecordsRevisions() ? 1 : 0);
    }
    case kPropIndexSection:
      return AnswerShort(request, document->HasIndexSection() ? 1 : 0);
    case kPropStateBit:
      return AnswerShort(request, document->HasBaseFlag(CDocument::kBaseChildrenApart) ? 1 : 0);
    case kPropStyleValue:
      return AnswerShort(request, static_cast<int16_t>(document->ReservedValue()));
    case kPropPreview:
      // The file the top document was read from holds the preview.
      return AnswerShort(request, HasPreviewStream(*root) ? 1 : 0);
    case kPropReaderHeader:
      return AnswerShort(request, root->GetReaderHeaderFlag() ? 1 : 0);
    case kPropEntriesBefore:
    case kPropTableOfContents:
      // Values of parts a new document does not have yet: no layouts.
      return AnswerShort(request, 0);
    case kPropChangeCounter:
      return AnswerLong(request, static_cast<int32_t>(document->ChangeCounter()));
    case kPropEmptyTree:
      return AnswerShort(request, document->IsSimpleTree() ? 1 : 0);
    case kPropParentName: {
      // Empty for a top-level division: its parent is the root document.
      CDocument* parent = document->GetParentDocument();
      return AnswerDivisionName(request, parent && parent != root ? parent : nullptr);
    }
    case kPropFirstChild:
      return AnswerDivisionName(request, document->FirstChild());
    case kPropLastChild:
      return AnswerDivisionName(request, document->LastChild());
    case kPropNextSibling:
      return AnswerDivisionName(request, document->NextSibling());
    case kPropPreviousSibling:
      return AnswerDivisionName(request, document->PreviousSibling());
    case kPropFirstGroup:
    case kPropFirstGroupToo:
      // Two property ids share this answer, as two do for the last group, so both names give the
      // same division.
      return AnswerDivisionName(request, document->FindFirstGroupDivision());
    case kPropLastGroup:
    case kPropLastGroupToo:
      return AnswerDivisionName(request, document->FindLastGroupDivision());
    case kPropNextGroup:
      return AnswerDivisionName(request, document->FindNextGroupDivision());
    case kPropPreviousGroup:
      return AnswerDivisionName(request, document->FindPreviousGroupDivision());
    case kPropDivisionPath:
      return AnswerText(request, DivisionPath(*document, root).c_str());
    case kPropEditorName: {
      CEditor* editor = document->GetCurrentEditor();
      return AnswerText(request, editor ? editor->GetName() : "");
    }
    default:
      return RequestStatus::kNotMine;
  }
}

// The checks run in a fixed order: the id, the document, the frozen record, the value, the changed
// property, the flag table and finally the switch. A step that settles the request returns at
// once, so moving one changes which rule wins. Nothing is written to the document before the value
// has been read.
RequestStatus CDocumentContext::SetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  CDocument* document = Document();
  if (!document) return RequestStatus::kFailed;
  // A user-interface record marked read-only ignores every set.
  if (CUIDocData* record = document->GetUIDocData(); record && record->HasFlag(CUIDocData::kFlagFrozen)) {
    return RequestStatus::kDone;
  }
  auto property = static_cast<uint16_t>(id);
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  // This has to stand before the table lookup, because the row for this property names both
  // changed bits and a true value would raise both.
  if (property == kPropChanged) {
    // The file commands put the changed state back after a save: 0 clears
    // both changed flags, another value sets the first.
    document->SetFlags(value ? document->GetFlags() | CDocument::kFlagChanged
                             : document->GetFlags() & ~(CDocument::kFlagChanged | CDocument::kFlagChangedToo));
    return RequestStatus::kDone;
  }
  if (const FlagProperty* flag = FindFlagProperty(property)) {
    if (!flag->sets) return RequestStatus::kNotMine;
    // For kPropNotNew a value of 1 gives false and clears bit 0x4, and a value of 0 gives true and
    // sets it. Values other than 0 count as true.
    bool on = (value != 0) != flag->inverted;
    document->SetFlags(on ? document->GetFlags() | flag->bits : document->GetFlags() & ~flag->bits);
    return RequestStatus::kDone;
  }
  CDocument* root = document->GetRootDocument();
  if (!root) root = document;
  switch (property) {
    case kPropFlag20:
      // Written inverted into the initialised flag; a false value also
      // clears the changed flags.
      if (value) {
        document->SetFlags(document->GetFlags() & ~CDocument::kFlagInitialised);
      } else {
        document->SetFlags(document->GetFlags() | CDocument::kFlagInitialised);
        document->ClearChangedFlags(true);
      }
      return RequestStatus::kDone;
    case kPropRevisionMarking:
      // A set to the present state ends here, so turning marking on twice does not reset the list
      // cursors a second time.
      if ((value != 0) == document->HasFlag(kFlagRevisionMarking)) return RequestStatus::kDone;
      document->SetFlags(value ? document->GetFlags() | kFlagRevisionMarking
                               : document->GetFlags() & ~kFlagRevisionMarking);
      // Only turning marking on touches the cursors; turning it off leaves them as they are until
      // kPropViewRevisions is set.
      if (value) root->ResetListCursors(true);
      return RequestStatus::kDone;
    case kPropDocumentLocked:
      // Each set is passed on even if the state would not change: two sets to 1 call RaiseLock
      // twice. Since the document keeps a count, callers have to pair their raises and lowers.
      if (value)
        document->RaiseLock();
      else
        document->LowerLock();
      return RequestStatus::kDone;
    case kPropUserValue:
      document->SetProperty49(static_cast<uint32_t>(value));
      return RequestStatus::kDone;
    case kPropStamp: {
      CDocStamp* stamp = document->GetStamp();
      // The stamp is not created on demand, so a set fails when the document has none.
      if (!stamp) return RequestStatus::kFailed;
      stamp->SetValue(value);
      return RequestStatus::kDone;
    }
    case kPropRecording:
      // Recording is switched on the root, so a set made through one division applies to the whole
      // document.
      if (value)
        root->ResumeEditRecording();
      else
        root->SuspendEditRecording();
      return RequestStatus::kDone;
    case kPropTypingStep:
      // Typing steps and version stamping are switched together and on this document, not on the
      // root. Whoever suspends them with 0 has to send a non-zero value later to resume both.
      if (value) {
        document->ResumeTypingStep();
        document->ResumeVersionStamping();
      } else {
        document->SuspendTypingStep();
        document->SuspendVersionStamping();
      }
      return RequestStatus::kDone;
    case kPropViewRevisions:
      // Cleared cursors keep marking while the document marks revisions.
      if (value == 1 || !document->HasFlag(kFlagRevisionMarking)) root->ResetListCursors(value == 1);
      return RequestStatus::kDone;
    case kPropReleaseReader:
    case kPropStateBit:
      // No reader: nothing changes. Children kept apart are written as
      // documents of their own, which nothing here does yet: a division
      // set apart would lose its children at the next save, so the bit
      // changes only with a file that carries it.
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
