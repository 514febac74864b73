// An object stream over records kept in memory: each record is its header
// fields and its body bytes, as the object file would store them unpacked.
// Text fields are stored in their 8-bit form only.
#ifndef SCX_TESTS_SUPPORT_BYTESTREAM_H
#define SCX_TESTS_SUPPORT_BYTESTREAM_H

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"
#include "core/strings/AtomTable.h"

namespace scx::testing {

class ByteStream : public CObjectStream {
 public:
  struct Record {
    CStreamRecord header;
    std::vector<uint8_t> body;
  };

  explicit ByteStream(uint16_t format = kCurrentFormat, CObjectOwner* owner = nullptr)
      : format_(format), owner_(owner) {}

  uint16_t FormatVersion() const override { return format_; }
  CObjectOwner* GetStreamOwner() override { return owner_; }
  void SetStreamOwner(CObjectOwner* owner) override { owner_ = owner; }
  CObjectManager* GetObjectManager() override { return manager ? manager : CObjectStream::GetObjectManager(); }
  uint16_t WriterVersion() const override { return writerVersion; }
  uint16_t HeaderRevision() const override { return revision; }

  // Loads the newest record of the handle's id through the reader hook.
  void ReadObject(CObjectHandle& handle) override {
    for (size_t i = records.size(); i-- > 0;) {
      if (!(records[i].header.id == handle.Id())) continue;
      OpenRecord(i);
      if (reader) reader(*this, handle);
      return;
    }
  }

  uint16_t BeginRecord(uint32_t tag, CPersistentObject& object, uint32_t sizeHint = 0) override {
    return BeginRecordInFormat(tag, object.GetClassId(), object, sizeHint);
  }
  uint16_t BeginRecordInFormat(uint32_t tag, uint16_t classCode, CPersistentObject& object,
                               uint32_t sizeHint = 0) override {
    if (inRecord_) return kStreamShortRecord;
    inRecord_ = true;
    writing_ = Record{};
    writing_.header.type = format_ >= kFirstCompactFormat ? classCode : tag;
    if (CObjectHandle* handle = object.Handle()) writing_.header.id = handle->Id();
    writing_.header.storedCount = static_cast<uint32_t>(object.StoredCount());
    writing_.header.versionStamp = object.Entry() ? object.Entry()->versionNumber : 0;
    writing_.header.bodyLength = sizeHint;
    return kStreamOk;
  }
  uint16_t EndRecord(bool = true) override {
    if (!inRecord_) return kStreamShortRecord;
    inRecord_ = false;
    writing_.header.bodyLength = static_cast<uint32_t>(writing_.body.size());
    records.push_back(std::move(writing_));
    writing_ = Record{};
    return kStreamOk;
  }
  std::vector<uint8_t>& WriteBody() override { return writing_.body; }
  CStampTable* WriteStampTable() override { return format_ >= kFirstCompactFormat ? &stamps : nullptr; }

  void WriteString(const char* text) override { WriteTextField(text, text ? std::strlen(text) : 0); }
  void WriteTextField(const char* text, size_t length) override {
    WriteU16(static_cast<uint16_t>(2 + length));
    WriteU16(static_cast<uint16_t>(length));
    WriteBytes(text, length);
  }
  void WriteAtomString(int32_t atom) override { WriteString(atom == kNoAtom ? nullptr : GetAtomText(atom)); }
  void WriteAtomStringPair(int32_t first, int32_t) override { WriteAtomString(first); }
  void WriteChar(uint16_t ch) override { WriteU16(ch); }
  size_t StringFieldSize(const char* text) override { return 4 + (text ? std::strlen(text) : 0); }
  size_t AtomFieldSize(int32_t atom) override { return StringFieldSize(atom == kNoAtom ? nullptr : GetAtomText(atom)); }
  size_t AtomStringPairFieldSize(int32_t first, int32_t) override { return AtomFieldSize(first); }

  const CStreamRecord& CurrentRecord() const override { return current_; }
  ByteReader& ReadBody() override { return body_; }
  const CStampTable* ReadStampTable() const override { return format_ >= kFirstCompactFormat ? &stamps : nullptr; }

  bool ReadAtomString(int32_t& atom) override {
    atom = kNoAtom;
    std::string text;
    if (!ReadText(text)) return false;
    // A text of NUL characters is empty as written back: it reads as none,
    // or a value read would differ from the same value read again.
    if (!text.empty() && text[0] != '\0') atom = InternAtom(text.c_str());
    return true;
  }
  bool ReadAtomStringPair(int32_t& first, int32_t& second) override {
    second = kNoAtom;
    return ReadAtomString(first);
  }
  bool ReadStringLimited(char* buffer, size_t size) override {
    std::string text;
    bool ok = ReadText(text);
    if (buffer && size) {
      size_t n = std::min(text.size(), size - 1);
      std::memcpy(buffer, text.data(), n);
      buffer[n] = 0;
    }
    return ok;
  }

  // Makes record i the current one, its body ready to read.
  void OpenRecord(size_t i) {
    current_ = records.at(i).header;
    body_ = ByteReader(records.at(i).body);
  }
  // Reads the given body as a record of the given header.
  void OpenBody(const std::vector<uint8_t>& body, const CStreamRecord& header = {}) {
    scratch_ = body;
    current_ = header;
    body_ = ByteReader(scratch_);
  }
  const std::vector<uint8_t>& LastBody() const { return records.back().body; }

  std::vector<Record> records;
  CStampTable stamps;
  CObjectManager* manager = nullptr;
  // Header values a reader may ask for.
  uint16_t writerVersion = 0;
  uint16_t revision = 0;
  // Turns the open record into an object for the handle (the registry's
  // reading creators, or a test's own).
  std::function<void(ByteStream&, CObjectHandle&)> reader;

 private:
  bool ReadText(std::string& text) {
    uint16_t length = 0, count = 0;
    if (!ReadU16(length) || !ReadU16(count)) return false;
    if (length < 2) return ReadBody().Skip(ReadBody().Remaining() + 1);
    std::vector<char> bytes(length - 2u);
    if (!ReadBytes(bytes.data(), bytes.size())) return false;
    if (count) text.assign(bytes.begin(), bytes.end());
    return true;
  }

  uint16_t format_;
  CObjectOwner* owner_;
  bool inRecord_ = false;
  Record writing_;
  CStreamRecord current_;
  ByteReader body_;
  std::vector<uint8_t> scratch_;
};

// The byte parts one after another, as expected record bodies are written.
inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace scx::testing

#endif
