// Containers inside a value of another container: their life with the
// parent's, the parent value's end, and snapshots that take them along.
#include <gtest/gtest.h>

#include <string>

#include "CMApi.h"
#include "public_container/ContainerTest.h"
#include "support/ValueStreams.h"

namespace {

using host::Bytes;
using host::NewValueWith;
using host::ReadAll;

// An inner container is stored in a value of its parent: the value is passed where a file test
// passes an Attachment, and kEmbeddedTypeName selects the handlers that read and write through it.
// Holder makes the value, and NewInside or OpenInside puts a container over it. The inner bytes
// reach the parent's file in two steps, first into the value and then with the parent, so the
// tests look at the order of closing and at what a snapshot includes. The closedValueStreams list
// records that order.
class EmbeddedContainerTest : public host::ContainerFileTest {
 protected:
  // The base SetUp comes first because it creates session_. The list is shared by all tests, so
  // entries from an earlier one are dropped.
  void SetUp() override {
    ContainerFileTest::SetUp();
    host::RegisterValueStreams(session_);
    host::closedValueStreams.clear();
  }

  // An empty value of object, under property name, to hold a container.
  CMValue Holder(CMContainer c, CMObject o, const char* name) {
    return CMNewValue(o, CMRegisterProperty(c, name), CMRegisterType(c, "Container"));
  }
  // The error word is dropped, so callers see a failure as a null container.
  CMContainer NewInside(CMValue holder) {
    CMErrorNbr error = 0;
    return CMWOpenNewContainer(&error, session_, holder, host::kEmbeddedTypeName, 0, 1, 0);
  }
  CMContainer OpenInside(CMValue holder, CMErrorNbr* error) {
    return CMWOpenContainer(error, session_, holder, host::kEmbeddedTypeName, 0);
  }
};

// Both inner containers are left open on purpose: closing the parent has to finish them before it
// writes its own end.
TEST_F(EmbeddedContainerTest, ClosesWithItsParentLastFirstAndTheValueEndsAtItsLabel) {
  host::Attachment a{Path("parent.cnt")};
  CMContainer parent = Create(a);
  CMObject o = CMNewObject(parent);
  CMValue first = Holder(parent, o, "First");
  CMValue second = Holder(parent, o, "Second");
  CMContainer inner1 = NewInside(first);
  CMContainer inner2 = NewInside(second);
  ASSERT_NE(inner1, nullptr);
  ASSERT_NE(inner2, nullptr);
  NewValueWith(inner1, CMNewObject(inner1), "P", "T", "inside the first value");
  NewValueWith(inner2, CMNewObject(inner2), "P", "T", "inside the second");
  CMErrorNbr error = 0;
  // The refusal leaves the value and its container working; the text written to inner1 is read
  // back below.
  CMWDeleteValue(&error, first);
  EXPECT_EQ(error, 69) << "a value holding an open container is not deleted";

  CMWCloseContainer(&error, parent);
  EXPECT_EQ(error, kCMNoError);
  ASSERT_EQ(host::closedValueStreams.size(), 2u);
  // The parent is closed by now, so the value handles are only compared, not used.
  EXPECT_EQ(host::closedValueStreams[0], second) << "the container opened last closes first";
  EXPECT_EQ(host::closedValueStreams[1], first);

  CMContainer r = Open(a, &error);
  ASSERT_NE(r, nullptr) << error;
  CMObject back = CMGetObject(r, 65536);
  CMType type = CMRegisterType(r, "Container");
  for (const char* name : {"First", "Second"}) {
    CMValue holder = CMUseValue(back, CMRegisterProperty(r, name), type);
    ASSERT_NE(holder, nullptr);
    // Checked before the inner container is opened, so it tests the bytes as the parent stored
    // them.
    EXPECT_TRUE(CMContainsValidLabel(holder)) << name << ": the value ends at the inner container's label";
    CMContainer inner = OpenInside(holder, &error);
    ASSERT_NE(inner, nullptr) << error;
    CMValue v = CMUseValue(CMGetObject(inner, 65536), CMRegisterProperty(inner, "P"), CMRegisterType(inner, "T"));
    EXPECT_EQ(ReadAll(v), name == std::string("First") ? "inside the first value" : "inside the second");
    CMCloseContainer(inner);
  }
  CMCloseContainer(r);
}

TEST_F(EmbeddedContainerTest, NewNeedsAnEmptyValueAndOpenAFullOne) {
  host::Attachment a{Path("parent.cnt")};
  CMContainer parent = Create(a);
  CMObject o = CMNewObject(parent);
  CMValue full = NewValueWith(parent, o, "Full", "Container", "not empty");
  CMValue empty = Holder(parent, o, "Empty");
  CMErrorNbr error = 0;
  // The value already holds the 9 bytes of "not empty", so no container is started over them.
  EXPECT_EQ(CMWOpenNewContainer(&error, session_, full, host::kEmbeddedTypeName, 0, 1, 0), nullptr);
  EXPECT_EQ(error, 44);
  // An empty value has no label to read.
  EXPECT_EQ(OpenInside(empty, &error), nullptr);
  EXPECT_EQ(Codes().back(), 12);
  CMCloseContainer(parent);
}

TEST_F(EmbeddedContainerTest, SnapshotWithEmbeddedWritesTheInnerContainerFirst) {
  host::Attachment a{Path("parent.cnt")};
  CMContainer parent = Create(a);
  CMValue holder = Holder(parent, CMNewObject(parent), "Inner");
  CMContainer inner = NewInside(holder);
  NewValueWith(inner, CMNewObject(inner), "P", "T", "snapshot me");
  CMErrorNbr error = 0;
  // The 1 includes embedded containers. Both containers stay open afterwards, and the test goes on
  // writing to inner.
  CMTakeSnapShot(parent, 1);
  EXPECT_TRUE(CMContainsValidLabel(holder));

  // The file as the snapshot left it holds the inner container whole.
  host::Attachment copy{Path("copy.cnt")};
  // Copied while the parent is still open, so the copy holds what the snapshot wrote and nothing
  // that closing adds later.
  host::WriteFile(copy.path, host::ReadFile(a.path));
  CMContainer r = Open(copy, &error);
  ASSERT_NE(r, nullptr) << error;
  CMValue v = CMUseValue(CMGetObject(r, 65536), CMRegisterProperty(r, "Inner"), CMRegisterType(r, "Container"));
  CMContainer readBack = OpenInside(v, &error);
  ASSERT_NE(readBack, nullptr) << error;
  CMValue data =
      CMUseValue(CMGetObject(readBack, 65536), CMRegisterProperty(readBack, "P"), CMRegisterType(readBack, "T"));
  EXPECT_EQ(ReadAll(data), "snapshot me");
  // readBack is still open here and is closed along with its parent.
  CMCloseContainer(r);

  // Without includeEmbedded the inner container is left as it is.
  NewValueWith(inner, CMNewObject(inner), "P", "T", "later");
  // Taken after the new value is made, so bytes that NewValueWith itself may have put into the
  // holder are already counted and a difference could come only from the snapshot.
  const CMSize before = CMGetValueSize(holder);
  CMTakeSnapShot(parent, 0);
  EXPECT_EQ(CMGetValueSize(holder), before);
  CMCloseContainer(parent);
}

}  // namespace
