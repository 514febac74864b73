/*
 * Stores sections and index sections, edits them and finds where they end. Reading runs through
 * chained constructors and writing through WriteSectionFields, so a field added to one must go at
 * the same place in the other. The setters call BeforeModify ahead of the change. Taking a layout
 * also hands it the story of the section's anchor, and the end of a section is not stored but
 * worked out from the next section's anchor.
 */
#include "layout/Section.h"

#include <memory>
#include <new>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/StoreTeardown.h"
#include "layout/StyledLayout.h"
#include "text/TextPosition.h"

namespace scx {

CObjRef CSection::Create() { return CreateHeapObject<CSection>(); }

CSection::CSection(CObjectStream& stream, CObjectHandle& handle) : CSection(stream, handle, true) {}

// With closing false the stream is left just after the section's text, and the derived constructor
// must skip the extension blocks itself.
CSection::CSection(CObjectStream& stream, CObjectHandle& handle, bool closing)
    : CElementBase(stream, handle, std::make_unique<CTextPosition>()) {
  if (!stream.ReadU16(flags_)) flags_ = 0;
  // The layout is checked when asked for: loading it here would read
  // another record in the middle of this one.
  stream.ReadRef(layout_);
  color_.Read(stream);
  text_.Read(stream);
  if (closing) stream.SkipExtensionBlocks();
}

CSection::CSection(VersionCopyTag tag, CSection& original)
    : CElementBase(tag, original), flags_(original.flags_), color_(original.color_), text_(original.text_) {
  // Copies the stored reference with Get, not GetLayout, so one that names an object of another
  // class is carried over too.
  layout_.Assign(original.layout_.Get());
}

CSection::~CSection() { ReleaseOrForget(*this, layout_); }

CPersistentObject* CSection::Read(CReadContext& context) {
  // From the platform heap, as new sections are: null when it runs out.
  auto* section = new CSection(context.stream, context.handle);
  // A null result ran no constructor, so there is no construction count to give back.
  if (section) GiveBackConstructionCount(context.handle);
  return section;
}

void CSection::WriteSectionFields(CObjectStream& stream) {
  CElementBase::Write(stream, WriteForm::kFields);
  stream.WriteU16(flags_);
  stream.WriteRef(layout_);
  color_.Write(stream);
  text_.Write(stream);
}

uint16_t CSection::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteSectionFields(stream);
    stream.WriteEndOfBlocks();
  });
}

int CSection::SaveVersionCopy() {
  new CSection(VersionCopyTag{}, *this);
  return 1;
}

void CSection::CountReferences(CRecountWorkList& work) {
  CElementBase::CountReferences(work);
  // Counts the stored reference even where GetLayout answers none, because the section holds it
  // all the same.
  CountPinnedReference(layout_, work);
}

// A position that is not in text, or none, inserts nothing. The element goes in with default-built
// character attributes.
void CSection::InsertAnchorToken(uint32_t, CAnchorPosition* position) {
  auto* at = dynamic_cast<CTextPosition*>(position);
  if (!at) return;
  CCharAttributeSet attributes;
  at->InsertSection(attributes, Handle());
}

CSection* CSection::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CSection*>(handle->GetObject()) : nullptr;
}

CSection* CSection::FindHolding(const CAnchorPosition&) { return nullptr; }

// The manager is reached through the handle's owner, so a section without a handle, or owned by
// something other than a foundry, has none.
CContainerManager* CSection::GetContainerManager() {
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  return foundry ? &foundry->SectionManager() : nullptr;
}

// A stored layout reference may name an object of another class: it counts
// as none.
CObjectHandle* CSection::GetLayout() const {
  CObjectHandle* handle = layout_.Get();
  return handle && dynamic_cast<CStyledLayout*>(handle->GetObject()) ? handle : nullptr;
}

void CSection::SetColor(const CColor& color) {
  // All four parts must match: from the initial 0, 0, 0 in light grey, setting 0, 0, 0 of another
  // kind is still a change.
  if (color.GetRed() == color_.GetRed() && color.GetGreen() == color_.GetGreen() &&
      color.GetBlue() == color_.GetBlue() && color.GetKind() == color_.GetKind())
    return;
  BeforeModify();
  color_ = color;
}

void CSection::SetText(const char* text) {
  BeforeModify();
  text_.SetTextOrNone(text);
}

// Needs both a usable layout and a story; if either is lacking, nothing changes.
void CSection::ShowAnchorStory() {
  CObjectHandle* handle = GetLayout();
  auto* layout = handle ? dynamic_cast<CStyledLayout*>(handle->GetObject()) : nullptr;
  CObjectHandle* story = GetAnchorStory().Handle();
  if (!layout || !story) return;
  layout->SetContent(story, true);
  layout->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kContentHeld, true);
}

bool CSection::SetLayout(CObjectHandle* layout) {
  // The class is tested before BeforeModify, so a refused object leaves the section untouched.
  // Null passes and clears the reference; ShowAnchorStory then finds no layout and returns.
  if (layout && !dynamic_cast<CStyledLayout*>(layout->GetObject())) return false;
  BeforeModify();
  layout_.Assign(layout);
  ShowAnchorStory();
  return true;
}

void CSection::SetGroupStart(bool on) {
  const bool was = (flags_ & kSectionFlag) != 0;
  if (was == on) return;
  BeforeModify();
  // The other bits stay: 0x4 turned on gives 0x5, and 0x5 turned off gives 0x4 again.
  flags_ = static_cast<uint16_t>(on ? flags_ | kSectionFlag : flags_ & ~kSectionFlag);
  // Turning the bit off leaves the marks on the divisions as they are.
  if (!on) return;
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  CDocument* document = foundry ? foundry->GetOwnerDocument() : nullptr;
  if (CDivisionInfo* info = document ? document->GetDivisionInfo() : nullptr) info->MarkHasDivisionsUpward();
}

// If this section stands at 10 and the next at 40 in the same story, the answer is 40; if the next
// stands in another story, or there is none, it is the story's end. When false is returned, out
// has not been touched.
bool CSection::GetEndPosition(CTextPosition& out) const {
  auto* anchor = dynamic_cast<CTextPosition*>(const_cast<CSection*>(this)->GetAnchor());
  if (!anchor || anchor->IsEmpty()) return false;
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  CObjRef self(Handle());
  CObjRef next = foundry ? foundry->NextSection(self) : CObjRef();
  CSection* following = Of(next.Handle());
  auto* there = following ? dynamic_cast<CTextPosition*>(following->GetAnchor()) : nullptr;
  if (there && !there->IsEmpty() && there->GetStory().Handle() == anchor->GetStory().Handle()) {
    out = *there;
    return true;
  }
  out = *anchor;
  out.SetToStoryEnd(nullptr);
  return true;
}

CObjRef CIndexSection::Create() { return CreateHeapObject<CIndexSection>(); }

CIndexSection::CIndexSection(CObjectStream& stream, CObjectHandle& handle) : CSection(stream, handle, false) {
  for (CAtomString& text : texts_) text.Read(stream);
  if (!stream.ReadU16(setting_)) setting_ = 0;
  // A record that ends early gets the flags of a new index section, 0x1, not zero as the setting
  // does.
  if (!stream.ReadU16(indexFlags_)) indexFlags_ = kNewIndexFlags;
  stream.SkipExtensionBlocks();
}

CIndexSection::CIndexSection(VersionCopyTag tag, CIndexSection& original)
    : CSection(tag, original), setting_(original.setting_), indexFlags_(original.indexFlags_) {
  for (int i = 0; i < kTextCount; ++i) texts_[i] = original.texts_[i];
}

CPersistentObject* CIndexSection::Read(CReadContext& context) {
  auto* section = new CIndexSection(context.stream, context.handle);
  if (section) GiveBackConstructionCount(context.handle);
  return section;
}

uint16_t CIndexSection::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    // CSection::Write would put its end mark ahead of the four texts, where the reading
    // constructor expects the first of them.
    WriteSectionFields(stream);
    for (const CAtomString& text : texts_) text.Write(stream);
    stream.WriteU16(setting_);
    stream.WriteU16(indexFlags_);
    stream.WriteEndOfBlocks();
  });
}

int CIndexSection::SaveVersionCopy() {
  new CIndexSection(VersionCopyTag{}, *this);
  return 1;
}

void CIndexSection::SetIndexFlags(uint16_t flags) {
  if (flags == indexFlags_) return;
  BeforeModify();
  indexFlags_ = flags;
}

void CIndexSection::SetSetting(uint16_t setting) {
  if (setting == setting_) return;
  BeforeModify();
  setting_ = setting;
}

void CIndexSection::SetIndexText(int which, const char* text) {
  // A number outside 0 to 3 is dropped before BeforeModify runs.
  if (which < 0 || which >= kTextCount) return;
  BeforeModify();
  texts_[which].SetText(text);
}

}  // namespace scx
