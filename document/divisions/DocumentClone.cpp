// Copying a document and its subtree (standalone, or into another foundry as
// divisions that take their data from their owner), and another document's
// styles into this one.
#include <new>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "document/app/UIDocData.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/DivisionWalk.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/NameList.h"
#include "document/history/DocStamp.h"
#include "document/info/DocumentData.h"
#include "document/info/DocumentSettings.h"
#include "layout/BaseLayout.h"
#include "layout/notes/FootnoteOptions.h"
#include "platform/HandleTable.h"

namespace scx {
namespace {

// A chain read from a file may loop: the walk stops after this many.
constexpr size_t kMaxCopiedLayouts = size_t{1} << 24;

}  // namespace

CObjRef CDocument::Clone(CFoundry* target, const CObjRef& parent, bool flag) {
  // A damaged tree looping through its depth is copied down to the loop.
  const CDivisionWalkMark mark(*this, kWalkClone);
  if (!mark.Entered()) return CObjRef();
  const uint32_t flags = target ? (flags_ | kFlagTakesDataFromOwner) : flags_;
  auto* copy = new (std::nothrow) CDocument(flags, parent);
  if (!copy) return CObjRef();
  CObjRef made;
  made.AttachPointer(copy->Handle());
  copy->baseFlags_ = static_cast<uint16_t>((baseFlags_ & kBaseChildrenApart) | kBaseDeferred);
  copy->reserved_ = reserved_;
  // Divisions are found by their tree names: a copy keeps the name.
  if (HasName()) copy->SetNameAtom(NameAtom());
  copy->liveUpdate_ = 0;
  // The sort options are copied whole, as the document's own copy does; the
  // sort options' own description would give a copy the defaults.
  if (sortOptions_) copy->sortOptions_.reset(new (std::nothrow) SortOptions(*sortOptions_));
  if (!copy->sortOptions_) copy->sortOptions_.reset(new (std::nothrow) SortOptions());
  copy->uiDocData_.reset(new (std::nothrow) CUIDocData());
  if (copy->uiDocData_ && uiDocData_) copy->uiDocData_->CopyFrom(*uiDocData_);
  copy->nameList_.reset(new (std::nothrow) CNameList());
  if (copy->nameList_ && nameList_) copy->nameList_->CopyFrom(*nameList_);
  copy->lineNumbers_.reset(new (std::nothrow) CLineNumberOptions(lineNumbers_ ? *lineNumbers_ : CLineNumberOptions()));
  if (!copy->TakesDataFromOwner()) {
    copy->settings_.reset(new (std::nothrow) CDocumentSettings());
    if (copy->settings_ && settings_) copy->settings_->CopyFrom(*settings_);
  }

  // A copy in the target foundry lives there; a standalone copy in its own.
  if (target) copy->SetOwnerFoundry(target);
  copy->ownFoundry_.reset(new (std::nothrow) CFoundry());
  if (!copy->ownFoundry_) return CObjRef();
  FoundryInitStatus status =
      foundry_ ? foundry_->InitFromTemplate(*copy->ownFoundry_, copy) : copy->ownFoundry_->Init(copy);
  if (status != FoundryInitStatus::kOk) {
    copy->ReleaseOwnData();
    return CObjRef();
  }
  copy->AttachToHistory();
  if (copy->uiDocData_) {
    copy->uiDocDataHandle_ =
        platform::HandleTable::Instance().Add(copy->uiDocData_.get(), platform::HandleKind::kDocumentRecord);
  }
  CFoundry* into = copy->ownFoundry_.get();
  if (!copy->TakesDataFromOwner()) {
    if (auto* options = footnoteOptions_.Handle()
                            ? dynamic_cast<CFootnoteOptions*>(footnoteOptions_.Handle()->GetObject())
                            : nullptr)
      copy->footnoteOptions_ = options->CopyIntoDocument(into);
    if (CDocumentData* data = GetOwnDocumentData()) {
      copy->documentData_ = data->Copy(into);
    }
  }
  if (auto* options = divOpts_.Handle() ? dynamic_cast<CDivOpts*>(divOpts_.Handle()->GetObject()) : nullptr) {
    copy->divOpts_ = options->CopyTo(into);
  }
  if (CDivisionInfo* info = GetDivisionInfo()) {
    copy->divisionInfo_ = info->CopyTo(into);
    if (CDivisionInfo* copied = copy->GetDivisionInfo()) {
      copied->SetOwnerDocument(copy->Handle());
      copied->CopyPageLayoutFrom(*info);
    }
  }
  // A division's entries follow the cursors of the top document its parent
  // leads to.
  if (copy->TakesDataFromOwner()) copy->RegisterDivisionWithCursors();
  copy->AssignUniqueName();
  copy->stamp_ = CDocStamp::Create();
  if (CObjectHandle* handle = copy->stamp_.Handle()) handle->SetOwner(into);
  if (CDocStamp* stamp = copy->GetStamp(); stamp && GetStamp() && stamp->GetValue() != GetStamp()->GetValue()) {
    stamp->SetValue(GetStamp()->GetValue());
  }

  // Divisions kept apart are copied only while deferred.
  if (!HasBaseFlag(kBaseChildrenApart) || HasBaseFlag(kBaseDeferred)) {
    const std::vector<CDocument*> children = ChildDocumentsOf(*this);
    CFoundry* childTarget = HasBaseFlag(kBaseChildrenApart) ? nullptr : into;
    for (CDocument* child : children) {
      CObjRef childCopy = child->Clone(childTarget, made, flag);
      if (CDocument* division = FromRef(childCopy)) copy->InsertLastChild(division);
    }
  }
  CopyPropertiesTo(made);
  copy->SetDeferFlag(HasBaseFlag(kBaseDeferred));
  // Every layout of the copy (its divisions' are theirs: each copy does
  // its own foundry) re-links what it named by name, then forgets the names.
  CObjRef at = into->NextLayout(CObjRef());
  for (size_t steps = 0; !at.IsEmpty() && steps < kMaxCopiedLayouts; ++steps) {
    if (CBaseLayout* layout = CBaseLayout::Of(at.Handle())) {
      layout->RelinkByNames();
      layout->ForgetLinkNames();
    }
    at = into->NextLayout(at);
  }
  return made;
}

uint16_t CDocument::CopyStylesFrom(CDocument* other) {
  if (!other || !foundry_ || !other->foundry_) return 0;
  foundry_->CopyAllStylesFrom(*other->foundry_, true);
  foundry_->CopyBulletSchemesFrom(*other->foundry_, true);
  foundry_->CopyOutlineSeqsFrom(*other->foundry_, true);
  CDivisionInfo* info = GetDivisionInfo();
  CDivisionInfo* from = other->GetDivisionInfo();
  if (info && from) info->TakePageStyleNamedLike(*from);
  return 1;
}

}  // namespace scx
