// Moving objects between foundries through the foundry API object: copying
// a named object, or every style of a kind, into a target foundry
// (primitives 18 and 256), and taking over what another foundry holds in
// its transfer lists (19).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apiobjects/application/FoundryContext.h"
#include "apiobjects/application/FoundryContextKinds.h"
#include "document/app/Application.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/SilverBullet.h"
#include "format/styles/TextStyle.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "routing/EngineRequests.h"
#include "routing/Request.h"

namespace scx {

namespace {

// Target and source codes.
constexpr int16_t kCodeDefaultFoundry = 1;
constexpr int16_t kCodeOwnFoundry = 2;
constexpr int16_t kCodeScratchFoundry = 332;

// The kinds primitive 18 copies.
constexpr int16_t kCopyLayout = 6;
constexpr int16_t kCopyStyles = 9;
constexpr int16_t kCopyContent = 106;
constexpr int16_t kCopyDivision = 522;
constexpr uint16_t kStyleKindBulletScheme = 491;

using Kind = CFoundry::LayoutStyleKind;

// The layout style kinds in the order the copies handle them, with the
// transfer list of each.
struct LayoutStyleOrder {
  Kind kind;
  uint16_t code;
  int list;
};
constexpr LayoutStyleOrder kLayoutStyleOrder[] = {
    {Kind::kPage, 7, CFoundry::kPageStyleList},         {Kind::kFrame, 8, CFoundry::kFrameStyleList},
    {Kind::kHeader, 107, CFoundry::kHeaderStyleList},   {Kind::kFooter, 108, CFoundry::kFooterStyleList},
    {Kind::kDropCap, 676, CFoundry::kDropCapStyleList}, {Kind::kTable, 23, CFoundry::kTableStyleList},
    {Kind::kCell, 25, CFoundry::kCellStyleList},
};

constexpr size_t kMaxWalk = 0xFFFFFF;

std::string NameOf(const CObjRef& object) {
  auto* named = object.Handle() ? dynamic_cast<CNamedTreeObject*>(object.Handle()->GetObject()) : nullptr;
  return named ? named->GetName() : std::string();
}

// The foundry a code names for primitive 18; none for an unknown code.
CFoundry* TargetOf(int16_t code, CFoundry& own) {
  if (code == kCodeOwnFoundry) return &own;
  CApplication* application = GetApplication();
  if (!application) return nullptr;
  if (code == kCodeDefaultFoundry) return application->GetDefaultFoundry();
  if (code == kCodeScratchFoundry) return application->GetScratchFoundry();
  return nullptr;
}

// The foundry a code names for primitive 19: an unknown code is the own.
CFoundry* SourceOf(int16_t code, CFoundry& own) {
  if (code == kCodeDefaultFoundry || code == kCodeScratchFoundry) {
    CFoundry* source = TargetOf(code, own);
    return source ? source : &own;
  }
  return &own;
}

// The objects of one transfer list, taken before anything is copied: a
// copy made into the list's own foundry joins the lists being read.
std::vector<CObjRef> ListObjects(const CFoundry& foundry, int list) {
  std::vector<CObjRef> objects;
  const CFoundryList* entries = foundry.GetList(list);
  if (!entries) return objects;
  size_t steps = 0;
  for (CFoundryListEntry* at = entries->First(); at && steps < kMaxWalk; at = at->Next(), ++steps)
    objects.emplace_back(at->Object());
  return objects;
}

// The copy's changed mark follows the source's: reported, or cleared.
void CarryChangedMark(bool changed, CTextStyle& copy) {
  if (changed) {
    copy.NotifyDocument();
  } else if (copy.HasFlag(CTextStyle::kMarked)) {
    copy.BeforeModify();
    copy.ClearFlags(CTextStyle::kMarked);
  }
}

// A layout copy bound to the target joins its chain of every layout.
CObjRef CopyLayoutInto(CBaseLayout& layout, CFoundry& target) {
  CObjRef copy = layout.CopyToDocument(target);
  if (CBaseLayout* made = CBaseLayout::Of(copy.Handle())) {
    made->LinkTreeIntoDocumentChain(target.LayoutChainEnd(0), target.LayoutChainEnd(1));
    target.AddRootLayoutChild(copy);
  }
  return copy;
}

// A layout style copied into the target as a style and registered there,
// its chain of changed bits matching the source's.
CObjRef CopyLayoutStyleInto(CBaseLayout& style, Kind kind, CFoundry& target, const char* newName) {
  const bool changed = style.HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark);
  // The copy of a registered style is one, with the layouts below it.
  CObjRef copy = style.CopyToDocument(target);
  CBaseLayout* made = CBaseLayout::Of(copy.Handle());
  if (!made) return CObjRef();
  if (newName)
    made->SetName(newName, CNamedTreeObject::Register::kYes);
  else if (style.HasName())
    made->SetNameAtom(style.NameAtom(), CNamedTreeObject::Register::kYes);
  made->LinkTreeIntoDocumentChain(target.LayoutChainEnd(0), target.LayoutChainEnd(1));
  target.RegisterLayoutStyle(kind, copy);
  made->SetChangedRecursive(changed);
  return copy;
}

struct StyleCopy {
  CFoundry& own;
  CFoundry& target;
  uint16_t kind;
  const char* name;
  const char* newName;
  bool copied = false;

  bool Wants(uint16_t code) const { return kind == 0 || kind == code; }

  // The own styles are taken before the target's defaults are made: into
  // the own foundry those defaults are not copies.
  void TextStyles() {
    if (!IsTextStyleKind(kind)) return;
    const std::vector<CObjRef> styles =
        name ? std::vector<CObjRef>{own.FindTextStyle(name)}
             : Collect([&](const CObjRef& at) { return own.NextTextStyle(at); });
    target.GetDefaultParagraphStyle();
    target.GetDefaultClickHereStyle();
    for (const CObjRef& style : styles) CopyTextStyle(style);
  }

  void CopyTextStyle(const CObjRef& sourceRef) {
    const CTextStyle* source = CTextStyle::Of(sourceRef.Handle());
    if (!source) return;
    const bool changed = source->HasFlag(CTextStyle::kMarked);
    CObjRef counterpart = source->GetCounterpartIn(target, true);
    CTextStyle* made = CTextStyle::Of(counterpart.Handle());
    if (!made) return;
    if (newName) made->SetNameIfFree(newName);
    target.AddToList(CFoundry::kTextStyleList, counterpart);
    CarryChangedMark(changed, *made);
    copied = true;
  }

  void LayoutStyles() {
    for (const LayoutStyleOrder& order : kLayoutStyleOrder) {
      if (!Wants(order.code)) continue;
      const std::vector<CObjRef> styles =
          name ? std::vector<CObjRef>{own.FindLayoutStyle(order.kind, name)}
               : Collect([&](const CObjRef& at) { return own.NextLayoutStyle(order.kind, at); });
      // The target's defaults of the kind come first.
      target.NextLayoutStyle(order.kind, CObjRef());
      for (const CObjRef& style : styles) CopyLayoutStyle(order, style);
    }
  }

  void CopyLayoutStyle(const LayoutStyleOrder& order, const CObjRef& sourceRef) {
    CBaseLayout* source = CBaseLayout::Of(sourceRef.Handle());
    if (!source) return;
    CObjRef copy = CopyLayoutStyleInto(*source, order.kind, target, newName);
    if (copy.IsEmpty()) return;
    target.AddToList(order.list, copy);
    copied = true;
  }

  void BulletSchemes() {
    if (!Wants(kStyleKindBulletScheme)) return;
    if (name) {
      CopyScheme(own.BulletSchemes().FindSilverBulletByName(name));
      return;
    }
    // The walk would make the default schemes first: a foundry without
    // schemes has none to copy.
    if (own.BulletSchemes().IsEmpty()) return;
    for (const CObjRef& scheme :
         Collect([&](const CObjRef& at) { return own.BulletSchemes().NextSilverBullet(own, at); }))
      CopyScheme(scheme);
  }

  void CopyScheme(const CObjRef& sourceRef) {
    const CSilverBullet* source = CSilverBullet::Of(sourceRef.Handle());
    if (!source) return;
    CObjRef counterpart = source->GetCounterpartIn(target, true);
    CSilverBullet* made = CSilverBullet::Of(counterpart.Handle());
    if (!made) return;
    if (newName) made->SetName(newName, CNamedTreeObject::Register::kYes);
    target.AddToList(CFoundry::kBulletSchemeList, counterpart);
    copied = true;
  }

  // A walk's objects, taken before copying: a copy into the own foundry
  // would otherwise be met again.
  template <typename Next>
  static std::vector<CObjRef> Collect(Next next) {
    std::vector<CObjRef> objects;
    std::vector<CObjectHandle*> seen;
    for (CObjRef at = next(CObjRef()); !at.IsEmpty() && objects.size() < kMaxWalk; at = next(at)) {
      // A chain read from a damaged file may loop.
      if (std::find(seen.begin(), seen.end(), at.Handle()) != seen.end()) break;
      seen.push_back(at.Handle());
      objects.push_back(at);
    }
    return objects;
  }
};

}  // namespace

RequestStatus CFoundryContext::CopyToFoundry(CFoundry& foundry, CRequest& request, bool shortForm) {
  int16_t kind = kCopyLayout;
  request.GetArgShort(1, &kind);
  const char* name = nullptr;
  if (!request.GetArgString(2, &name)) name = nullptr;
  int16_t code = kCodeOwnFoundry;
  request.GetArgShort(3, &code);
  // An unknown code names no foundry to copy into.
  CFoundry* target = TargetOf(code, foundry);
  if (!target) return RequestStatus::kFailed;
  switch (kind) {
    case kCopyLayout: {
      CObjRef found = name ? foundry.FindObject(name) : CObjRef();
      CBaseLayout* layout = CBaseLayout::Of(found.Handle());
      if (!layout) {
        request.AddResultString("");
        return RequestStatus::kFailed;
      }
      CObjRef copy = CopyLayoutInto(*layout, *target);
      if (code != kCodeOwnFoundry && !copy.IsEmpty()) target->AppendToList(CFoundry::kLayoutList, copy);
      request.AddResultString(NameOf(copy).c_str());
      return RequestStatus::kDone;
    }
    case kCopyStyles: {
      int16_t styleKind = 0;
      request.GetArgShort(4, &styleKind);
      // The short form's fourth argument is a text: no style kind is read
      // from it and no new name exists.
      const char* newName = nullptr;
      if (!shortForm && (!request.GetArgString(5, &newName) || !*newName)) newName = nullptr;
      if (name && !*name) name = nullptr;
      StyleCopy copy{foundry, *target, static_cast<uint16_t>(styleKind), name, shortForm ? nullptr : newName};
      copy.TextStyles();
      copy.LayoutStyles();
      copy.BulletSchemes();
      return copy.copied ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kCopyContent: {
      CObjRef found = name ? foundry.FindObject(name) : CObjRef();
      CContent* content = CContent::Of(found.Handle());
      if (!content) {
        request.AddResultString("");
        return RequestStatus::kFailed;
      }
      CObjRef copy = content->CopyToFoundry(*target);
      // A copy into another foundry is entered for the take-over to read.
      if (!copy.IsEmpty() && target != &foundry) target->AddToList(CFoundry::kContentList, copy);
      request.AddResultString(NameOf(copy).c_str());
      return RequestStatus::kDone;
    }
    case kCopyDivision: {
      CDocument* owner = foundry.GetOwnerDocument();
      CDocument* root = owner ? owner->GetRootDocument() : nullptr;
      CDocument* division = root && name ? root->FindDivisionByName(name, true) : nullptr;
      if (!division) return RequestStatus::kDone;
      CObjRef clone = division->Clone(target, CObjRef(), true);
      CDocument* made = CDocument::FromRef(clone);
      if (!made) return RequestStatus::kDone;
      target->AddDocument(clone);
      target->AddToList(CFoundry::kDivisionList, clone);
      made->SetMarkFlagUpward(division->HasFlag(CDocument::kFlagMarked));
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kDone;
  }
}

RequestStatus CFoundryContext::TakeOver(CFoundry& foundry, CRequest& request) {
  int16_t code = kCodeOwnFoundry;
  request.GetArgShort(1, &code);
  int16_t empty = 1;
  request.GetArgShort(2, &empty);
  CFoundry& source = *SourceOf(code, foundry);
  CFoundry& own = foundry;

  for (const CObjRef& at : ListObjects(source, CFoundry::kLayoutList)) {
    CBaseLayout* layout = CBaseLayout::Of(at.Handle());
    if (!layout) continue;
    CObjRef copy = CopyLayoutInto(*layout, own);
    CBaseLayout* made = CBaseLayout::Of(copy.Handle());
    if (!made) continue;
    made->ReapplyStyleToDependents();
    made->SetChangedRecursive(layout->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark));
  }
  for (const CObjRef& at : ListObjects(source, CFoundry::kContentList)) {
    if (CContent* content = CContent::Of(at.Handle())) content->CopyToFoundry(own);
  }

  own.GetDefaultParagraphStyle();
  own.GetDefaultClickHereStyle();
  for (const CObjRef& at : ListObjects(source, CFoundry::kTextStyleList)) {
    const CTextStyle* style = CTextStyle::Of(at.Handle());
    if (!style) continue;
    // A namesake of the other kind keeps its place.
    CTextStyle* namesake = CTextStyle::Of(own.FindTextStyle(style->GetName().c_str()).Handle());
    if (namesake && namesake->IsCharacterStyle() != style->IsCharacterStyle()) continue;
    const bool changed = style->HasFlag(CTextStyle::kMarked);
    CObjRef counterpart = style->GetCounterpartIn(own, true);
    CTextStyle* made = CTextStyle::Of(counterpart.Handle());
    if (!made) continue;
    made->FlattenDependents();
    CarryChangedMark(changed, *made);
  }

  for (const LayoutStyleOrder& order : kLayoutStyleOrder) {
    own.NextLayoutStyle(order.kind, CObjRef());
    for (const CObjRef& at : ListObjects(source, order.list)) {
      CBaseLayout* style = CBaseLayout::Of(at.Handle());
      if (!style) continue;
      CObjRef copy = CopyLayoutStyleInto(*style, order.kind, own, nullptr);
      if (CBaseLayout* made = CBaseLayout::Of(copy.Handle())) made->ReapplyStyleToDependents();
    }
  }

  for (const CObjRef& at : ListObjects(source, CFoundry::kBulletSchemeList)) {
    const CSilverBullet* scheme = CSilverBullet::Of(at.Handle());
    if (!scheme) continue;
    CObjRef counterpart = scheme->GetCounterpartIn(own, true);
    if (CSilverBullet* made = CSilverBullet::Of(counterpart.Handle())) made->MarkChanged();
  }

  bool named = false;
  if (CDocument* document = own.GetOwnerDocument()) {
    CDocument* parent = document->GetParentDocument();
    CDocument* place = parent ? parent : document;
    CDocument* previous = parent ? document : nullptr;
    for (const CObjRef& at : ListObjects(source, CFoundry::kDivisionList)) {
      CDocument* division = CDocument::FromRef(at);
      if (!division) continue;
      const bool marked = division->HasFlag(CDocument::kFlagMarked);
      CObjRef clone = division->Clone(place->GetFoundry(), place->SelfRef(), true);
      CDocument* made = CDocument::FromRef(clone);
      if (!made) continue;
      // After this division among its siblings, or last under a root.
      place->InsertDivisionAt(made, previous ? previous : place->LastChild(), false);
      previous = made;
      made->SetMarkFlagUpward(marked);
      request.AddResultString(made->CNamedTreeObject::GetName().c_str());
      named = true;
    }
  }
  if (!named) request.AddResultString("");

  // The own foundry gives up only its transfer lists: a clear would take
  // every style, layout and content the document has.
  if (empty) {
    if (&source == &own)
      own.ClearLists();
    else
      source.Clear(nullptr, CFoundry::Finality::kKeepStructure, CFoundry::Unloading::kNo);
  }
  return RequestStatus::kDone;
}

}  // namespace scx
