// The content registry: stories entered in the chain of all contents and
// under the root content, the chain after contents die, the purge of
// unreferenced registered contents, and the chain read back with the
// foundry.
#include <gtest/gtest.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "layout/Content.h"
#include "layout/LongValue.h"
#include "layout/RootContent.h"
#include "support/ByteStream.h"
#include "text/Story.h"

namespace scx {
namespace {

using testing::ByteStream;

// Checks the two sequences in which a foundry keeps its contents: the chain of all contents,
// walked from an empty reference, and the list of registered ones, walked from its first entry.
// Two helpers collect either sequence as plain handles, so that tests compare whole orders at
// once; these handles keep nothing alive. The stream tests write one foundry and its objects, read
// them into a second foundry and walk its chain, once for each of two formats.
std::vector<CObjectHandle*> Chain(CFoundry& foundry) {
  std::vector<CObjectHandle*> out;
  for (CObjRef at = foundry.NextContentObject(CObjRef()); !at.IsEmpty(); at = foundry.NextContentObject(at))
    out.push_back(at.Handle());
  return out;
}

// Follows the links of the chained objects, not the content links, so a story made without
// registering appears in the other sequence but not here.
std::vector<CObjectHandle*> Registered(CFoundry& foundry) {
  std::vector<CObjectHandle*> out;
  CObjRef at = foundry.ContentRegistry().FirstRegistered();
  while (!at.IsEmpty()) {
    out.push_back(at.Handle());
    at = CObjRef(CChainedObject::Of(at.Handle())->NextHandle());
  }
  return out;
}

class ContentRegistryTest : public ::testing::Test {
 protected:
  ContentRegistryTest() { EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk); }
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
};

TEST_F(ContentRegistryTest, StoriesJoinTheChainAndOnlyRegisteredOnesTheRoot) {
  CObjRef first = foundry.NewStory();
  // Passing false leaves the story unregistered, so this reference is all that holds it and
  // releasing it ends the story.
  CObjRef loose = foundry.NewStory(nullptr, false);
  CObjRef third = foundry.NewStory();
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_EQ(first.Handle()->Owner(), &foundry);
  EXPECT_EQ(CStory::FromHandle(first.Handle())->NewParagraphStyle(), foundry.GetDefaultParagraphStyle().Handle());
  EXPECT_EQ(Chain(foundry), (std::vector<CObjectHandle*>{first.Handle(), loose.Handle(), third.Handle()}));
  EXPECT_EQ(Registered(foundry), (std::vector<CObjectHandle*>{first.Handle(), third.Handle()}));
  // A story nothing holds leaves the chain, the registry's ends follow.
  loose.Release();
  EXPECT_EQ(Chain(foundry), (std::vector<CObjectHandle*>{first.Handle(), third.Handle()}));
  // The plain handle is still good after the release below, because a registered story is held by
  // the registry.
  CObjectHandle* kept = first.Handle();
  first.Release();
  third.Release();
  EXPECT_EQ(Chain(foundry), (std::vector<CObjectHandle*>{kept, Registered(foundry)[1]}));
}

TEST_F(ContentRegistryTest, PurgeTakesOneUnreferencedContentPerStep) {
  // The returned reference is dropped at once, leaving a story that is registered but referenced
  // by nobody else.
  foundry.NewStory();
  foundry.NewStory();
  CObjRef held = foundry.NewStory();
  EXPECT_EQ(Registered(foundry).size(), 3u);
  // The result is 0 while a step has removed a content and 1 when none was left to remove: the
  // registered count goes from 3 to 2 to 1, and the held story stays.
  EXPECT_EQ(foundry.ContentRegistry().PurgeUnused(false), 0);
  EXPECT_EQ(Registered(foundry).size(), 2u);
  EXPECT_EQ(foundry.ContentRegistry().PurgeUnused(false), 0);
  EXPECT_EQ(Registered(foundry), (std::vector<CObjectHandle*>{held.Handle()}));
  EXPECT_EQ(foundry.ContentRegistry().PurgeUnused(false), 1);
  EXPECT_EQ(Chain(foundry), (std::vector<CObjectHandle*>{held.Handle()}));
}

// A foundry written with its objects and read into a second one.
class ContentRegistryStreamTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  ContentRegistryStreamTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    CFoundry::BindReadingCreators();
    // Only the written foundry is initialised here; the other gets its Init in WriteAndRead, where
    // it is given the stream.
    EXPECT_EQ(written.Init(nullptr), FoundryInitStatus::kOk);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  // Runs before any member is destroyed, and also when a test ended early, so the foundry is
  // detached while the stream still exists.
  ~ContentRegistryStreamTest() override { read.SetObjectStream(nullptr); }
  void WriteAndRead() {
    // The foundry writes its part into a record already open, and a record needs an object to
    // belong to; a plain long value serves for that.
    CObjRef owner = CLongValue::Create();
    owner.Handle()->SetOwner(&written);
    ASSERT_EQ(stream.BeginRecord(RecordTag("Doc "), *owner.Handle()->GetObject()), kStreamOk);
    ASSERT_EQ(written.Write(stream), kStreamOk);
    ASSERT_EQ(stream.EndRecord(), kStreamOk);
    // A copy, because writing the objects appends further records to the same list.
    std::vector<uint8_t> part = stream.records.front().body;
    ASSERT_EQ(written.GetObjectManager()->WriteAllObjects(stream), kStreamOk);
    // From here on the stream belongs to the second foundry. Its object manager and the opened
    // part must be in place before Init, which reads from that part; the objects themselves come
    // through the object stream set afterwards.
    stream.SetStreamOwner(&read);
    read.SetObjectManager(CFoundry::NewObjectManager());
    stream.OpenBody(part);
    ASSERT_EQ(read.Init(nullptr, &stream), FoundryInitStatus::kOk);
    read.SetObjectStream(&stream);
    read.FinishReading();
  }

  CAppDefaults defaults;
  CFoundry written;
  ByteStream stream{GetParam(), &written};
  CFoundry read;
};

TEST_P(ContentRegistryStreamTest, ChainOfStoriesReadsBackAndStaysUpToDate) {
  std::vector<CObjRef> stories = {written.NewStory(), written.NewStory()};
  ASSERT_NO_FATAL_FAILURE(WriteAndRead());
  std::vector<CObjectHandle*> chain = Chain(read);
  ASSERT_EQ(chain.size(), 2u);
  for (size_t i = 0; i < chain.size(); ++i) {
    // Ids are compared because the second foundry has handles of its own for the same stories.
    EXPECT_TRUE(chain[i]->Id() == stories[i].Handle()->Id()) << i;
    EXPECT_NE(CStory::FromHandle(chain[i]), nullptr) << i;
  }
  EXPECT_EQ(Registered(read).size(), 2u);
  // The graphics chain is there from format 11 on, and the two formats tested, 10 and 15, lie on
  // either side.
  EXPECT_EQ(read.ContentRegistry().HasGraphicsChain(), GetParam() >= 11);
  // A story made after the read joins the chain read.
  CObjRef added = read.NewStory();
  EXPECT_EQ(Chain(read).back(), added.Handle());
}

TEST_P(ContentRegistryStreamTest, LoopingChainReadIsCutWhereItCloses) {
  std::vector<CObjRef> stories = {written.NewStory(), written.NewStory(), written.NewStory()};
  // The last story's next link leads back to the second, its back link nowhere.
  CContent::Of(stories[2].Handle())->SetContentLinks(nullptr, stories[1].Handle());
  ASSERT_NO_FATAL_FAILURE(WriteAndRead());
  // Only the records needed the loop. The written foundry gets its proper links back, so its own
  // stories stand in an orderly chain again.
  CContent::Of(stories[2].Handle())->SetContentLinks(stories[1].Handle(), nullptr);
  std::vector<CObjectHandle*> chain = Chain(read);
  ASSERT_EQ(chain.size(), 3u);
  // The third story was stored with a next link to the second and no back link. Reading ends the
  // chain at the third and sets its back link to the second.
  EXPECT_EQ(CContent::Of(chain[2])->NextContent(), nullptr);
  EXPECT_EQ(CContent::Of(chain[2])->PreviousContent(), chain[1]);
  // The chain's end is the story where the loop was cut: new stories follow it,
  // and one leaving again leaves the three.
  CObjRef added = read.NewStory(nullptr, false);
  chain = Chain(read);
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(chain.back(), added.Handle());
  // The added story is unregistered, so dropping this reference takes it out of the chain.
  added.Release();
  EXPECT_EQ(Chain(read).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Formats, ContentRegistryStreamTest, ::testing::Values(10, 15));

}  // namespace
}  // namespace scx
