// The foundry API object's work by API type: making an object and naming
// it (primitive 21), asking whether a name is taken (30) and listing the
// names of every object of a type (32).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "apiobjects/application/FoundryContext.h"
#include "apiobjects/application/FoundryContextKinds.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/DirtBag.h"
#include "document/foundry/Foundry.h"
#include "format/SilverBullet.h"
#include "format/styles/TextStyle.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/notes/Footnote.h"
#include "layout/Glossary.h"
#include "layout/tables/ParallelColumns.h"
#include "layout/Section.h"
#include "layout/tables/SuperTable.h"
#include "table/Table.h"
#include "table/TableHeading.h"
#include "text/markers/Marker.h"
#include "text/markers/MarkerList.h"
#include "text/numbering/OutlineSeq.h"

namespace scx {

namespace {

// Primitive 32 with this type lists one of the transfer lists, chosen by a
// second argument.
constexpr uint16_t kListTransfers = 359;

// A new note layout stands this far from its anchor unless told otherwise.
constexpr int32_t kNoteOffsetDefault = 0x480000;

// The kinds of layout that primitive 21 makes for API type 6.
constexpr uint16_t kLayoutKindPage = 7;
constexpr uint16_t kLayoutKindFrame = 8;
constexpr uint16_t kLayoutKindNote = 17;
constexpr uint16_t kLayoutKindRuby = 662;
constexpr uint16_t kLayoutKindDropCap = 676;

// The marker lists that fields and click-here blocks are filed in.
constexpr uint16_t kFieldList = 3;
constexpr uint16_t kClickHereList = 4;

// Layouts with this bit of the second flags word stay out of listings.
constexpr uint32_t kLayoutUnlisted = 1u << 9;

// Contents with either flag stay out of every listing.
constexpr uint16_t kContentUnlisted = 0x0040 | 0x0080;

// Text styles with either mark stay out of listings: the discard mark and
// the internal mark.
constexpr uint16_t kTextStyleHidden = CTextStyle::kDeleted | CTextStyle::kInternal;

using Kind = CFoundry::LayoutStyleKind;

std::string NameOf(const CObjRef& object) {
  CObjectHandle* handle = object.Handle();
  auto* named = handle ? dynamic_cast<CNamedTreeObject*>(handle->GetObject()) : nullptr;
  return named ? named->GetName() : std::string();
}

// Whether the listing filter takes an object with or without its changed
// mark.
bool FilterTakes(const CFoundry& foundry, bool changed) {
  return (foundry.GetListingFilter() & (changed ? CFoundry::kListMarked : CFoundry::kListUnmarked)) != 0;
}

// A 16-bit value, or a decimal text (leading blanks and a sign allowed)
// that saturates at the ends of the 16-bit range.
bool ReadShortOrNumber(const CRequest& request, size_t index, int16_t* out) {
  if (request.GetArgShort(index, out)) return true;
  const char* text = nullptr;
  if (!request.GetArgString(index, &text)) return false;
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(text, &end, 10);
  if (end == text) return false;
  if (number > std::numeric_limits<int16_t>::max()) number = std::numeric_limits<int16_t>::max();
  if (number < std::numeric_limits<int16_t>::min()) number = std::numeric_limits<int16_t>::min();
  *out = static_cast<int16_t>(number);
  return true;
}

// The kind name a content answers to in listings.
const char* ContentTypeName(CContent& content) {
  if (content.IsStory()) return "Story";
  if (content.IsGraphic()) return "Graphic";
  if (content.IsOleObject()) return "OleObject";
  if (dynamic_cast<CSuperTable*>(&content)) return "SuperTable";
  if (dynamic_cast<CGlossary*>(&content)) return "Glossary";
  if (dynamic_cast<CTableHeading*>(&content)) return "TableHeading";
  if (dynamic_cast<CTable*>(&content)) return "Table";
  return "Content";
}

// The layout style kind an API type lists.
bool ListedStyleKind(uint16_t apiType, Kind* kind) {
  switch (apiType) {
    case 647:
      *kind = Kind::kTable;
      return true;
    case 648:
      *kind = Kind::kCell;
      return true;
    case 649:
      *kind = Kind::kFrame;
      return true;
    case 650:
      *kind = Kind::kPage;
      return true;
    case 651:
      *kind = Kind::kHeader;
      return true;
    case 652:
      *kind = Kind::kFooter;
      return true;
    case 674:
      *kind = Kind::kDropCap;
      return true;
    default:
      return false;
  }
}

// The content kind name an API type lists; none for a type that lists no
// contents of one kind.
const char* ContentTypeNameOf(uint16_t apiType) {
  switch (apiType) {
    case kApiTypeStory:
      return "Story";
    case 150:
      return "Graphic";
    case 187:
    case 469:
      return "Table";
    case 299:
      return "OleObject";
    case 429:
      return "SuperTable";
    case 605:
      return "Glossary";
    case 633:
      return "TableHeading";
    default:
      return nullptr;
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

// The walk over content objects for primitive 32.
struct ContentWalk {
  const char* typeName = nullptr;
  CObjRef after;
  bool firstOnly = false;
  bool skipEmpty = false;
  // Which side of the parallel-columns test a table must answer; none
  // when it does not matter.
  int parallelColumns = -1;
};

void ListContents(CFoundry& foundry, CRequest& request, const ContentWalk& walk) {
  const bool graphics = walk.typeName && std::strcmp(walk.typeName, "Graphic") == 0;
  // A chain read from a damaged file may loop.
  std::unordered_set<CObjectHandle*> seen;
  CObjRef at = walk.after;
  for (;;) {
    CContent* current = CContent::Of(at.Handle());
    at = graphics && (!current || current->IsGraphic()) ? foundry.ContentRegistry().NextGraphic(at)
                                                        : foundry.NextContentObject(at);
    if (at.IsEmpty() || !seen.insert(at.Handle()).second) return;
    CContent* content = CContent::Of(at.Handle());
    if (!content) return;
    if (walk.skipEmpty && content->IsEmpty()) continue;
    if (walk.parallelColumns >= 0 && (CParallelColumn::Of(at.Handle()) != nullptr) != (walk.parallelColumns == 1))
      continue;
    if (!FilterTakes(foundry, (content->ContentFlags() & CContent::kDocumentMarked) != 0)) continue;
    if (content->ContentFlags() & kContentUnlisted) continue;
    if (walk.typeName && std::strcmp(ContentTypeName(*content), walk.typeName) != 0) continue;
    // No layout answers protected yet, so none is skipped for it.
    request.AddResultString(content->GetName().c_str());
    if (walk.firstOnly) return;
  }
}

// The chain of every layout, after the named one (or from the first): the
// listing filter by the changed mark; internal layouts and those with bit 9
// of the second word stay out; with a kind name, only layouts of that kind.
void ListLayouts(CFoundry& foundry, CRequest& request, const char* typeName, const char* after) {
  if (typeName && !*typeName) typeName = nullptr;
  CObjRef at = after ? foundry.FindObject(after) : CObjRef();
  if (!CBaseLayout::Of(at.Handle())) at = CObjRef();
  std::unordered_set<CObjectHandle*> seen;
  for (at = foundry.NextLayout(at); !at.IsEmpty() && seen.insert(at.Handle()).second; at = foundry.NextLayout(at)) {
    CBaseLayout* layout = CBaseLayout::Of(at.Handle());
    if (!layout) break;
    if (!FilterTakes(foundry, layout->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark))) continue;
    if (layout->Flags(CBaseLayout::kSecondFlags) & (CBaseLayout::kOptionBit3 | kLayoutUnlisted)) continue;
    if (typeName && std::strcmp(layout->TypeName(), typeName) != 0) continue;
    request.AddResultString(layout->GetName().c_str());
  }
}

// Paragraph styles (characters false), character styles (true) or both.
void ListTextStyles(CFoundry& foundry, CRequest& request, int characters) {
  std::unordered_set<CObjectHandle*> seen;
  for (CObjRef at = foundry.NextTextStyle(CObjRef()); !at.IsEmpty() && seen.insert(at.Handle()).second;
       at = foundry.NextTextStyle(at)) {
    CTextStyle* style = CTextStyle::Of(at.Handle());
    if (!style) break;
    if (!FilterTakes(foundry, style->HasFlag(CTextStyle::kMarked)) || style->HasFlag(kTextStyleHidden)) continue;
    if (characters >= 0 && style->IsCharacterStyle() != (characters == 1)) continue;
    request.AddResultString(style->GetName().c_str());
  }
}

// The kind's default style, made on first use.
CObjRef DefaultStyleOf(CFoundry& foundry, Kind kind) {
  switch (kind) {
    case Kind::kPage:
      return foundry.GetDefaultPageStyle();
    case Kind::kFrame:
      return foundry.GetDefaultFrameStyle();
    case Kind::kHeader:
      return foundry.GetDefaultHeaderStyle();
    case Kind::kFooter:
      return foundry.GetDefaultFooterStyle();
    case Kind::kDropCap:
      return foundry.GetDefaultDropCapStyle();
    case Kind::kTable:
      return foundry.GetDefaultTableStyle();
    case Kind::kCell:
      return foundry.GetDefaultCellStyle();
  }
  return CObjRef();
}

void ListLayoutStyles(CFoundry& foundry, CRequest& request, Kind kind) {
  // The kind's defaults are made to exist first; for cells the column ones
  // too.
  DefaultStyleOf(foundry, kind);
  if (kind == Kind::kCell) {
    foundry.GetDefaultColumnStyle();
    foundry.GetDefaultLeftColumnStyle();
    foundry.GetDefaultRightColumnStyle();
  }
  std::unordered_set<CObjectHandle*> seen;
  for (CObjRef at = foundry.NextLayoutStyle(kind, CObjRef()); !at.IsEmpty() && seen.insert(at.Handle()).second;
       at = foundry.NextLayoutStyle(kind, at)) {
    CBaseLayout* style = CBaseLayout::Of(at.Handle());
    if (!style) break;
    if (!FilterTakes(foundry, style->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark))) continue;
    if (style->Flags(CBaseLayout::kSecondFlags) & (CBaseLayout::kOptionBit3 | CBaseLayout::kSweptButUsed)) continue;
    request.AddResultString(style->GetName().c_str());
  }
}

// Every marker of every marker list, lists in the foundry's order; with an
// API type only the markers that answer it.
void ListMarkers(CFoundry& foundry, CRequest& request, uint16_t apiType) {
  std::unordered_set<CObjectHandle*> seen;
  for (CObjRef list = foundry.FirstMarkerList(); !list.IsEmpty() && seen.insert(list.Handle()).second;
       list = foundry.NextMarkerList(list)) {
    CMarkerList* markers = CMarkerList::Of(list.Handle());
    if (!markers) break;
    for (CObjectHandle* at = markers->FirstMarker().Handle(); at && seen.insert(at).second;) {
      CMarker* marker = CMarker::Of(at);
      if (!marker) break;
      if (apiType == CMarker::kApiType || marker->ApiType() == apiType)
        request.AddResultString(marker->GetName().c_str());
      at = marker->NextHandle();
    }
  }
}

// A new object's name answers; nothing made answers 0 and an empty name.
RequestStatus AnswerMade(CRequest& request, const CObjRef& made) {
  if (made.IsEmpty()) {
    request.AddResultString("");
    return RequestStatus::kFailed;
  }
  request.AddResultString(NameOf(made).c_str());
  return RequestStatus::kDone;
}

// Clears a layout style's discard mark and marks it changed.
void BringBackLayoutStyle(CBaseLayout& style) {
  style.SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kSweptButUsed, false);
  style.MarkChanged();
}

CObjRef NewLayoutStyleOfKind(CFoundry& foundry, Kind kind) {
  CObjRef made = foundry.NewLayoutStyle(kind, 0);
  CBaseLayout* style = CBaseLayout::Of(made.Handle());
  if (!style) return CObjRef();
  CObjRef base = DefaultStyleOf(foundry, kind);
  if (base.Handle() && base.Handle() != made.Handle()) style->SetStyle(base.Handle(), true, true, true, false);
  return made;
}

}  // namespace

RequestStatus CFoundryContext::Create(CFoundry& foundry, CRequest& request) {
  int16_t type = 0;
  if (!request.GetArgShort(1, &type)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(type)) {
    case kApiTypeLayout:
      return CreateLayout(foundry, request);
    case 9:
      return CreateStyle(foundry, request);
    case 13:
      return AnswerMade(request, foundry.NewIndexSection());
    case kApiTypeStory:
      return AnswerMade(request, foundry.NewStory(nullptr, true));
    case 126:
      return AnswerMade(request, foundry.NewSection());
    case 150:
      return AnswerMade(request, foundry.NewGraphic(true));
    case 228: {
      int16_t noteType = 1;
      request.GetArgShort(2, &noteType);
      return AnswerMade(request, foundry.NewNote(CObjRef(), CFootnote::KindFromApiType(noteType)));
    }
    case 329:
      return AnswerMade(request, foundry.NewFieldMarker(CObjRef(), kFieldList));
    case 429:
    case 430:
    case 531: {
      CObjRef layout = type == 429   ? foundry.NewTableWithLayouts()
                       : type == 430 ? foundry.NewTOCWithLayouts()
                                     : foundry.NewParallelColumnsWithLayouts();
      // A new table has no rows and no columns yet: nothing to empty.
      if (!layout.IsEmpty()) foundry.AddRootLayoutChild(layout);
      return AnswerMade(request, layout);
    }
    case 491: {
      CObjRef story = foundry.NewStory(nullptr, true);
      return AnswerMade(request, story.IsEmpty() ? CObjRef() : foundry.BulletSchemes().AddSilverBullet(foundry, story));
    }
    case 601:
      return AnswerMade(request, foundry.NewDirtBag());
    case 608:
      return AnswerMade(request, foundry.NewClickHereMarker(CObjRef(), kClickHereList));
    case 616:
      return AnswerMade(request, foundry.NewOutlineSeq());
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFoundryContext::CreateLayout(CFoundry& foundry, CRequest& request) {
  int16_t kind = kLayoutKindFrame;
  if (request.GetArgCount() > 2 && !ReadShortOrNumber(request, 2, &kind)) return RequestStatus::kFailed;
  CObjRef made;
  CObjRef style;
  switch (static_cast<uint16_t>(kind)) {
    case kLayoutKindPage:
      made = foundry.NewPageLayout(0);
      if (!made.IsEmpty()) style = foundry.GetDefaultPageStyle();
      break;
    case kLayoutKindDropCap:
      made = foundry.NewDropCapLayout(0);
      if (!made.IsEmpty()) style = foundry.GetDefaultDropCapStyle();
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
      made = foundry.NewNoteLayout(true, offset, stamp, author, initials);
      break;
    }
    case kLayoutKindRuby:
      made = foundry.NewRubyLayout();
      if (!made.IsEmpty()) style = foundry.GetDefaultFrameStyle();
      break;
    default:
      made = foundry.NewFrameLayout(0);
      if (!made.IsEmpty()) style = foundry.GetDefaultFrameStyle();
      break;
  }
  CBaseLayout* layout = CBaseLayout::Of(made.Handle());
  if (!layout) return AnswerMade(request, CObjRef());
  if (style.Handle()) layout->SetStyle(style.Handle(), true, true, true, false);
  foundry.AddRootLayoutChild(made);
  return AnswerMade(request, made);
}

// A named style: argument 2 the name (optional), argument 3 the style kind
// (a paragraph style when missing).
RequestStatus CFoundryContext::CreateStyle(CFoundry& foundry, CRequest& request) {
  const char* name = nullptr;
  if (!request.GetArgString(2, &name) || !*name) name = nullptr;
  int16_t styleKind = kStyleKindParagraph;
  request.GetArgShort(3, &styleKind);
  const auto kind = static_cast<uint16_t>(styleKind);
  Kind layoutKind{};
  if (LayoutStyleKindOf(kind, &layoutKind)) {
    // A style of the name comes back; otherwise a new one is made.
    CObjRef style = name ? foundry.FindLayoutStyle(layoutKind, name) : CObjRef();
    const bool found = CBaseLayout::Of(style.Handle()) != nullptr;
    if (!found) style = NewLayoutStyleOfKind(foundry, layoutKind);
    CBaseLayout* layout = CBaseLayout::Of(style.Handle());
    if (!layout) return AnswerMade(request, CObjRef());
    BringBackLayoutStyle(*layout);
    if (!found && name) layout->SetName(name, CNamedTreeObject::Register::kYes);
    return AnswerMade(request, style);
  }
  if (kind == kStyleKindParagraph || kind == kStyleKindCharacter) {
    bool created = false;
    CObjRef style = foundry.GetOrCreateTextStyle(name, kind == kStyleKindParagraph, created);
    CTextStyle* text = CTextStyle::Of(style.Handle());
    if (!text) return RequestStatus::kFailed;
    text->ClearFlags(CTextStyle::kDeleted);
    text->NotifyDocument();
    if (created) {
      CObjRef base = foundry.GetDefaultParagraphStyle();
      // Based on the default paragraph style, and holding what it inherits.
      if (base.Handle() && base.Handle() != style.Handle()) text->SetBasedOn(base.Handle());
      text->FlattenInherited();
    }
    request.AddResultString(text->GetName().c_str());
    return RequestStatus::kDone;
  }
  request.AddResultString("");
  return RequestStatus::kDone;
}

RequestStatus CFoundryContext::NameExists(CFoundry& foundry, CRequest& request) {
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
      exists = !foundry.FindObject(name).IsEmpty();
      break;
    case 9: {
      int16_t hiddenToo = 0;
      request.GetArgShort(3, &hiddenToo);
      // A text style first; only without one, the page, frame, table, cell
      // and drop-cap styles (header and footer styles are not asked).
      if (CTextStyle* text = CTextStyle::Of(foundry.FindTextStyle(name).Handle())) {
        exists = hiddenToo || !text->HasFlag(kTextStyleHidden);
        break;
      }
      for (Kind at : {Kind::kPage, Kind::kFrame, Kind::kTable, Kind::kCell, Kind::kDropCap}) {
        CBaseLayout* style = CBaseLayout::Of(foundry.FindLayoutStyle(at, name).Handle());
        if (!style) continue;
        exists = hiddenToo ||
                 !(style->Flags(CBaseLayout::kSecondFlags) & (CBaseLayout::kOptionBit3 | CBaseLayout::kSweptButUsed));
        break;
      }
      break;
    }
    default:
      return RequestStatus::kNotMine;
  }
  request.AddResultShort(1);
  request.AddResultShort(exists ? 1 : 0);
  return RequestStatus::kDone;
}

RequestStatus CFoundryContext::List(CFoundry& foundry, CRequest& request) {
  int16_t type = 0;
  if (!request.GetArgShort(1, &type)) return RequestStatus::kFailed;
  const auto apiType = static_cast<uint16_t>(type);
  Kind styleKind{};
  if (ListedStyleKind(apiType, &styleKind)) {
    ListLayoutStyles(foundry, request, styleKind);
    return RequestStatus::kDone;
  }
  if (const char* typeName = ContentTypeNameOf(apiType)) {
    ContentWalk walk;
    walk.typeName = typeName;
    if (apiType == 187 || apiType == 469) walk.parallelColumns = apiType == 187 ? 1 : 0;
    ListContents(foundry, request, walk);
    return RequestStatus::kDone;
  }
  if (const char* typeName = LayoutTypeNameOf(apiType)) {
    ListLayouts(foundry, request, typeName, nullptr);
    return RequestStatus::kDone;
  }
  switch (apiType) {
    case 9:
      ListTextStyles(foundry, request, 0);
      return RequestStatus::kDone;
    case 547:
      ListTextStyles(foundry, request, 1);
      return RequestStatus::kDone;
    case 646:
      ListTextStyles(foundry, request, -1);
      return RequestStatus::kDone;
    case 106: {
      ContentWalk walk;
      const char* after = nullptr;
      if (request.GetArgString(2, &walk.typeName) && !*walk.typeName) walk.typeName = nullptr;
      if (request.GetArgString(3, &after)) walk.after = foundry.FindObject(after);
      if (!CContent::Of(walk.after.Handle())) walk.after = CObjRef();
      int16_t flag = 0;
      walk.firstOnly = request.GetArgShort(4, &flag) && flag != 0;
      flag = 0;
      walk.skipEmpty = request.GetArgShort(5, &flag) && flag != 0;
      ListContents(foundry, request, walk);
      return RequestStatus::kDone;
    }
    case kApiTypeLayout: {
      const char* typeName = nullptr;
      const char* after = nullptr;
      request.GetArgString(2, &typeName);
      request.GetArgString(3, &after);
      ListLayouts(foundry, request, typeName, after);
      return RequestStatus::kDone;
    }
    case CMarker::kApiType:
    case 540:
    case 608:
    case 623:
    case 624:
    case 661:
      ListMarkers(foundry, request, apiType);
      return RequestStatus::kDone;
    case 126: {
      std::unordered_set<CObjectHandle*> seen;
      for (CObjRef at = foundry.NextSection(CObjRef()); !at.IsEmpty() && seen.insert(at.Handle()).second;
           at = foundry.NextSection(at)) {
        CSection* section = CSection::Of(at.Handle());
        if (!section) break;
        request.AddResultString(section->GetName().c_str());
        const char* text = section->GetText().GetText();
        request.AddResultString(text ? text : "");
      }
      return RequestStatus::kDone;
    }
    case 228: {
      std::unordered_set<CObjectHandle*> seen;
      for (CObjRef at = foundry.NextNote(CObjRef()); !at.IsEmpty() && seen.insert(at.Handle()).second;
           at = foundry.NextNote(at)) {
        CFootnote* note = CFootnote::Of(at.Handle());
        if (!note) break;
        CAnchorPosition* anchor = note->GetAnchor();
        if (anchor && !anchor->IsEmpty() && !anchor->GetStory().IsEmpty())
          request.AddResultString(note->GetName().c_str());
      }
      return RequestStatus::kDone;
    }
    case kListTransfers: {
      int16_t kind = 0;
      const int list = request.GetArgShort(2, &kind) ? TransferListOf(static_cast<uint16_t>(kind)) : 0;
      const CFoundryList* entries = list ? foundry.GetList(list) : nullptr;
      if (!entries) return RequestStatus::kFailed;
      for (const CFoundryListEntry* entry = entries->First(); entry; entry = entry->Next()) {
        CObjectHandle* object = entry->Object();
        auto* named = object ? dynamic_cast<CNamedTreeObject*>(object->GetObject()) : nullptr;
        if (named) request.AddResultString(named->GetName().c_str());
      }
      return RequestStatus::kDone;
    }
    case 491: {
      std::unordered_set<CObjectHandle*> seen;
      CBulletSchemeList& schemes = foundry.BulletSchemes();
      for (CObjRef at = schemes.NextSilverBullet(foundry, CObjRef()); !at.IsEmpty() && seen.insert(at.Handle()).second;
           at = schemes.NextSilverBullet(foundry, at)) {
        CSilverBullet* scheme = CSilverBullet::Of(at.Handle());
        if (!scheme) break;
        if (scheme->HasName() && !(scheme->Flags() & CSilverBullet::kDiscarded))
          request.AddResultString(scheme->GetName().c_str());
      }
      return RequestStatus::kDone;
    }
    case 601: {
      std::unordered_set<CObjectHandle*> seen;
      for (CObjRef at = foundry.NextDirtBag(CObjRef()); !at.IsEmpty() && seen.insert(at.Handle()).second;
           at = foundry.NextDirtBag(at)) {
        request.AddResultString(NameOf(at).c_str());
      }
      return RequestStatus::kDone;
    }
    case 616: {
      std::unordered_set<CObjectHandle*> seen;
      for (CObjRef at = foundry.NextOutlineSeq(CObjRef(), true); !at.IsEmpty() && seen.insert(at.Handle()).second;
           at = foundry.NextOutlineSeq(at, true)) {
        request.AddResultString(NameOf(at).c_str());
      }
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
