#include "format/BulletSchemeList.h"

#include <string>

#include "core/object/ChainedObject.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/SilverBullet.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

constexpr size_t kDefaultLevels = 9;

CListHolder* ListOf(const CPinnedObjRef& holder) {
  return holder.Get() ? dynamic_cast<CListHolder*>(holder.Get()->GetObject()) : nullptr;
}

CObjectHandle* FirstOf(const CPinnedObjRef& holder) {
  CListHolder* list = ListOf(holder);
  return list ? list->List().FirstHandle() : nullptr;
}

// The next element of the list, whatever its class (a damaged file may
// list others; they are stepped over).
CObjectHandle* NextOf(CObjectHandle* at) {
  CLinkedObject* element = CLinkedObject::Of(at);
  return element ? element->NextHandle() : nullptr;
}

// A list read from a file may come back on itself: it is cut where it
// closes, so that a walk along the links ends.
void CutLoop(const CPinnedObjRef& holder) {
  CObjectHandle* at = FirstOf(holder);
  const size_t length = DistinctRunLength(at, NextOf);
  for (size_t i = 1; at && i < length; ++i) at = NextOf(at);
  if (CLinkedObject* last = CLinkedObject::Of(at); last && last->NextHandle()) last->SetNext(nullptr);
}

// The first scheme of the list that the test takes, or none; each element
// is asked once even where the list comes back on itself.
template <typename Test>
CObjRef FindScheme(const CPinnedObjRef& holder, Test&& test) {
  return CObjRef(FindInRun(FirstOf(holder), NextOf, [&](CObjectHandle* at) {
    CSilverBullet* scheme = CSilverBullet::Of(at);
    return scheme && test(*scheme);
  }));
}

// One level of a default scheme's text: a character before the number, the
// number's first value and a character after it (0 for none).
struct DefaultLevel {
  uint16_t before;
  uint16_t kind;
  uint16_t after;
};

constexpr uint16_t kOpen = 1;
constexpr uint16_t kClose = 2;

constexpr DefaultLevel kOutline[kDefaultLevels] = {{0, 4, '.'},    {0, 2, '.'},    {0, 1, '.'},
                                                   {0, 5, '.'},    {0, 3, '.'},    {0, 1, kClose},
                                                   {0, 5, kClose}, {0, 3, kClose}, {kOpen, 1, kClose}};

// Inserts one character and steps past it.
bool PutChar(CTextPosition& at, const CCharAttributeSet& attributes, uint16_t character) {
  if (character > 0xFF) return false;
  char text = static_cast<char>(character);
  if (!at.InsertText(attributes, &text, 1)) return false;
  return at.NextRecord();
}

bool PutNumber(CTextPosition& at, const CCharAttributeSet& attributes, uint16_t kind, uint16_t level) {
  const uint16_t values[4] = {kind, 0, level, 0};
  if (!at.InsertParaNumber(attributes, values)) return false;
  return at.NextRecord();
}

bool FillDefaultText(CStory& story, bool legal) {
  CCodePage* codePage = GetSystemCodePageObject();
  const uint16_t open = codePage ? codePage->GetOpenParenChar() : '(';
  const uint16_t close = codePage ? codePage->GetCloseParenChar() : ')';
  CTextPosition at;
  at.SetToStoryStart(story, nullptr);
  // Emptied once; each level starts from fresh text attributes.
  CCharAttributeSet attributes;
  attributes.Reset();
  for (uint16_t level = 1; level <= kDefaultLevels; ++level) {
    attributes.textAttributes.Init();
    // The outline mask has every bit but the level's; the legal one the
    // bits below the level.
    auto mask = static_cast<uint16_t>(legal ? (1u << level) - 1 : 0xFFFFu & ~(1u << level));
    attributes.textAttributes.SetNumber(mask);
    bool ok = true;
    if (legal) {
      if (level > 1) ok = PutChar(at, attributes, '.');
      ok = ok && PutNumber(at, attributes, 1, level);
    } else {
      const DefaultLevel& spec = kOutline[level - 1];
      if (spec.before) ok = PutChar(at, attributes, open);
      ok = ok && PutNumber(at, attributes, spec.kind, level);
      ok = ok && PutChar(at, attributes, spec.after == kClose ? close : spec.after);
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

CBulletSchemeList::CBulletSchemeList() { CListHolder::CreateInto(holder_); }

void CBulletSchemeList::ClearSilverBulletList() {
  CutLoop(holder_);
  for (CObjectHandle* at = FirstOf(holder_); at; at = NextOf(at)) {
    if (CSilverBullet* scheme = CSilverBullet::Of(at)) scheme->ClearStory();
  }
  if (holder_.Get()) CListHolder::ReleaseItems(CObjRef(holder_.Get()));
}

bool CBulletSchemeList::IsEmpty() const { return FirstOf(holder_) == nullptr; }

CObjRef CBulletSchemeList::AddSilverBullet(CFoundry& foundry, const CObjRef& story) {
  CObjRef made = CSilverBullet::Create(story);
  CSilverBullet* scheme = CSilverBullet::Of(made.Handle());
  if (!scheme) return CObjRef();
  made.Handle()->SetOwner(&foundry);
  if (holder_.Get()) CListHolder::AddItem(CObjRef(holder_.Get()), scheme);
  return made;
}

void CBulletSchemeList::RemoveSilverBullet(const CObjRef& schemeRef) {
  CSilverBullet* scheme = CSilverBullet::Of(schemeRef.Handle());
  if (!scheme || IsEmpty()) return;
  CObjRef keep = schemeRef;
  if (auto* foundry = dynamic_cast<CFoundry*>(schemeRef.Handle()->Owner()))
    foundry->RemoveFromList(CFoundry::kBulletSchemeList, schemeRef);
  if (holder_.Get()) CListHolder::RemoveItem(CObjRef(holder_.Get()), scheme);
}

CObjRef CBulletSchemeList::FindMatchingSilverBullet(CSilverBullet& wanted) const {
  return FindScheme(holder_, [&](CSilverBullet& scheme) { return scheme.Matches(wanted); });
}

CObjRef CBulletSchemeList::MergeDuplicateSilverBullet(const CObjRef& schemeRef) {
  CSilverBullet* scheme = CSilverBullet::Of(schemeRef.Handle());
  if (!scheme) return CObjRef();
  // A scheme that values use stays listed whatever it gives way to.
  const bool used = scheme->UseCount() != 0;
  CStory* text = CStory::FromHandle(scheme->Story());
  if (text && text->HasText()) {
    CObjRef found =
        FindScheme(holder_, [&](CSilverBullet& other) { return &other != scheme && other.Equals(*scheme); });
    if (found.IsEmpty()) return schemeRef;
    if (!used) RemoveSilverBullet(schemeRef);
    return found;
  }
  if (!used) RemoveSilverBullet(schemeRef);
  return CObjRef();
}

CObjRef CBulletSchemeList::FindSilverBulletByName(const char* name) const {
  if (!name || !name[0]) return CObjRef();
  if (name[0] == kObjectIdTextMark)
    return FindScheme(holder_, [&](CSilverBullet& scheme) { return !scheme.HasName() && scheme.GetName() == name; });
  int32_t atom = kNoAtom;
  return FindScheme(holder_, [&](CSilverBullet& scheme) { return NameAtomIs(scheme.NameAtom(), name, atom); });
}

CObjRef CBulletSchemeList::NextSilverBullet(CFoundry& foundry, const CObjRef& current) {
  if (current.IsEmpty()) {
    CreateDefaultSilverBullets(foundry);
    // A walk starts here: the steps after follow the links to the end.
    CutLoop(holder_);
    return FindScheme(holder_, [](CSilverBullet&) { return true; });
  }
  return CObjRef(FindInRun(NextOf(current.Handle()), NextOf, [](CObjectHandle* at) { return CSilverBullet::Of(at); }));
}

void CBulletSchemeList::CreateDefaultSilverBullets(CFoundry& foundry) {
  MakeDefaultScheme(foundry, false);
  MakeDefaultScheme(foundry, true);
}

CObjRef CBulletSchemeList::MakeDefaultScheme(CFoundry& foundry, bool legal) {
  CAppDefaults* defaults = CAppDefaults::Current();
  const char* stored =
      defaults ? (legal ? defaults->GetLegalNumberingName() : defaults->GetDefaultOutlineName()) : nullptr;
  if (!stored || !stored[0]) return CObjRef();
  // A copy: making the story may intern atoms and move the atom texts.
  const std::string name = stored;
  if (CObjRef found = FindSilverBulletByName(name.c_str()); !found.IsEmpty()) return found;
  CDocument* document = foundry.GetOwnerDocument();
  if (document) {
    document->SuspendVersionStamping();
    document->SuspendTypingStep();
  }
  CObjRef made;
  CObjRef story = foundry.NewStory();
  if (CStory* text = CStory::FromHandle(story.Handle()); text && FillDefaultText(*text, legal)) {
    made = AddSilverBullet(foundry, story);
    if (CSilverBullet* scheme = CSilverBullet::Of(made.Handle())) {
      scheme->SetName(name.c_str(), CNamedTreeObject::Register::kYes);
      for (size_t level = 1; level < CSilverBullet::kLevelCount; ++level)
        scheme->SetLevelBits(level, CSilverBullet::kCountByOutlineLevel);
      // Marking is once: after the first level it finds the scheme marked.
      scheme->MarkChanged();
    }
  }
  if (document) {
    document->ResumeTypingStep();
    document->ResumeVersionStamping();
  }
  return made;
}

}  // namespace scx
