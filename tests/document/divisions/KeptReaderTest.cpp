// Damaged files opened with their reader kept attached, every object
// loaded, saved in each format and released, then the save opened and
// released again: nothing freed is reached (the sanitizer build sees a use
// after free). Host opens let the reader go at once, so these paths are
// reached only here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/object/ObjRef.h"
#include "document/divisions/Document.h"
#include "storage/ContainerSession.h"
#include "storage/NativeDocHandler.h"
#include "support/MemoryEngine.h"

namespace scx {
namespace {

constexpr char kReadPath[] = "/kept/damaged.scx";
constexpr char kSavePath[] = "/kept/saved.scx";

std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream in(std::string(SCX_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool OpenKept(const char* path, CObjRef& read) {
  const uint32_t flags = CNativeDocHandler::kOpenRuns | CNativeDocHandler::kKeepReader;
  if (!IsDone(testing::MemoryEngine::Get().Open(path, flags, read)) || !CDocument::FromRef(read)) return false;
  CDocument::FromRef(read)->LoadAllObjects(true);
  return true;
}

TEST(KeptReaderTest, DamagedFilesReleasedWithTheirReaderFreeNothingStillNamed) {
  const char* const fixtures[] = {
      // A division's list of bullet schemes names the top document, whose
      // record is read again into the division's manager; released after
      // a save in the older format, the copy left the division's other
      // lists naming handles it had deleted.
      "document-division-bullet-schemes-naming-the-top-document.scx",
      // Two copies of the top document read into two divisions' managers
      // name one node: the second took the node into its own manager, which
      // let it go while the first still walked its children.
      "document-division-copies-of-the-top-document-sharing-its-node.scx",
      // A copy of a document read into a division's manager takes its own
      // handles when it goes, in the middle of that manager's deletion of
      // all its handles: it deleted them at once, a division information
      // another document still names among them.
      "document-division-info-freed-by-a-copy-sharing-its-manager.scx",
      // A division counted below its uses is stored as if its objects were
      // being loaded.
      "document-division-stored-as-being-loaded.scx",
  };
  testing::MemoryEngine& engine = testing::MemoryEngine::Get();
  for (const char* fixture : fixtures) {
    SCOPED_TRACE(fixture);
    const std::vector<uint8_t> bytes = Fixture(fixture);
    ASSERT_FALSE(bytes.empty());
    engine.fs.PutDurable(kReadPath, bytes);
    for (const char* format : {"", CNativeDocHandler::kOldFormatName}) {
      SCOPED_TRACE(format);
      CObjRef read;
      ASSERT_TRUE(OpenKept(kReadPath, read));
      const bool saved = IsDone(engine.Save(read, kSavePath, format));
      read.Release();
      EndContainerSession();
      if (!saved) continue;
      CObjRef again;
      if (OpenKept(kSavePath, again)) again.Release();
      EndContainerSession();
      engine.fs.Remove(kSavePath);
    }
    engine.fs.Remove(kReadPath);
  }
}

// A document keeps the file it was saved to or read from open in a
// container of the session. Ending the session closes those containers, so
// that a later save or a release of the document reaches nothing the
// session freed, and the save writes a file that opens whole.
TEST(KeptReaderTest, AnEndedSessionLeavesNoDocumentHoldingItsContainer) {
  testing::MemoryEngine& engine = testing::MemoryEngine::Get();
  constexpr char kFirstPath[] = "/kept/first.scx";
  for (const char* format : {"", CNativeDocHandler::kOldFormatName}) {
    for (bool read : {false, true}) {
      SCOPED_TRACE(std::string(format) + (read ? " read" : " new"));
      CObjRef document = CDocument::Create();
      ASSERT_TRUE(CDocument::FromRef(document)->Init());
      ASSERT_TRUE(IsDone(engine.Save(document, kFirstPath, format)));
      if (read) {
        CDocument::FromRef(document)->ReleaseOwnData();
        document.Release();
        EndContainerSession();
        ASSERT_TRUE(OpenKept(kFirstPath, document));
      }
      EndContainerSession();
      EXPECT_TRUE(IsDone(engine.Save(document, kSavePath, format)));
      EndContainerSession();
      CObjRef again;
      EXPECT_TRUE(OpenKept(kSavePath, again));
      again.Release();
      CDocument::FromRef(document)->ReleaseOwnData();
      document.Release();
      EndContainerSession();
      engine.fs.Remove(kFirstPath);
      engine.fs.Remove(kSavePath);
    }
  }
}

}  // namespace
}  // namespace scx
