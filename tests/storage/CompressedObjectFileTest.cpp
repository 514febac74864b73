/*
 * Saves a graph of two linked notes through CCompressedObjectFile and reads it back, checking the
 * packed bytes, the objects and the status of failures. The plain object file written from the
 * same notes serves as the reference for what the packed stream must explode to. Cut streams and
 * injected read or write faults then drive the error paths, where the codec's temporary files must
 * be gone again whatever the outcome. A reader or fault lives in an inner scope, so it has ended
 * before the paths are searched.
 */
#include "storage/CompressedObjectFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dcl.h"
#include "platform/FaultInjection.h"
#include "storage/ObjectFileTestSupport.h"
#include "support/DclStreams.h"

namespace scx {
namespace {

using platform::Fault;
using platform::ScopedFault;
using testing::Bytes;
using testing::kPath;
using testing::kRootId;
using testing::NoteOf;
using testing::ObjectFileTest;

constexpr char kPlainPath[] = "/docs/plain.sxo";
using CompressedReader = testing::ReaderOf<CCompressedObjectFile>;

// Runs a whole packed stream through platform::Explode in memory. A bad result is recorded without
// ending the test, and the bytes written so far are still returned.
Bytes Exploded(const Bytes& stream) {
  testing::DclStreams io{stream, 0, SIZE_MAX, {}, -1};
  std::vector<uint8_t> work(platform::kExplodeWorkSize);
  EXPECT_EQ(platform::Explode(testing::ReadDclStreams, testing::WriteDclStreams, &io, work), platform::DclResult::kOk);
  return io.out;
}

class CompressedObjectFileTest : public ObjectFileTest {
 public:
  // The first note refers to the second through next, so saving a alone takes b along. The 70000
  // equal bytes in b pack very well, which the size comparison in the first test counts on.
  void SetUp() override {
    ObjectFileTest::SetUp();
    a = MakeNote(kRootId, 1);
    b = MakeNote(CObjectId{kRootId.low, 2}, 2);
    NoteOf(a)->next.AssignFrom(b);
    NoteOf(a)->text.AssignText("the first note");
    NoteOf(b)->large.assign(70000, 0x5A);
  }
  void TearDown() override {
    b.Release();
    a.Release();
  }
  // No temporary file of the codec is left behind.
  void ExpectNoTempFiles() {
    // Matches "sx7" anywhere in a path, so test files must not have it in their own names.
    for (const std::string& path : fs.Paths()) EXPECT_EQ(path.find("sx7"), std::string::npos) << path;
  }
  CObjRef a, b;
};

// Both files are saved from the same root, so the plain one is exactly what the packed one has to
// explode to.
TEST_F(CompressedObjectFileTest, ImplodedStreamExplodesToThePlainStream) {
  ASSERT_EQ(Save<CCompressedObjectFile>(a, true), FileStatus::kDone);
  ASSERT_EQ(Save(a, true, kPlainPath), FileStatus::kDone);
  Bytes compressed = Contents();
  ASSERT_GE(compressed.size(), 2u);
  EXPECT_EQ(compressed[0], 0x00);
  EXPECT_EQ(compressed[1], 0x05);
  EXPECT_EQ(Exploded(compressed), Contents(kPlainPath));
  EXPECT_LT(compressed.size(), Contents(kPlainPath).size());
  ExpectNoTempFiles();

  CompressedReader reader;
  ASSERT_EQ(reader.Open(), FileStatus::kDone);
  EXPECT_EQ(NoteOf(reader.root)->value, 1u);
  EXPECT_STREQ(NoteOf(reader.root)->text.GetText(), "the first note");
  // Goes through next to the second note, so the reference between the notes and the long byte run
  // both have to survive the packing.
  EXPECT_EQ(NoteOf(NoteOf(reader.root)->next)->large, NoteOf(b)->large);
  EXPECT_TRUE(reader.file.ModeFlagsWord() & CObjectFile::kWasCompressed);
}

TEST_F(CompressedObjectFileTest, EmptyOrCutStreamsFailWith23) {
  ASSERT_EQ(Save<CCompressedObjectFile>(a, true), FileStatus::kDone);
  const Bytes good = Contents();
  // The lengths run from nothing, through a part of the stream's start, to a stream that lacks
  // just its last byte; even that one missing byte must be noticed.
  for (size_t keep : {size_t{0}, size_t{1}, size_t{2}, good.size() / 2, good.size() - 1}) {
    fs.PutDurable(kPath, Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(keep)));
    {
      CompressedReader reader;
      EXPECT_EQ(reader.Open(), FileStatus::kCompressionFailed) << keep;
      EXPECT_TRUE(reader.root.IsEmpty());
    }
    ExpectNoTempFiles();
  }
}

TEST_F(CompressedObjectFileTest, ReadFaultInTheImplodeFailsWith23) {
  // Writing the objects reads nothing: the first read is the implode's.
  {
    ScopedFault fault(Fault::kRead, 1);
    EXPECT_EQ(Save<CCompressedObjectFile>(a, true), FileStatus::kCompressionFailed);
  }
  ExpectNoTempFiles();
}

TEST_F(CompressedObjectFileTest, WriteFaultsFailTheSaveAndLeaveNoTemporaryFile) {
  bool sawCodecFailure = false;
  // Fails the first write, then the second, and so on, so that every write of a save gets its
  // turn. The loop ends with the first n the save never reaches: no fault is hit and the save
  // succeeds.
  for (uint64_t n = 1;; ++n) {
    FileStatus status;
    {
      ScopedFault fault(Fault::kWrite, n);
      status = Save<CCompressedObjectFile>(a, true);
      // The hit count is asked for while the fault is still in scope, as it tells whether this run
      // reached write n.
      if (platform::FaultHitCount(Fault::kWrite) == 0) {
        EXPECT_EQ(status, FileStatus::kDone);
        break;
      }
    }
    EXPECT_NE(status, FileStatus::kDone) << n;
    sawCodecFailure |= status == FileStatus::kCompressionFailed;
    ExpectNoTempFiles();
  }
  // At least one fault has to land in the codec's own writes; otherwise the loop would have tried
  // nothing but the plain object writing.
  EXPECT_TRUE(sawCodecFailure);
  ExpectNoTempFiles();
}

TEST_F(CompressedObjectFileTest, ReadFaultInTheExplodeFailsWith23) {
  // The save comes before the fault is armed, so read number 1 belongs to the open.
  ASSERT_EQ(Save<CCompressedObjectFile>(a, true), FileStatus::kDone);
  {
    ScopedFault fault(Fault::kRead, 1);
    CompressedReader reader;
    EXPECT_EQ(reader.Open(), FileStatus::kCompressionFailed);
  }
  ExpectNoTempFiles();
}

}  // namespace
}  // namespace scx
