// Promoting and demoting a paragraph in the outline, and the copies of
// numbering, indent and bullet from one paragraph to another that the
// moves make.
#include <string>

#include "document/foundry/Foundry.h"
#include "format/overrides/BulletOverride.h"
#include "format/overrides/IndentOverride.h"
#include "format/overrides/NumberingOverride.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "format/SilverBullet.h"
#include "text/numbering/OutlineSeq.h"
#include "text/Paragraph.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Levels a sequence reaches.
constexpr uint16_t kDeepestSequenceLevel = 10;
constexpr uint16_t kNoLevel = 255;

CTextPosition At(CParagraph& paragraph) {
  CTextPosition at;
  at.SetParagraph(paragraph.Handle());
  return at;
}

// Null when the paragraph has no handle or its owner is not a foundry. CopyBulletFrom also
// compares two results to learn whether the paragraphs share a foundry.
CFoundry* FoundryOf(CParagraph& paragraph) {
  CObjectHandle* handle = paragraph.Handle();
  return handle ? dynamic_cast<CFoundry*>(handle->Owner()) : nullptr;
}

uint16_t SchemeLevelOf(CParagraph& paragraph) {
  CNumbering numbering;
  paragraph.GetEffectiveNumbering(numbering);
  return numbering.schemeLevel;
}

// The paragraph's bullet scheme when it links a style.
CSilverBullet* LinkedScheme(CParagraph& paragraph) {
  CSilverBullet* scheme = CSilverBullet::Of(paragraph.EffectiveScheme());
  return scheme && scheme->LinkedStyleAtom() != kNoAtom ? scheme : nullptr;
}

// The paragraph's outline sequence and the level of its style's item
// there; none without a sequence of the name.
COutlineSeq* SequenceOf(CParagraph& paragraph, uint16_t& level) {
  std::string name;
  if (!paragraph.GetOutlineSequenceLevel(name, level)) return nullptr;
  CFoundry* foundry = FoundryOf(paragraph);
  return foundry ? COutlineSeq::Of(foundry->FindOutlineSeq(name.c_str()).Handle()) : nullptr;
}

// Null covers both a level without an item and an item without a style; the searches in Promote
// and Demote then go on to the next level.
CObjectHandle* StyleAtLevel(COutlineSeq& sequence, uint16_t level) {
  COutlineSeqItem* item = COutlineSeqItem::Of(sequence.FindItemAtLevel(level).Handle());
  return item ? item->Style() : nullptr;
}

// A null pointer leaves that part out of the override, so one level can be set without naming the
// other.
void SetLevels(CTextPosition& at, const uint16_t* level, const uint16_t* schemeLevel) {
  CNumberingOverride value;
  if (level) value.SetLevel(*level);
  if (schemeLevel) value.SetSchemeLevel(*schemeLevel);
  at.SetNumbering(value);
}

// A new level for the paragraph, the following ones shifted as asked.
void MoveLevel(CTextPosition& at, uint16_t level, bool shiftFollowing) {
  CParagraph& paragraph = *at.Paragraph();
  // Read before SetLevels replaces it, because ShiftFollowing is given the level the paragraph had
  // before the move.
  const uint16_t old = paragraph.GetOutlineLevel();
  SetLevels(at, &level, nullptr);
  if (shiftFollowing) paragraph.ShiftFollowing(old);
}

// The paragraph takes the model's style, numbering, bullet and, with
// indent, indent.
void TakeFrom(CTextPosition& at, CParagraph& model, bool shiftFollowing, bool withIndent) {
  CParagraph& paragraph = *at.Paragraph();
  const uint16_t old = paragraph.GetOutlineLevel();
  const CTextPosition source = At(model);
  // The model's style goes on before its local numbering and bullet are copied, so that the copies
  // are applied on top of the new style.
  at.RemoveNumbering(false);
  at.SetParagraphStyle(model.GetStyle());
  CTextPosition::CopyNumberingFrom(source, at);
  CTextPosition::CopyBulletFrom(source, at);
  if (withIndent) {
    at.RemoveIndent();
    CTextPosition::CopyIndentFrom(source, at);
  }
  if (shiftFollowing) paragraph.ShiftFollowing(old);
}

// A sequence item's style replaces the paragraph's; an automatic level
// follows it.
void TakeSequenceStyle(CTextPosition& at, CObjectHandle* style, bool shiftFollowing) {
  CParagraph& paragraph = *at.Paragraph();
  const uint16_t old = paragraph.GetOutlineLevel();
  at.SetParagraphStyle(style);
  if (paragraph.IsAutoLevel())
    paragraph.Relevel(shiftFollowing);
  else if (old < kNoLevel && shiftFollowing)
    paragraph.ShiftFollowing(old);
}

// The first paragraph of a story starts the foundry's first sequence.
uint16_t StartOutline(CTextPosition& at, bool shiftFollowing) {
  CParagraph& paragraph = *at.Paragraph();
  // Returns 0 before anything is changed when there is a paragraph ahead, no sequence or no style
  // at level 1.
  if (paragraph.PreviousParagraph()) return 0;
  CFoundry* foundry = FoundryOf(paragraph);
  COutlineSeq* sequence = foundry ? COutlineSeq::Of(foundry->NextOutlineSeq(CObjRef(), true).Handle()) : nullptr;
  CObjectHandle* style = sequence ? StyleAtLevel(*sequence, 1) : nullptr;
  if (!style) return 0;
  const uint16_t old = paragraph.GetOutlineLevel();
  at.SetParagraphStyle(style);
  if (shiftFollowing) paragraph.ShiftFollowing(old);
  return 1;
}

}  // namespace

void CTextPosition::CopyNumberingFrom(const CTextPosition& source, CTextPosition& target) {
  CParagraph* from = source.Paragraph();
  CParagraph* to = target.Paragraph();
  if (!from || !to) return;
  CNumberingOverride local;
  from->GetLocalNumbering(local);
  // An explicit outline level is added to the local numbering, so a source with nothing but such a
  // level still counts as set and passes it on.
  if (from->Flags() & CParagraph::kExplicitLevel) local.SetLevel(from->OutlineLevel());
  if (!local.IsSet()) {
    target.RemoveNumbering(true);
    return;
  }
  target.RemoveNumbering(false);
  target.SetNumbering(local);
}

void CTextPosition::CopyIndentFrom(const CTextPosition& source, CTextPosition& target) {
  CParagraph* from = source.Paragraph();
  if (!from || !target.Paragraph()) return;
  CIndentOverride local;
  // Removed even when the source has no local indent, so the target does not keep its old one.
  target.RemoveIndent();
  if (from->GetLocalIndent(local)) target.SetIndent(local);
}

void CTextPosition::CopyBulletFrom(const CTextPosition& source, CTextPosition& target) {
  CParagraph* from = source.Paragraph();
  CParagraph* to = target.Paragraph();
  if (!from || !to) return;
  CBulletOverride local;
  const bool has = from->GetLocalBullet(local);
  target.RemoveBullet();
  if (!has) return;
  // Declared outside the block below so that the reference still exists when SetBullet reads the
  // override.
  CObjRef counterpart;
  CSilverBullet* scheme = CSilverBullet::Of(local.Scheme());
  CFoundry* foundry = FoundryOf(*to);
  // Between two foundries the source's scheme is exchanged for its counterpart in the target's
  // foundry; within one foundry it is used as it is.
  if (scheme && foundry && FoundryOf(*from) != foundry) {
    counterpart = scheme->GetCounterpartIn(*foundry, false);
    local.SetBullet(counterpart.Handle(), false);
  }
  target.SetBullet(local);
}

uint16_t CTextPosition::ParagraphNumber(uint16_t level) const {
  CParagraph* paragraph = Paragraph();
  return paragraph ? paragraph->ComputeParagraphNumber(level, nullptr, nullptr) : 0;
}

// Tries the sources of a higher level in a fixed order: the outline parent, the paragraph's own
// sequence, its linked bullet scheme, the bare outline level, and last the start of an outline. A
// sequence or scheme that cannot go higher ends the attempt with 0 and does not fall through to
// the next. The indent choice matters for the parent case alone.
uint16_t CTextPosition::Promote(bool shiftFollowing, bool withIndent) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return 0;
  const uint16_t level = paragraph->GetOutlineLevel();
  const uint16_t schemeLevel = SchemeLevelOf(*paragraph);
  CParagraph* parent = paragraph->OutlineParent();
  // The parent serves as model just when it is exactly one level up: level 3 below a level 2
  // parent takes its formatting, but below a level 1 parent it goes on to the next case.
  if (parent && parent->GetOutlineLevel() + 1 == level) {
    TakeFrom(*this, *parent, shiftFollowing, withIndent);
    return 1;
  }
  uint16_t itemLevel = 0;
  std::string name;
  if (paragraph->GetOutlineSequenceLevel(name, itemLevel)) {
    COutlineSeq* sequence = SequenceOf(*paragraph, itemLevel);
    // Item level 1 has nothing above it, and level 0 would wrap around in the unsigned subtraction
    // below.
    if (!sequence || itemLevel < 2) return 0;
    // Levels without a style are skipped: from item level 4, with none at 3, the style at 2 is
    // taken.
    for (uint16_t at = itemLevel - 1; at >= 1; --at) {
      if (CObjectHandle* style = StyleAtLevel(*sequence, at)) {
        SetParagraphStyle(style);
        if (paragraph->IsAutoLevel()) paragraph->Relevel(shiftFollowing);
        return 1;
      }
    }
    return 0;
  }
  if (CSilverBullet* scheme = LinkedScheme(*paragraph)) {
    // This also ensures that the scheme level is at least 1, so the subtraction cannot wrap.
    if (scheme->GetLowestLevel() >= schemeLevel) return 0;
    const uint16_t lowered = schemeLevel - 1;
    SetLevels(*this, nullptr, &lowered);
    if (paragraph->IsAutoLevel())
      paragraph->Relevel(shiftFollowing);
    else if (level > 1)
      MoveLevel(*this, level - 1, shiftFollowing);
    return 1;
  }
  // Level 3 becomes 2 here; levels 0 and 1 have no bare level to give up and go to StartOutline.
  if (level >= 2) {
    MoveLevel(*this, level - 1, shiftFollowing);
    return 1;
  }
  return StartOutline(*this, shiftFollowing);
}

// The paragraph's own sequence or linked scheme decides first, and if it has no deeper level the
// result is 0. Without either, the previous paragraph serves as guide: as a formatting model,
// through its sequence, through its scheme, or by its bare level.
uint16_t CTextPosition::Demote(bool shiftFollowing, bool withIndent) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return 0;
  const uint16_t level = paragraph->GetOutlineLevel();
  const uint16_t schemeLevel = SchemeLevelOf(*paragraph);
  uint16_t itemLevel = 0;
  std::string name;
  if (paragraph->GetOutlineSequenceLevel(name, itemLevel)) {
    COutlineSeq* sequence = SequenceOf(*paragraph, itemLevel);
    if (!sequence) return 0;
    // Looks deeper past levels without a style, up to level 10; an item already at 10 never enters
    // the loop.
    for (uint16_t at = itemLevel + 1; at <= kDeepestSequenceLevel; ++at) {
      if (CObjectHandle* style = StyleAtLevel(*sequence, at)) {
        TakeSequenceStyle(*this, style, shiftFollowing);
        return 1;
      }
    }
    return 0;
  }
  if (CSilverBullet* scheme = LinkedScheme(*paragraph)) {
    if (scheme->GetHighestLevel() == schemeLevel) return 0;
    const uint16_t raised = schemeLevel + 1;
    SetLevels(*this, nullptr, &raised);
    if (paragraph->IsAutoLevel())
      paragraph->Relevel(shiftFollowing);
    else if (level < kNoLevel)
      MoveLevel(*this, level + 1, shiftFollowing);
    return 1;
  }
  CParagraph* previous = paragraph->PreviousParagraph();
  if (!previous) return StartOutline(*this, shiftFollowing);
  const uint16_t previousLevel = previous->GetOutlineLevel();
  const bool first = paragraph->HasFirstFlag();
  // Applies when the previous paragraph is deeper and both agree on the first flag; level 0 is
  // left to the cases below.
  if (level != 0 && previousLevel > level && previous->HasFirstFlag() == first) {
    // The shallowest paragraph on the way up from the previous one that
    // still lies below this one's level.
    CParagraph* model = previous;
    // With this paragraph at level 2, the previous at 5 and its parents at 4, 3 and 2, the model
    // moves to 4, then 3, and the walk stops at 2. If this paragraph has the first flag, a parent
    // at its own level without the flag does not stop the walk.
    for (CParagraph* at = previous->OutlineParent(); at; at = at->OutlineParent()) {
      const uint16_t atLevel = at->GetOutlineLevel();
      if (atLevel < level || (atLevel == level && (!first || at->HasFirstFlag()))) break;
      model = at;
    }
    TakeFrom(*this, *model, shiftFollowing, withIndent);
    return 1;
  }
  uint16_t previousItem = 0;
  if (COutlineSeq* sequence = SequenceOf(*previous, previousItem)) {
    // Just the next level is tried here; unlike the search in the paragraph's own sequence, a gap
    // ends the attempt.
    CObjectHandle* style = StyleAtLevel(*sequence, previousItem + 1);
    if (!style) return 0;
    TakeSequenceStyle(*this, style, shiftFollowing);
    return 1;
  }
  if (CSilverBullet* scheme = LinkedScheme(*previous)) {
    if (schemeLevel >= scheme->GetHighestLevel()) return 0;
    CopyBulletFrom(At(*previous), *this);
    const uint16_t raised = schemeLevel + 1;
    // The outline level is counted from the previous paragraph, the scheme level from this one's
    // own value at entry: previous outline level 1 and own scheme level 0 give 2 and 1.
    const uint16_t deeper = previousLevel + 1;
    const uint16_t old = level;
    SetLevels(*this, &deeper, &raised);
    if (shiftFollowing) paragraph->ShiftFollowing(old);
    return 1;
  }
  // A bare level goes down just from the level of the previous paragraph: 2 after 2 becomes 3,
  // while 3 after 2 stays. This keeps it at most one step below.
  if (level == previousLevel && !paragraph->IsAutoLevel()) {
    MoveLevel(*this, level + 1, shiftFollowing);
    return 1;
  }
  return 0;
}

}  // namespace scx
