// The native document handler through the file sources: opens and saves of
// the fake document, its statuses, and what is left on disk.
#include "storage/NativeDocHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/Exception.h"
#include "core/strings/AtomTable.h"
#include "platform/FaultInjection.h"
#include "storage/CallbackStream.h"
#include "storage/ContainerStorage.h"
#include "storage/FileSource.h"
#include "storage/StorageFixtures.h"
#include "support/FakeDocument.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::FakeDocument;
using testing::FakeOf;

constexpr char kF1[] = "/docs/f1.scx";
constexpr char kF2[] = "/docs/f2.scx";
constexpr uint32_t kDocRef = 7;
constexpr CObjectId kDocId{0x5F5E1000, 1};

// The document references the tests hand to the sources.
std::map<uint32_t, CObjRef>& Documents() {
  // One map serves the whole process, so entries outlive a test unless TearDown clears them.
  static std::map<uint32_t, CObjRef> documents;
  return documents;
}

// Installed as the document resolver in SetUp. An unknown reference answers false and leaves out
// untouched, which a save reports as kNativeSaveNoFile.
bool ResolveTestDocument(uint32_t reference, CObjRef& out) {
  auto it = Documents().find(reference);
  if (it == Documents().end()) return false;
  out.AssignFrom(it->second);
  return true;
}

// A source that has no stream to give.
class NoStreamSource final : public CFileSource {
 public:
  NoStreamSource() : CFileSource("", 0) {}
  FileSourceKind GetKind() const override { return FileSourceKind::kNamed; }
  std::unique_ptr<CStream> MakeStream() const override { return nullptr; }
};

// Holds one document with a 5000-byte part, registered under kDocRef so that sources reach it by
// number. Saves go through SaveAs and opens through Open, each with a fresh source, so only the
// documents, their readers and the file system carry state from one call to the next.
class NativeDocHandlerTest : public testing::MemStorageTest {
 protected:
  void SetUp() override {
    InitAtomTable();
    SetDocumentResolver(ResolveTestDocument);
    doc = testing::TakeCreation(new FakeDocument);
    doc.Handle()->SetId(kDocId);
    CObjRef data = testing::TakeCreation(new testing::FakePart);
    data.Handle()->SetId(CObjectId{kDocId.low, 2});
    dynamic_cast<testing::FakePart*>(data.Handle()->GetObject())->payload = testing::Pattern(5000);
    FakeOf(doc)->parts.push_back(data);
    FakeOf(doc)->description = "new";
    FakeOf(doc)->protection.editors["All Others"] = {1, 0};
    // The map holds a reference of its own beside doc, which is why TearDown releases this entry
    // separately.
    Documents()[kDocRef].AssignFrom(doc);
  }
  void TearDown() override {
    // References to documents read go with their readers' objects.
    for (auto& [reference, ref] : Documents()) {
      if (reference == kDocRef) {
        ref.Release();
      } else {
        ref.Clear();
      }
    }
    // The map's references are gone by now, so this drops the test's own. The documents read
    // follow, and the resolver and handler are taken down only when no document is left.
    Forget(doc, false);
    for (CObjRef& read : opened) Forget(read);
    Documents().clear();
    SetDocumentResolver(nullptr);
    DeleteNativeDocHandler();
  }
  // A document read goes with the readers and managers that hold its
  // objects; the test's own document is released after its readers.
  static void Forget(CObjRef& ref, bool read = true) {
    FakeDocument* fake = FakeOf(ref);
    if (!fake) return;
    // Readers and managers are moved into locals first, because destroying them can destroy the
    // document that held them. After the first clear below, fake must not be used.
    auto readers = fake->TakeReaders();
    std::unique_ptr<CObjectManager> manager = std::move(fake->manager);
    auto earlier = std::move(fake->earlierManagers);
    if (!read) {
      // For the test's own document the readers go before the reference; the moved managers are
      // destroyed on return, after the release.
      readers.clear();
      ref.Release();
      return;
    }
    readers.clear();
    manager.reset();
    earlier.clear();
    ref.Clear();
  }
  FileStatus SaveAs(const char* path, uint16_t kind, uint32_t ref = kDocRef, const std::string& format = "",
                    uint32_t flags = 0, uint32_t sourceFlags = 0) {
    CNamedFileSource source(path, format, sourceFlags);
    return source.SaveDocument(kind, flags, ref, 0);
  }
  // Opens the file; the document read is kept in opened.
  FileStatus Open(const char* path, uint32_t flags = 0x101) {
    // The default flags 0x101 have bit 0 set, without which the handler does not run.
    CNamedFileSource source(path, "", 0);
    FileStatus status = source.OpenDocument(0, flags, 0, 0, 0, 0);
    if (IsDone(status)) {
      opened.emplace_back();
      // The application notes the last document read. It is handed to opened, from where Forget
      // takes it apart.
      opened.back().Assign(app.lastRead);
    }
    // Cleared after a failure too, so that a later open cannot pick up a document from this one.
    app.lastRead = nullptr;
    return status;
  }
  // Reads the raw data stream out of the container, past the native reader, so tests can check
  // stored bytes. The storage only borrows the file and is declared after it, so it is destroyed
  // first. A container that will not open yields no bytes.
  Bytes DataStream(const char* path) {
    CWin32File file(path);
    CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
    if (!IsDone(storage.Open(kStorageModeReadOnly))) return {};
    Bytes bytes = testing::ReadStream(storage, "ScrivexData");
    storage.Close(StorageClose::kAbort);
    return bytes;
  }
  // Attached readers of packed files keep their exploded copies ("sx7").
  void ExpectNoTempFiles(bool readersAttached = false) {
    for (const std::string& path : fs_.Paths()) {
      if (!readersAttached) { EXPECT_EQ(path.find("sx7"), std::string::npos) << path; }
      EXPECT_EQ(path.find("scxsav"), std::string::npos) << path;
    }
  }

  testing::FakeDocumentClasses classes;
  testing::FakeApplication app;
  CObjRef doc;
  std::vector<CObjRef> opened;
};

TEST_F(NativeDocHandlerTest, OpenRunsOnlyWithBitZeroAndNeedsAFile) {
  ASSERT_EQ(SaveAs(kF1, 2), FileStatus::kDone);
  const Bytes before = Get(kF1);
  // The change count catches any write to the file system, even one that leaves kF1 with the same
  // bytes.
  const uint64_t changes = fs_.ChangeCount();
  CNamedFileSource source(kF1, "", 0);
  EXPECT_EQ(source.OpenDocument(0, 0x100, 0, 0, 0, 0), FileStatus::kNativeOpenNotRun);
  EXPECT_EQ(source.GetStream(), nullptr);
  EXPECT_EQ(fs_.ChangeCount(), changes);
  EXPECT_EQ(Get(kF1), before);

  NoStreamSource none;
  EXPECT_EQ(none.OpenDocument(0, 0x101, 0, 0, 0, 0), FileStatus::kNativeOpenNotRun);
  EXPECT_EQ(none.SaveDocument(2, 0, kDocRef, 0), FileStatus::kNativeSaveNoFile);
  // Reference 99 is not registered, so the resolver refuses it; the save must stop before it
  // creates the target.
  EXPECT_EQ(SaveAs(kF2, 2, 99), FileStatus::kNativeSaveNoFile);
  EXPECT_FALSE(Has(kF2));
}

TEST_F(NativeDocHandlerTest, SavedOpenedAndSavedAgainInPlace) {
  ASSERT_EQ(SaveAs(kF1, 2), FileStatus::kDone);
  ASSERT_EQ(Open(kF1), FileStatus::kDone);
  FakeDocument* read = FakeOf(opened.back());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->description, "new");
  EXPECT_EQ(read->recordingSuspended, 0);
  ASSERT_NE(read->GetSideStreamReader(), nullptr);
  EXPECT_EQ(read->GetSideStreamReader()->GetFile()->GetName(), kF1);

  // In place with the reader attached: the old reader goes, the writer stays
  // attached to the new file.
  read->description = "changed";
  // Registers the document just read under 8, so that the next saves write this one and not the
  // test's own.
  Documents()[8].AssignFrom(opened.back());
  ASSERT_EQ(SaveAs(kF1, 1, 8), FileStatus::kDone);
  ASSERT_EQ(read->released.size(), 0u);
  ASSERT_NE(read->GetSideStreamReader(), nullptr);
  ExpectNoTempFiles(true);
  ASSERT_EQ(Open(kF1), FileStatus::kDone);
  // The second open adds another document, so back() is a fresh read of the file, while read still
  // points to the first.
  EXPECT_EQ(FakeOf(opened.back())->description, "changed");
  EXPECT_FALSE(Has(std::string(kF1) + ".bak"));

  // A save of another kind to the reader's own file is refused; without the
  // reader's name it is another file (names compare exactly).
  EXPECT_EQ(SaveAs(kF1, 4, 8), FileStatus::kFailed);
  EXPECT_EQ(SaveAs("/docs/F1.scx", 4, 8), FileStatus::kDone);
  EXPECT_TRUE(Has("/docs/F1.scx"));
  ExpectNoTempFiles(true);
}

TEST_F(NativeDocHandlerTest, TheOldFormatNameWritesFormatTen) {
  // The checks below look for bytes directly in the stream, so it has to be written plainly.
  app.plainWriter = true;
  ASSERT_EQ(SaveAs(kF1, 2, kDocRef, CNativeDocHandler::kOldFormatName), FileStatus::kDone);
  ASSERT_EQ(SaveAs(kF2, 2, kDocRef, "Orvel Scrivex 97"), FileStatus::kDone);
  const Bytes old = DataStream(kF1);
  const Bytes current = DataStream(kF2);
  ASSERT_GT(old.size(), 40u);
  // The header record: a 30-byte header, then writer 0x0700 and format 10.
  EXPECT_EQ(Bytes(old.begin() + 30, old.begin() + 34), (Bytes{0x00, 0x07, 0x0A, 0x00}));
  // Little-endian pairs: 01 07 is writer 0x0701 and 0F 00 is format 15, against 00 07 and 0A 00 in
  // the old file.
  EXPECT_EQ(Bytes(current.begin() + 30, current.begin() + 34), (Bytes{0x01, 0x07, 0x0F, 0x00}));
  const std::string text(old.begin(), old.end());
  // The tag may be stored in either byte order, so both spellings count.
  EXPECT_TRUE(text.find("ONdx") != std::string::npos || text.find("xdNO") != std::string::npos);
  for (const char* path : {kF1, kF2}) {
    // A check that read the file used up the requested mode (-1).
    app.settings = {};
    ASSERT_EQ(Open(path), FileStatus::kDone);
    EXPECT_EQ(FakeOf(opened.back())->description, "new");
    auto* reader = dynamic_cast<CObjectFile*>(FakeOf(opened.back())->GetSideStreamReader());
    ASSERT_NE(reader, nullptr);
    // Format 10 names no index position: its 'ONdx' pages are found by reading.
    EXPECT_EQ(reader->FormatVersion(), path == kF1 ? 10 : 15);
    EXPECT_EQ(reader->IndexPosition() == CObjectFile::kNoPosition, path == kF1);
  }
}

TEST_F(NativeDocHandlerTest, FailuresAndExceptionsLeaveTheTargetAsItWas) {
  ASSERT_EQ(SaveAs(kF1, 2), FileStatus::kDone);
  const Bytes before = Get(kF1);
  FakeDocument* fake = FakeOf(doc);

  // Three ways to fail during the write: a returned status, which must come through unchanged,
  // then a throw and a raise, which both become kNewerReader. Each switch is reset before the
  // next, so that only one acts at a time.
  fake->failWrite = static_cast<uint16_t>(FileStatus::kAccessDenied);
  EXPECT_EQ(SaveAs(kF1, 2), FileStatus::kAccessDenied);
  fake->failWrite = 0;
  fake->throwOnWrite = true;
  EXPECT_EQ(SaveAs(kF1, 2), FileStatus::kNewerReader);
  fake->throwOnWrite = false;
  fake->raiseOnWrite = true;
  EXPECT_EQ(SaveAs(kF1, 2), FileStatus::kNewerReader);
  fake->raiseOnWrite = false;
  // One comparison covers all three failures, since they aimed at the same file and none may
  // change it.
  EXPECT_EQ(Get(kF1), before);
  ExpectNoTempFiles();

  // A raise while reading: 13, and nothing of the read is left.
  FakeDocument::throwOnRead = true;
  // Counted before the failing opens; a partly read document that survived would leave the number
  // higher.
  const int live = FakeDocument::live;
  EXPECT_EQ(Open(kF1), FileStatus::kNewerReader);
  FakeDocument::throwOnRead = false;
  EXPECT_EQ(FakeDocument::live, live);
  FakeDocument::raiseOnRead = true;
  EXPECT_EQ(Open(kF1), FileStatus::kNewerReader);
  // The read switches are static and outlive the fixture, so leaving one set would break later
  // tests.
  FakeDocument::raiseOnRead = false;
  EXPECT_EQ(FakeDocument::live, live);
  ExpectNoTempFiles();
}

TEST_F(NativeDocHandlerTest, ProtectedOpenIsRefusedWithItsStatus) {
  FakeOf(doc)->protection.control.protectionText = "pw";
  FakeOf(doc)->protection.editors["All Others"] = {1, 0};
  ASSERT_EQ(SaveAs(kF1, 2), FileStatus::kDone);
  app.settings.mode = 3;
  app.settings.text1 = "no";
  EXPECT_EQ(Open(kF1), FileStatus::kDataRefused);
  EXPECT_EQ(app.settings.result, 2);
  // The mode is set again because the first check used it up; without it the second open would not
  // repeat the same request.
  app.settings.mode = 3;
  app.settings.text1 = "pw";
  EXPECT_EQ(Open(kF1), FileStatus::kDone);
}

// A host that keeps one document in memory.
Bytes g_host;
// The callbacks are lambdas without captures, as plain function pointers require, so buffer and
// cursor have to be globals.
uint32_t g_hostAt = 0;

SCXStreamCallbacks HostCallbacks() {
  SCXStreamCallbacks c{};
  c.seek = [](uint32_t, intptr_t, int32_t offset, int32_t origin) -> uint16_t {
    // Origin 0 counts from the start, 1 from the cursor, anything else from the end. The sum is 64
    // bits wide so that a negative result shows before narrowing: cursor 4 with offset -5 gives
    // -1, which is refused with the cursor unmoved.
    int64_t base = origin == 0 ? 0 : origin == 1 ? g_hostAt : static_cast<int64_t>(g_host.size());
    if (base + offset < 0) return 8;
    g_hostAt = static_cast<uint32_t>(base + offset);
    return 0;
  };
  c.position = [](uint32_t, intptr_t, uint32_t* position) -> uint16_t {
    *position = g_hostAt;
    return 0;
  };
  c.size = [](uint32_t, intptr_t, uint32_t* size) -> uint16_t {
    *size = static_cast<uint32_t>(g_host.size());
    return 0;
  };
  c.setSize = [](uint32_t, intptr_t, uint32_t size) -> uint16_t {
    g_host.resize(size);
    return 0;
  };
  c.read = [](uint32_t, intptr_t, void* buffer, uint32_t length, uint32_t* count) -> uint16_t {
    // A cursor at or past the end leaves nothing to read instead of wrapping round. With size 10,
    // cursor 4 and length 20, the count becomes 6.
    uint32_t left = g_hostAt < g_host.size() ? static_cast<uint32_t>(g_host.size()) - g_hostAt : 0;
    *count = std::min(length, left);
    std::memcpy(buffer, g_host.data() + g_hostAt, *count);
    g_hostAt += *count;
    return 0;
  };
  c.write = [](uint32_t, intptr_t, const void* buffer, uint32_t length) -> uint16_t {
    // Grows only when the write ends past the current size: size 10, cursor 8 and length 5 give
    // 13. Bytes between the old end and a cursor beyond it become zero.
    if (g_host.size() < g_hostAt + length) g_host.resize(g_hostAt + length);
    std::memcpy(g_host.data() + g_hostAt, buffer, length);
    g_hostAt += length;
    return 0;
  };
  return c;
}

TEST_F(NativeDocHandlerTest, ASaveToTheHostsStreamGivesTheHostTheWholeFile) {
  g_host.clear();
  g_hostAt = 0;
  SCXStreamCallbacks callbacks = HostCallbacks();
  // Set before the source exists and removed only after it is gone, so the source lives wholly
  // while the handlers are in place.
  SetCallbackStreamHandlers(&callbacks, 0);
  {
    CCallbackFileSource source("", 0);
    EXPECT_EQ(source.SaveDocument(2, 0, kDocRef, 0), FileStatus::kDone);
  }
  SetCallbackStreamHandlers(nullptr, 0);
  // Attached readers may keep exploded copies, so they are dropped before the check for temporary
  // files.
  FakeOf(doc)->TakeReaders().clear();
  for (const std::string& path : fs_.Paths()) EXPECT_EQ(path.find("\xFE\xFE"), std::string::npos) << path;
  ExpectNoTempFiles();
  ASSERT_FALSE(g_host.empty());
  // The host's bytes are stored as an ordinary file and opened by name, which shows that they form
  // a complete document.
  fs_.PutDurable(kF2, g_host);
  ASSERT_EQ(Open(kF2), FileStatus::kDone);
  EXPECT_EQ(FakeOf(opened.back())->description, "new");
}

// Full native saves under every write, sync and rename fault and every crash
// point: the target is the old file byte for byte or the new one whole, and
// no temporary file is left but the one a 16 keeps.
TEST_F(NativeDocHandlerTest, EveryFaultAndCrashLeavesTheTargetOldOrNewWhole) {
  ASSERT_EQ(SaveAs(kF1, 2), FileStatus::kDone);
  const Bytes old = Get(kF1);
  // Readers and session belong to the fixture's file system and are dropped before the loops
  // switch to others.
  FakeOf(doc)->TakeReaders().clear();
  EndContainerSession();
  // The old bytes say "new" and every save below says "saved", so the description tells which
  // version a target holds.
  FakeOf(doc)->description = "saved";
  enum class Scenario { kNewName, kInPlace };
  int cases = 0, held = 0;
  // Opens the target as a user would. A successful open adds to opened, which the caller must
  // empty again before the file system goes.
  auto holdsNew = [&](const char* path) {
    FileStatus status = Open(path);
    bool whole = IsDone(status) && FakeOf(opened.back())->description == "saved";
    return whole;
  };
  for (Scenario scenario : {Scenario::kNewName, Scenario::kInPlace}) {
    for (bool backup : {false, true}) {
      for (bool plain : {false, true}) {
        // Fault kinds, then crash points (fault none).
        for (int kindOfCut = 0; kindOfCut < 4; ++kindOfCut) {
          // Has no upper bound: n moves the cut one step later each round until the save finishes
          // without reaching it.
          for (uint64_t n = 1;; ++n) {
            // Each case gets its own file system, so no damage carries over. It dies at the end of
            // the round, after everything read from it has been forgotten.
            platform::MemFileSystem fs;
            platform::ScopedFileSystem scoped(fs);
            fs.PutDurable(kF1, old);
            fs.PutDurable(kF2, old);
            app.plainWriter = plain;
            const char* target = scenario == Scenario::kNewName ? kF2 : kF1;
            uint32_t ref = kDocRef;
            if (scenario == Scenario::kInPlace) {
              // Saving in place needs a document read from that very file, with its reader still
              // attached.
              ASSERT_EQ(Open(kF1), FileStatus::kDone);
              FakeOf(opened.back())->description = "saved";
              Documents()[8].AssignFrom(opened.back());
              ref = 8;
            }
            const platform::Fault faults[] = {platform::Fault::kWrite, platform::Fault::kSync,
                                              platform::Fault::kRename};
            const bool crash = kindOfCut == 3;
            if (crash) {
              // The setup has already made changes, so the crash point counts from the present
              // number. Faults are likewise armed only now, to strike the save and not the open.
              fs.SetCrashPoint(fs.ChangeCount() + n);
            } else {
              platform::ArmFault(faults[kindOfCut], n);
            }
            const uint64_t before = fs.ChangeCount();
            FileStatus status = SaveAs(target, scenario == Scenario::kNewName ? 2 : 1, ref, "", 0,
                                       backup ? CFileSource::kKeepBackupFlag : 0);
            // With 12 changes before and n at 3, a crash counts as reached once the total exceeds
            // 15. Fault hits are read before disarming.
            const bool hit = crash ? fs.ChangeCount() > before + n : platform::FaultHitCount(faults[kindOfCut]) > 0;
            platform::DisarmAllFaults();
            FakeOf(doc)->TakeReaders().clear();
            // Indexing creates an empty entry when the scenario had none, so the erase below works
            // for both.
            Documents()[8].Clear();
            Documents().erase(8);
            for (CObjRef& read : opened) Forget(read);
            opened.clear();
            EndContainerSession();
            if (crash) fs.SimulateCrash();
            // A fault that never struck ends the series uncounted. A crash point beyond the last
            // change is still judged, as a crash after a complete save, and ends the series
            // further down.
            if (!hit && !crash) break;
            ++cases;
            bool ok = true;
            std::string left;
            for (const std::string& path : fs.Paths()) {
              const bool temporary = path.find("scxsav") != std::string::npos || path.find("sx7") != std::string::npos;
              // Leftovers count only without a crash, since after one no code ran that could have
              // removed them.
              if (temporary && !crash) left += path + " ";
            }
            const bool targetOld = fs.Contents(target).value_or(Bytes{}) == old;
            const bool targetNew = holdsNew(target);
            ok &= targetOld || targetNew;
            // A save that reported success must show the new document; after an error or a crash
            // either whole version will do.
            if (IsDone(status) && !crash) ok &= targetNew;
            ok &= left.empty();
            for (CObjRef& read : opened) Forget(read);
            opened.clear();
            EndContainerSession();
            if (ok) {
              ++held;
            } else {
              ADD_FAILURE() << "scenario " << static_cast<int>(scenario) << " backup " << backup << " plain " << plain
                            << " cut " << kindOfCut << " at " << n << " status " << static_cast<int>(status) << " old "
                            << targetOld << " new " << targetNew << " left " << left;
            }
            if (crash && !hit) break;
          }
        }
      }
    }
  }
  app.plainWriter = false;
  std::printf("native save faults and crashes: %d of %d held\n", held, cases);
  EXPECT_EQ(held, cases);
  // The loops form 2 * 2 * 2 * 4 = 32 combinations, so more than 40 cases proves that at least one
  // was cut at several points.
  EXPECT_GT(cases, 40);
}

}  // namespace
}  // namespace scx
