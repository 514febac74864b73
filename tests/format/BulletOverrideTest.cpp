// Bullet values in their two forms: the transient one that holds a scheme
// by a plain count and the counted one that keeps the scheme's use count,
// with the schemes leaving their list when nothing uses them; and the
// plain twin.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "format/overrides/BulletOverride.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/SilverBullet.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

CSilverBullet* Scheme(const CObjRef& ref) { return CSilverBullet::Of(ref.Handle()); }

// Each test gets its own foundry, so schemes listed by one test can't be found as equals in
// another. The checks see a scheme from two sides: its use count, and whether the foundry's list
// still reaches it.
class BulletOverrideTest : public ::testing::Test {
 protected:
  // Init is checked with EXPECT because the ASSERT macros return from the function and can't be
  // used in a constructor.
  BulletOverrideTest() { EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk); }

  // A scheme of the foundry whose text is the characters (none: an empty
  // story).
  CObjRef Made(const char* text, const char* name = nullptr) {
    CObjRef story = foundry.NewStory();
    // InsertText is skipped for an empty string, so the story stays as NewStory made it and the
    // scheme counts as one without text.
    if (text[0]) {
      CTextPosition at;
      at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
      at.InsertText(CCharAttributeSet(), text, static_cast<uint16_t>(std::string(text).size()));
    }
    // Adding the scheme also lists it in the foundry, which is where resolving looks for equals
    // and where Listed looks for it.
    CObjRef scheme = foundry.BulletSchemes().AddSilverBullet(foundry, story);
    // The name decides what happens later: an unnamed scheme leaves the list once nothing uses it,
    // while a named one stays unless it was discarded.
    if (name) Scheme(scheme)->SetName(name, CNamedTreeObject::Register::kYes);
    return scheme;
  }
  // Walks the list from an empty reference, handing each scheme back to get the next, until an
  // empty reference marks the end. It compares the objects and not their contents, so two schemes
  // that both hold "*" are told apart.
  bool Listed(const CObjRef& scheme) {
    for (CObjRef at = foundry.BulletSchemes().NextSilverBullet(foundry, CObjRef()); !at.IsEmpty();
         at = foundry.BulletSchemes().NextSilverBullet(foundry, at))
      if (at == scheme) return true;
    return false;
  }

  // The comma expression turns the call into an initialiser. Members are initialised in the order
  // they are declared, so the atom table is set up before the defaults and the foundry are
  // constructed; moving this line below them would break that.
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
};

TEST_F(BulletOverrideTest, ResolvingASchemeTakesAnEqualListedOneOrNone) {
  struct Case {
    const char* text;
    bool equalListed;
    bool setsNew;
    bool newStaysListed;
  };
  // For "*" the value asks for the second scheme and ends up with the first, and the second leaves
  // the list. For "+" there is no equal, so the value keeps the scheme it was given.
  const Case cases[] = {
      {"", false, false, false},  // no text: none set, the scheme leaves
      {"*", true, false, false},  // an equal scheme takes its place
      {"+", false, true, true},   // nothing equal: the scheme itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both forms must resolve alike; they differ in the use count, which is 1 for the counted form
    // and 0 for the transient one.
    for (bool counted : {false, true}) {
      SCOPED_TRACE(counted);
      CObjRef equal = c.equalListed ? Made(c.text) : CObjRef();
      CObjRef fresh = Made(c.text);
      CBulletOverride value;
      if (counted) {
        value.SetBulletCounted(fresh.Handle(), true);
      } else {
        value.SetBullet(fresh.Handle(), true);
      }
      // In the row without text neither scheme is expected, so this is the null handle of the
      // empty reference, and the checks on the expected scheme are skipped.
      CObjectHandle* expected = c.setsNew ? fresh.Handle() : equal.Handle();
      EXPECT_EQ(value.Scheme(), expected);
      EXPECT_EQ(Listed(fresh), c.newStaysListed);
      if (expected) {
        EXPECT_EQ(CSilverBullet::Of(expected)->UseCount(), counted ? 1u : 0u);
      }
      // Letting go of an unnamed scheme nothing uses takes it out.
      if (counted) {
        // The two forms let go differently: a counted value gives its use back through
        // ReleaseCounted, a transient one by being set to null. Either way the scheme must be gone
        // before the next round, or that round would find it as an unplanned equal.
        value.ReleaseCounted();
      } else {
        value.SetBullet(nullptr, false);
      }
      EXPECT_FALSE(expected && Listed(CObjRef(expected)));
    }
  }
}

TEST_F(BulletOverrideTest, ASchemeOutOfUseLeavesItsListUnlessNamedAndKept) {
  struct Case {
    const char* name;
    bool discarded;
    bool staysListed;
  };
  // The three rows give every outcome: unnamed leaves, named stays, named but discarded leaves as
  // soon as its last use ends.
  const Case cases[] = {{nullptr, false, false}, {"Dash", false, true}, {"Dot", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "unnamed");
    CObjRef scheme = Made("-", c.name);
    CBulletOverride value;
    value.SetBulletCounted(scheme.Handle(), false);
    if (c.discarded) {
      // Discarding a scheme that is in use just marks it. It leaves the list later, when the value
      // below moves to another scheme and the count falls to 0.
      Scheme(scheme)->Discard();
      EXPECT_TRUE(Listed(scheme));  // in use: kept, marked
    }
    EXPECT_EQ(Scheme(scheme)->UseCount(), 1u);
    CObjRef other = Made("=", "Other");
    // Setting another scheme in a counted value gives back the old use and takes a new one in a
    // single call: the first scheme goes from 1 to 0 and "Other" from 0 to 1.
    value.SetBulletCounted(other.Handle(), false);
    EXPECT_EQ(Scheme(scheme)->UseCount(), 0u);
    EXPECT_EQ(Listed(scheme), c.staysListed);
    EXPECT_EQ(Scheme(other)->UseCount(), 1u);
    value.ReleaseCounted();
    EXPECT_EQ(Scheme(other)->UseCount(), 0u);
    EXPECT_TRUE(Listed(other));
  }
}

TEST_F(BulletOverrideTest, SettingTheHeldSchemeChangesNothing) {
  for (bool resolve : {false, true}) {
    SCOPED_TRACE(resolve);
    // An equal scheme is listed on purpose, so that resolving would have something to switch to if
    // the second call did not stop at the scheme already held.
    CObjRef equal = Made("*");
    CObjRef scheme = Made("*");
    CBulletOverride counted;
    counted.SetBulletCounted(scheme.Handle(), false);
    // Setting the same handle again must neither add a use, which would make 2, nor release the
    // one held, which would take the unnamed scheme out of its list.
    counted.SetBulletCounted(scheme.Handle(), resolve);
    EXPECT_EQ(counted.Scheme(), scheme.Handle());
    EXPECT_EQ(Scheme(scheme)->UseCount(), 1u);
    EXPECT_TRUE(Listed(scheme));
    CBulletOverride transient;
    transient.SetBullet(scheme.Handle(), false);
    transient.SetBullet(scheme.Handle(), resolve);
    EXPECT_EQ(transient.Scheme(), scheme.Handle());
    EXPECT_TRUE(Listed(scheme));
    counted.ReleaseCounted();
  }
}

TEST_F(BulletOverrideTest, ASchemeInUseStaysListedWhenAnEqualOneIsResolvedToIt) {
  CObjRef used = Made("*");
  CBulletOverride holder;
  holder.SetBulletCounted(used.Handle(), false);
  // Unlike the scheme in use, this one is free. Resolving must pass over the scheme it was asked
  // about and settle on this other object with the same text.
  CObjRef equal = Made("*");
  CBulletOverride value;
  // This value holds nothing yet, so the call does resolve. The holder's use keeps the first
  // scheme listed, with its count still at 1.
  value.SetBulletCounted(used.Handle(), true);
  EXPECT_EQ(value.Scheme(), equal.Handle());
  EXPECT_TRUE(Listed(used));
  EXPECT_EQ(Scheme(used)->UseCount(), 1u);
  // Without text it stays listed too while used.
  CObjRef empty = Made("");
  CBulletOverride emptyHolder;
  emptyHolder.SetBulletCounted(empty.Handle(), false);
  CBulletOverride resolved;
  // A scheme without text resolves to none even when it is in use; the use affects its place in
  // the list and not the result.
  resolved.SetBullet(empty.Handle(), true);
  EXPECT_EQ(resolved.Scheme(), nullptr);
  EXPECT_TRUE(Listed(empty));
  holder.ReleaseCounted();
  value.ReleaseCounted();
  emptyHolder.ReleaseCounted();
}

TEST_F(BulletOverrideTest, TransientCopiesHoldTheSchemeWithoutAUse) {
  CObjRef scheme = Made("*", "Star");
  CBulletOverride value;
  value.SetBullet(scheme.Handle(), false);
  // SetBullet leaves the mask alone, so the bits are set separately; this also gives the copies a
  // mask worth comparing.
  value.mask.SetBits(CBulletOverride::kScheme | CBulletOverride::kFlag2, COverrideMask::kOn);
  CBulletOverride copy(value);
  CBulletOverride assigned;
  assigned = value;
  for (const CBulletOverride* v : {&copy, &assigned}) {
    EXPECT_EQ(v->Scheme(), scheme.Handle());
    EXPECT_TRUE(v->mask.Equals(value.mask));
  }
  EXPECT_EQ(Scheme(scheme)->UseCount(), 0u);
  CBulletOverride counted;
  // Taking the value over with AssignCounted is what adds a use, so it has to be paired with
  // ReleaseCounted: the count goes 0, 1, 0.
  counted.AssignCounted(value);
  EXPECT_EQ(Scheme(scheme)->UseCount(), 1u);
  counted.ReleaseCounted();
  EXPECT_EQ(Scheme(scheme)->UseCount(), 0u);
}

TEST_F(BulletOverrideTest, PlainTwinAndMerges) {
  CObjRef scheme = Made("*");
  CBullet plain;
  plain.scheme = scheme.Handle();
  plain.flags = CBullet::kFlag2;
  CBulletOverride value;
  value.SetFromBullet(plain);
  // Every flag is set, also those off in the plain value.
  EXPECT_EQ(value.mask.setHere, CBulletOverride::kFields);
  EXPECT_EQ(value.mask.values, CBulletOverride::kScheme | CBulletOverride::kFlag2);
  EXPECT_EQ(value.Scheme(), scheme.Handle());

  CBullet back;
  // Starts with two flags that are off in the value, to show that GetValues clears flags as well
  // as setting them: 1 and 3 go, 2 comes.
  back.flags = CBullet::kFlag1 | CBullet::kFlag3;
  value.GetValues(back);
  EXPECT_EQ(back.flags, CBullet::kFlag2);
  EXPECT_EQ(back.scheme, scheme.Handle());
  CBullet whole;
  CBulletOverride flagsOnly;
  // The values are filled while setHere stays empty. SetFromOverride reads the values regardless,
  // but GetValues takes just the fields marked in setHere and so changes nothing.
  flagsOnly.mask.values = CBulletOverride::kFlag3;
  flagsOnly.SetBullet(scheme.Handle(), false);
  whole.SetFromOverride(flagsOnly);  // whatever the masks
  EXPECT_EQ(whole.flags, CBullet::kFlag3);
  EXPECT_EQ(whole.scheme, scheme.Handle());
  CBullet untouched;
  untouched.flags = CBullet::kFlag1;
  flagsOnly.GetValues(untouched);  // sets nothing
  EXPECT_EQ(untouched.flags, CBullet::kFlag1);
  EXPECT_EQ(untouched.scheme, nullptr);

  // A touched scheme goes into the target; an untouched one is left.
  CBulletOverride target;
  value.MergeInto(target);
  EXPECT_EQ(target.Scheme(), scheme.Handle());
  EXPECT_EQ(target.mask.setHere, CBulletOverride::kFields);
  CBulletOverride inherit;
  // Inheriting is a touched state of its own: merging it removes the scheme bit from the target's
  // setHere, where an untouched field would have left the bit in place.
  inherit.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kInherit);
  inherit.MergeInto(target);
  EXPECT_EQ(target.mask.setHere & CBulletOverride::kScheme, 0);

  // Dropped against a base of an equal scheme or when holding none.
  struct Case {
    const char* mine;
    bool dropped;
  };
  // The value compared against holds "*". A separate scheme with the same text still counts as
  // equal, so equality here goes by content and not by object.
  const Case cases[] = {{"*", true}, {"+", false}, {nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mine ? c.mine : "none");
    CBulletOverride v;
    v.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
    CObjRef own = c.mine ? Made(c.mine) : CObjRef();
    v.SetBullet(own.Handle(), false);
    v.DropEqual(value);
    EXPECT_EQ((v.mask.setHere & CBulletOverride::kScheme) == 0, c.dropped);
  }
}

TEST_F(BulletOverrideTest, CopiesGiveTheValueANewScheme) {
  CObjRef story = foundry.NewStory();
  CTextPosition at;
  at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
  at.InsertText(CCharAttributeSet(), "o", 1);
  CBulletOverride value;
  // The new scheme takes over the story it is given instead of duplicating it, and the call marks
  // the scheme as set in the mask, which SetBullet does not do.
  value.SetBulletCopy(foundry, story);
  CSilverBullet* made = CSilverBullet::Of(value.Scheme());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Story(), story.Handle());
  EXPECT_EQ(value.mask.setHere & CBulletOverride::kScheme, CBulletOverride::kScheme);

  CObjRef source = Made("*", "Star");
  // A level setting on the source shows what the copy takes from it: the levels come from the
  // source, the text from the other story.
  Scheme(source)->SetLevelBits(3, CSilverBullet::kCountByOutlineLevel);
  CObjRef other = foundry.NewStory();
  at.SetToStoryStart(*CStory::FromHandle(other.Handle()), nullptr);
  at.InsertText(CCharAttributeSet(), "o", 1);
  CBulletOverride with;
  with.SetBulletWithStory(foundry, source.Handle(), other);
  CSilverBullet* copy = CSilverBullet::Of(with.Scheme());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, Scheme(source));
  EXPECT_EQ(copy->Story(), other.Handle());
  EXPECT_EQ(copy->Level(3), CSilverBullet::kCountByOutlineLevel);
}

}  // namespace
}  // namespace scx
