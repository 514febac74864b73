// Paragraph hints: the stored record in its order, what a read keeps of the
// child hints, the unsaved twin and validity.
#include <gtest/gtest.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/LayoutHintBase.h"
#include "support/ByteStream.h"
#include "text/ParaHint.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Cat;
using Bytes = std::vector<uint8_t>;

// A layout hint with the given flags.
CObjRef MakeLayoutHint(CObjectOwner* owner, uint8_t flags) {
  // The hint starts without child or sibling links; a test adds those itself.
  CObjRef made = CLayoutHint::Create(owner);
  CLayoutHintBase::Of(made.Handle())->SetHintFlags(flags);
  return made;
}

// The fixture holds only the foundry that writes. A test that reads declares its own one as a
// local, which is gone before the stream it reads from, so it needs no detaching.
class ParaHintTest : public ::testing::Test {
 protected:
  ParaHintTest() {
    BindObjectLayerCreators();
    CFoundry::BindReadingCreators();
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  }
  // Clears the reading creator for layout hints after each test, so that one bound during a test
  // does not carry over into the next.
  ~ParaHintTest() override { BindReadingCreator(CLayoutHintBase::kLayoutHintClassId, nullptr); }

  Bytes Ref(const CObjectHandle* handle) {
    ByteStream refs(kCurrentFormat);
    refs.stamps = stream.stamps;
    refs.WriteRef(handle);
    return refs.WriteBody();
  }
  // Lets the string write itself, so that the expected record does not repeat how a name is
  // encoded.
  static Bytes Name(const char* text) {
    ByteStream names(kCurrentFormat);
    CAtomString name;
    name.SetText(text);
    name.Write(names);
    return names.WriteBody();
  }
  // Reads the records back into the foundry and answers the object of the
  // id there.
  CObjRef ReadBack(const CObjectHandle* written, CFoundry& into) {
    // The foundry passed in must be new, as it is initialised here. The stream keeps it as owner
    // afterwards, which matters to a test that writes again.
    EXPECT_EQ(into.Init(nullptr), FoundryInitStatus::kOk);
    stream.SetStreamOwner(&into);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    into.SetObjectStream(&stream);
    return CObjRef(into.GetObjectManager()->FindOrCreateHandle(written->Id(), &into));
  }
  // The count is the third argument and the key the fourth; the key is always 0 here.
  CObjRef Hint(CObjectHandle* subject = nullptr, uint16_t count = 0) {
    return CParaHint::Create(subject, 0, count, 0, &foundry);
  }

  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
  ByteStream stream{kCurrentFormat, &foundry};
};

TEST_F(ParaHintTest, TheRecordKeepsEveryFieldInItsOrderAndReadsBackEqual) {
  CObjRef layout = foundry.NewFrameLayout(0);
  // The count 8 and the key 9 follow on from the words, which take their own index as value, so
  // each field has a number of its own and two swapped fields would show.
  CObjRef hint = CParaHint::Create(layout.Handle(), 0, 8, 9, &foundry);
  CParaHint* h = CParaHint::Of(hint.Handle());
  ASSERT_NE(h, nullptr);
  for (size_t word = 1; word <= CHintBase::kWordCount; ++word) h->SetWord(word, static_cast<uint16_t>(word));
  h->SetName(1, "a");
  h->SetName(2, "b");
  // Neither this hint nor the layout is written to the stream. The checks after the read compare
  // only their ids, which the hint's own record carries.
  CObjRef second = Hint();
  h->SetSecondReference(second.Handle());
  h->SetOwnReference(hint.Handle());
  ASSERT_EQ(h->Write(stream, WriteForm::kRecord), kStreamOk);
  // The order is not that of the word numbers: the count 8 stands between words 3 and 4, and the
  // names between words 4 and 5. Word 5 takes a single byte, while word 6 after it takes two, low
  // byte first. The key 9 opens the last four bytes.
  const Bytes tail = Cat({Ref(layout.Handle()),
                          Ref(nullptr),
                          {0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 8, 0, 4, 0},
                          Name("a"),
                          Name("b"),
                          {5, 6, 0},
                          Ref(hint.Handle()),
                          {7, 0},
                          Ref(second.Handle()),
                          {0, 0, 0, 0, 9, 0, 0, 0}});
  const Bytes& body = stream.records.back().body;
  // Stops the test on a short body, for which the subtraction below would reach before its
  // beginning.
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(Bytes(body.end() - static_cast<std::ptrdiff_t>(tail.size()), body.end()), tail);
  EXPECT_EQ(stream.records.back().header.type, CParaHint::kClassId);

  CFoundry read;
  CObjRef again = ReadBack(hint.Handle(), read);
  CParaHint* back = CParaHint::Of(again.Handle());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->ReadOk());
  for (size_t word = 1; word <= CHintBase::kWordCount; ++word) EXPECT_EQ(back->Word(word), word);
  EXPECT_EQ(back->RecordedCount(), 8);
  EXPECT_EQ(back->Key(), 9);
  EXPECT_STREQ(back->Name(1).GetText(), "a");
  EXPECT_STREQ(back->Name(2).GetText(), "b");
  EXPECT_EQ(back->Subject()->Id(), layout.Handle()->Id());
  EXPECT_EQ(back->SecondReference()->Id(), second.Handle()->Id());
  // The hint refers to itself, so after the read it must name the very handle that was read, not
  // merely one with an equal id.
  EXPECT_EQ(back->GetOwnReference(), again.Handle());
  EXPECT_EQ(back->FirstChildHint(), nullptr);
}

TEST_F(ParaHintTest, AReadDropsChildHintsAndCutsWhatADamagedChainNames) {
  // Without a creator for their class, the child records could not become layout hints. The
  // fixture's destructor takes the binding back.
  BindReadingCreator(CLayoutHint::kClassId, &CLayoutHint::Read);
  // The three chains written are a to b, a to b and back to a, and a first child that is a
  // paragraph hint where a layout hint belongs.
  enum class Chain { kTwoHints, kLooping, kNoHint };
  for (Chain chain : {Chain::kTwoHints, Chain::kLooping, Chain::kNoHint}) {
    SCOPED_TRACE(static_cast<int>(chain));
    stream.records.clear();
    // The round before left the stream owned by its reading foundry, which no longer exists, so
    // the writing foundry becomes owner again.
    stream.SetStreamOwner(&foundry);
    CObjRef hint = Hint();
    CParaHint* h = CParaHint::Of(hint.Handle());
    CObjRef a = MakeLayoutHint(&foundry, CLayoutHintBase::kFinished);
    CObjRef b = MakeLayoutHint(&foundry, 0);
    CObjRef other = Hint();
    if (chain == Chain::kNoHint) {
      h->AddChildHint(*CParaHint::Of(other.Handle()));
    } else {
      h->AddChildHint(*CLayoutHintBase::Of(a.Handle()));
      h->AddChildHint(*CLayoutHintBase::Of(b.Handle()));
    }
    CLayoutHintBase* last = CLayoutHintBase::Of(b.Handle());
    if (chain == Chain::kLooping) last->SetNext(a.Handle());
    // All four objects are written in every round, also those that the chain does not name.
    for (const CObjRef& object : {a, b, other, hint})
      ASSERT_EQ(object.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    // The loop is needed only in the records, so it is undone in the source hints as soon as they
    // are written.
    if (chain == Chain::kLooping) last->SetNext(nullptr);

    CFoundry read;
    CObjRef again = ReadBack(hint.Handle(), read);
    CParaHint* back = CParaHint::Of(again.Handle());
    ASSERT_NE(back, nullptr);
    // A damaged chain does not count as a failed read: the hint loads and merely has no children.
    EXPECT_TRUE(back->ReadOk());
    EXPECT_EQ(back->FirstChildHint(), nullptr);
    // Not valid, because the read hint has neither a previous hint nor a child.
    EXPECT_FALSE(back->IsValid());
    // A child read is gone with its last count, or stands alone.
    for (const CObjRef& child : {a, b}) {
      // FindHandle is used because it may answer null. A child that no longer exists is as good a
      // result as one without a next link.
      CObjectHandle* found = read.GetObjectManager()->FindHandle(child.Handle()->Id());
      if (CLayoutHintBase* alone = found ? CLayoutHintBase::Of(found) : nullptr) {
        EXPECT_EQ(alone->NextHandle(), nullptr);
      }
    }
  }
}

TEST_F(ParaHintTest, TheTransientTwinWritesNothingAndStaysUnsaved) {
  CObjRef hint = CTransientParaHint::Create(nullptr, 0, 1, 2, &foundry);
  CTransientParaHint* h = CTransientParaHint::Of(hint.Handle());
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(h->IsStored());
  EXPECT_TRUE(hint.Handle()->HasFlag(CObjectHandle::kNeverWritten));
  // Writing reports success although no record is made, so a caller that saves a list of objects
  // need not treat this one apart.
  EXPECT_EQ(h->Write(stream, WriteForm::kRecord), kStreamOk);
  EXPECT_TRUE(stream.records.empty());
  h->SetOwnReference(hint.Handle());
  EXPECT_EQ(h->GetOwnReference(), hint.Handle());
  // The hint names itself here, so the reference is taken back before the test lets go of the
  // hint.
  h->SetOwnReference(nullptr);
}

TEST_F(ParaHintTest, ValidityFollowsThePreviousHintAndTheChildHints) {
  CObjRef layout = foundry.NewFrameLayout(0);
  CObjRef first = Hint(layout.Handle(), 2);
  CParaHint* h = CParaHint::Of(first.Handle());
  // Without child hints only a hint with a previous one is valid.
  EXPECT_FALSE(h->IsValid());
  CObjRef next = Hint(layout.Handle(), 2);
  CParaHint* n = CParaHint::Of(next.Handle());
  n->SetPrevious(first.Handle());
  EXPECT_TRUE(n->IsValid());
  n->SetPrevious(nullptr);

  CObjRef finished = MakeLayoutHint(&foundry, CLayoutHintBase::kFinished);
  CObjRef open = MakeLayoutHint(&foundry, 0);
  // The subject is what FindChildHint and RemoveChildHintsFor match on below.
  CLayoutHintBase::Of(finished.Handle())->SetSubject(layout.Handle());
  h->AddChildHint(*CLayoutHintBase::Of(finished.Handle()));
  // One finished child is enough to make the hint valid without a previous one.
  EXPECT_TRUE(h->IsValid());
  EXPECT_EQ(h->FindChildHint(layout.Handle()), finished.Handle());
  // A single unfinished child makes the whole hint invalid, even beside a finished one. Removing
  // it brings validity back.
  h->AddChildHint(*CLayoutHintBase::Of(open.Handle()));
  EXPECT_FALSE(h->IsValid());
  h->RemoveChildHint(*CLayoutHintBase::Of(open.Handle()));
  EXPECT_TRUE(h->IsValid());
  // Removes by subject, which takes out the finished child and leaves the list empty. That child
  // is then free to be added to another hint.
  h->RemoveChildHintsFor(layout.Handle());
  EXPECT_EQ(h->FirstChildHint(), nullptr);
  // The subject must be a layout.
  CObjRef notLayout = Hint(next.Handle(), 2);
  CParaHint* wrong = CParaHint::Of(notLayout.Handle());
  // The same finished child made the first hint valid, so the subject, a paragraph hint instead of
  // a layout, is what decides here.
  wrong->AddChildHint(*CLayoutHintBase::Of(finished.Handle()));
  EXPECT_FALSE(wrong->IsValid());
  wrong->RemoveChildHint(*CLayoutHintBase::Of(finished.Handle()));
}

}  // namespace
}  // namespace scx
