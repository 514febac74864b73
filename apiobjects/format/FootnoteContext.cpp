/*
 * Answers a host's requests about one note: selecting its text, reading its properties and
 * changing its type. Handle looks the note up through the held reference, then selects the text or
 * passes the property id to GetProperty or SetProperty. The table and division names are worked
 * out from where the note is placed at that moment, so they are empty for a note that is not
 * placed. A story child is made by CreateChild and deleted again by AbsorbChild.
 */
#include "apiobjects/format/FootnoteContext.h"

#include <new>
#include <string>

#include "apiobjects/document/StoryContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/lists/HeldListManager.h"
#include "layout/notes/Footnote.h"
#include "layout/notes/NoteTables.h"
#include "routing/EngineRequests.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestValueList.h"

namespace scx {

namespace {

constexpr uint16_t kOpSelectText = 71;

constexpr uint16_t kPropType = 141;
constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropNumber = 151;
constexpr uint16_t kPropTable = 23;
constexpr uint16_t kPropDivision = 522;

constexpr uint16_t kChildStory = 106;
constexpr uint16_t kTypeNoteType = 0x8411;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CFootnoteContext::kApiType,
    CFootnoteContext::kApiType, 0, 0,
    kChildStory, 0, 0,
    0};
constexpr uint16_t kPrimitiveTable[] = {
    CFootnoteContext::kApiType,
    kOpSelectText, 0, 0, 0,
    0};
constexpr uint16_t kPropertyTable[] = {
    CFootnoteContext::kApiType,
    kPropType, kTypeNoteType, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropName, kValueText, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropNumber, kValueShort, kAccessRead, 0, 0,
    kPropTable, kValueText, kAccessRead, 0, 0,
    kPropDivision, kValueText, kAccessRead, 0, 0,
    0};
// clang-format on

// The table that shows the note's text; none while it is not placed.
CFootnoteTable* PlacedTable(CFootnote& note) {
  CFoundry* foundry = note.GetFoundry();
  return foundry ? foundry->EndnoteManager().GetContainerTable(&note, false) : nullptr;
}

// Climbs from the table's handle to the owning foundry, its document and that document's division
// record. A link missing anywhere on the way gives an empty name instead of a failure.
std::string DivisionNameOf(CFootnoteTable& table) {
  auto* foundry = table.Handle() ? dynamic_cast<CFoundry*>(table.Handle()->Owner()) : nullptr;
  CDocument* division = foundry ? foundry->GetOwnerDocument() : nullptr;
  CDivisionInfo* info = division ? division->GetDivisionInfo() : nullptr;
  const char* name = info ? info->GetName().GetText() : nullptr;
  return name ? name : "";
}

}  // namespace

CContext* CFootnoteContext::Create(const CObjRef& note) {
  if (!CFootnote::Of(note.Handle())) return nullptr;
  return new (std::nothrow) CFootnoteContext(note);
}

// The note is looked up anew on each call and can come back null, so callers test the result
// before using it.
CFootnote* CFootnoteContext::Note() const { return CFootnote::Of(note_.Handle()); }

void CFootnoteContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFootnoteContext", buffer, size); }
const uint16_t* CFootnoteContext::ClassTable() { return kClassTable; }
const uint16_t* CFootnoteContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CFootnoteContext::PropertyTable() { return kPropertyTable; }

CContext* CFootnoteContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  CFootnote* note = Note();
  if (childType != kChildStory || !note || !note->Story()) return nullptr;
  return new (std::nothrow) CStoryContext(CObjRef(note->Story()));
}

bool CFootnoteContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // CreateChild returns this object itself for its own type, so the test against this keeps it
  // from deleting itself. After false the child is gone and must not be used.
  if (childType != kChildStory || child == this) return true;
  delete child;
  return false;
}

RequestStatus CFootnoteContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CFootnote* note = Note();
  if (!note) return RequestStatus::kNotMine;
  switch (operation) {
    case kOpSelectText: {
      // Queued on the root document, the selection goes to the object on
      // the stack that edits the placed text, if one is there.
      CObjRef selection = note->GetTextSelection();
      CDocument* root = CDocument::FromRef(note->GetRootDocument());
      // Without a selection or a root document nothing is queued, yet the request is still done.
      // The selection has to be queued before the pull, which would otherwise not find it.
      if (!selection.IsEmpty() && root) {
        root->QueuePendingObject(selection);
        PullSelectionFromDocument();
      }
      return RequestStatus::kDone;
    }
    case kOpGetProperty:
    case kOpSetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      return operation == kOpGetProperty ? GetProperty(*note, static_cast<uint16_t>(id), request)
                                         : SetProperty(*note, static_cast<uint16_t>(id), request);
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFootnoteContext::GetProperty(CFootnote& note, uint16_t id, CRequest& request) {
  switch (id) {
    case kPropType:
      return AnswerShort(request, CFootnote::ApiTypeFromKind(note.Kind()));
    case kPropName:
      return AnswerText(request, note.GetName().c_str());
    case kPropNumber:
      // Note numbers are stored from 0 and answered from 1: a stored 4 is answered as 5.
      return AnswerShort(request, static_cast<int16_t>(note.Number() + 1));
    case kPropTable: {
      CFootnoteTable* table = PlacedTable(note);
      return AnswerText(request, table ? table->GetName().c_str() : "");
    }
    case kPropDivision: {
      CFootnoteTable* table = PlacedTable(note);
      // The temporary string lives until the end of the full expression, so its text is valid
      // while AnswerText runs.
      return AnswerText(request, table ? DivisionNameOf(*table).c_str() : "");
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFootnoteContext::SetProperty(CFootnote& note, uint16_t id, CRequest& request) {
  if (id != kPropType) return RequestStatus::kNotMine;
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  // A type outside the table would leave a note that is never numbered or
  // placed again: refused, the kind unchanged.
  const uint16_t kind = CFootnote::KindFromApiType(static_cast<int16_t>(value));
  // The second test catches values that do not fit 16 bits: 65537 narrows to 1 and would otherwise
  // pass as type 1.
  if (kind == 0 || value != static_cast<int16_t>(value)) return RequestStatus::kFailed;
  note.ChangeKind(kind);
  return RequestStatus::kDone;
}

}  // namespace scx
