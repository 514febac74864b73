/*
 * Writes the side streams of a save and carries the storage events to the embedded objects.
 * WriteSideStreams runs first and puts the streams under temporary names unless the save is fresh;
 * ReplaceSideStreams later moves them to their final names. Every event goes through Walk, which
 * reads and sets a mark bit on each object, so an object met twice is told once until
 * ClearStorageMarks resets the bits. The preview is taken from the storage of the reader still
 * attached to the document, which is opened for the copy if need be.
 */
#include "storage/StorageEvents.h"

#include <memory>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "storage/ContainerStorage.h"
#include "storage/ObjectFile.h"
#include "storage/Storage.h"
#include "storage/StoredDocument.h"

namespace scx {

namespace {

constexpr size_t kCountLimit = 0xFFFF;
// The stored count is in bytes and each unit takes two, so 32,767 units make 65,534 bytes, the
// most that fit in 16 bits.
constexpr size_t kWideCharLimit = kCountLimit / 2;

// The text cut at a character boundary so that its 16-bit count holds it.
std::string CutNarrow(const std::string& text, const CCodePage* codePage) {
  size_t end = 0;
  while (end < text.size()) {
    // A lead byte that ends the text has no partner and counts as a single character. A pair
    // starting at offset 65,534 would end at 65,536, past the limit, so the cut falls before it.
    size_t step = codePage && codePage->IsLeadByte(static_cast<uint8_t>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + step > kCountLimit) break;
    end += step;
  }
  return text.substr(0, end);
}

// The text in 16-bit characters, at most 32,767 of them.
std::vector<uint16_t> Widen(const std::string& text, const CCodePage* codePage) {
  std::vector<uint16_t> wide;
  if (!codePage) {
    // Without a code page each byte keeps its value as a 16-bit unit.
    for (char c : text) wide.push_back(static_cast<uint8_t>(c));
  } else {
    for (size_t at = 0; at < text.size();) {
      uint8_t lead = static_cast<uint8_t>(text[at]);
      if (codePage->IsLeadByte(lead) && at + 1 < text.size()) {
        // The lead byte forms the high half of the code: 0x81 followed by 0x40 is looked up as
        // 0x8140.
        wide.push_back(codePage->CharToUnicode(static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(text[at + 1]))));
        at += 2;
      } else {
        wide.push_back(codePage->CharToUnicode(lead));
        ++at;
      }
    }
  }
  // A narrow text of up to 65,535 single-byte characters can reach this point, so the wide copy
  // may hold fewer characters than the narrow one.
  if (wide.size() > kWideCharLimit) wide.resize(kWideCharLimit);
  return wide;
}

// The caller must have cut the text to 65,535 bytes, or the count would wrap while all bytes were
// still appended.
void PutNarrow(std::vector<uint8_t>& out, const std::string& text) {
  PutU16(out, static_cast<uint16_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

void PutWide(std::vector<uint8_t>& out, const std::vector<uint16_t>& wide) {
  // The count is in bytes, not characters: three units are announced as 6.
  PutU16(out, static_cast<uint16_t>(wide.size() * 2));
  for (uint16_t unit : wide) PutU16(out, unit);
}

std::string NameFor(const char* name, bool fresh) { return fresh ? std::string(name) : MakeTempStreamName(name); }

// Runs the hook on every object not yet marked, then marks it; the first
// failure ends the walk.
template <typename Hook>
FileStatus Walk(CStoredDocument& document, uint8_t mark, Hook hook) {
  FileStatus status = FileStatus::kDone;
  document.ForEachEmbeddedStorage([&](CEmbeddedStorage& object) {
    uint8_t marks = object.StorageMarks();
    // Answering true passes over this object and lets the walk go on.
    if (marks & mark) return true;
    status = hook(object);
    // The mark is set even when the hook failed, so a later walk with the same mark skips this
    // object. The value combines the marks read before the hook ran, so changes the hook makes to
    // them are overwritten.
    object.SetStorageMarks(marks | mark);
    return IsDone(status);
  });
  return status;
}

}  // namespace

FileStatus WriteSideStreams(CStoredDocument& document, CObjectFile& file, CStorage& root, bool fresh, uint16_t kind) {
  FileStatus status = Walk(document, CEmbeddedStorage::kBeforeSaveDone,
                           [&](CEmbeddedStorage& object) { return object.BeforeSave(file, root, fresh, kind); });
  if (!IsDone(status)) return status;
  // Only the low byte holds the protection mode; with other bits set and that byte zero the
  // document still counts as unprotected.
  if ((document.GetControl().protection & 0xFF) == 0) {
    status = WritePreviewStream(document, root, NameFor(kPreviewStream, fresh));
    if (!IsDone(status)) return status;
  }
  return WriteFileProtectionStream(document, root, NameFor(kFileProtectionStream, fresh));
}

FileStatus ReplaceSideStreams(CStoredDocument& document, CObjectFile& file, CStorage& root) {
  FileStatus status = Walk(document, CEmbeddedStorage::kWrittenDone,
                           [&](CEmbeddedStorage& object) { return object.AfterWrite(file, root); });
  // Both streams keep their temporary names if an object reports a failure here.
  if (!IsDone(status)) return status;
  status = ReplaceWithTempStream(root, kPreviewStream);
  return IsDone(status) ? ReplaceWithTempStream(root, kFileProtectionStream) : status;
}

FileStatus WriteFileProtectionStream(CStoredDocument& document, CStorage& root, const std::string& name) {
  const CCodePage* codePage = GetDefaultCodePageObject();
  const uint8_t protection = static_cast<uint8_t>(document.GetControl().protection & 0xFF);
  // The wide copy below is made from this same string, so a protected document's description stays
  // out of the stream in both forms. The kind name is written either way.
  const std::string description = protection ? std::string() : CutNarrow(document.GetDescription(), codePage);
  const std::string kindName = CutNarrow(document.GetKindName(), codePage);
  std::vector<uint8_t> bytes;
  // The order is the protection byte, both narrow texts, then both wide texts. Description "AB"
  // with an empty kind name gives 1 + 4 + 2 + 6 + 2 = 15 bytes.
  bytes.push_back(protection);
  PutNarrow(bytes, description);
  PutNarrow(bytes, kindName);
  PutWide(bytes, Widen(description, codePage));
  PutWide(bytes, Widen(kindName, codePage));

  std::unique_ptr<CStream> stream;
  FileStatus status = root.OpenStream(name, &stream);
  if (IsDone(status)) status = stream->Open(kStreamCreateReadWrite);
  if (!IsDone(status)) return status;
  status = stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The stream is closed after a failed write too. The write's failure is the one reported; a
  // failure to close counts only when the write succeeded.
  FileStatus closed = stream->Close();
  return IsDone(status) ? closed : status;
}

namespace {

// The attached native reader, with its storage open for the caller; opened
// is set when the caller must close it again.
CObjectFile* PreviewSource(CStoredDocument& document, bool& opened) {
  opened = false;
  auto* reader = dynamic_cast<CObjectFile*>(document.GetSideStreamReader());
  if (!reader || !reader->IsNativeFormat() || !reader->IsContainerMode()) return nullptr;
  // A storage that was already open is left open for its other users, which is why opened stays
  // false for it.
  if (!reader->IsStorageOpen()) {
    if (!IsDone(reader->OpenStorage())) return nullptr;
    opened = true;
  }
  return reader;
}

}  // namespace

FileStatus WritePreviewStream(CStoredDocument& document, CStorage& root, const std::string& name) {
  if (document.WritesNoPreview()) return FileStatus::kDone;
  bool opened = false;
  CObjectFile* reader = PreviewSource(document, opened);
  // Having no usable reader is no failure: the save goes on without a preview.
  if (!reader) return FileStatus::kDone;
  CStorage* source = reader->GetRootStorage();
  bool exists = false;
  // Saved into the storage it came from: the stream is already there.
  bool same = source == &root && name == kPreviewStream;
  if (source && !same && IsDone(source->Exists(kPreviewStream, &exists)) && exists) {
    std::unique_ptr<CStream> from;
    std::unique_ptr<CStream> to;
    // Only a copy that started and then failed needs removing. The stream object is released
    // before its element is destroyed, and the save is not told of the failure.
    if (IsDone(source->OpenStream(kPreviewStream, &from)) && IsDone(root.OpenStream(name, &to)) &&
        !IsDone(CopyStream(*to, *from, CopyOpens::kBoth))) {
      to.reset();
      root.DestroyElement(name);
    }
  }
  // The streams went out of scope with the block above, so none is left on the storage when it
  // closes.
  if (opened) reader->CloseStorage();
  return FileStatus::kDone;
}

bool HasPreviewStream(CStoredDocument& document) {
  bool opened = false;
  CObjectFile* reader = PreviewSource(document, opened);
  if (!reader) return false;
  bool exists = false;
  CStorage* source = reader->GetRootStorage();
  bool found = source && IsDone(source->Exists(kPreviewStream, &exists)) && exists;
  if (opened) reader->CloseStorage();
  return found;
}

void ClearStorageMarks(CStoredDocument& document) {
  document.ForEachEmbeddedStorage([](CEmbeddedStorage& object) {
    // Bits outside the four event marks belong to others and are kept: 0x7B becomes 0x03.
    object.SetStorageMarks(static_cast<uint8_t>(object.StorageMarks() & ~CEmbeddedStorage::kAllMarks));
    return true;
  });
}

void SendEndWriteEvent(CStoredDocument& document) {
  // EndWrite returns no status, so the hook answers kDone and no object can end the walk early.
  Walk(document, CEmbeddedStorage::kEndWriteDone, [](CEmbeddedStorage& object) {
    object.EndWrite();
    return FileStatus::kDone;
  });
}

void SendCommitEvent(CStoredDocument& document, FileStatus status, uint16_t kind) {
  Walk(document, CEmbeddedStorage::kCommittedDone, [&](CEmbeddedStorage& object) {
    object.Commit(status, kind);
    return FileStatus::kDone;
  });
}

void SendSaveTimeEvent(CStoredDocument& document) {
  // No object is called; the walk only sets the mark. A later WriteSideStreams then skips
  // BeforeSave for these objects unless the marks are cleared first.
  Walk(document, CEmbeddedStorage::kBeforeSaveDone, [](CEmbeddedStorage&) { return FileStatus::kDone; });
}

void SendDestructionEvent(CStoredDocument& document) {
  // This shares its mark with SendEndWriteEvent, so objects marked here get no EndWrite until the
  // marks are cleared.
  Walk(document, CEmbeddedStorage::kEndWriteDone, [](CEmbeddedStorage&) { return FileStatus::kDone; });
}

}  // namespace scx
