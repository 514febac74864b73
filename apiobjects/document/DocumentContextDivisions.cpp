// The division-tree primitives the document object (and the division object
// through it) answers: create, move, duplicate, delete and join divisions,
// sweep and collapse, copy styles from a neighbour, a division by its list
// position, and the describe listings of the tree.
#include <string>
#include <unordered_set>
#include <vector>

#include "apiobjects/document/DocumentContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/DynString.h"
#include "document/app/Application.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/lists/ListIterator.h"
#include "layout/Section.h"
#include "routing/CommandStack.h"
#include "routing/EngineRequests.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {

namespace {

constexpr uint16_t kOpCreate = 7;
constexpr uint16_t kOpMove = 85;
constexpr uint16_t kOpDuplicate = 167;
constexpr uint16_t kOpDelete = 8;
constexpr uint16_t kOpDescribe = 32;
constexpr uint16_t kOpJoin = 138;
constexpr uint16_t kOpSweep = 47;
constexpr uint16_t kOpKeepFirstChild = 62;
constexpr uint16_t kOpNameAtListPosition = 139;
constexpr uint16_t kOpCopyStyles = 137;
constexpr uint16_t kOpEmptyTable = 150;
constexpr uint16_t kOpInsertRead = 5;
constexpr uint16_t kOpPasteRead = 16;
constexpr uint16_t kOpListEntryTexts = 157;

// Set on the document the application read once a document object takes it.
constexpr uint32_t kFlagTakenAsRead = 0x400000;

// Describe listings.
constexpr int16_t kListTree = 522;
constexpr int16_t kListInfoNames = 29;
constexpr int16_t kListDetails = 131;

// Information flags the tree operations test.
constexpr uint16_t kInfoFlagUndeletable = 0x20;
// Document flag of a division kept out of the tree's listings and deletion.
constexpr uint32_t kDocumentFlag2000 = 0x2000;

constexpr const char* kOleDivisionKind = "OLEDivision";

// Trees read from a file may loop or run deep: walks are bounded.
constexpr int kMostDepth = 256;
constexpr size_t kMostDivisions = 1u << 20;
// Sections a listing walks in one foundry; the count is written as 16 bits.
constexpr size_t kMostSections = 0x7FFF;

uint16_t InfoFlags(const CDocument& division) {
  CDivisionInfo* info = division.GetDivisionInfo();
  return info ? info->GetFlags() : 0;
}

const char* InfoName(const CDocument& division) {
  CDivisionInfo* info = division.GetDivisionInfo();
  const char* name = info ? info->GetName().GetText() : nullptr;
  return name ? name : "";
}

std::string TreeName(const CDocument& division) { return division.CNamedTreeObject::GetName(); }

bool ReadFlag(const CRequest& request, size_t index) {
  int32_t value = 0;
  return ReadValueArg(request, index, &value) && value != 0;
}

// A text argument, none when absent or empty.
const char* OptionalText(const CRequest& request, size_t index) {
  const char* text = nullptr;
  return request.GetArgString(index, &text) && *text ? text : nullptr;
}

// The describe listings, depth first, each division before its children.
class Describer {
 public:
  Describer(CRequest& request, int16_t kind) : request_(request), kind_(kind) {}

  // One pass over the children: each is described as it is met, and the
  // count ahead of them is filled in after the last. Walking the siblings a
  // second time to count them first would fetch every division of a large
  // tree from memory twice. A division met before (a damaged file) ends its
  // list there, so the count is always what follows it.
  void Children(CDocument& parent, int depth) { Children(parent, parent.FirstChild(), depth); }

 private:
  void Children(CDocument& parent, CDocument* first, int depth) {
    if (depth > kMostDepth) return;
    seen_.insert(&parent);
    const size_t countAt = request_.GetResultCount();
    const bool counted = kind_ != kListInfoNames && request_.AddResultLong(0);
    int32_t count = 0;
    for (CDocument* child = first; child && seen_.size() < kMostDivisions && seen_.insert(child).second;
         child = child->NextSibling()) {
      // A child's information and its own first child lie apart in memory:
      // asked for side by side, they are fetched together.
      child->GetDivisionInfo();
      CDocument* grandchild = child->FirstChild();
      Division(*child);
      Children(*child, grandchild, depth + 1);
      if (count < UINT16_MAX) ++count;
    }
    if (counted) request_.Results().SetInteger(countAt, kValueLong, static_cast<uint32_t>(count));
  }

  void Division(CDocument& division) {
    if (kind_ != kListInfoNames) request_.AddResultString(TreeName(division).c_str());
    request_.AddResultString(InfoName(division));
    if (kind_ != kListDetails) return;
    CDivisionInfo* info = division.GetDivisionInfo();
    const uint16_t flags = InfoFlags(division);
    uint16_t set = 0;
    if (division.HasBaseFlag(CDocument::kBaseChildrenApart)) set |= 0x01;
    if (division.HasFlag(kDocumentFlag2000)) set |= 0x02;
    if (flags & CDivisionInfo::kFlag8) set |= 0x04;
    if (flags & CDivisionInfo::kFlagHasDivisions) set |= 0x08;
    if (division.FirstChild()) set |= 0x10;
    request_.AddResultShort(static_cast<int16_t>(set));
    Color(info ? info->GetColor() : CColor());
    request_.AddResultString(division.GetKindName().c_str());
    Sections(division.GetFoundry());
  }

  void Color(const CColor& color) {
    for (uint16_t value : {color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetKind()}) {
      request_.AddResultShort(static_cast<int16_t>(value));
    }
  }

  // The section count, then for each section its section flag and, when
  // that is set, its name, text and colour.
  void Sections(CFoundry* foundry) {
    std::vector<CSection*> sections;
    std::unordered_set<CObjectHandle*> seen;
    for (CObjRef at = foundry ? foundry->NextSection(CObjRef()) : CObjRef();
         at.Handle() && seen.insert(at.Handle()).second && sections.size() < kMostSections;
         at = foundry->NextSection(at)) {
      if (CSection* section = CSection::Of(at.Handle())) sections.push_back(section);
    }
    request_.AddResultShort(static_cast<int16_t>(sections.size()));
    for (CSection* section : sections) {
      const bool flagged = (section->Flags() & CSection::kSectionFlag) != 0;
      request_.AddResultShort(flagged ? 1 : 0);
      if (!flagged) continue;
      request_.AddResultString(section->GetName().c_str());
      const char* text = section->GetText().GetText();
      request_.AddResultString(text ? text : "");
      Color(section->GetColor());
    }
  }

  CRequest& request_;
  int16_t kind_;
  std::unordered_set<CDocument*> seen_;
};

// The texts of list entries from the first asked for: each runs from the
// place of the entry before it in its division's story (the story's start
// for a division's first) to its own. Entries carry over from one division
// to the next in tree order.
class ListEntryTexts {
 public:
  ListEntryTexts(CRequest& request, const CListCursor* view, int32_t first, int32_t count)
      : request_(request), view_(view), first_(first), count_(count) {}

  void Children(CDocument& parent, int depth) {
    if (depth > kMostDepth || !seen_.insert(&parent).second) return;
    std::unordered_set<CDocument*> siblings;
    for (CDocument* child = parent.FirstChild();
         child && count_ > 0 && siblings.insert(child).second && seen_.size() < kMostDivisions;
         child = child->NextSibling()) {
      const uint16_t flags = InfoFlags(*child);
      if (!(flags & CDivisionInfo::kFlagFlow)) continue;
      if (flags & CDivisionInfo::kFlagGroup) {
        Division(*child);
      } else {
        Children(*child, depth + 1);
      }
    }
  }

 private:
  void Division(CDocument& division) {
    CDivisionInfo* info = division.GetDivisionInfo();
    CListIterator* entry = info ? info->FindCursorEntry(view_) : nullptr;
    CStory* story = info ? CStory::FromHandle(info->GetPageContent()) : nullptr;
    const CListItemPlaces* places = GetListItemPlaces();
    if (!entry || !story) return;
    CTextPosition previous;
    previous.SetToStoryStart(*story, view_);
    for (uint16_t item = 0, entries = entry->CountEntries(); item < entries && count_ > 0; ++item) {
      CTextPosition place;
      // An entry whose hint went ends its division.
      if (!places || !places->PlaceOf(*entry, item, place)) return;
      if (first_ > 1) {
        --first_;
      } else {
        --count_;
        CDynString text;
        // An entry not after the one before it, or in another story, has
        // no text: the walk would run to the story's end.
        if (previous.IsBefore(place)) previous.AppendPlainText(text, &place, true);
        request_.AddResultString(text.GetText() ? text.GetText() : "");
      }
      previous = place;
    }
  }

  CRequest& request_;
  const CListCursor* view_;
  int32_t first_;
  int32_t count_;
  std::unordered_set<CDocument*> seen_;
};

// The document the application just read, taken from it (its hold
// cleared), loaded whole and marked; none when there is none.
CObjRef TakeDocumentJustRead() {
  CObjRef read;
  CApplication* application = GetApplication();
  if (!application || !application->HasDocumentJustRead()) return read;
  application->TakeDocumentJustRead(read);
  if (CDocument* document = CDocument::FromRef(read)) {
    document->SetFlags(document->GetFlags() | kFlagTakenAsRead);
    // Its divisions are copied: nothing of them may wait in the file.
    document->ReleaseReader(true, true);
  }
  return read;
}

}  // namespace

bool CDocumentContext::IsDivisionDeletable() {
  CDocument* document = Document();
  if (!document || (InfoFlags(*document) & kInfoFlagUndeletable)) return false;
  CDocument* root = document->GetRootDocument();
  if (!root) root = document;
  std::unordered_set<CDocument*> seen;
  for (CDocument* at = root->FindFirstGroupDivision(); at && seen.insert(at).second && seen.size() < kMostDivisions;
       at = at->FindNextGroupDivision()) {
    const uint16_t flags = InfoFlags(*at);
    if (at == document || !(flags & CDivisionInfo::kFlagFlow) || (flags & kInfoFlagUndeletable)) continue;
    if (at->HasFlag(kDocumentFlag2000) || at->GetKindName() == kOleDivisionKind) continue;
    if (!document->IsAncestorOf(at)) return true;
  }
  return false;
}

RequestStatus CDocumentContext::InsertDocumentJustRead(CDocument& document) {
  CObjRef held = TakeDocumentJustRead();
  CDocument* read = CDocument::FromRef(held);
  if (!read) return RequestStatus::kDone;
  const bool empty = document.IsSimpleTree();
  CDocument* from = read->FirstChild();
  if (!empty && from && from->GetDivisionInfo() && from->GetDivisionInfo()->HasFlag(CDivisionInfo::kFlagGroup)) {
    // Into a division with contents the first read division brings its
    // styles, bullet schemes and outline sequences; its layouts and
    // contents would go into the current story, which no content copy
    // serves yet. The others follow as divisions.
    document.CopyStylesFrom(from);
    from = from->NextSibling();
  }
  CDocument* parent = document.GetParentDocument();
  if (!parent) {
    CEngineCommandStack* stack = GetCurrentCommandStack();
    parent = stack ? CDocument::FromRef(stack->Key()) : nullptr;
  }
  if (!parent) parent = &document;
  // Listed first: the copies may go in among them (a document inserted
  // into itself).
  std::vector<CObjRef> sources;
  std::unordered_set<CDocument*> seen;
  for (CDocument* at = from; at && seen.insert(at).second && seen.size() < kMostDivisions; at = at->NextSibling()) {
    sources.emplace_back(at->SelfRef());
  }
  // The copies go after this division, each after the one before it.
  CDocument* previous = document.GetParentDocument() == parent ? &document : parent->LastChild();
  // A clone that fails stops the insertion there: what went in stays, and
  // the status says that not everything did.
  bool inserted = false;
  RequestStatus status = RequestStatus::kDone;
  for (const CObjRef& source : sources) {
    CDocument* at = CDocument::FromRef(source);
    CObjRef copy = at ? at->Clone(parent->GetFoundry(), parent->SelfRef(), true) : CObjRef();
    CDocument* made = CDocument::FromRef(copy);
    if (!made) {
      status = RequestStatus::kFailed;
      break;
    }
    parent->InsertDivisionAt(made, previous, false);
    previous = made;
    inserted = true;
  }
  // An empty division gives its place to what was inserted, and only then.
  if (empty && inserted && document.GetParentDocument()) {
    document.GetParentDocument()->RemoveDivision(true, &document, false);
  }
  // As after an adoption, the reader still reading is told.
  if (status == RequestStatus::kDone) {
    if (CDocument* owner = document.GetDataOwner()) owner->NotifyReader();
  }
  return status;
}

RequestStatus CDocumentContext::PasteDocumentJustRead(CDocument& document, CRequest& request) {
  // Taken either way; pasted is the story the first read division's page
  // shows, copied into this foundry as a story of its own.
  CObjRef taken = TakeDocumentJustRead();
  CDocument* read = CDocument::FromRef(taken);
  CDocument* first = read ? read->FirstChild() : nullptr;
  CDivisionInfo* info = first ? first->GetDivisionInfo() : nullptr;
  if (!info || !info->HasFlag(CDivisionInfo::kFlagGroup)) return RequestStatus::kFailed;
  CStory* story = CStory::FromHandle(info->GetPageContent());
  CFoundry* foundry = document.GetFoundry();
  if (!story || !foundry) return RequestStatus::kFailed;
  CTextRange whole;
  whole.start.SetToStoryStart(*story, nullptr);
  whole.end = whole.start;
  whole.end.SetToStoryEnd(nullptr);
  // A content copy keeps its editors and revisions, translated into this
  // document.
  CObjRef copy = whole.CopyToNewStory(nullptr, *foundry, true, true, 0, true);
  if (copy.IsEmpty()) return RequestStatus::kFailed;
  CStory* pasted = CStory::FromHandle(copy.Handle());
  request.AddResultString(pasted ? pasted->GetName().c_str() : "");
  return RequestStatus::kDone;
}

RequestStatus CDocumentContext::HandleDivisionTree(uint16_t operation, CRequest& request) {
  CDocument* document = Document();
  if (operation == kOpCopyStyles) {
    // From the previous group division, else from the next; status 1 also
    // without a document.
    if (document) {
      CDocument* from = document->FindPreviousGroupDivision();
      if (!from) from = document->FindNextGroupDivision();
      document->CopyStylesFrom(from);
    }
    return RequestStatus::kDone;
  }
  if (!document) return RequestStatus::kFailed;
  CDocument* root = document->GetRootDocument();
  const CListCursor* view = (root ? root : document)->GetMainListCursor();
  switch (operation) {
    case kOpCreate:
    case kOpMove:
    case kOpDuplicate:
    case kOpDelete: {
      const char* name = nullptr;
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      // The parent (or target) named by argument 2, else this document.
      CDocument* parent = nullptr;
      if (const char* parentName = OptionalText(request, 2)) parent = document->FindDivisionByName(parentName, true);
      if (!parent) parent = document;
      const bool before = ReadFlag(request, 3);
      const char* sibling = OptionalText(request, 4);
      if (operation == kOpCreate) {
        CDocument* made = CDocument::FromRef(parent->CreateDivision(name, nullptr, sibling, before, true));
        request.AddResultString(made ? TreeName(*made).c_str() : "");
        return RequestStatus::kDone;
      }
      CDocument* division = document->FindDivisionByName(name, true);
      if (!division || !division->GetParentDocument()) return RequestStatus::kDone;
      if (operation == kOpMove) {
        division->MoveDivision(parent, sibling, before);
      } else if (operation == kOpDuplicate) {
        CObjRef copy = division->Clone(parent->GetFoundry(), parent->SelfRef(), true);
        if (CDocument* made = CDocument::FromRef(copy)) parent->InsertDivision(made, sibling, before);
      } else if (!(InfoFlags(*division) & kInfoFlagUndeletable) &&
                 (division->FindNextGroupDivision() || division->FindPreviousGroupDivision())) {
        // The last group division stays.
        document->RemoveDivision(true, division, false);
      }
      return RequestStatus::kDone;
    }
    case kOpJoin: {
      const char* first = nullptr;
      const char* last = nullptr;
      if (!request.GetArgString(1, &first) || !request.GetArgString(2, &last)) return RequestStatus::kFailed;
      document->MergeDivisions(view, first, last);
      return RequestStatus::kDone;
    }
    case kOpSweep:
      document->SweepUnmarked();
      return RequestStatus::kDone;
    case kOpKeepFirstChild:
      document->CollapseToFirstChild();
      return RequestStatus::kDone;
    case kOpNameAtListPosition: {
      int32_t position = 0;
      if (!ReadValueArg(request, 1, &position) || position < 1) return RequestStatus::kFailed;
      CDocument* found = document->FindDivisionByListPosition(view, static_cast<uint32_t>(position), 0);
      if (!found) return RequestStatus::kFailed;
      request.AddResultString(ReadFlag(request, 2) ? TreeName(*found).c_str() : InfoName(*found));
      return RequestStatus::kDone;
    }
    case kOpListEntryTexts: {
      // The first entry (1 when absent) and the count (10). List items keep
      // no place in the text until their layout hints do, and an entry
      // without a valid place ends its division: a host sees no texts yet.
      int32_t first = 1;
      int32_t count = 10;
      if (request.GetArgCount() > 1 && !ReadValueArg(request, 1, &first)) return RequestStatus::kFailed;
      if (request.GetArgCount() > 2 && !ReadValueArg(request, 2, &count)) return RequestStatus::kFailed;
      ListEntryTexts(request, view, first, count).Children(*document, 0);
      request.AddResultShort(1);
      return RequestStatus::kDone;
    }
    case kOpInsertRead:
      return InsertDocumentJustRead(*document);
    case kOpPasteRead:
      return PasteDocumentJustRead(*document, request);
    case kOpEmptyTable: {
      // The table is looked for from the top document; the division that
      // holds it empties it.
      const char* key = nullptr;
      if (!request.GetArgString(1, &key) || !*key) return RequestStatus::kFailed;
      CFoundry* foundry = (root ? root : document)->GetFoundry();
      CObjRef found = foundry ? foundry->FindObject(key) : CObjRef();
      CPersistentObject* object = found.Handle() ? found.Handle()->GetObject() : nullptr;
      CDocument* holder = object ? CDocument::OfObject(*object) : nullptr;
      if (!holder) return RequestStatus::kFailed;
      const int done = document->ClearGeneratedTable(view, TreeName(*holder).c_str(), key, ReadFlag(request, 2));
      return done ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpDescribe: {
      int16_t kind = 0;
      if (!request.GetArgShort(1, &kind)) return RequestStatus::kNotMine;
      if (kind != kListTree && kind != kListInfoNames && kind != kListDetails) return RequestStatus::kNotMine;
      Describer(request, kind).Children(*document, 0);
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
