// A paragraph's numbering: its outline level, explicit or taken from its
// neighbours, the outline relations between paragraphs and the numbers
// that bullet schemes give them.
#include <set>
#include <string>

#include "document/foundry/Foundry.h"
#include "format/overrides/BulletOverride.h"
#include "format/overrides/NumberingOverride.h"
#include "format/styles/ParagraphStyle.h"
#include "format/SilverBullet.h"
#include "text/numbering/NumberingHint.h"
#include "text/numbering/OutlineSeq.h"
#include "text/Paragraph.h"
#include "text/Story.h"

namespace scx {
namespace {

// Stories whose paragraphs carry no numbers.
constexpr uint16_t kUnnumberedStory = 0x0010 | 0x2000 | 0x4000;
// Level byte bits of a scheme.
constexpr uint8_t kRestartAtLinkedStyle = 0x2;
// A bullet whose paragraphs are not counted.
constexpr uint16_t kNotCounted = CBullet::kFlag3;
// A bullet that numbers its paragraph 1 without a scheme.
constexpr uint16_t kNumberedWithoutScheme = CBullet::kFlag2;
// Walks along the paragraphs stop here: a chain read from a file is
// otherwise trusted only this far.
constexpr size_t kMaxWalk = size_t{1} << 24;

// The local numbering with the explicit level laid in.
CNumberingOverride LocalWithLevel(CParagraph& paragraph) {
  CNumberingOverride local;
  paragraph.GetLocalNumbering(local);
  // The explicit level lives in the paragraph's own field and flag, so the numbering piece alone
  // would not show it.
  if (paragraph.Flags() & CParagraph::kExplicitLevel) local.SetLevel(paragraph.OutlineLevel());
  return local;
}

// The previous paragraph in the flow of stories; none until stories are
// linked into flows.
CParagraph* PreviousFlowParagraph(CStory*) { return nullptr; }

}  // namespace

// Layers the defaults, the style's numbering and the local settings in that order. The local ones
// must come last, or the style would win over what the paragraph sets itself.
void CParagraph::GetEffectiveNumbering(CNumbering& out) {
  out = CNumbering();
  if (CParagraphStyle* style = StyleObject()) style->GetNumbering(out, true);
  LocalWithLevel(*this).ApplyTo(out);
}

uint16_t CParagraph::GetOutlineLevel() {
  if (flags_ & kExplicitLevel) return outlineLevel_;
  CNumbering numbering;
  GetEffectiveNumbering(numbering);
  return numbering.level;
}

bool CParagraph::IsAutoLevel() {
  CNumbering numbering;
  GetEffectiveNumbering(numbering);
  return (numbering.flags & CNumbering::kAutomaticLevel) != 0;
}

bool CParagraph::HasFirstFlag() {
  CNumbering numbering;
  GetEffectiveNumbering(numbering);
  return (numbering.flags & CNumbering::kFirstNumbering) != 0;
}

CObjectHandle* CParagraph::EffectiveScheme() {
  CBullet bullet;
  CBulletOverride local;
  GetBullet(bullet, local);
  return CSilverBullet::Of(bullet.scheme) ? bullet.scheme : nullptr;
}

// Lays the value over the settings the paragraph already has and stores the result in two places:
// the level in outlineLevel_ with its flag, the rest in a numbering piece. The automatic state is
// read before anything changes, because the relevel at the end runs only on a switch to automatic
// levels.
void CParagraph::SetNumbering(const CNumberingOverride& value) {
  const bool wasAuto = IsAutoLevel();
  CNumberingOverride merged = LocalWithLevel(*this);
  value.MergeInto(merged);
  if (!merged.IsSet()) {
    RemoveNumbering(true);
    return;
  }
  BeforeModify();
  if (merged.mask.setHere & CNumberingOverride::kLevel) {
    outlineLevel_ = merged.level;
    SetFlags(kExplicitLevel);
    // The piece never carries the level.
    merged.mask.SetBits(CNumberingOverride::kLevel, COverrideMask::kInherit);
  } else {
    ClearFlags(kExplicitLevel);
  }
  ClearLayoutWords();
  if (merged.IsSet())
    AddProperty(std::make_unique<CParaNumberingProperty>(Owner(), &merged), true);
  else
    RemoveKind(CParaNumberingProperty::kKind);
  if (!wasAuto && IsAutoLevel()) Relevel(true);
}

void CParagraph::RemoveNumbering(bool relevel) {
  RemoveKind(CParaNumberingProperty::kKind);
  if (flags_ & kExplicitLevel) {
    BeforeModify();
    ClearFlags(kExplicitLevel);
  }
  // Both local parts are gone by now, so the style decides here. With relevel false only this
  // paragraph's level is computed anew; with true the change also reaches the following ones.
  if (IsAutoLevel()) Relevel(relevel);
}

// Finds the nearest earlier paragraph at a smaller level: in levels 1, 2, 3, 3 the parent of the
// last is the 2. A paragraph at level 0 instead takes the nearest one whose level is not 0.
CParagraph* CParagraph::OutlineParent() {
  const uint16_t level = GetOutlineLevel();
  if (level == 1) return nullptr;
  size_t steps = 0;
  for (CParagraph* at = PreviousParagraph(); at && steps < kMaxWalk; at = at->PreviousParagraph(), ++steps) {
    const uint16_t other = at->GetOutlineLevel();
    if (level == 0 ? other != 0 : other < level) return at;
  }
  return nullptr;
}

// A paragraph without the first flag stops at one that has it, while a flagged one passes over
// unflagged ones at its own level. A smaller level other than 0 ends the search: in levels 2, 3,
// 0, 2 the last finds the first, but in 2, 1, 2 it finds none.
CParagraph* CParagraph::PreviousAtSameLevel() {
  const uint16_t level = GetOutlineLevel();
  const bool first = HasFirstFlag();
  size_t steps = 0;
  for (CParagraph* at = PreviousParagraph(); at && steps < kMaxWalk; at = at->PreviousParagraph(), ++steps) {
    const uint16_t other = at->GetOutlineLevel();
    const bool otherFirst = at->HasFirstFlag();
    if (other == level) {
      if (otherFirst == first) return at;
      if (!first) return nullptr;
      continue;
    }
    if ((!first && otherFirst) || (other < level && other != 0)) return nullptr;
  }
  return nullptr;
}

bool CParagraph::SameNumberingAs(CParagraph& other) {
  CObjectHandle* mine = EffectiveScheme();
  CObjectHandle* theirs = other.EffectiveScheme();
  // Two paragraphs without a scheme count as having the same one. Different scheme handles still
  // match when their stories hold equal text and records.
  bool sameScheme = mine == theirs;
  if (!sameScheme && mine && theirs) {
    CStory* a = CStory::FromHandle(CSilverBullet::Of(mine)->Story());
    CStory* b = CStory::FromHandle(CSilverBullet::Of(theirs)->Story());
    sameScheme = a && b && a->TextAndRecordsEqual(*b, true);
  }
  if (!sameScheme) return false;
  CNumbering a;
  CNumbering b;
  GetEffectiveNumbering(a);
  other.GetEffectiveNumbering(b);
  return a.schemeLevel == b.schemeLevel &&
         (a.flags & CNumbering::kFirstNumbering) == (b.flags & CNumbering::kFirstNumbering);
}

bool CParagraph::SameStyleAs(CParagraph& other) { return GetStyle() == other.GetStyle(); }

bool CParagraph::GetOutlineSequenceLevel(std::string& name, uint16_t& level) {
  name.clear();
  level = 0;
  CParagraphStyle* style = StyleObject();
  if (!style || !style->GetOutlineSequenceName(name)) return false;
  auto* foundry = dynamic_cast<CFoundry*>(Owner());
  COutlineSeq* sequence = foundry ? COutlineSeq::Of(foundry->FindOutlineSeq(name.c_str()).Handle()) : nullptr;
  // If the sequence is not found, or has no item for the style, level stays 0 and the answer is
  // still true: the style's naming a sequence is enough.
  if (sequence) {
    if (COutlineSeqItem* item = COutlineSeqItem::Of(sequence->FindItemForStyle(GetStyle()).Handle()))
      level = item->Level();
  }
  return true;
}

// Returns true with the level to take, or false, leaving level untouched, when the paragraph
// should keep its own. A paragraph numbered alike is looked for first, then the outline sequence
// is asked; failing both, the level is one below the paragraph left in stop.
bool CParagraph::ComputeAutomaticLevel(uint16_t& level) {
  CParagraph* previous = PreviousParagraph();
  if (!previous) {
    level = 1;
    return true;
  }
  const bool first = HasFirstFlag();
  const bool bullet = HasBullet();
  CParagraph* same = PreviousAtSameLevel();
  if (same && SameNumberingAs(*same) && SameStyleAs(*same) && bullet) return false;
  CParagraph* firstMatch = nullptr;
  CParagraph* firstFlagged = nullptr;
  size_t steps = 0;
  // Climbs from the previous paragraph through outline parents. A match in numbering and style
  // decides at once, one in numbering alone is only remembered. Without the first flag the climb
  // ends at the nearest flagged paragraph, after comparing that one too.
  for (CParagraph* p = previous; p && steps < kMaxWalk; p = p->OutlineParent(), ++steps) {
    if (bullet && SameNumberingAs(*p)) {
      if (!firstMatch) firstMatch = p;
      if (SameStyleAs(*p)) {
        level = p->GetOutlineLevel();
        return true;
      }
    }
    if (!firstFlagged && p->HasFirstFlag()) firstFlagged = p;
    if (firstFlagged && !first) break;
  }
  if (same && !first && SameNumberingAs(*same)) return false;
  if (bullet && firstMatch) {
    level = firstMatch->GetOutlineLevel();
    return true;
  }
  std::string name;
  uint16_t sequenceLevel = 0;
  const bool hasSequence = GetOutlineSequenceLevel(name, sequenceLevel);
  CParagraph* stop = nullptr;
  // Say the flagged paragraphs of this sequence stand at outline levels 1 and 2 for sequence
  // levels 1 and 2. A following one at sequence level 2 then gets 2, one at 3 gets 3, and one at 1
  // climbs past the 2 and gets 1.
  if (first) {
    steps = 0;
    for (CParagraph* p = firstFlagged; p && steps < kMaxWalk; p = p->OutlineParent(), ++steps) {
      if (!p->HasFirstFlag()) continue;
      std::string otherName;
      uint16_t otherLevel = 0;
      const bool otherSequence = p->GetOutlineSequenceLevel(otherName, otherLevel);
      if (!hasSequence || !otherSequence || otherName != name) {
        stop = p;
        break;
      }
      if (otherLevel == sequenceLevel) {
        level = p->GetOutlineLevel();
        return true;
      }
      if (sequenceLevel > otherLevel) {
        stop = p;
        break;
      }
    }
  } else if (!previous->HasFirstFlag() && !bullet) {
    stop = firstFlagged;
  } else {
    steps = 0;
    CParagraph* p = previous;
    // Climbs past paragraphs of the same sequence whose level there is equal or greater. Without a
    // sequence the climb stops at once, so the level is one below the previous paragraph's.
    for (; p && steps < kMaxWalk; p = p->OutlineParent(), ++steps) {
      std::string otherName;
      uint16_t otherLevel = 0;
      const bool inSequence = hasSequence && p->GetOutlineSequenceLevel(otherName, otherLevel) && otherName == name;
      if (!inSequence || otherLevel < sequenceLevel) break;
    }
    stop = p;
  }
  level = stop ? static_cast<uint16_t>(stop->GetOutlineLevel() + 1) : 1;
  return true;
}

void CParagraph::Relevel(bool force) {
  const bool automatic = IsAutoLevel();
  if (!automatic && !force) return;
  const uint16_t old = GetOutlineLevel();
  uint16_t level = old;
  if (automatic && ComputeAutomaticLevel(level)) SetOutlineLevel(level);
  if (!force) return;
  // An automatic next paragraph works out its own level from the new state; otherwise the
  // followers are moved by the same difference, if there is one.
  CParagraph* next = Next();
  if (!next) return;
  if (!next->IsAutoLevel()) {
    if (automatic && level != old) ShiftLevels(HasFirstFlag(), old, level, 255);
  } else {
    next->RelevelFrom(HasFirstFlag(), 255);
  }
}

void CParagraph::ShiftFollowing(uint16_t oldLevel) {
  CParagraph* next = Next();
  if (!next || !next->IsAutoLevel()) return;
  // Limits how far a fall in level is passed on. After a change from 4 to 2 the bound is 2: a next
  // paragraph going from 5 to 3 still shifts its followers, one going from 5 to 2 changes alone.
  const int bound = static_cast<int>(oldLevel) - static_cast<int>(GetOutlineLevel());
  next->RelevelFrom(HasFirstFlag(), static_cast<uint16_t>(bound > 0 ? bound : 0));
}

void CParagraph::RelevelFrom(bool firstFlag, uint16_t bound) {
  const uint16_t old = GetOutlineLevel();
  uint16_t level = old;
  if (!ComputeAutomaticLevel(level) || level == old) return;
  SetOutlineLevel(level);
  ShiftLevels(firstFlag, old, level, bound);
}

// Moves the run of paragraphs after this one by the same difference and stops at the first that is
// fixed or not below. With a change from 2 to 3, movable followers at 3 and 4 become 4 and 5.
void CParagraph::ShiftLevels(bool firstFlag, uint16_t oldLevel, uint16_t newLevel, uint16_t bound) {
  if (newLevel == oldLevel || oldLevel > newLevel + bound) return;
  const int delta = static_cast<int>(newLevel) - static_cast<int>(oldLevel);
  size_t steps = 0;
  for (CParagraph* p = Next(); p && steps < kMaxWalk; p = p->Next(), ++steps) {
    const uint16_t level = p->GetOutlineLevel();
    const bool pFirst = p->HasFirstFlag();
    const bool movable = p->IsAutoLevel() || !pFirst;
    const bool below =
        level > oldLevel || (level == oldLevel && (SameNumberingAs(*p) || (!pFirst && firstFlag)));
    if (!movable || !below) {
      // A flagged automatic paragraph at the old level with different numbering is not shifted but
      // gets its level computed afresh, and the shifting goes on from there if it changed.
      if (p->IsAutoLevel() && pFirst && firstFlag && level == oldLevel) p->RelevelFrom(true, bound);
      return;
    }
    const int moved = static_cast<int>(level) + delta;
    p->SetOutlineLevel(static_cast<uint16_t>(moved > 0 ? moved : 0));
  }
}

CObjectHandle* CParagraph::FindNumberingHint() { return nullptr; }

uint16_t CParagraph::ComputeParagraphNumber(uint16_t schemeLevel, CObjectHandle* scheme, CObjectHandle* hint) {
  CStory* story = CStory::FromHandle(GetStory());
  if (story && (story->ContentFlags() & kUnnumberedStory)) return 0;
  if (!hint) hint = FindNumberingHint();
  if (!CSilverBullet::Of(scheme)) {
    CBullet bullet;
    CBulletOverride local;
    GetBullet(bullet, local);
    scheme = CSilverBullet::Of(bullet.scheme) ? bullet.scheme : nullptr;
    if (!scheme) return (bullet.flags & kNumberedWithoutScheme) ? 1 : 0;
  }
  CSilverBullet* bullets = CSilverBullet::Of(scheme);
  const uint8_t bits = bullets->Level(schemeLevel);
  const bool byOutline = (bits & CSilverBullet::kCountByOutlineLevel) != 0;
  const bool onlyFirst = byOutline && HasFirstFlag();
  CObjRef linked = (bits & kRestartAtLinkedStyle) ? bullets->GetLinkedStyle() : CObjRef();
  CNumberingHint* hints = CNumberingHint::Of(hint);

  CNumbering own;
  GetEffectiveNumbering(own);
  const uint16_t level = GetOutlineLevel();
  // The ceiling is exclusive: the + 1 lets the paragraph's own outline level count when its own
  // scheme level is asked for. For another scheme level only smaller outline levels do.
  uint16_t ceiling = own.schemeLevel == schemeLevel ? static_cast<uint16_t>(level + 1) : level;
  bool bounded = false;
  uint16_t bound = 0;
  uint16_t count = 0;
  // Whether p is numbered by the scheme at the scheme level.
  auto numberedHere = [&](CParagraph& p, CBullet& bullet) {
    CBulletOverride local;
    p.GetBullet(bullet, local);
    CNumbering numbering;
    p.GetEffectiveNumbering(numbering);
    return bullet.scheme == scheme && numbering.schemeLevel == schemeLevel;
  };
  std::set<CStory*> walked{story};
  CParagraph* p = this;
  for (size_t steps = 0; p && steps < kMaxWalk; ++steps) {
    uint16_t number = 0;
    // The hint's number already includes its paragraph, so this comes before p is counted. With 3
    // counted so far and a hint of 5 the answer is 8.
    if (hints && hints->Paragraph() == p->Handle() && hints->FindNumber(scheme, level, schemeLevel, number))
      return static_cast<uint16_t>(count + (number ? number : 1));
    CBullet bullet;
    const bool numbered = numberedHere(*p, bullet);
    const uint16_t pLevel = p->GetOutlineLevel();
    if (p != this) {
      if (!onlyFirst || p->HasFirstFlag()) {
        if (!bounded) {
          if (ceiling > pLevel && !numbered) ceiling = pLevel;
        } else if (pLevel < bound || (pLevel == bound && !numbered)) {
          break;
        }
      }
      if (!linked.IsEmpty() && p->GetStyle() == linked.Handle()) break;
    }
    if (!(bullet.flags & kNotCounted) && numbered) {
      // With levels 1, 2, 2, 3, 2, all numbered here, the last gets 5 when outline levels are
      // ignored. By outline level it gets 3: the bound becomes 2, the 3 is passed over and the 1
      // ends the count.
      if (!byOutline) {
        ++count;
      } else if (!bounded && level >= pLevel) {
        if (ceiling <= pLevel) break;
        bounded = true;
        bound = pLevel;
        ++count;
      } else if (bounded && pLevel == bound) {
        ++count;
      }
    }
    CParagraph* previous = p->PreviousParagraph();
    if (!previous) {
      // Across stories only once each: a flow read from a file may loop.
      CStory* at = CStory::FromHandle(p->GetStory());
      previous = PreviousFlowParagraph(at);
      CStory* next = previous ? CStory::FromHandle(previous->GetStory()) : nullptr;
      if (next && !walked.insert(next).second) previous = nullptr;
    }
    p = previous;
  }
  return count ? count : 1;
}

}  // namespace scx
