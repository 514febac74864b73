#include "storage/NativeDocHandler.h"

#include <exception>
#include <new>

#include "core/object/ObjRef.h"
#include "core/runtime/CleanupFrame.h"
#include "storage/CallbackStream.h"
#include "storage/CompressedObjectFile.h"
#include "storage/FileSource.h"
#include "storage/ObjectFile.h"
#include "storage/StorageEvents.h"
#include "storage/StoredDocument.h"
#include "storage/TempFile.h"
#include "storage/Win32File.h"

namespace scx {

namespace {

CNativeDocHandler* g_handler = nullptr;

constexpr uint16_t kModeReleasesReader = 522;
constexpr uint16_t kModeReleasesReaderToo = 331;

// Edit recording of the target document stops for the read and resumes on
// every way out.
class EditRecordingPause {
 public:
  explicit EditRecordingPause(CStoredDocument* document) : document_(document) {
    if (document_) document_->SuspendEditRecording();
  }
  ~EditRecordingPause() {
    if (document_) document_->ResumeEditRecording();
  }
  EditRecordingPause(const EditRecordingPause&) = delete;
  EditRecordingPause& operator=(const EditRecordingPause&) = delete;

 private:
  CStoredDocument* document_;
};

// Runs the step in an exception guard: a raise or a C++ exception is 13.
template <typename Step>
FileStatus Guarded(FileStatus initial, Step step) {
  FileStatus status = initial;
  CTryFrame frame;
  bool finished = false;
  try {
    finished = frame.Protect([&] { status = step(); });
  } catch (const std::exception&) { finished = false; }
  return finished ? status : FileStatus::kNewerReader;
}

// A reader that goes gives the document the manager its objects were read into.
void KeepObjectsOf(CStoredDocument& document, CDocumentTranslator* reader) {
  auto* file = dynamic_cast<CObjectFile*>(reader);
  if (!file) return;
  std::unique_ptr<CObjectManager> manager = file->TakeObjectManager();
  if (manager) document.AdoptObjectManager(std::move(manager));
}

// The temporary file of a save, deleted on every way out while it still has
// its temporary name, unless the save kept it as the document's file. A
// commit replaces the target in one rename, so a file still under its
// temporary name never holds the only copy of anything: the target is its
// old self and the document is still in memory.
class TempFileGuard {
 public:
  TempFileGuard(CWin32File* temp, CFile* target) : temp_(temp), target_(target) {}
  ~TempFileGuard() {
    if (!temp_ || keep_) return;
    const std::string name = temp_->GetName();
    if (temp_->IsOpen()) temp_->Close();
    if (!name.empty() && name != target_->GetName()) CWin32File(name).DeleteFile();
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  void Keep() { keep_ = true; }

 private:
  CWin32File* temp_;
  CFile* target_;
  bool keep_ = false;
};

bool IsCallbackStream(const CStream* stream) { return dynamic_cast<const CCallbackStream*>(stream) != nullptr; }

}  // namespace

CDocHandler::~CDocHandler() = default;

CNativeDocHandler* GetNativeDocHandler() {
  if (!g_handler) g_handler = new CNativeDocHandler();
  return g_handler;
}

void ForgetNativeDocHandler() { g_handler = nullptr; }

void DeleteNativeDocHandler() {
  delete g_handler;
  g_handler = nullptr;
}

std::unique_ptr<CObjectFile> CNativeDocHandler::MakeReader(CStream* file, bool ownsFile, uint32_t flags) {
  // The compressed reader reads plain and packed streams alike.
  return std::make_unique<CCompressedObjectFile>(file, ownsFile, nullptr, flags, CObjectFile::ContainerMode::kContainer,
                                                 true);
}

std::unique_ptr<CObjectFile> CNativeDocHandler::MakeWriter(CStream* file, bool ownsFile, uint32_t flags,
                                                           const std::string& formatName) {
  const bool current = formatName != kOldFormatName;
  CDocumentFileApplication* application = GetDocumentFileApplication();
  const auto mode = CObjectFile::ContainerMode::kContainer;
  if (application && application->PrefersPlainWriter()) {
    return std::make_unique<CObjectFile>(file, ownsFile, nullptr, flags, mode, current);
  }
  return std::make_unique<CCompressedObjectFile>(file, ownsFile, nullptr, flags, mode, current);
}

FileStatus CNativeDocHandler::Open(CFileSource& source, uint32_t document, uint32_t flags, const intptr_t values[4]) {
  if (!source.GetFile()) return FileStatus::kNativeOpenNotRun;
  const std::string formatName = source.GetFormatName();
  CObjRef target;
  ResolveDocument(document, target);
  EditRecordingPause pause(StoredDocumentOf(target));

  std::unique_ptr<CStream> file = source.ForgetStream();
  CStream* stream = file.get();
  std::unique_ptr<CObjectFile> reader = MakeReader(file.release(), true, flags);
  FileStatus status = reader->Open(formatName, flags);
  if (!IsDone(status)) return status;
  DocumentRead read;
  read.flags = flags;
  if (CDocumentFileApplication* application = GetDocumentFileApplication()) {
    read.formatSelector = application->GetFormatSelector();
  }
  for (int i = 0; i < 4; ++i) read.values[i] = values[i];
  status = reader->OpenForRead(flags);
  if (IsDone(status)) status = reader->ReadDocument(read);
  reader->AfterReadStarted();
  reader->AfterReadObjects();
  reader->AfterReadDone();
  CStoredDocument* stored = StoredDocumentOf(read.result);
  if (IsDone(status) && stored) {
    if (!(flags & kKeepReader)) {
      // A reader of its own copy of the stream stays with the document and
      // loads each object on first use; the file is let go as before.
      // Pictures look for their storage items in the file, which a reader
      // kept for loading on first use lets go: they load first.
      const bool keep = stored->CanKeepObjectReader(*reader);
      if (keep) stored->ForEachEmbeddedStorage([](CEmbeddedStorage&) { return true; });
      if (keep && reader->LetFileGo()) {
        stored->KeepObjectReader(std::move(reader));
        return status;
      }
      // The document keeps the objects it was read into; the reader goes,
      // and the document lets go of it first.
      stored->ReleaseReader(true, true);
      stored->LoadAllObjects(*reader);
      reader->SetDocument(CObjRef());
      KeepObjectsOf(*stored, reader.get());
    } else {
      reader->SetDocument(read.result);
      stored->SetSideStreamReader(std::move(reader));
    }
    return status;
  }
  read.result.Release();
  // A reader that read nothing gives the file back when it still has it.
  if (reader->GetFile() == stream && reader->OwnsFile() && status == FileStatus::kNativeOpenNotRun) {
    source.SetStream(std::unique_ptr<CStream>(reader->ReleaseFile()));
  }
  return status;
}

FileStatus CNativeDocHandler::Save(CFileSource& source, uint16_t kind, uint32_t flags, uint32_t document,
                                   intptr_t value) {
  (void)value;
  CObjRef doc;
  if (!ResolveDocument(document, doc)) return FileStatus::kNativeSaveNoFile;
  CStoredDocument* stored = StoredDocumentOf(doc);
  CDocumentFileApplication* application = GetDocumentFileApplication();
  if (stored && application) {
    uint16_t mode = application->GetModeWord();
    if (mode == kModeReleasesReader || mode == kModeReleasesReaderToo) {
      CDocumentTranslator* reader = stored->GetSideStreamReader();
      if (reader) stored->LoadAllObjects(*reader);
      KeepObjectsOf(*stored, reader);
      stored->ReleaseReader(true, true);
    }
  }
  CDocumentTranslator* attached = stored ? stored->GetSideStreamReader() : nullptr;
  if (kind == 1 && attached && attached->CanBeReusedAsWriter()) {
    FileStatus status = attached->BeginWrite();
    if (IsDone(status)) status = attached->WriteDocument(kind, doc);
    if (IsDone(status) && stored) SendSaveTimeEvent(*stored);
    return attached->Commit(kind, status, true, attached, doc);
  }

  // The file the save replaces.
  CStream* given = source.GetFile();
  CStream* target = nullptr;
  if (attached && attached->GetFile()) {
    CStream* readFile = attached->GetFile();
    if (kind == 1) {
      target = readFile;
    } else if (given && given->GetKind() == StreamKind::kFile && given->GetName() == readFile->GetName()) {
      // Names are compared exactly: on this system two names that differ in case are two files.
      if (kind != 2 && !(kind == 3 && (flags & 0x1))) return FileStatus::kFailed;
      target = readFile;
    } else if (given && given->GetKind() == StreamKind::kFile) {
      target = given;
    }
  } else if (given && given->GetKind() == StreamKind::kFile) {
    target = given;
  }
  if (!target && !given) return FileStatus::kNativeSaveNoFile;

  // A save to a disk file goes to a temporary file beside it, which takes its
  // place once whole; a save to the host's stream is written to a temporary
  // file and then copied into the stream whole.
  auto* targetFile = dynamic_cast<CFile*>(target);
  std::unique_ptr<CWin32File> temp;
  std::unique_ptr<CTempFile> staging;
  CStream* writeTo = given;
  if (targetFile) {
    temp = std::make_unique<CWin32File>();
    temp->SetTempNameMode(targetFile);
    temp->SetKeepBackup(targetFile->KeepsBackup());
    writeTo = temp.get();
  } else if (IsCallbackStream(target ? target : given)) {
    staging = std::make_unique<CTempFile>();
    if (!IsDone(staging->Open(kStreamCreateReadWrite | kStreamCreateTemp)) || !IsDone(staging->Close())) {
      return FileStatus::kCannotCreate;
    }
    writeTo = staging.get();
  } else if (target) {
    writeTo = target;
  }

  // Declared before the writer, so that the writer has closed the file when
  // the guard looks at it.
  TempFileGuard guard(temp.get(), targetFile);
  std::unique_ptr<CObjectFile> writer = MakeWriter(writeTo, false, flags, source.GetFormatName());
  FileStatus status = writer->Open(source.GetFormatName(), flags);
  if (IsDone(status)) status = writer->BeginWrite();
  if (IsDone(status)) status = writer->WriteDocument(kind == 1 ? 2 : kind, doc);
  if (IsDone(status) && kind != 3 && stored) SendSaveTimeEvent(*stored);
  status = writer->Commit(kind, status, temp != nullptr, attached, doc);
  if (IsDone(status) && staging) {
    writer.reset();
    CStream* host = target ? target : given;
    status = CopyStream(*host, *staging, CopyOpens::kBoth);
  }

  if (!IsDone(status)) {
    writer.reset();
    return status;
  }
  guard.Keep();
  if (stored && (flags & 0x1)) {
    KeepObjectsOf(*stored, attached);
    stored->ReleaseReader(false, false);
  } else if (stored && temp && (kind == 2 || kind == 1)) {
    // The new file is the document's file now: the writer serves its side streams.
    KeepObjectsOf(*stored, attached);
    writer->AdoptFile(std::move(temp));
    stored->SetSideStreamReader(std::move(writer));
  }
  return FileStatus::kDone;
}

FileStatus NativeOpenEntry(CFileSource& source, uint32_t document, uint32_t flags, intptr_t v1, intptr_t v2,
                           intptr_t v3, intptr_t v4) {
  const intptr_t values[4] = {v1, v2, v3, v4};
  return Guarded(FileStatus::kNativeOpenNotRun, [&] {
    if (!(flags & CNativeDocHandler::kOpenRuns)) return FileStatus::kNativeOpenNotRun;
    return GetNativeDocHandler()->Open(source, document, flags, values);
  });
}

FileStatus NativeSaveEntry(CFileSource& source, uint16_t kind, uint32_t flags, uint32_t document, intptr_t value) {
  FileStatus status = Guarded(FileStatus::kNativeSaveNoFile, [&] {
    FileStatus saved = GetNativeDocHandler()->Save(source, kind, flags, document, value);
    return saved == FileStatus::kNativeOpenNotRun ? FileStatus::kNewerReader : saved;
  });
  if (IsDone(status)) status = source.FinishSave();
  return status;
}

}  // namespace scx
