/*
 * Keeps the state that one running application shares: defaults, two foundries prepared on demand,
 * a stack of protection records, type-name atoms and named properties. Construction pushes a first
 * protection record and registers the object with the document file code, which can then reach the
 * top record through GetProtectionSettings and SetProtectionSettings. ReadFileProtectionStream
 * works apart from that stack: it opens a document's storage, parses one stream through a
 * bounds-checked reader and hands the results to the caller's outputs. Destruction withdraws the
 * registration before any state is let go.
 */
#include "document/app/Application.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "core/strings/CodePage.h"
#include "core/strings/DynString.h"
#include "document/app/AppDefaults.h"
#include "storage/ContainerStorage.h"
#include "storage/DocumentStorageCache.h"
#include "storage/RootStorage.h"
#include "storage/Stream.h"

namespace scx {

namespace {

// The enumerator's value is the index here, so the order must match TypeName: kRow is 4 and finds
// "Row". The assertion below compares only the counts and would not notice two swapped names.
constexpr const char* kTypeNames[] = {
    "Frame",   "Header",    "Footer",        "Group",           "Row",        "Cell",     "Connected",  "Footnote",
    "Endnote", "FnCell",    "FnContinuedOn", "FnContinuedFrom", "Story",      "Table",    "SuperTable", "TableHeading",
    "Graphic", "OleObject", "Glossary",      "NoteFrame",       "NoteHeader", "NoteText", "Viewport",   "DropCap",
    "Page",    "GroupFrame"};
static_assert(std::size(kTypeNames) == static_cast<size_t>(CApplication::TypeName::kCount));

constexpr const char kFileProtectionStream[] = "FileProtection";
constexpr uint16_t kStatusNoStream = 2;
constexpr uint16_t kStatusReadError = static_cast<uint16_t>(FileStatus::kFailed);

// Reads the stream's bytes in order; any read past the end fails.
class CProtectionReader {
 public:
  explicit CProtectionReader(CStream& stream) : stream_(stream) {
    // Without a size no bounds check is possible, so the reader starts out failed and refuses
    // every read.
    if (!IsDone(stream_.GetSize(&size_))) failed_ = true;
  }

  bool Failed() const { return failed_; }
  bool AtEnd() const { return position_ >= size_; }

  bool Bytes(void* out, uint32_t length) {
    // position_ never passes size_, so this subtraction cannot wrap, whereas position_ + length
    // could. With size 10 and position 8, a length of 3 exceeds the 2 bytes left and fails before
    // the stream is touched.
    if (failed_ || length > size_ - position_) return Fail();
    uint32_t got = 0;
    if (!IsDone(stream_.Read(out, length, &got)) || got != length) return Fail();
    position_ += length;
    return true;
  }
  // Low byte first, whatever the machine's own order: 0x34 followed by 0x12 gives 0x1234.
  bool Word(uint16_t* out) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    *out = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool Skip(uint32_t length) {
    if (failed_ || length > size_ - position_) return Fail();
    if (!IsDone(stream_.Seek(length, SeekOrigin::kCurrent))) return Fail();
    position_ += length;
    return true;
  }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  CStream& stream_;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  bool failed_ = false;
};

// An 8-bit text: a 16-bit length and its bytes, into a new zero-ended
// buffer when asked for.
bool ReadNarrowText(CProtectionReader& reader, std::unique_ptr<char[]>* out) {
  uint16_t length = 0;
  if (!reader.Word(&length)) return false;
  // An unwanted text must still be passed over, or the next field would be read from the wrong
  // byte.
  if (!out) return reader.Skip(length);
  // A length of 3 takes 4 bytes, with the zero at index 3. A length of 0 gives an empty string,
  // not a null pointer.
  std::unique_ptr<char[]> text(new (std::nothrow) char[length + 1u]);
  if (!text || !reader.Bytes(text.get(), length)) return false;
  text[length] = 0;
  *out = std::move(text);
  return true;
}

// A 16-bit text: a byte length and its bytes; converted into the system
// code page. A text of no length leaves the 8-bit one; an odd byte count
// cannot be 16-bit text and fails.
bool ReadWideText(CProtectionReader& reader, const CCodePage* codePage, std::unique_ptr<char[]>* out) {
  // The stream may end before a 16-bit text; that counts as success and keeps the 8-bit text. A
  // single leftover byte is different: the length word cannot be read and the call fails.
  if (reader.AtEnd()) return true;
  uint16_t bytes = 0;
  if (!reader.Word(&bytes)) return false;
  if (bytes % 2) return false;
  if (!out) return reader.Skip(bytes);
  if (bytes == 0) return true;
  size_t units = bytes / 2u;
  std::vector<uint16_t> wide(units + 1, 0);
  std::vector<uint8_t> raw(bytes);
  if (!reader.Bytes(raw.data(), bytes)) return false;
  for (size_t i = 0; i < units; ++i) wide[i] = static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  // At most two bytes a character, and the terminator.
  size_t room = units * 2 + 1;
  std::unique_ptr<char[]> text(new (std::nothrow) char[room]);
  if (!text) return false;
  // Zero-filling ends the text wherever the conversion stops. In the fallback below, 3 units get 7
  // bytes but fill only indexes 0 to 2.
  std::memset(text.get(), 0, room);
  if (codePage) {
    if (!codePage->FromUnicode(text.get(), room, wide.data(), static_cast<uint16_t>(units), 0, nullptr)) return false;
  } else {
    // Without a code page each unit becomes one byte: 0xE9 is kept as it is, 0x20AC turns into
    // '?'.
    for (size_t i = 0; i < units; ++i) text[i] = static_cast<char>(wide[i] < 0x100 ? wide[i] : '?');
  }
  text[room - 1] = 0;
  // The 8-bit buffer the 16-bit text replaces goes with the assignment.
  *out = std::move(text);
  return true;
}

}  // namespace

CApplication::CApplication() : defaults_(std::make_unique<CAppDefaults>()) {
  // A failed push is not reported. The stack is then empty, GetProtectionSettings returns a
  // default-made result and SetProtectionSettings does nothing.
  PushDefaultFileProtectSettings();
  SetDocumentFileApplication(this);
}

CApplication::~CApplication() {
  // Another application may have registered since; its registration must stay.
  if (GetDocumentFileApplication() == this) SetDocumentFileApplication(nullptr);
  defaults_.reset();
  properties_.Remove(nullptr);
  while (PopSettings()) {}
  documentJustRead_.Release();
  // The scratch foundry goes with the application; the histories of both
  // foundries may outlive it (shut-down holds a count on them).
  scratch_.reset();
  Release(nullptr);
}

CFoundry* CApplication::GetDefaultFoundry() {
  if (!(flags_ & kFlagDefaultFoundryReady)) {
    // The flag is set only after Init succeeds, so a failed set-up is tried again on the next
    // call.
    if (Init(nullptr) != FoundryInitStatus::kOk) return nullptr;
    flags_ |= kFlagDefaultFoundryReady;
  }
  return this;
}

CFoundry* CApplication::GetScratchFoundry() {
  if (scratch_) return scratch_.get();
  auto foundry = std::unique_ptr<CFoundry>(new (std::nothrow) CFoundry());
  // A foundry that fails Init is freed on return and never stored, so ScratchFoundryIfMade cannot
  // show a half-made one.
  if (!foundry || foundry->Init(nullptr) != FoundryInitStatus::kOk) return nullptr;
  scratch_ = std::move(foundry);
  return scratch_.get();
}

void CApplication::TakeDocumentJustRead(CObjRef& into) { into.Attach(documentJustRead_); }

int32_t CApplication::GetTypeNameAtom(TypeName name) {
  auto index = static_cast<size_t>(name);
  // kCount and anything above it have no name and give 0.
  if (index >= std::size(typeNames_)) return 0;
  CAtomString& atom = typeNames_[index];
  if (atom.GetAtom() == kNoAtom) atom.SetText(kTypeNames[index]);
  return atom.GetAtom();
}

CFileProtectSettings* CApplication::TopFileProtectSettings() const {
  // The cast relies on settings_ holding nothing but CFileProtectSettings records; a push of
  // another element type would break it.
  return static_cast<CFileProtectSettings*>(settings_.GetTop());
}

bool CApplication::PushDefaultFileProtectSettings() {
  auto* settings = new (std::nothrow) CFileProtectSettings();
  if (!settings) return false;
  // The record belongs to the stack only once Push succeeds; until then it must be freed here.
  if (settings_.Push(*settings, StackHooks::kSkip)) return true;
  delete settings;
  return false;
}

bool CApplication::PopSettings() {
  CStackElement* top = settings_.Pop(StackHooks::kSkip);
  if (!top) return false;
  delete top;
  return true;
}

uint16_t CApplication::ReadFileProtectionStream(const char* fileName, uint8_t* value,
                                                std::unique_ptr<char[]>* firstText,
                                                std::unique_ptr<char[]>* secondText) {
  if (!fileName) return static_cast<uint16_t>(FileStatus::kEmptyName);
  std::string name(fileName);
  // A storage another caller keeps open stays open after this read.
  bool wasOpen = IsCachedDocumentStorage(name, StorageReuse::kAnyMode, StorageMode::kReadOnly);
  FileStatus status = FileStatus::kDone;
  CContainerStorage* storage = OpenDocumentStorage(name, StorageReuse::kAnyMode, StorageMode::kReadOnly, &status);
  // A missing storage with a done status is turned into a failure, so the caller is not told that
  // the open succeeded.
  if (!storage) return static_cast<uint16_t>(IsDone(status) ? FileStatus::kFailed : status);
  auto closeStorage = [&] {
    if (!wasOpen) CloseDocumentStorage();
  };
  bool exists = false;
  CRootStorage* root = storage->GetRootStorage();
  // A stream the storage cannot even look for counts as absent.
  if (!root || !IsDone(root->Exists(kFileProtectionStream, &exists)) || !exists) {
    closeStorage();
    return kStatusNoStream;
  }
  std::unique_ptr<CStream> stream;
  status = root->OpenStream(kFileProtectionStream, &stream);
  if (IsDone(status) && stream) status = stream->Open(kStreamOpenForRead);
  if (!IsDone(status) || !stream) {
    closeStorage();
    return static_cast<uint16_t>(IsDone(status) ? FileStatus::kFailed : status);
  }

  CProtectionReader reader(*stream);
  const CCodePage* codePage = defaults_ ? defaults_->GetCodePage() : nullptr;
  uint8_t byte = 0;
  std::unique_ptr<char[]> first;
  std::unique_ptr<char[]> second;
  // The operands follow the stream's layout: one byte, two 8-bit texts, two 16-bit texts.
  // Evaluation stops at the first failure. Each 16-bit reader gets the same buffer as its 8-bit
  // partner, so a 16-bit text that is present and not empty wins.
  bool ok = reader.Bytes(&byte, 1) && ReadNarrowText(reader, firstText ? &first : nullptr) &&
            ReadNarrowText(reader, secondText ? &second : nullptr) &&
            ReadWideText(reader, codePage, firstText ? &first : nullptr) &&
            ReadWideText(reader, codePage, secondText ? &second : nullptr);
  // The stream is closed and destroyed before the storage it was opened from.
  stream->Close();
  stream.reset();
  closeStorage();
  // The parse filled only locals, so the caller never sees part of a result: on failure value
  // keeps its old content and the texts are reset.
  if (value && ok) *value = byte;
  if (!ok) {
    if (firstText) firstText->reset();
    if (secondText) secondText->reset();
    return kStatusReadError;
  }
  if (firstText) *firstText = std::move(first);
  if (secondText) *secondText = std::move(second);
  return 0;
}

ProtectionSettings CApplication::GetProtectionSettings() const {
  ProtectionSettings out;
  const CFileProtectSettings* top = TopFileProtectSettings();
  if (!top) return out;
  out.result = static_cast<int16_t>(top->checkResult);
  out.mode = static_cast<int16_t>(top->checkMode);
  out.requirement1 = top->firstRequirement;
  out.requirement2 = top->secondRequirement;
  // A std::string cannot be built from a null pointer, so an empty field is handed out as "".
  // SetProtectionSettings turns "" back into an empty field.
  auto text = [](const char* t) { return std::string(t ? t : ""); };
  out.text1 = text(top->GetFirstText());
  out.text2 = text(top->GetSecondText());
  out.text3 = text(top->GetThirdText());
  return out;
}

void CApplication::SetProtectionSettings(const ProtectionSettings& settings) {
  CFileProtectSettings* top = TopFileProtectSettings();
  if (!top) return;
  // The casts here and in GetProtectionSettings keep the bits: 0xFFFF goes out as -1 and comes
  // back as 0xFFFF.
  top->checkResult = static_cast<uint16_t>(settings.result);
  top->checkMode = static_cast<uint16_t>(settings.mode);
  top->firstRequirement = settings.requirement1;
  top->secondRequirement = settings.requirement2;
  top->SetFirstText(settings.text1.c_str());
  top->SetSecondText(settings.text2.c_str());
  top->SetThirdText(settings.text3.c_str());
}

bool CApplication::GetUserName(uint16_t, uint16_t, std::string&) const {
  // No user-name providers are installed.
  return false;
}

}  // namespace scx
