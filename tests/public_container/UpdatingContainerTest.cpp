// Updating containers: a layer over a target container that writes only the
// differences, read back over the target, and merged into one container.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "CMApi.h"
#include "public_container/ContainerTest.h"
#include "support/ValueStreams.h"

namespace {

using host::Bytes;
using host::NewValueWith;
using host::ReadAll;

// Mode for opening a container that the test goes on to change or merge; opens that just read pass
// no mode or 0. Tests that fold a layer into the one below it add 64.
constexpr CMContainerUseMode kUpdateInPlace = 4;

// id must name an object that c shows, because the handle is used unchecked. The reference from
// CMGetObject is given back first, and the same handle then goes to the delete.
void DeleteObjectByID(CMContainer c, CMObjectID id) {
  CMObject o = CMGetObject(c, id);
  CMReleaseObject(o);
  CMDeleteObject(o);
}

// Changes 5 bytes of 65536, deletes the other object and adds one.
void ChangeLayer(CMContainer layer, CMObjectID deleted) {
  // The value must have at least 55 bytes, so that the write at 50 replaces bytes and leaves the
  // size alone. In the 100-byte alphabet of WriteTarget, "YZABC" at 50 to 54 becomes "ZZZZZ".
  CMValue v = CMUseValue(CMGetObject(layer, 65536), CMRegisterProperty(layer, "P"), CMRegisterType(layer, "T"));
  CMWriteValueData(v, const_cast<char*>("ZZZZZ"), 50, 5);
  DeleteObjectByID(layer, deleted);
  // R is a name the targets do not have, so the layer also brings a new property along with the
  // new object.
  NewValueWith(layer, CMNewObject(layer), "R", "T", "added by the layer");
}

// Fixture for layers over the container in a_. WriteTarget fills a_, target_ and the noted IDs;
// NewLayer then opens a layer over that file, the test changes and closes or merges it, and a
// second open shows what was kept. The byte helpers look at the same file without going through
// the library's view.
class UpdatingContainerTest : public host::ContainerFileTest {
 protected:
  void SetUp() override {
    ContainerFileTest::SetUp();
    // Opening a layer also opens its target through the handlers set here. Several tests take them
    // away again to prove that no target is needed, and must register them anew before the next
    // layer.
    host::RegisterValueStreams(session_);
    a_ = host::Attachment{Path("layered.cnt")};
  }

  // The target: object 65536 with a 100-byte value under P, type T, and
  // object 65539 with a short value; returns the file's size.
  size_t WriteTarget() {
    CMContainer c = Create(a_);
    CMObject o = CMNewObject(c);
    std::string data(100, '.');
    // A repeating alphabet makes a misplaced byte visible: index 10 is 'K', and 50 % 26 = 24 makes
    // index 50 'Y'. Later tests search for text such as "ABCDEFGHIJ11111P", which depends on this
    // pattern.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('A' + i % 26);
    NewValueWith(c, o, "P", "T", data);
    target_ = data;
    CMObject other = CMNewObject(c);
    NewValueWith(c, other, "P", "T", "other");
    // The names are registered already, so this gives their existing IDs. They are noted because
    // the raw update bytes checked later contain them as numbers.
    property_ = CMGetObjectID(CMRegisterProperty(c, "P"));
    type_ = CMGetObjectID(CMRegisterType(c, "T"));
    // Taken before the close, since handles belong to the open container while the ID stays good
    // for later opens. Despite the field's name nothing is deleted here; many tests delete this
    // object in their layer.
    deleted_ = CMGetObjectID(other);
    CMErrorNbr error = 0;
    CMWCloseContainer(&error, c);
    // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which does not compile in a
    // function that returns a size.
    EXPECT_EQ(error, kCMNoError);
    // Measured after the close, when the file is complete. Tests use it as the place where a
    // layer's appended bytes begin and as the length of the target range.
    return host::ReadFile(a_.path).size();
  }

  // The layer goes into the same file as its target, so a_ must already hold a closed container.
  // The result is null on failure with the code in *error, and callers check it before use. Called
  // on a file that is itself a layer, it stacks another one on top.
  CMContainer NewLayer(CMErrorNbr* error) {
    return CMWOpenNewContainer(error, session_, &a_, host::kTypeName, kCMUpdateByAppend, 0, 1);
  }
  // The target, then a layer over it that ChangeLayer changed, closed.
  void WriteChangedLayer() {
    WriteTarget();
    CMErrorNbr error = 0;
    CMContainer layer = NewLayer(&error);
    // A failed ASSERT leaves just this helper, not the test that called it, so the caller
    // continues with whatever the file then holds.
    ASSERT_NE(layer, nullptr) << error;
    ChangeLayer(layer, deleted_);
    CMCloseContainer(layer);
  }
  // A new container with two values for containers: a target's and a layer's.
  struct Parent {
    // The caller closes this, after the containers opened in its two values.
    CMContainer container;
    // Handles into the container above, good until it closes. Both values start empty and take
    // bytes when a container is opened new in them.
    CMValue targetValue, layerValue;
  };
  Parent MakeParent() {
    CMContainer parent = Create(a_);
    // The first object made in a new container, ID 65536. TargetValueIn and the sibling test look
    // the holder up by that number after reopening, so nothing may be created before it.
    CMObject holder = CMNewObject(parent);
    CMType type = CMRegisterType(parent, "Container");
    // Initializers in braces run from left to right, so the Target value is made before the Layer
    // value on the same object.
    return {parent, CMNewValue(holder, CMRegisterProperty(parent, "Target"), type),
            CMNewValue(holder, CMRegisterProperty(parent, "Layer"), type)};
  }
  // The parent, its target's value holding a container with one object for
  // each of values (under P, type T).
  Parent MakeParentWithTarget(std::initializer_list<std::string> values) {
    Parent p = MakeParent();
    CMErrorNbr error = 0;
    // The new container lives in the bytes of p.targetValue instead of a file, which is why it
    // takes the embedded type and why the parent has to stay open around it.
    CMContainer target = CMWOpenNewContainer(&error, session_, p.targetValue, host::kEmbeddedTypeName, 0, 1, 0);
    EXPECT_NE(target, nullptr) << error;
    // The parent is returned even when the inner open failed, so that the caller still has a
    // container it can close.
    if (!target) return p;
    for (const std::string& v : values) NewValueWith(target, CMNewObject(target), "P", "T", v);
    // Closing completes the container inside the value; the parent stays open for the caller to
    // put a layer beside it.
    CMCloseContainer(target);
    return p;
  }
  // The target's value in a parent opened again.
  static CMValue TargetValueIn(CMContainer parent) {
    // Handles from before the parent was closed are of no use here, so object, property and type
    // are looked up again by ID and name.
    return CMUseValue(CMGetObject(parent, 65536), CMRegisterProperty(parent, "Target"),
                      CMRegisterType(parent, "Container"));
  }
  // The container in the target's value of a parent opened again.
  CMContainer OpenInTarget(CMContainer parent, CMContainerUseMode mode, CMErrorNbr* error) {
    CMValue v = TargetValueIn(parent);
    // Without a target value the answer is null and *error keeps what it held, so a code of 0
    // beside a null container means that the value was missing.
    return v ? CMWOpenContainer(error, session_, v, host::kEmbeddedTypeName, mode) : nullptr;
  }
  // The file's target value holds a container that shows this.
  void ExpectInTarget(const std::string& shown) {
    CMErrorNbr error = 0;
    CMContainer r = Open(a_, &error);
    ASSERT_NE(r, nullptr) << error;
    // The inner container is read through the parent's value, so r has to stay open until inside
    // is closed.
    CMContainer inside = OpenInTarget(r, 0, &error);
    EXPECT_NE(inside, nullptr) << error;
    // The check above is an EXPECT and the use is guarded, so that a failed inner open still
    // reaches the close of the parent below.
    if (inside) {
      EXPECT_EQ(host::Describe(inside), shown);
      CMCloseContainer(inside);
    }
    CMCloseContainer(r);
  }
  CMValue ValueOf(CMContainer c, CMObjectID id) {
    // Null when the object has no value under P with type T, which the move test uses to show that
    // a value has left its object.
    return CMUseValue(CMGetObject(c, id), CMRegisterProperty(c, "P"), CMRegisterType(c, "T"));
  }

  // The bytes of the value (object, property, type) that the TOC describes.
  static Bytes BytesIn(const host::Toc& toc, const Bytes& file, uint32_t object, uint32_t property, uint32_t type) {
    Bytes out;
    for (const host::TocValue& v : toc.values) {
      // Triples that do not match are skipped, so the result is empty both for a missing value and
      // for an empty one. Tests use that to show that an object has no updates.
      if (v.object != object || v.property != property || v.type != type) continue;
      // Segments are joined in TOC order, so a value in several pieces comes out whole. Offsets
      // count from the start of the file; this does not suit values whose offset field carries a
      // number instead of a place.
      for (const host::Segment& s : v.segments)
        out.insert(out.end(), file.begin() + s.offset, file.begin() + s.offset + s.length);
    }
    return out;
  }
  // In the layer's new-values TOC, which its own TOC names under property 8.
  Bytes NewValueBytes(const Bytes& file, uint32_t object, uint32_t property, uint32_t type) {
    // Two steps: the file's own TOC gives the one segment of object 1, property 8; that segment is
    // parsed as a second TOC, and the wanted value is looked up there. Its segments again count
    // from the start of the file, so the same bytes are passed on.
    for (const host::TocValue& v : host::ParseToc(file).values)
      if (v.object == 1 && v.property == 8 && v.segments.size() == 1)
        return BytesIn(host::ParseTocAt(file, v.segments[0].offset, v.segments[0].length), file, object, property,
                       type);
    // No second TOC gives an empty result, the same as an object without updates in it. A test
    // that expects updates therefore compares with exact bytes.
    return {};
  }
  // Looks in the layer's main TOC instead of the second one; the delete list of object 1 under
  // property 10 is found this way.
  Bytes OwnValueBytes(const Bytes& file, uint32_t object, uint32_t property, uint32_t type) {
    return BytesIn(host::ParseToc(file), file, object, property, type);
  }

  host::Attachment a_;
  // The bytes of object 65536 as the target has them. Tests copy this and replace the changed part
  // to get the expected view, so it must not be altered to follow a layer.
  std::string target_;
  // IDs of P, of T and of the target's second object, set by WriteTarget and 0 before it runs.
  uint32_t property_ = 0, type_ = 0, deleted_ = 0;
};

// Lowest byte first, the order in which layers store numbers: Le(50) is 32 00 00 00 in hex and
// Le(65536) is 00 00 01 00.
Bytes Le(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Joins pieces into one byte string. In a call, {1} is a piece of one byte with the value 1, not a
// piece of that length, so codes and Le numbers can be mixed in the order they have in the file.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Follows one overwrite from the API call to the stored instructions and back. Nothing in the
// target's bytes changes; the layer stores where to cut, where to insert and where the new bytes
// lie, and the reopened view is put together from that.
TEST_F(UpdatingContainerTest, ChangedBytesAreWrittenAsADeleteAndAnInsert) {
  const size_t targetSize = WriteTarget();
  CMErrorNbr error = 0;
  CMContainer layer = NewLayer(&error);
  ASSERT_NE(layer, nullptr) << error;
  CMContainerModeFlags mode = 0;
  CMGeneration generation = 0;
  CMGetContainerInfo(layer, &generation, nullptr, nullptr, nullptr, &mode);
  EXPECT_EQ(mode, 28);
  EXPECT_EQ(generation, 2u) << "one more than the target's";
  CMValue v = ValueOf(layer, 65536);
  ASSERT_NE(v, nullptr);
  // Before the layer has written anything, the value already reads as the target's.
  EXPECT_EQ(ReadAll(v), target_);
  CMWWriteValueData(&error, v, const_cast<char*>("ZZZZZ"), 50, 5);
  EXPECT_EQ(error, kCMNoError);
  CMWCloseContainer(&error, layer);
  EXPECT_EQ(error, kCMNoError);

  const Bytes file = host::ReadFile(a_.path);
  const std::string_view written = "ZZZZZ";
  // The search starts at the old end of the file, so a match proves that the new bytes were
  // appended and not written over the target.
  auto at = std::search(file.begin() + targetSize, file.end(), written.begin(), written.end());
  ASSERT_NE(at, file.end()) << "the new bytes go after the target";
  const uint32_t f = static_cast<uint32_t>(at - file.begin());
  // The 32 expected bytes: 1 with property and type opens the group for one value; 9 takes out 5
  // bytes at position 50; 10 puts in, at position 50, the 5 bytes found at file offset f; FF ends
  // the list. The delete comes first, so both positions are 50.
  const Bytes expected = Cat({{1}, Le(property_), Le(type_), {9}, Le(50), Le(5), {10}, Le(50), Le(f), Le(5), {0xFF}});
  EXPECT_EQ(NewValueBytes(file, 65536, 29, 30), expected);
  EXPECT_EQ(host::LabelOf(file).major, 2);
  EXPECT_EQ(host::LabelOf(file).minor, 0);

  CMContainer r = Open(a_, &error);
  ASSERT_NE(r, nullptr) << error;
  std::string changed = target_;
  changed.replace(50, 5, "ZZZZZ");
  EXPECT_EQ(ReadAll(ValueOf(r, 65536)), changed);
  // The layer did not mention this object, so its value has to come straight from the target.
  EXPECT_EQ(ReadAll(ValueOf(r, deleted_)), "other");
  CMCloseContainer(r);
}

TEST_F(UpdatingContainerTest, DeletedObjectGoesOnTheDeleteListAndNewValuesNeedNoUpdates) {
  WriteTarget();
  CMErrorNbr error = 0;
  CMContainer layer = NewLayer(&error);
  ASSERT_NE(layer, nullptr) << error;
  CMObject gone = CMGetObject(layer, deleted_);
  CMReleaseObject(gone);
  // The same release, then delete as in DeleteObjectByID, but with the error word, so that a
  // refused delete shows up here and not at the close.
  CMWDeleteObject(&error, gone);
  EXPECT_EQ(error, kCMNoError);
  CMObject added = CMNewObject(layer);
  const CMObjectID addedID = CMGetObjectID(added);
  EXPECT_GE(addedID, 65539u) << "the layer's IDs follow the target's";
  CMValue fresh = NewValueWith(layer, added, "P", "T", "made in the layer");
  // Overwrites a value that the layer made itself. The bytes are the layer's own, so the change
  // needs no update instruction, and the value later reads "MADE in the layer".
  CMWriteValueData(fresh, const_cast<char*>("MADE"), 0, 4);
  // A new value on an object of the target. It is stored as a new value too, so 65536 is expected
  // to have no update data further down.
  CMValue extra = NewValueWith(layer, CMGetObject(layer, 65536), "Q", "T", "new beside the target's");
  ASSERT_NE(extra, nullptr);
  CMWCloseContainer(&error, layer);
  EXPECT_EQ(error, kCMNoError);

  const Bytes file = host::ReadFile(a_.path);
  // One entry of the delete list is code 3 and the object's ID, and FF ends the list: 6 bytes for
  // the single deletion.
  EXPECT_EQ(OwnValueBytes(file, 1, 10, 30), Cat({{3}, Le(deleted_), {0xFF}}));
  // No updates for the deleted object, which the delete list covers, nor for the two that gained
  // new values. If update data appeared here, opening would apply a change to something that is
  // already stored complete.
  EXPECT_TRUE(NewValueBytes(file, deleted_, 29, 30).empty());
  EXPECT_TRUE(NewValueBytes(file, addedID, 29, 30).empty());
  EXPECT_TRUE(NewValueBytes(file, 65536, 29, 30).empty());

  CMContainer r = Open(a_, &error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(CMGetObject(r, deleted_), nullptr);
  EXPECT_EQ(ReadAll(ValueOf(r, 65536)), target_);
  EXPECT_EQ(ReadAll(ValueOf(r, addedID)), "MADE in the layer");
  CMValue q = CMUseValue(CMGetObject(r, 65536), CMRegisterProperty(r, "Q"), CMRegisterType(r, "T"));
  EXPECT_EQ(ReadAll(q), "new beside the target's");
  CMCloseContainer(r);
}

// A layer continues the target's numbering, so that IDs it hands out cannot meet ones in use
// below. The target's second object is 65539, so the layer starts from 65540.
TEST_F(UpdatingContainerTest, LayerTakesTheTargetsSeed) {
  WriteTarget();
  CMErrorNbr error = 0;
  CMContainer layer = NewLayer(&error);
  ASSERT_NE(layer, nullptr) << error;
  CMCloseContainer(layer);
  const Bytes file = host::ReadFile(a_.path);
  for (const host::TocValue& v : host::ParseToc(file).values) {
    if (v.object != 1) continue;
    if (v.property == 2 || v.property == 3) {
      ASSERT_EQ(v.segments.size(), 1u);
      // The number is compared with the segment's offset field: for these two values the field
      // carries the value itself and not a place in the file.
      EXPECT_EQ(v.segments[0].offset, 65540u) << "property " << v.property;
    }
    // The target has generation 1 and a layer counts one more, and the values of object 1 that the
    // layer writes carry that number.
    EXPECT_EQ(v.generation, 2u);
  }
}

TEST_F(UpdatingContainerTest, OpeningErrorsLeaveNothingOpen) {
  WriteTarget();
  CMErrorNbr error = 0;
  // kCMUpdateTarget is refused when opening an existing container; it belongs to
  // CMWOpenNewContainer. The code comes back in the error word, and the mode's name in the report.
  EXPECT_EQ(CMWOpenContainer(&error, session_, &a_, host::kTypeName, kCMUpdateTarget), nullptr);
  EXPECT_EQ(error, 11);
  EXPECT_EQ(host::state.reports.back().inserts[1], "kCMUpdateTarget");
  // Converting and updating exclude each other, although both are modes for new containers. The
  // report names the two modes in the library's order, not in the order written here.
  EXPECT_EQ(CMWOpenNewContainer(&error, session_, &a_, host::kTypeName, kCMConverting | kCMUpdateByAppend, 0, 1),
            nullptr);
  EXPECT_EQ(error, 97);
  EXPECT_EQ(host::state.reports.back().inserts[1], "kCMUpdateByAppend, kCMConverting");
  // The host's file handlers name no dynamic type for a target.
  host::Attachment other{Path("other.cnt")};
  EXPECT_EQ(CMWOpenNewContainer(&error, session_, &other, host::kTypeName, kCMUpdateTarget, 0, 1), nullptr);
  EXPECT_EQ(error, 98);
  // Checked once after the three failures: a refused open must give back the streams it had opened
  // on the way.
  EXPECT_EQ(host::state.openStreams, 0);
}

// Bit 16: the target is another file, reached through a dynamic value.
TEST_F(UpdatingContainerTest, LayerOverADynamicTargetValue) {
  host::RegisterFileTargets(session_);
  // The counter is global and shared between tests, so it starts from 0 here to make the count of
  // 1 below meaningful.
  host::fileTargetReleases = 0;
  WriteTarget();
  // A full copy of the target, compared after the layer's close to show that the changes went to
  // the other file alone.
  const Bytes target = host::ReadFile(a_.path);
  host::Attachment layerFile{Path("layer.cnt")};
  CMErrorNbr error = 0;
  // The path is an extra argument for the layer's type, whose handlers use it to reach the target.
  // The reopening below passes no path, so the layer file itself must keep enough to find its
  // target.
  CMContainer layer =
      CMWOpenNewContainer(&error, session_, &layerFile, host::kLayerTypeName, kCMUpdateTarget, 0, 1, a_.path.c_str());
  ASSERT_NE(layer, nullptr) << error;
  CMWriteValueData(ValueOf(layer, 65536), const_cast<char*>("ZZZZZ"), 50, 5);
  CMWCloseContainer(&error, layer);
  EXPECT_EQ(error, kCMNoError);
  EXPECT_EQ(host::ReadFile(a_.path), target) << "the target is only read";
  EXPECT_EQ(host::fileTargetReleases, 1) << "the target value is released at close";

  CMContainer r = CMWOpenContainer(&error, session_, &layerFile, host::kLayerTypeName, 0);
  ASSERT_NE(r, nullptr) << error;
  std::string changed = target_;
  changed.replace(50, 5, "ZZZZZ");
  EXPECT_EQ(ReadAll(ValueOf(r, 65536)), changed);
  CMCloseContainer(r);

  // A target type without handlers makes no dynamic value.
  host::Attachment plain{Path("plain.cnt")};
  EXPECT_EQ(CMWOpenNewContainer(&error, session_, &plain, host::kPlainLayerTypeName, kCMUpdateTarget, 0, 1), nullptr);
  EXPECT_EQ(error, 99);
  // Covers the failed open just above as well as the reopened layer and its target file.
  EXPECT_EQ(host::state.openStreams, 0);
}

TEST_F(UpdatingContainerTest, MergedLayerIsOnePlainContainer) {
  // The same merge from two starting points: a layer whose changes are applied from the file
  // again, and one whose changes were made in this session. Both have to end in the same kind of
  // file.
  for (bool reopened : {true, false}) {
    SCOPED_TRACE(reopened ? "merging a layer opened again" : "merging a new layer");
    // Needed in the second round, because the first ends with the target handlers removed.
    host::RegisterValueStreams(session_);
    WriteTarget();
    CMErrorNbr error = 0;
    CMContainer layer = NewLayer(&error);
    ASSERT_NE(layer, nullptr) << error;
    ChangeLayer(layer, deleted_);
    if (reopened) {
      CMCloseContainer(layer);
      layer = Open(a_, &error, kUpdateInPlace);
      ASSERT_NE(layer, nullptr) << error;
    }
    const std::string layered = host::Describe(layer);
    // The merge gets no error word, so its outcome is read from the reports. They are cleared
    // first to leave none from earlier calls.
    host::state.reports.clear();
    // The merge also closes the layer, so the handle is finished afterwards. That is why the view
    // was taken before, and why no stream may be open after.
    CMMergeContainer(layer, nullptr);
    EXPECT_TRUE(host::state.reports.empty());
    EXPECT_EQ(host::state.openStreams, 0);

    // Without target handlers: nothing of the layers is left.
    CMSetMetaHandler(session_, host::kTargetTypeName, nullptr);
    const Bytes file = host::ReadFile(a_.path);
    for (const host::TocValue& v : host::ParseToc(file).values) {
      if (v.object != 1) continue;
      // Object 1 of a layer uses 8 for the second TOC, 9 for the target range and 10 for the
      // delete list. One left behind would make the merged file open as a layer again.
      EXPECT_TRUE(v.property < 8 || v.property > 10) << "property " << v.property;
      // The layer had 65540 here. The merged container owns the target's objects too, so the lower
      // bound goes back to 65536.
      if (v.property == 3) { EXPECT_EQ(v.segments.at(0).offset, 65536u) << "the target's min seed"; }
    }
    CMContainer r = Open(a_, &error);
    ASSERT_NE(r, nullptr) << error;
    EXPECT_EQ(host::Describe(r), layered);
    // Equal views alone would also pass if the change had been lost before the merge, so the
    // changed bytes are looked for as well.
    EXPECT_NE(layered.find("ZZZZZ"), std::string::npos);
    CMCloseContainer(r);
  }
}

// With bit 64 the layer below keeps what it applied, and a merge folds the
// top layer into it: one layer over the bottom container is left, with the
// changes of both.
TEST_F(UpdatingContainerTest, MergeIntoARecordingLayerLeavesOneLayerOverTheBase) {
  constexpr CMContainerUseMode kRecordMerge = 64;
  for (bool reopened : {false, true})
    for (bool deleteMadeBelow : {false, true}) {
      SCOPED_TRACE(std::string(reopened ? "reopened" : "new") + (deleteMadeBelow ? ", deleting" : ", changing") +
                   " what the layer below made");
      // The length of the bottom container alone; after the merge the remaining layer's target
      // range must end exactly here.
      const size_t baseSize = WriteTarget();
      CMErrorNbr error = 0;
      CMContainer below = NewLayer(&error);
      ASSERT_NE(below, nullptr) << error;
      // Positions 10 to 14, "KLMNO" in the alphabet, become "11111", so the value starts
      // "ABCDEFGHIJ11111P".
      CMWriteValueData(ValueOf(below, 65536), const_cast<char*>("11111"), 10, 5);
      DeleteObjectByID(below, deleted_);
      CMObject made = CMNewObject(below);
      const CMObjectID madeID = CMGetObjectID(made);
      NewValueWith(below, made, "P", "T", "made below");
      CMWCloseContainer(&error, below);
      ASSERT_EQ(error, kCMNoError);

      CMContainer top =
          CMWOpenNewContainer(&error, session_, &a_, host::kTypeName, kCMUpdateByAppend | kRecordMerge, 0, 1);
      ASSERT_NE(top, nullptr) << error;
      // What the layer below changed, changed again or left as it is.
      if (!deleteMadeBelow) {
        // Lands inside what the layer below wrote: "11111" from 10 with "22" at 12 gives "11221".
        // The merge must keep both changes in the right order, or the older digits would come
        // back.
        CMWriteValueData(ValueOf(top, 65536), const_cast<char*>("22"), 12, 2);
        // The generation is a second kind of change on the same value, which the merged layer has
        // to carry along with the bytes.
        CMSetValueGeneration(ValueOf(top, 65536), 7);
      }
      NewValueWith(top, CMNewObject(top), "P", "T", "made on top");
      if (deleteMadeBelow) {
        // The object exists in the layer below and not in the bottom container, so after the merge
        // it has to be gone without a trace in the view.
        DeleteObjectByID(top, madeID);
      } else {
        CMWriteValueData(ValueOf(top, madeID), const_cast<char*>("MADE"), 0, 4);
      }
      if (reopened) {
        CMWCloseContainer(&error, top);
        ASSERT_EQ(error, kCMNoError);
        // The recording bit is not taken over from the first open; it is asked for again, so that
        // the layer below keeps what it applies this time too.
        top = Open(a_, &error, kUpdateInPlace | kRecordMerge);
        ASSERT_NE(top, nullptr) << error;
      }
      const std::string layered = host::Describe(top);
      EXPECT_NE(layered.find(deleteMadeBelow ? "ABCDEFGHIJ11111P" : "ABCDEFGHIJ11221P"), std::string::npos);
      host::state.reports.clear();
      CMMergeContainer(top, nullptr);
      EXPECT_TRUE(host::state.reports.empty());
      EXPECT_EQ(host::state.openStreams, 0);

      // Still a layer, now straight over the bottom container's bytes.
      const Bytes file = host::ReadFile(a_.path);
      std::vector<uint32_t> targetLengths;
      // Offset plus length is the end of the target range. One range from 0 to baseSize is
      // expected; a larger end would mean that the old lower layer is still part of the target.
      for (const host::TocValue& v : host::ParseToc(file).values)
        if (v.object == 1 && v.property == 9)
          for (const host::Segment& seg : v.segments) targetLengths.push_back(seg.offset + seg.length);
      EXPECT_EQ(targetLengths, std::vector<uint32_t>{static_cast<uint32_t>(baseSize)});
      CMContainer r = Open(a_, &error);
      ASSERT_NE(r, nullptr) << error;
      EXPECT_EQ(host::Describe(r), layered);
      CMCloseContainer(r);

      // And merged once more, one plain container with the same view.
      r = Open(a_, &error, kUpdateInPlace);
      // Without the recording bit this merge goes all the way down and leaves a plain container,
      // not another layer.
      ASSERT_NE(r, nullptr) << error;
      CMMergeContainer(r, nullptr);
      // With the target handlers gone the file must open by itself, which proves that no target is
      // left in it.
      CMSetMetaHandler(session_, host::kTargetTypeName, nullptr);
      r = Open(a_, &error);
      ASSERT_NE(r, nullptr) << error;
      EXPECT_EQ(host::Describe(r), layered);
      CMCloseContainer(r);
      // Puts the handlers back for the next of the four rounds; removing the file below lets that
      // round start from nothing.
      host::RegisterValueStreams(session_);
      EXPECT_TRUE(host::state.reports.empty());
      std::filesystem::remove(a_.path);
    }
}

// A target whose numbers are big-endian, under a layer that writes them
// little-endian: its reference lists read right through the layer, and a
// merge writes their IDs again in the layer's form.
TEST_F(UpdatingContainerTest, MergeWritesTheTargetsReferenceListsInTheLayersForm) {
  CMSetMetaHandler(session_, host::kBigEndianTypeName, &host::BigEndianMetaHandler);
  CMErrorNbr error = 0;
  CMContainer target = CMWOpenNewContainer(&error, session_, &a_, host::kBigEndianTypeName, 0, 1, 0);
  ASSERT_NE(target, nullptr) << error;
  CMObject referenced = CMNewObject(target);
  NewValueWith(target, referenced, "P", "T", "referenced");
  CMObject holder = CMNewObject(target);
  const CMObjectID fromID = CMGetObjectID(holder);
  // The value starts empty because its content is the reference key, which is known only after
  // CMNewReference has filled it in.
  CMValue from = NewValueWith(target, holder, "P", "T", "");
  CMReference key = {};
  ASSERT_NE(CMNewReference(from, referenced, key), nullptr);
  // The key is the value's data as well as the handle to the referenced object, and the same 4
  // bytes must find that object again through the layer.
  CMWriteValueData(from, key, 0, 4);
  CMWCloseContainer(&error, target);
  ASSERT_EQ(error, kCMNoError);

  // From here on a layer's target is read with big-endian numbers, while the layer itself uses the
  // ordinary handlers.
  CMSetMetaHandler(session_, host::kTargetTypeName, &host::BigEndianTargetMetaHandler);
  CMContainer layer = NewLayer(&error);
  ASSERT_NE(layer, nullptr) << error;
  CMValue seen = ValueOf(layer, fromID);
  CMObject found = CMGetReferencedObject(seen, key);
  ASSERT_NE(found, nullptr);
  // With the wrong byte order the ID would not survive: 65536 is 00 01 00 00 in big-endian form,
  // which read little-endian is 256.
  EXPECT_EQ(CMGetObjectID(found), 65536u);
  NewValueWith(layer, CMNewObject(layer), "P", "T", "added");
  const std::string layered = host::Describe(layer);
  EXPECT_NE(layered.find("ref->65536"), std::string::npos) << layered;
  host::state.reports.clear();
  CMMergeContainer(layer, nullptr);
  EXPECT_TRUE(host::state.reports.empty());

  // Removing the special target handlers means that the merged file is read in the layer's form
  // alone. A reference list copied over unchanged would now show a wrong ID.
  CMSetMetaHandler(session_, host::kTargetTypeName, nullptr);
  CMContainer r = Open(a_, &error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(host::Describe(r), layered);
  CMCloseContainer(r);
  EXPECT_TRUE(host::state.reports.empty());
}

// Opened again in place, the layer writes the updates it applied and its new changes.
TEST_F(UpdatingContainerTest, LayerUpdatedInPlaceKeepsItsEarlierChanges) {
  WriteChangedLayer();
  CMErrorNbr error = 0;
  CMContainer layer = Open(a_, &error, kUpdateInPlace);
  ASSERT_NE(layer, nullptr) << error;
  // Bytes 10 and 11, well away from the earlier change at 50, so the two can be told apart in the
  // view after the second close.
  CMWriteValueData(ValueOf(layer, 65536), const_cast<char*>("YY"), 10, 2);
  const std::string expected = host::Describe(layer);
  CMWCloseContainer(&error, layer);
  EXPECT_EQ(error, kCMNoError);
  CMContainer r = Open(a_, &error);
  ASSERT_NE(r, nullptr) << error;
  // Compares with the view before closing. Closing in place writes the layer's update data again,
  // so the earlier overwrite and deletion would be lost if just the new change were written.
  EXPECT_EQ(host::Describe(r), expected);
  EXPECT_NE(expected.find("YY"), std::string::npos);
  EXPECT_NE(expected.find("ZZZZZ"), std::string::npos);
  EXPECT_EQ(CMGetObject(r, deleted_), nullptr);
  CMCloseContainer(r);
}

TEST_F(UpdatingContainerTest, MovesTypesAndGenerationsAreAppliedWhenOpenedAgain) {
  WriteTarget();
  CMErrorNbr error = 0;
  CMContainer layer = NewLayer(&error);
  ASSERT_NE(layer, nullptr) << error;
  CMObject first = CMGetObject(layer, 65536);
  // Moves "other" from the second object to the first under a new property. In this test nothing
  // is deleted; deleted_ is just that object's ID.
  CMMoveValue(ValueOf(layer, deleted_), first, CMRegisterProperty(layer, "Moved"));
  CMSetValueGeneration(ValueOf(layer, 65536), 9);
  CMType base = CMRegisterType(layer, "Base");
  // T comes from the target and Base is made in the layer, so this changes a type of the target,
  // not one of the layer's own.
  CMAddBaseType(CMRegisterType(layer, "T"), base);
  const std::string expected = host::Describe(layer);
  CMWCloseContainer(&error, layer);
  EXPECT_EQ(error, kCMNoError);
  // The object the value left is told that nothing stays for it there.
  EXPECT_EQ(NewValueBytes(host::ReadFile(a_.path), deleted_, 29, 30), Cat({{1}, Le(property_), Le(type_), {6, 0xFF}}));
  CMContainer r = Open(a_, &error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(host::Describe(r), expected);
  CMValue moved = CMUseValue(CMGetObject(r, 65536), CMRegisterProperty(r, "Moved"), CMRegisterType(r, "T"));
  EXPECT_EQ(ReadAll(moved), "other");
  EXPECT_EQ(ValueOf(r, deleted_), nullptr);
  CMCloseContainer(r);
}

// Bit 16 inside one parent: the layer in one value, its target in another,
// merged into the target's value.
TEST_F(UpdatingContainerTest, LayerInAValueMergesIntoItsTargetsValue) {
  host::RegisterFileTargets(session_);
  CMErrorNbr error = 0;
  auto [parent, targetValue, layerValue] = MakeParentWithTarget({target_ = std::string(100, 't'), "second"});

  // The layer's bytes go to layerValue, and targetValue is the extra argument that tells the
  // layer's type where its target is. Both belong to the same parent, which must outlive the
  // layer.
  CMContainer layer = CMWOpenNewContainer(&error, session_, layerValue, host::kEmbeddedLayerTypeName, kCMUpdateTarget,
                                          0, 1, targetValue);
  ASSERT_NE(layer, nullptr) << error;
  ChangeLayer(layer, 65537);
  const std::string layered = host::Describe(layer);
  host::state.reports.clear();
  CMMergeContainer(layer, targetValue);
  EXPECT_TRUE(host::state.reports.empty());
  EXPECT_EQ(CMGetValueSize(layerValue), 0u) << "the layer's bytes moved into the target's value";
  // The merge has already closed the layer, so the parent can be closed; this completes the file
  // that is opened below.
  CMWCloseContainer(&error, parent);
  EXPECT_EQ(error, kCMNoError);

  // The target's value holds one plain container with the layered view.
  CMSetMetaHandler(session_, host::kTargetTypeName, nullptr);
  ExpectInTarget(layered);
  EXPECT_NE(layered.find("ZZZZZ"), std::string::npos);
}

// Bit 16 again, over a target directly or over a bit-8 layer in the same
// value: target bytes nothing uses any more are cut out of the value, and
// short pieces between used bytes are listed as free space.
TEST_F(UpdatingContainerTest, MergingIntoAValueCutsOutWhatNoValueUses) {
  host::RegisterFileTargets(session_);
  for (bool chained : {false, true}) {
    SCOPED_TRACE(chained ? "over a layer in the target's value" : "over a plain target");
    // A file of its own for each round, so that the second does not start from the first one's
    // parent.
    a_ = host::Attachment{Path(chained ? "chained.cnt" : "direct.cnt")};
    CMErrorNbr error = 0;
    auto [parent, targetValue, layerValue] = MakeParent();
    CMContainer target = CMWOpenNewContainer(&error, session_, targetValue, host::kEmbeddedTypeName, 0, 1, 0);
    ASSERT_NE(target, nullptr) << error;
    // Of these the layer deletes the second's value (its object keeps an
    // immediate one) and the fourth object.
    CMObjectID ids[5] = {};
    const size_t sizes[5] = {100, 60, 20, 1000, 30};
    for (int i = 0; i < 5; ++i) {
      CMObject o = CMNewObject(target);
      ids[i] = CMGetObjectID(o);
      // Five runs of different letters, 'v' to 'z', so that bytes taken from the wrong place after
      // the cut would show up in the view.
      NewValueWith(target, o, "P", "T", std::string(sizes[i], static_cast<char>('v' + i)));
    }
    NewValueWith(target, CMGetObject(target, ids[1]), "Q", "T", "keep");
    CMCloseContainer(target);
    if (chained) {
      CMContainer below =
          CMWOpenNewContainer(&error, session_, targetValue, host::kTargetTypeName, kCMUpdateByAppend, 0, 1);
      ASSERT_NE(below, nullptr) << error;
      // Replaces the first 2 of the third value's 20 bytes. The old 2 lie directly behind the
      // second value's 60, so the two unused pieces join into one.
      CMWriteValueData(ValueOf(below, ids[2]), const_cast<char*>("LL"), 0, 2);
      NewValueWith(below, CMNewObject(below), "Q", "T", "made below");
      CMWCloseContainer(&error, below);
      ASSERT_EQ(error, kCMNoError);
    }

    CMContainer layer = CMWOpenNewContainer(&error, session_, layerValue, host::kEmbeddedLayerTypeName, kCMUpdateTarget,
                                            0, 1, targetValue);
    ASSERT_NE(layer, nullptr) << error;
    ChangeLayer(layer, ids[3]);
    // Takes away the 60-byte value, while "keep" under Q holds the object in place.
    CMDeleteValue(ValueOf(layer, ids[1]));
    const std::string layered = host::Describe(layer);
    host::state.reports.clear();
    CMMergeContainer(layer, targetValue);
    EXPECT_TRUE(host::state.reports.empty());
    // The first five values alone had 100 + 60 + 20 + 1000 + 30 = 1210 bytes, so a size under 1000
    // cannot still contain the deleted run.
    EXPECT_LT(CMGetValueSize(targetValue), 1000u) << "the deleted object's 1000 bytes are cut out";
    Bytes merged(CMGetValueSize(targetValue));
    // Read before the parent closes, while the value's handle is good. The copy is then parsed
    // like a file, with offsets counted from the start of the value.
    CMReadValueData(targetValue, merged.data(), 0, static_cast<CMSize>(merged.size()));
    CMWCloseContainer(&error, parent);
    EXPECT_EQ(error, kCMNoError);

    // The 60 bytes of the deleted value lie between used bytes: free space
    // (with the 2 bytes the layer below wrote over, just after them).
    std::vector<uint32_t> free;
    for (const host::TocValue& v : host::ParseToc(merged).values)
      if (v.object == 1 && v.property == 7)
        for (const host::Segment& s : v.segments) free.push_back(s.length);
    // A single free range is expected: 60 bytes over a plain target, and 60 + 2 = 62 when the
    // layer below had replaced the 2 bytes next to them.
    EXPECT_EQ(free, std::vector<uint32_t>{chained ? 62u : 60u});

    // Opened in place, the free range is checked against the values.
    CMSetMetaHandler(session_, host::kTargetTypeName, nullptr);
    CMContainer r = Open(a_, &error);
    ASSERT_NE(r, nullptr) << error;
    // The parent is opened just for reading, and the container inside in place.
    CMContainer inside = OpenInTarget(r, kUpdateInPlace, &error);
    ASSERT_NE(inside, nullptr) << error;
    EXPECT_EQ(host::Describe(inside), layered);
    EXPECT_NE(layered.find(chained ? "LL" : "ZZZZZ"), std::string::npos);
    CMCloseContainer(inside);
    CMCloseContainer(r);
    // The target handlers were removed for the check above and are registered again for the next
    // round.
    host::RegisterValueStreams(session_);
  }
}

// The layered variant in a value: a layer over a recording layer in the
// target's value takes that layer's place there, over the container under it.
TEST_F(UpdatingContainerTest, LayerInAValueMergesIntoTheRecordingLayerOfItsTargetsValue) {
  host::RegisterFileTargets(session_);
  CMErrorNbr error = 0;
  auto [parent, targetValue, layerValue] = MakeParentWithTarget({std::string(100, 'b'), "second"});
  // Taken before a layer is appended, so it is the size of the bottom container alone. At the end
  // the remaining layer's target must have just this size.
  const CMSize baseSize = CMGetValueSize(targetValue);
  CMContainer below =
      CMWOpenNewContainer(&error, session_, targetValue, host::kTargetTypeName, kCMUpdateByAppend, 0, 1);
  ASSERT_NE(below, nullptr) << error;
  CMWriteValueData(ValueOf(below, 65536), const_cast<char*>("11111"), 10, 5);
  CMObject made = CMNewObject(below);
  const CMObjectID madeID = CMGetObjectID(made);
  NewValueWith(below, made, "P", "T", "made below");
  CMWCloseContainer(&error, below);
  ASSERT_EQ(error, kCMNoError);

  // Two containers are below this layer: the one appended to targetValue and the bottom one. The
  // added 64 makes the former keep what it applied, so the merge can replace it without touching
  // the bottom.
  CMContainer layer = CMWOpenNewContainer(&error, session_, layerValue, host::kEmbeddedLayerTypeName,
                                          kCMUpdateTarget | 64, 0, 1, targetValue);
  ASSERT_NE(layer, nullptr) << error;
  CMWriteValueData(ValueOf(layer, 65536), const_cast<char*>("22"), 12, 2);
  CMWriteValueData(ValueOf(layer, madeID), const_cast<char*>("MADE"), 0, 4);
  NewValueWith(layer, CMNewObject(layer), "P", "T", "made on top");
  const std::string layered = host::Describe(layer);
  // "11111" from 10 in a run of 'b', with "22" at 12, gives "11221" followed by 'b'. Both layers'
  // writes are visible before the merge.
  EXPECT_NE(layered.find("bbbbbbbbbb11221b"), std::string::npos);
  host::state.reports.clear();
  CMMergeContainer(layer, targetValue);
  EXPECT_TRUE(host::state.reports.empty());
  EXPECT_EQ(CMGetValueSize(layerValue), 0u);
  CMWCloseContainer(&error, parent);
  EXPECT_EQ(error, kCMNoError);

  // A layer in the target's value, straight over the bottom container.
  CMContainer r = Open(a_, &error, kUpdateInPlace);
  ASSERT_NE(r, nullptr) << error;
  CMContainer inside = OpenInTarget(r, kUpdateInPlace, &error);
  ASSERT_NE(inside, nullptr) << error;
  EXPECT_EQ(host::Describe(inside), layered);
  // The target range is itself a value of object 1, so it can be found by its registered names;
  // its size is that of what lies under the layer.
  CMValue target = CMUseValue(CMGetObject(inside, 1), CMRegisterProperty(inside, "CMLib:Global_Name_TOC_Target"),
                              CMRegisterType(inside, "CMLib:Target_Container"));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(CMGetValueSize(target), baseSize);
  // Merged once more, one plain container.
  CMMergeContainer(inside, nullptr);
  // The merge finished the inner container; closing the parent then completes the file around it.
  CMWCloseContainer(&error, r);
  EXPECT_EQ(error, kCMNoError);
  CMSetMetaHandler(session_, host::kTargetTypeName, nullptr);
  r = Open(a_, &error);
  ASSERT_NE(r, nullptr) << error;
  inside = OpenInTarget(r, 0, &error);
  ASSERT_NE(inside, nullptr) << error;
  EXPECT_EQ(host::Describe(inside), layered);
  CMCloseContainer(inside);
  CMCloseContainer(r);
  EXPECT_TRUE(host::state.reports.empty());
}

// A value that cannot hold the target (not of its stream's size) gets nothing:
// the layer is closed as a layer.
TEST_F(UpdatingContainerTest, MergeIntoAValueThatIsNotTheTargetsOnlyCloses) {
  host::RegisterFileTargets(session_);
  CMErrorNbr error = 0;
  auto [parent, targetValue, layerValue] = MakeParentWithTarget({std::string(100, 't')});
  CMValue other = NewValueWith(parent, CMNewObject(parent), "Other", "Container", "not a container");
  CMContainer layer = CMWOpenNewContainer(&error, session_, layerValue, host::kEmbeddedLayerTypeName, kCMUpdateTarget,
                                          0, 1, targetValue);
  ASSERT_NE(layer, nullptr) << error;
  CMWriteValueData(ValueOf(layer, 65536), const_cast<char*>("ZZZZZ"), 50, 5);
  // Sizes and content are compared after the merge to show that neither the target nor the
  // unrelated value was touched.
  const CMSize targetSize = CMGetValueSize(targetValue);
  host::state.reports.clear();
  CMMergeContainer(layer, other);
  // Refusing the value is not reported as an error, so a caller has to look at the values to tell
  // a merge from a close.
  EXPECT_TRUE(host::state.reports.empty());
  EXPECT_EQ(ReadAll(other), "not a container");
  EXPECT_EQ(CMGetValueSize(targetValue), targetSize);
  EXPECT_TRUE(CMContainsValidLabel(layerValue)) << "the layer was written where it was";
  CMWCloseContainer(&error, parent);
  EXPECT_EQ(error, kCMNoError);
}

// A bit-16 layer opened again (its target named by IDs of the parent) merges
// as a new one does.
TEST_F(UpdatingContainerTest, ReopenedLayerInAValueMergesIntoItsTargetsValue) {
  host::RegisterSiblingTargets(session_);
  CMErrorNbr error = 0;
  auto [parent, targetValue, layerValue] = MakeParentWithTarget({std::string(100, 't')});
  // IDs and not handles: the layer stores how to find its target, and a handle would mean nothing
  // once the parent has been opened again.
  const uint32_t ids[2] = {65536, CMGetObjectID(CMRegisterProperty(parent, "Target"))};
  // The handlers find the target through this global, so it must point to the open parent before a
  // layer is opened, here and again after the parent is reopened.
  host::siblingParent = parent;
  CMContainer layer = CMWOpenNewContainer(&error, session_, layerValue, host::kSiblingLayerTypeName, kCMUpdateTarget, 0,
                                          1, ids[0], ids[1]);
  ASSERT_NE(layer, nullptr) << error;
  CMWriteValueData(ValueOf(layer, 65536), const_cast<char*>("ZZZZZ"), 50, 5);
  CMCloseContainer(layer);
  CMWCloseContainer(&error, parent);
  ASSERT_EQ(error, kCMNoError);

  parent = Open(a_, &error, kUpdateInPlace);
  ASSERT_NE(parent, nullptr) << error;
  host::siblingParent = parent;
  CMObject o = CMGetObject(parent, 65536);
  CMType type = CMRegisterType(parent, "Container");
  layerValue = CMUseValue(o, CMRegisterProperty(parent, "Layer"), type);
  targetValue = CMUseValue(o, CMRegisterProperty(parent, "Target"), type);
  // No IDs are passed this time; the layer has to find its target from what it stored when it was
  // created.
  layer = CMWOpenContainer(&error, session_, layerValue, host::kSiblingLayerTypeName, kUpdateInPlace);
  ASSERT_NE(layer, nullptr) << error;
  const std::string layered = host::Describe(layer);
  CMMergeContainer(layer, targetValue);
  EXPECT_EQ(CMGetValueSize(layerValue), 0u) << "merged, not only closed";
  CMWCloseContainer(&error, parent);
  EXPECT_EQ(error, kCMNoError);
  // The parent is closed, so the global must not keep pointing to it for later tests.
  host::siblingParent = nullptr;

  ExpectInTarget(layered);
  EXPECT_NE(layered.find("ZZZZZ"), std::string::npos);
  EXPECT_TRUE(host::state.reports.empty());
}

// A reference from a value of the target needs a list the update data cannot
// give it: the value is made again in the layer, list and all.
TEST_F(UpdatingContainerTest, ReferenceFromATargetValueSurvivesReopening) {
  WriteTarget();
  CMErrorNbr error = 0;
  CMContainer layer = NewLayer(&error);
  ASSERT_NE(layer, nullptr) << error;
  CMValue v = ValueOf(layer, 65536);
  CMReference key = {};
  ASSERT_NE(CMNewReference(v, CMGetObject(layer, deleted_), key), nullptr);
  // The key becomes the first 4 bytes of the value, in place of "ABCD", so the value has both
  // changed data and a reference list to keep.
  CMWriteValueData(v, key, 0, 4);
  const std::string expected = host::Describe(layer);
  CMWCloseContainer(&error, layer);
  EXPECT_EQ(error, kCMNoError);
  CMContainer r = Open(a_, &error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(host::Describe(r), expected);
  // The key from the first session is used on the reopened container, so the stored list must
  // still hold it under the same 4 bytes.
  CMObject referenced = CMGetReferencedObject(ValueOf(r, 65536), key);
  ASSERT_NE(referenced, nullptr);
  EXPECT_EQ(CMGetObjectID(referenced), deleted_);
  CMCloseContainer(r);
}

// There is nothing to fold together, so the call ends the session without a report, and the
// unchanged size shows that nothing was appended.
TEST_F(UpdatingContainerTest, MergingAPlainContainerClosesIt) {
  const size_t size = WriteTarget();
  CMErrorNbr error = 0;
  CMContainer c = Open(a_, &error, kUpdateInPlace);
  ASSERT_NE(c, nullptr) << error;
  CMMergeContainer(c, nullptr);
  EXPECT_TRUE(host::state.reports.empty());
  EXPECT_EQ(host::state.openStreams, 0);
  EXPECT_EQ(host::ReadFile(a_.path).size(), size);
}

// A layer file whose update data (or delete list) is replaced by crafted bytes.
class CraftedUpdateTest : public UpdatingContainerTest {
 protected:
  // Writes the layer and answers the file offset of its value updates on
  // object 65536 and of its delete list.
  void WriteLayer() {
    WriteTarget();
    CMErrorNbr error = 0;
    CMContainer layer = NewLayer(&error);
    ASSERT_NE(layer, nullptr) << error;
    CMWriteValueData(ValueOf(layer, 65536), const_cast<char*>("ZZZZZ"), 50, 5);
    DeleteObjectByID(layer, deleted_);
    CMWCloseContainer(&error, layer);
    ASSERT_EQ(error, kCMNoError);
    file_ = host::ReadFile(a_.path);
    for (const host::TocValue& v : host::ParseToc(file_).values) {
      if (v.object == 1 && v.property == 10) deleteList_ = v.segments.at(0).offset;
      if (v.object == 1 && v.property == 8) {
        // Update data is itself a value of the second TOC, under property 29 of the object it
        // changes. The offset of its first segment is where crafted instructions are put.
        for (const host::TocValue& n : host::ParseTocAt(file_, v.segments[0].offset, v.segments[0].length).values)
          if (n.object == 65536 && n.property == 29) updates_ = n.segments.at(0).offset;
      }
    }
    // 0 stands for not found; it cannot be a real place here, since the target's bytes come first
    // in the file.
    ASSERT_NE(updates_, 0u);
    ASSERT_NE(deleteList_, 0u);
  }
  // Opens the file with bytes put at offset: answers the codes reported.
  std::vector<CMErrorNbr> OpenWith(uint32_t offset, const Bytes& bytes, CMErrorNbr* guarded) {
    // Starts from the unchanged copy, so cases do not add up. The bytes replace what is there and
    // do not lengthen the file, so offset plus their count must stay within it.
    Bytes crafted = file_;
    std::copy(bytes.begin(), bytes.end(), crafted.begin() + offset);
    host::WriteFile(a_.path, crafted);
    EXPECT_EQ(Open(a_, guarded), nullptr);
    host::state.reports.clear();
    // With this off, the second open runs on after the first report, so the whole sequence of
    // codes is gathered and not just the first. It is turned on again before returning, because
    // other tests rely on it.
    host::state.throwToGuardedCall = false;
    EXPECT_EQ(CMOpenContainer(session_, &a_, host::kTypeName, 0), nullptr);
    host::state.throwToGuardedCall = true;
    EXPECT_EQ(host::state.openStreams, 0);
    return Codes();
  }
  Bytes file_;
  uint32_t updates_ = 0, deleteList_ = 0;
};

TEST_F(CraftedUpdateTest, EachFaultFailsTheOpenWithItsCodeAnd102) {
  WriteLayer();
  // The head that real update data has for the value under P and T, so that a fault lies in the
  // instruction after it and not in finding the value.
  const Bytes group = Cat({{1}, Le(property_), Le(type_)});
  struct Case {
    const char* what;
    uint32_t at;
    Bytes bytes;
    CMErrorNbr code;
  };
  // A case gives the place, the bytes and the first code expected. The insert at 1000 is past a
  // value of 100 bytes; the source 0xFFFFFF00 plus 5 is 0xFFFFFF05, past the file without wrapping
  // round 32 bits.
  const std::vector<Case> cases = {
      {"immediate of 5 bytes", updates_, Cat({group, {12, 5, 1, 2, 3, 4, 0xFF}}), 111},
      {"unknown instruction", updates_, Cat({group, {0x2A}}), 111},
      {"insert past the end", updates_, Cat({group, {10}, Le(1000), Le(0), Le(1), {0xFF}}), 116},
      {"insert of no segments", updates_, Cat({group, {11}, Le(0), Le(0), {0xFF}}), 115},
      {"insert from past the stream", updates_, Cat({group, {10}, Le(0), Le(0xFFFFFF00), Le(5), {0xFF}}), 20},
      {"move from a missing object", updates_, Cat({group, {7}, Le(99999), Le(property_), Le(type_), {0xFF}}), 109},
      {"move from a missing property", updates_, Cat({group, {7}, Le(65536), Le(99999), Le(type_), {0xFF}}), 110},
      {"move of a missing value", updates_, Cat({group, {7}, Le(65536), Le(property_), Le(99999), {0xFF}}), 112},
      {"generation 0", updates_, Cat({group, {8}, Le(type_), Le(0), {0xFF}}), 114},
      {"base types of another type", updates_, Cat({group, {13, 0, 0, 0xFF}}), 118},
      {"unknown deletion", deleteList_, Bytes{6, 0, 0, 0, 0, 0xFF}, 111},
  };
  for (const Case& k : cases) {
    CMErrorNbr guarded = 0;
    std::vector<CMErrorNbr> codes = OpenWith(k.at, k.bytes, &guarded);
    EXPECT_EQ(guarded, k.code) << k.what << ": the error word holds the first code";
    ASSERT_GE(codes.size(), 2u) << k.what;
    // The first report names the fault itself and the last, 102, says that the open failed because
    // of it; other reports may lie between.
    EXPECT_EQ(codes.front(), k.code) << k.what;
    EXPECT_EQ(codes.back(), 102) << k.what;
  }
  OpenWith(updates_, Cat({group, {0x2A}}), nullptr);
  // A copy, because the next OpenWith clears the reports.
  const host::Report first = host::state.reports.front();
  ASSERT_GE(first.inserts.size(), 2u);
  EXPECT_EQ(first.inserts[0], "2A");
  EXPECT_EQ(first.inserts[1], "updating");
  // Replaces just the first byte of the real list, the 3, and leaves the ID and the end mark
  // behind it as they were.
  OpenWith(deleteList_, Bytes{6}, nullptr);
  ASSERT_GE(host::state.reports.front().inserts.size(), 2u);
  EXPECT_EQ(host::state.reports.front().inserts[1], "deleting");
}

// Update data may not take away what the library keeps: the format's own
// objects, the TOC object's values, names.
TEST_F(CraftedUpdateTest, ProtectedObjectsAndValuesAreRefused) {
  WriteLayer();
  struct Case {
    const char* what;
    uint32_t at;
    Bytes bytes;
    CMErrorNbr code;
  };
  const std::vector<Case> cases = {
      {"the TOC object", deleteList_, Cat({{3}, Le(1), {0xFF}}), 67},
      {"a name moved away", updates_, Cat({{1}, Le(property_), Le(type_), {7}, Le(property_), Le(24), Le(21), {0xFF}}),
       111},
  };
  // As with the other faults, a refused change is not skipped: the whole open fails, with its own
  // code first and 102 last.
  for (const Case& k : cases) {
    std::vector<CMErrorNbr> codes = OpenWith(k.at, k.bytes, nullptr);
    ASSERT_GE(codes.size(), 2u) << k.what;
    EXPECT_EQ(codes.front(), k.code) << k.what;
    EXPECT_EQ(codes.back(), 102) << k.what;
  }
}

// A target range over the layer's own label would open the layer again, and
// again; it is refused, and so is a chain deeper than any real one.
TEST_F(CraftedUpdateTest, TargetOverTheLayerItselfIsRefused) {
  WriteLayer();
  host::Label label = host::LabelOf(file_);
  host::Toc toc = host::ParseToc(file_);
  Bytes crafted = file_;
  bool patched = false;
  // The loop stops 9 bytes before the end because a match reads one code byte and two 4-byte
  // numbers.
  for (size_t i = 0; i + 9 <= toc.raw.size(); ++i) {
    // The target value's segment: code 5, offset 0, the target's length.
    if (toc.raw[i] == 5 && host::Get32(&toc.raw[i + 1]) == 0 && host::Get32(&toc.raw[i + 5]) > 0 &&
        host::Get32(&toc.raw[i + 5]) < label.tocOffset) {
      // Skips the code and the offset, 5 bytes, and replaces the length. The range then runs from
      // 0 to the end of the file and so includes the layer's own label.
      host::Put32(crafted, label.tocOffset + i + 5, static_cast<uint32_t>(file_.size()));
      patched = true;
      break;
    }
  }
  // Without a match the file would be unchanged and would open normally, so the test stops here
  // instead of failing in a misleading way.
  ASSERT_TRUE(patched);
  host::WriteFile(a_.path, crafted);
  CMErrorNbr error = 0;
  EXPECT_EQ(Open(a_, &error), nullptr);
  EXPECT_EQ(error, 102);
  EXPECT_EQ(host::state.openStreams, 0);
}

TEST_F(UpdatingContainerTest, LayersStopAtTheirDepthLimit) {
  WriteTarget();
  int layers = 0;
  // The bound of 40 ends the loop even if no limit were enforced, and the check after it then
  // fails.
  for (; layers < 40; ++layers) {
    CMErrorNbr error = 0;
    CMContainer layer = NewLayer(&error);
    if (!layer) {
      EXPECT_EQ(error, 102);
      break;
    }
    // Layer n writes one "L" at index n, so the number of leading letters counts the layers
    // applied: after three the value starts "LLLD".
    CMWriteValueData(ValueOf(layer, 65536), const_cast<char*>("L"), static_cast<CMCount>(layers), 1);
    CMCloseContainer(layer);
  }
  EXPECT_GE(layers, 30);
  EXPECT_LT(layers, 40);
  EXPECT_EQ(host::state.openStreams, 0);
  CMErrorNbr error = 0;
  CMContainer r = Open(a_, &error);
  ASSERT_NE(r, nullptr) << error;
  // The file still holds the last layer that was accepted, and the refused one left no mark. An
  // unapplied layer would leave a gap in the run.
  EXPECT_EQ(ReadAll(ValueOf(r, 65536)).substr(0, layers), std::string(layers, 'L'));
  CMCloseContainer(r);
}

// A close or merge that fails at any write, or a file cut at any length of
// what it appended, opens as before or as after: never as neither.
class CloseFaultTest : public UpdatingContainerTest {
 protected:
  // What the container at a_ shows, or "" when it does not open.
  std::string Shown() {
    CMErrorNbr error = 0;
    CMContainer r = Open(a_, &error);
    // An unreadable file gives the empty string, which differs from the view of a real container
    // and so counts as neither before nor after.
    if (!r) return "";
    std::string out = host::Describe(r);
    CMCloseContainer(r);
    return out;
  }
  // A changed layer, and over it another that changes and adds a value.
  void WriteLayerOverLayer() {
    WriteChangedLayer();
    CMErrorNbr error = 0;
    CMContainer top = NewLayer(&error);
    ASSERT_NE(top, nullptr) << error;
    // Position 40 is clear of the lower layer's change at 50, so the view shows both.
    CMWriteValueData(ValueOf(top, 65536), const_cast<char*>("top"), 40, 3);
    NewValueWith(top, CMNewObject(top), "P", "T", "made on top");
    CMWCloseContainer(&error, top);
    ASSERT_EQ(error, kCMNoError);
  }
  // Runs step over the file before, failing the nth write for n = 0, 1, ...
  // until it succeeds; then cuts what it appended at every length.
  template <class Step>
  void EveryFault(const Bytes& before, const std::string& shownBefore, Step&& step) {
    std::string shownAfter;
    Bytes after;
    for (long n = 0;; ++n) {
      host::WriteFile(a_.path, before);
      // Lets n writes through and fails the next, so n = 0 fails at the first one. It is set after
      // the file has been restored.
      host::state.writesLeft = n;
      CMErrorNbr error = step();
      // -1 lifts the limit, so that Shown and the restoring of the file are not hit by it.
      host::state.writesLeft = -1;
      EXPECT_EQ(host::state.openStreams, 0);
      if (error == kCMNoError) {
        after = host::ReadFile(a_.path);
        shownAfter = Shown();
        ASSERT_NE(shownAfter, "") << "the finished file opens";
        break;
      }
      std::string shown = Shown();
      // After a failed write just the old view is accepted, not the new one: an error that was
      // reported must mean that nothing happened.
      EXPECT_TRUE(shown == shownBefore) << "failed at write " << n << " with " << error;
      // Ends the test if step keeps failing for another reason than the write limit.
      ASSERT_LT(n, 1000);
    }
    // If nothing had been appended, the loop below would run zero times and check nothing.
    ASSERT_GT(after.size(), before.size());
    for (size_t length = before.size(); length < after.size(); ++length) {
      host::WriteFile(a_.path, Bytes(after.begin(), after.begin() + length));
      std::string shown = Shown();
      // A cut may show either view here, because no error was reported to a caller. A file that
      // does not open gives "" and fails the check.
      EXPECT_TRUE(shown == shownBefore || shown == shownAfter) << "cut at " << length << " of " << after.size();
    }
  }
};

TEST_F(CloseFaultTest, LayerCloseOpensAsTheTargetOrAsTheWholeLayer) {
  WriteTarget();
  const Bytes before = host::ReadFile(a_.path);
  const std::string target = Shown();
  EveryFault(before, target, [&] {
    CMErrorNbr error = 0;
    CMContainer layer = NewLayer(&error);
    // With few writes allowed, the open of the layer itself can fail, and its code tells
    // EveryFault to go on.
    if (!layer) return error;
    ChangeLayer(layer, deleted_);
    CMWCloseContainer(&error, layer);
    return error;
  });
}

TEST_F(CloseFaultTest, MergeOpensAsTheLayerOrAsTheMergedContainer) {
  WriteChangedLayer();
  const Bytes before = host::ReadFile(a_.path);
  const std::string layered = Shown();
  EveryFault(before, layered, [&] {
    CMErrorNbr e = 0;
    CMContainer c = Open(a_, &e, kUpdateInPlace);
    if (!c) return e;
    // Cleared after the open, so that the answer below speaks of the merge alone. The merge has no
    // error word, and its first report takes that part.
    host::state.reports.clear();
    CMMergeContainer(c, nullptr);
    return host::state.reports.empty() ? CMErrorNbr(kCMNoError) : host::state.reports.front().code;
  });
}

TEST_F(CloseFaultTest, MergeIntoTheLayerBelowOpensAsBeforeOrAfter) {
  WriteLayerOverLayer();
  const Bytes before = host::ReadFile(a_.path);
  const std::string layered = Shown();
  EveryFault(before, layered, [&] {
    CMErrorNbr e = 0;
    CMContainer c = Open(a_, &e, kUpdateInPlace | 64);
    if (!c) return e;
    host::state.reports.clear();
    CMMergeContainer(c, nullptr);
    return host::state.reports.empty() ? CMErrorNbr(kCMNoError) : host::state.reports.front().code;
  });
  // The last cut left the file one byte short of the finished one. The merge does not alter the
  // view, so before and after are the same and this must hold as well.
  EXPECT_EQ(Shown(), layered);
}

TEST_F(CloseFaultTest, CloseInPlaceOpensAsBeforeOrAfter) {
  WriteTarget();
  const Bytes before = host::ReadFile(a_.path);
  const std::string shownBefore = Shown();
  EveryFault(before, shownBefore, [&] {
    CMErrorNbr error = 0;
    CMContainer c = Open(a_, &error, kUpdateInPlace);
    if (!c) return error;
    // Overwrites in place change the file at once; a close only adds and frees.
    CMDeleteValue(ValueOf(c, deleted_));
    // 300 bytes of new data make the close append more than a TOC, so that cuts also fall inside a
    // value's bytes.
    NewValueWith(c, CMNewObject(c), "P", "T", std::string(300, 'n'));
    CMWCloseContainer(&error, c);
    return error;
  });
}

// A layer that fails to open at any allocation frees its whole chain.
TEST_F(CloseFaultTest, LayerOpenFailingAtEveryAllocationLeaksNothing) {
  WriteChangedLayer();
  CMErrorNbr error = 0;
  // Counted while no container is open, so a failed open has to come back to exactly this number.
  const long live = host::state.liveBlocks;
  for (long n = 0;; ++n) {
    // Works like the write limit: n allocations succeed and the next fails, and -1 afterwards
    // lifts it again.
    host::state.allocationsLeft = n;
    CMContainer c = Open(a_, &error);
    host::state.allocationsLeft = -1;
    if (c) {
      CMCloseContainer(c);
      EXPECT_EQ(host::state.openStreams, 0);
      break;
    }
    EXPECT_EQ(host::state.openStreams, 0) << "allocation " << n;
    EXPECT_EQ(host::state.liveBlocks, live) << "allocation " << n;
    // A round that fails for another reason than the limit would repeat for good; this ends it.
    ASSERT_LT(n, 10000);
  }
}

// A layer over a layer that keeps what it applied, opened and merged into it.
TEST_F(CloseFaultTest, MergeIntoTheLayerBelowFailingAtEveryAllocationLeaksNothing) {
  WriteLayerOverLayer();
  CMErrorNbr error = 0;
  const Bytes before = host::ReadFile(a_.path);
  const long live = host::state.liveBlocks;
  for (long n = 0;; ++n) {
    // A merge cut off in an earlier round may have written to the file, so the old bytes are put
    // back first.
    host::WriteFile(a_.path, before);
    host::state.reports.clear();
    host::state.allocationsLeft = n;
    CMContainer c = Open(a_, &error, kUpdateInPlace | 64);
    // The limit spans both calls. Small n fail in the open and leave c null; larger ones get as
    // far as the merge, which closes c whether or not it succeeds.
    if (c) CMMergeContainer(c, nullptr);
    host::state.allocationsLeft = -1;
    EXPECT_EQ(host::state.openStreams, 0) << "allocation " << n;
    EXPECT_EQ(host::state.liveBlocks, live) << "allocation " << n;
    // An open that worked is not enough, since the merge after it may have reported a failure. The
    // loop ends in the first round in which both went through.
    if (c && host::state.reports.empty()) break;
    ASSERT_LT(n, 10000);
  }
}

}  // namespace
