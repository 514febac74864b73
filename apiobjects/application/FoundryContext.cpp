#include "apiobjects/application/FoundryContext.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "apiobjects/document/StoryContext.h"
#include "apiobjects/format/LayoutContext.h"
#include "application/PropertyAnswer.h"
#include "document/foundry/Foundry.h"
#include "format/TextStyle.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"

namespace scx {

namespace {

constexpr uint16_t kText = kValueText;
constexpr uint16_t kShort = kValueShort;
constexpr uint16_t kShortOrText = 7;
constexpr uint16_t kBool = kTypeBoolean;
constexpr uint16_t kMarkerListType = 0x8741;

constexpr uint16_t kOpCreate = 21;
constexpr uint16_t kOpList = 32;
constexpr uint16_t kOpAddToTransferList = 187;
constexpr uint16_t kOpNameExists = 30;
constexpr uint16_t kPropListFilter = 402;

// A new note layout stands this far from its anchor unless told otherwise.
constexpr int32_t kNoteOffsetDefault = 0x480000;

// Primitive 32 with this type lists one of the transfer lists, chosen by a
// second argument.
constexpr uint16_t kListTransfers = 359;

// The kinds of layout that primitive 21 makes for API type 6.
constexpr uint16_t kLayoutKindPage = 7;
constexpr uint16_t kLayoutKindFrame = 8;
constexpr uint16_t kLayoutKindNote = 17;
constexpr uint16_t kLayoutKindRuby = 662;
constexpr uint16_t kLayoutKindDropCap = 676;

// Layouts with this bit of the second flags word stay out of listings.
constexpr uint32_t kLayoutUnlisted = 1u << 9;

// Contents with either flag stay out of every listing.
constexpr uint16_t kContentUnlisted = 0x0040 | 0x0080;

// clang-format off
// Every child is selected by its name, except 313, 311 and 381 (none) and
// 94 (a marker API type).
constexpr uint16_t kClassTable[] = {
    CFoundryContext::kApiType,
    601, 1, kText, 21579,
    313, 0, 21066,
    318, 1, kText, 22367,
    485, 1, kText, 21580,
    648, 1, kText, 21581,
    608, 1, kText, 21582,
    547, 1, kText, 22330,
    632, 1, kText, 21583,
    106, 1, kText, 21454,
    626, 1, kText, 21584,
    540, 1, kText, 21585,
    311, 0, 21508,
    486, 1, kText, 21586,
    652, 1, kText, 22699,
    228, 1, kText, 21587,
    488, 1, kText, 21588,
    628, 1, kText, 21589,
    649, 1, kText, 22331,
    675, 1, kText, 22654,
    674, 1, kText, 22655,
    605, 1, kText, 21591,
    150, 1, kText, 21592,
    428, 1, kText, 21593,
    629, 1, kText, 21594,
    487, 1, kText, 21595,
    651, 1, kText, 22700,
    6, 1, kText, 21099,
    317, 1, kText, 21596,
    94, 1, kMarkerListType, 21597,
    17, 1, kText, 22332,
    299, 1, kText, 21599,
    616, 1, kText, 21600,
    625, 1, kText, 21601,
    650, 1, kText, 21602,
    187, 1, kText, 21603,
    9, 1, kText, 22333,
    630, 1, kText, 21604,
    661, 1, kText, 22548,
    662, 1, kText, 22334,
    126, 1, kText, 21607,
    491, 1, kText, 21608,
    429, 1, kText, 21609,
    551, 1, kText, 21610,
    23, 1, kText, 21535,
    633, 1, kText, 21611,
    631, 1, kText, 21612,
    627, 1, kText, 21613,
    624, 1, kText, 22335,
    469, 1, kText, 21615,
    647, 1, kText, 22336,
    kApiTypeStory, 1, kText, 21617,
    646, 1, kText, 21618,
    623, 1, kText, 21619,
    381, 0, 21620,
    0};

constexpr uint16_t kPrimitiveTable[] = {
    CFoundryContext::kApiType,
    kOpCreate, 3, 0x8481, kShortOrText, kShort, kBlockedWhenLocked, 19673,
    256, 4, 0x8231, kText, 0x84c1, kText, 0, 20129,
    18, 5, 0x8231, kText, 0x84c1, kShortOrText, kText, 0, 19508,
    19, 2, 0x84c1, kBool, kBlockedWhenLocked, 19551,
    187, 2, kShort, kText, kBlockedWhenLocked, 19674,
    30, 3, 0x84a1, kText, kBool, kBlockedWhenLocked, 19581,
    32, 3, 0x8491, kShortOrText, kText, 0, 19519,
    47, 0, kBlockedWhenLocked, 19612,
    81, 0, kBlockedWhenLocked, 20232,
    62, 1, 0x8a91, kBlockedWhenLocked, 19529,
    144, 3, 0x84b1, kShortOrText, kText, kBlockedWhenLocked, 19675,
    0};

constexpr uint16_t kPropertyTable[] = {
    CFoundryContext::kApiType,
    106, kBool, kAccessReadWrite, 0, 21621,
    402, 0x8371, kAccessReadWrite, 0, 21622,
    48, kBool, kAccessReadWrite, 0, 21395,
    549, kValueLong, kAccessRead, 0, 21623,
    230, kText, kAccessRead, 0, 21624,
    452, kText, kAccessRead, 0, 21625,
    639, kBool, kAccessRead, 0, 22401,
    0};
// clang-format on

// The API types of the content children.
bool IsContentChild(uint16_t apiType) {
  switch (apiType) {
    case kApiTypeStory:
    case 23:
    case 106:
    case 150:
    case 187:
    case 299:
    case 428:
    case 429:
    case 469:
    case 605:
    case 633:
      return true;
    default:
      return false;
  }
}

// The API types of the layout children.
bool IsLayoutChild(uint16_t apiType) {
  switch (apiType) {
    case kApiTypeLayout:
    case 17:
    case 431:
    case 485:
    case 486:
    case 487:
    case 488:
    case 551:
    case 625:
    case 626:
    case 627:
    case 628:
    case 629:
    case 630:
    case 631:
    case 632:
    case 662:
    case 675:
      return true;
    default:
      return false;
  }
}

// The kind name of the layouts that a layout API type lists; none for a
// type that lists no layouts.
const char* LayoutTypeNameOf(uint16_t apiType) {
  struct Row {
    uint16_t apiType;
    const char* typeName;
  };
  static constexpr Row kRows[] = {
      {485, "Cell"},     {486, "Footer"},       {487, "Header"},    {488, "Footnote"},        {551, "SuperTable"},
      {625, "Page"},     {626, "Endnote"},      {627, "Table"},     {628, "Frame"},           {629, "Group"},
      {630, "Row"},      {631, "TableHeading"}, {632, "Connected"}, {662, "RubyFrameLayout"}, {675, "DropCap"},
      {17, "NoteFrame"},
  };
  for (const Row& row : kRows) {
    if (row.apiType == apiType) return row.typeName;
  }
  return nullptr;
}

// The foundry list that a transfer-list kind names; 0 for none.
int TransferListOf(uint16_t kind) {
  switch (kind) {
    case kApiTypeLayout:
      return CFoundry::kLayoutList;
    case 9:
      return CFoundry::kTextStyleList;
    case 106:
      return CFoundry::kContentList;
    case 426:
      return CFoundry::kTransferList;
    case 491:
      return CFoundry::kBulletSchemeList;
    default:
      return 0;
  }
}

// A layout kind given as a 16-bit value or as a decimal text.
bool ReadLayoutKind(const CRequest& request, uint16_t* kind) {
  int16_t value = 0;
  if (request.GetArgShort(2, &value)) {
    *kind = static_cast<uint16_t>(value);
    return true;
  }
  const char* text = nullptr;
  if (!request.GetArgString(2, &text)) return false;
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  if (end == text) return false;
  *kind = static_cast<uint16_t>(number);
  return true;
}

}  // namespace

void CFoundryContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFoundryContext", buffer, size); }

const uint16_t* CFoundryContext::ClassTable() { return kClassTable; }
const uint16_t* CFoundryContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CFoundryContext::PropertyTable() { return kPropertyTable; }

CContext* CFoundryContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  const bool layoutChild = IsLayoutChild(childType);
  if (!foundry_ || (!IsContentChild(childType) && !layoutChild)) return nullptr;
  const char* name = nullptr;
  if (!request.GetArgString(2, &name)) return nullptr;
  if (layoutChild) {
    // The requested type does not restrict the kind of layout found.
    CObjRef found = foundry_->FindObject(name);
    if (!CBaseLayout::Of(found.Handle())) return nullptr;
    return CLayoutContext::Create(found);
  }
  // The requested type does not restrict the kind of content found.
  CObjRef found = foundry_->FindObject(name);
  CContent* content = CContent::Of(found.Handle());
  if (!content) return nullptr;
  // The other contents' API objects come with their classes.
  if (content->IsStory()) return new (std::nothrow) CStoryContext(found);
  return nullptr;
}

bool CFoundryContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  if (!IsContentChild(childType)) return true;
  delete child;
  return false;
}

RequestStatus CFoundryContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpCreate:
      return Create(request);
    case kOpList:
      return List(request);
    case kOpAddToTransferList:
      return AddToTransferList(request);
    case kOpNameExists:
      return NameExists(request);
    case kOpSetProperty:
    case kOpGetProperty:
      return ListFilterProperty(operation, request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFoundryContext::Create(CRequest& request) {
  int16_t type = 0;
  if (!request.GetArgShort(1, &type)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(type)) {
    case kApiTypeStory: {
      // Registered: the root content holds the story.
      CObjRef story = foundry_ ? foundry_->NewStory(nullptr, true) : CObjRef();
      CContent* content = CContent::Of(story.Handle());
      request.AddResultString(content ? content->GetName().c_str() : "");
      return RequestStatus::kDone;
    }
    case kApiTypeLayout:
      return CreateLayout(request);
    default:
      // The other creators come with the foundry's registries.
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFoundryContext::CreateLayout(CRequest& request) {
  uint16_t kind = kLayoutKindFrame;
  if (request.GetArgCount() > 2 && !ReadLayoutKind(request, &kind)) return RequestStatus::kFailed;
  CObjRef made;
  CObjRef style;
  if (foundry_) {
    switch (kind) {
      case kLayoutKindPage:
        made = foundry_->NewPageLayout(0);
        style = foundry_->GetDefaultPageStyle();
        break;
      case kLayoutKindDropCap:
        made = foundry_->NewDropCapLayout(0);
        style = foundry_->GetDefaultDropCapStyle();
        break;
      case kLayoutKindNote: {
        int32_t offset = kNoteOffsetDefault;
        int32_t stamp = 0;
        const char* author = nullptr;
        const char* initials = nullptr;
        request.GetArgLong(3, &offset);
        request.GetArgLong(4, &stamp);
        // Both or neither: without them the current editor's are taken.
        if (!request.GetArgString(5, &author) || !request.GetArgString(6, &initials)) author = initials = nullptr;
        made = foundry_->NewNoteLayout(true, offset, stamp, author, initials);
        break;
      }
      case kLayoutKindRuby:
        // Ruby layouts come with their class.
        break;
      default:
        made = foundry_->NewFrameLayout(0);
        style = foundry_->GetDefaultFrameStyle();
        break;
    }
  }
  CBaseLayout* layout = CBaseLayout::Of(made.Handle());
  if (!layout) {
    request.AddResultString("");
    return RequestStatus::kFailed;
  }
  if (style.Handle()) layout->SetStyle(style.Handle(), true, true, true, false);
  foundry_->AddRootLayoutChild(made);
  request.AddResultString(layout->GetName().c_str());
  return RequestStatus::kDone;
}

// Property 402, the listing filter: 1 marked objects only, 2 unmarked ones
// only, anything else both (stored as 3, read back as 0).
RequestStatus CFoundryContext::ListFilterProperty(uint16_t operation, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (static_cast<uint16_t>(id) != kPropListFilter || !foundry_) return RequestStatus::kNotMine;
  constexpr uint16_t kBoth = CFoundry::kListMarked | CFoundry::kListUnmarked;
  if (operation == kOpGetProperty) {
    const uint16_t filter = foundry_->GetListingFilter();
    return AnswerShort(request, filter == kBoth ? 0 : static_cast<int16_t>(filter));
  }
  int16_t value = 0;
  if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
  foundry_->SetListingFilter(value == 1 || value == 2 ? static_cast<uint16_t>(value) : kBoth);
  return RequestStatus::kDone;
}

RequestStatus CFoundryContext::NameExists(CRequest& request) {
  int16_t kind = 0;
  const char* name = nullptr;
  if (!request.GetArgShort(1, &kind) || !request.GetArgString(2, &name)) return RequestStatus::kFailed;
  bool exists = false;
  switch (static_cast<uint16_t>(kind)) {
    case kApiTypeLayout:
    case kApiTypeStory:
    case 23:
    case 150:
    case 317:
      // Any object of that name counts, whatever its class.
      exists = foundry_ && !foundry_->FindObject(name).IsEmpty();
      break;
    case 9: {
      int16_t hiddenToo = 0;
      request.GetArgShort(3, &hiddenToo);
      exists = StyleNameExists(name, hiddenToo != 0);
      break;
    }
    default:
      return RequestStatus::kNotMine;
  }
  request.AddResultShort(1);
  request.AddResultShort(exists ? 1 : 0);
  return RequestStatus::kDone;
}

// A text style first; only without one, the page, frame, table, cell and
// drop-cap styles (header and footer styles are not asked).
bool CFoundryContext::StyleNameExists(const char* name, bool hiddenToo) {
  if (!foundry_) return false;
  if (CTextStyle* text = CTextStyle::Of(foundry_->FindTextStyle(name).Handle())) {
    return hiddenToo || !text->HasFlag(CTextStyle::kDeleted | CTextStyle::kInternal);
  }
  using Kind = CFoundry::LayoutStyleKind;
  for (Kind kind : {Kind::kPage, Kind::kFrame, Kind::kTable, Kind::kCell, Kind::kDropCap}) {
    CBaseLayout* style = CBaseLayout::Of(foundry_->FindLayoutStyle(kind, name).Handle());
    if (!style) continue;
    return hiddenToo ||
           !(style->Flags(CBaseLayout::kSecondFlags) & (CBaseLayout::kOptionBit3 | CBaseLayout::kSweptButUsed));
  }
  return false;
}

RequestStatus CFoundryContext::AddToTransferList(CRequest& request) {
  int16_t kind = 0;
  const char* name = nullptr;
  if (!request.GetArgShort(1, &kind) || !request.GetArgString(2, &name)) return RequestStatus::kFailed;
  const auto list = static_cast<uint16_t>(kind);
  if (list != kApiTypeLayout && list != 106) return RequestStatus::kNotMine;
  CObjRef found = foundry_ ? foundry_->FindObject(name) : CObjRef();
  if (found.IsEmpty()) return RequestStatus::kDone;
  // The layout list may name a layout twice; the content list does not.
  if (list == kApiTypeLayout) {
    foundry_->AppendToList(CFoundry::kLayoutList, found);
  } else {
    foundry_->AddToList(CFoundry::kContentList, found);
  }
  return RequestStatus::kDone;
}

RequestStatus CFoundryContext::List(CRequest& request) {
  int16_t type = 0;
  if (!request.GetArgShort(1, &type)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(type)) {
    case kApiTypeStory: {
      // The contents that are stories, in the order of the chain of all
      // contents; a chain read from a damaged file may loop.
      std::unordered_set<CObjectHandle*> seen;
      for (CObjRef at = foundry_ ? foundry_->NextContentObject(CObjRef()) : CObjRef();
           !at.IsEmpty() && seen.insert(at.Handle()).second; at = foundry_->NextContentObject(at)) {
        CContent* content = CContent::Of(at.Handle());
        if (!content || !content->IsStory() || (content->ContentFlags() & kContentUnlisted)) continue;
        const bool changed = (content->ContentFlags() & CContent::kDocumentMarked) != 0;
        if (!(foundry_->GetListingFilter() & (changed ? CFoundry::kListMarked : CFoundry::kListUnmarked))) continue;
        request.AddResultString(content->GetName().c_str());
      }
      return RequestStatus::kDone;
    }
    case kApiTypeLayout: {
      const char* typeName = nullptr;
      const char* after = nullptr;
      request.GetArgString(2, &typeName);
      request.GetArgString(3, &after);
      ListLayouts(request, typeName, after);
      return RequestStatus::kDone;
    }
    case kListTransfers: {
      int16_t kind = 0;
      const int list = request.GetArgShort(2, &kind) ? TransferListOf(static_cast<uint16_t>(kind)) : 0;
      const CFoundryList* entries = foundry_ && list ? foundry_->GetList(list) : nullptr;
      if (!entries) return RequestStatus::kFailed;
      for (const CFoundryListEntry* entry = entries->First(); entry; entry = entry->Next()) {
        CObjectHandle* object = entry->Object();
        auto* named = object ? dynamic_cast<CNamedTreeObject*>(object->GetObject()) : nullptr;
        if (named) request.AddResultString(named->GetName().c_str());
      }
      return RequestStatus::kDone;
    }
    default:
      if (const char* typeName = LayoutTypeNameOf(static_cast<uint16_t>(type))) {
        ListLayouts(request, typeName, nullptr);
        return RequestStatus::kDone;
      }
      // The other listings come with the foundry's registries.
      return RequestStatus::kNotMine;
  }
}

// The chain of every layout, after the named one (or from the first): the
// listing filter by the changed mark; internal layouts and those with bit 9
// of the second word stay out; with a kind name, only layouts of that kind.
void CFoundryContext::ListLayouts(CRequest& request, const char* typeName, const char* after) {
  if (!foundry_) return;
  if (typeName && !*typeName) typeName = nullptr;
  CObjRef at = after ? foundry_->FindObject(after) : CObjRef();
  if (!CBaseLayout::Of(at.Handle())) at = CObjRef();
  const uint16_t filter = foundry_->GetListingFilter();
  std::unordered_set<CObjectHandle*> seen;
  for (at = foundry_->NextLayout(at); !at.IsEmpty() && seen.insert(at.Handle()).second; at = foundry_->NextLayout(at)) {
    CBaseLayout* layout = CBaseLayout::Of(at.Handle());
    if (!layout) break;
    const bool changed = layout->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark);
    if (!(filter & (changed ? CFoundry::kListMarked : CFoundry::kListUnmarked))) continue;
    if (layout->Flags(CBaseLayout::kSecondFlags) & (CBaseLayout::kOptionBit3 | kLayoutUnlisted)) continue;
    if (typeName && std::strcmp(layout->TypeName(), typeName) != 0) continue;
    request.AddResultString(layout->GetName().c_str());
  }
}

}  // namespace scx
