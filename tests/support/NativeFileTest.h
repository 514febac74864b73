// A test that saves documents through the native handler to one file of the
// test file system and opens them again, as the file commands do: the
// reading creators bound, the saved document named to the handler by a
// reference of its own, each open asking for its protection mode anew.
#ifndef SCX_TESTS_SUPPORT_NATIVEFILETEST_H
#define SCX_TESTS_SUPPORT_NATIVEFILETEST_H

#include <gtest/gtest.h>

#include <string>

#include "core/object/ClassRegistry.h"
#include "core/strings/AtomTable.h"
#include "document/app/Application.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/DocStamp.h"
#include "document/info/DocumentData.h"
#include "storage/FileSource.h"
#include "storage/NativeDocHandler.h"
#include "storage/StorageFixtures.h"
#include "storage/StoredDocument.h"

namespace scx::testing {

template <typename App = CApplication>
class TNativeFileTest : public MemStorageTest {
 protected:
  explicit TNativeFileTest(const char* path) : path_(path) {
    InitAtomTable();
    BindObjectLayerCreators();
    BindReadingCreator(CDocument::kClassId, &CDocument::Read);
    BindReadingCreator(CDivisionTreeNode::kClassId, &CDivisionTreeNode::Read);
    BindReadingCreator(CDivisionInfo::kClassId, &CDivisionInfo::Read);
    BindReadingCreator(CDivOpts::kClassId, &CDivOpts::Read);
    BindReadingCreator(CDocStamp::kClassId, &CDocStamp::Read);
    BindReadingCreator(CDocumentData::kClassId, &CDocumentData::Read);
    CFoundry::BindReadingCreators();
    SetDocumentResolver(ResolveSaved);
    SetProtectionDataReader(&CDocument::ReadProtectionData);
  }
  ~TNativeFileTest() override {
    Saved().Release();
    SetDocumentResolver(nullptr);
    SetProtectionDataReader(nullptr);
    DeleteNativeDocHandler();
  }

  FileStatus Save(const CObjRef& document, const std::string& format = "") {
    Saved().AssignFrom(document);
    CNamedFileSource source(path_, format, 0);
    FileStatus status = source.SaveDocument(2, 0, kDocRef, 0);
    Saved().Release();
    return status;
  }
  CObjRef Open() {
    CNamedFileSource source(path_, "", 0);
    // A check leaves the protection mode at -1.
    app.SetProtectionSettings(ProtectionSettings{});
    CObjRef read;
    FileStatus status = source.OpenDocument(0, CNativeDocHandler::kOpenRuns, 0, 0, 0, 0);
    EXPECT_EQ(status, FileStatus::kDone);
    if (IsDone(status)) app.TakeDocumentJustRead(read);
    return read;
  }

  App app;

 private:
  static constexpr uint32_t kDocRef = 11;
  static CObjRef& Saved() {
    static CObjRef* saved = new CObjRef;
    return *saved;
  }
  static bool ResolveSaved(uint32_t reference, CObjRef& out) {
    if (reference != kDocRef || Saved().IsEmpty()) return false;
    out.AssignFrom(Saved());
    return true;
  }

  const char* path_;
};

}  // namespace scx::testing

#endif  // SCX_TESTS_SUPPORT_NATIVEFILETEST_H
