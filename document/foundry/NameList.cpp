/*
 * Keeps a list of names and carries it to and from a record stream. Writing puts out the count,
 * the entries and an end mark. Reading checks the count against the bytes left, fills a local list
 * and replaces the old names after the whole record has been read. Copying builds new nodes from
 * the text, while moving relinks the existing ones.
 */
#include "document/foundry/NameList.h"

#include <memory>

#include "core/object/ObjectStream.h"

namespace scx {
namespace {

// A name's two words and the entry's closing zero.
constexpr size_t kLeastEntrySize = 6;

}  // namespace

bool ReadNamedEntries(CObjectStream& stream, uint16_t count, CIntrusiveList& list) {
  list.DeleteAll();
  // Refuses an impossible count before any node is made: with 20 bytes left, 20 / 6 allows 3
  // entries, so a count of 4 fails.
  if (count > stream.ReadBody().Remaining() / kLeastEntrySize) return false;
  for (uint16_t i = 0; i < count; ++i) {
    auto node = std::make_unique<CNamedListNode>();
    if (!node->ReadInit(stream)) {
      list.DeleteAll();
      return false;
    }
    // The list owns the node from here on; until then a failed read frees it through the
    // unique_ptr.
    list.Append(node.release());
  }
  return true;
}

void MoveAllNodes(CIntrusiveList& from, CIntrusiveList& to) {
  to.DeleteAll();
  while (CListNode* node = from.First()) {
    // A node has one set of links, so it must leave the old list before joining the new one.
    from.Remove(node);
    to.Append(node);
  }
}

void WriteNamedEntries(CObjectStream& stream, const CIntrusiveList& list) {
  stream.WriteU16(list.Count());
  for (CListNode* node = list.First(); node; node = node->GetNext()) static_cast<CNamedListNode*>(node)->Write(stream);
}

void CopyNamedEntries(const CIntrusiveList& from, CIntrusiveList& to) {
  to.DeleteAll();
  for (CListNode* node = from.First(); node; node = node->GetNext()) {
    auto copy = std::make_unique<CNamedListNode>();
    copy->InitWithText(static_cast<CNamedListNode*>(node)->GetName());
    to.Append(copy.release());
  }
}

void CNameList::CopyFrom(const CNameList& other) {
  // Copied separately because it is the count from the last read and does not follow later
  // additions.
  countRead_ = other.countRead_;
  CopyNamedEntries(other.names_, names_);
}

void CNameList::Write(CObjectStream& stream) const {
  WriteNamedEntries(stream, names_);
  stream.WriteEndOfBlocks();
}

bool CNameList::Read(CObjectStream& stream) {
  uint16_t count = 0;
  CIntrusiveList read;
  if (!stream.ReadU16(count) || !ReadNamedEntries(stream, count, read) || !stream.SkipExtensionBlocks()) return false;
  MoveAllNodes(read, names_);
  countRead_ = count;
  return true;
}

CNamedListNode* CNameList::AddName(const char* text) {
  auto node = std::make_unique<CNamedListNode>();
  node->InitWithText(text);
  return static_cast<CNamedListNode*>(names_.Append(node.release()));
}

}  // namespace scx
