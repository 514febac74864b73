/*
 * Maps object ids to the stream positions of their records, in a B-tree whose pages are records of
 * the same stream. While writing, inserts grow the tree in memory and Write puts it out. While
 * reading, Load takes in the root page alone, and lookups fetch further pages as they need them.
 * Formats before the compact one give each page a fixed-size place as soon as it is made and fill
 * it in at the end; compact formats write nothing until Write, children before parents. The page
 * order follows the format, so an index must be searched under the format it was written in.
 */
#include "storage/ObjectIndex.h"

#include <algorithm>

#include "storage/ObjectFile.h"

namespace scx {

namespace {
// Where a split leaves the entries: 127 stay, the next moves up, 128 go right.
constexpr size_t kSplitLeft = 127;
}  // namespace

CObjectIndex::CObjectIndex(CObjectFile& file, uint16_t format) : file_(file), format_(format) {}

CObjectIndex::~CObjectIndex() = default;

// Destroys every page, so page and entry pointers taken earlier are dead afterwards. The stamp
// table goes too; on reading, the root page fills it again.
void CObjectIndex::Reset(uint16_t format) {
  format_ = format;
  root_ = nullptr;
  pages_.clear();
  byPosition_.clear();
  path_.clear();
  stamps_ = CStampTable();
  pagesRead_ = 0;
}

// This order is part of the file format, because lookups binary-search the stored pages. Compact
// formats compare low first, so ids with the same low stand together; older ones compare high
// first. With a = (high 1, low 9) and b = (high 2, low 3), a comes first in format 10 and b in a
// compact format.
bool CObjectIndex::Less(const CObjectId& a, const CObjectId& b) const {
  if (format_ >= kFirstCompactFormat) return a.low != b.low ? a.low < b.low : a.high < b.high;
  return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// Pages are owned one by one through pages_, so the raw pointers in root_ and in the children
// lists stay valid when that vector grows.
CObjectIndex::Page* CObjectIndex::NewPage() {
  pages_.push_back(std::make_unique<Page>());
  return pages_.back().get();
}

// The place has two uses: the index of the entry when found, else the slot of the child to go down
// to. Child i holds the ids between entries i - 1 and i, so an id above all n entries gives n, the
// last child.
size_t CObjectIndex::SearchPlace(const Page& page, const CObjectId& id, bool& found) const {
  auto it = std::lower_bound(page.entries.begin(), page.entries.end(), id,
                             [this](const Entry& e, const CObjectId& key) { return Less(e.id, key); });
  found = it != page.entries.end() && it->id == id;
  return static_cast<size_t>(it - page.entries.begin());
}

// ---- writing ----

FileStatus CObjectIndex::EnsureRoot() {
  if (root_) return FileStatus::kDone;
  root_ = NewPage();
  // Format 10 keeps the root as the first page of the stream.
  return format_ < kFirstCompactFormat ? ReservePage(*root_) : FileStatus::kDone;
}

// Answers the position and version an existing entry had before, or an untouched Replaced for a
// new id. The tree grows in height only here: when the root splits, a new root takes the median
// and the two halves. In format 10 the two roots then swap positions, and the old root's content
// reaches its new place only with Write.
CObjectIndex::Replaced CObjectIndex::Insert(const CObjectId& id, uint32_t position, uint32_t version,
                                            FileStatus& status) {
  status = FileStatus::kDone;
  Replaced replaced;
  if (!root_) {
    status = EnsureRoot();
    if (!IsDone(status)) return replaced;
  }
  Split split = InsertInto(*root_, Entry{id, position, version}, replaced, status);
  if (split.happened) {
    Page* top = NewPage();
    top->entries.push_back(split.median);
    top->children = {root_, split.right};
    if (format_ < kFirstCompactFormat) {
      FileStatus reserved = ReservePage(*top);
      if (IsDone(status)) status = reserved;
      // The new root takes the old root's place at the front of the stream.
      std::swap(top->position, root_->position);
    }
    root_ = top;
  }
  return replaced;
}

// Goes down to the leaf and handles splits on the way back up. It follows child pointers without
// loading anything, so it needs a tree built in memory, not one whose pages come in on demand.
CObjectIndex::Split CObjectIndex::InsertInto(Page& page, const Entry& entry, Replaced& replaced, FileStatus& status) {
  bool found = false;
  size_t place = SearchPlace(page, entry.id, found);
  if (found) {
    Entry& old = page.entries[place];
    replaced = Replaced{old.position, old.version};
    old.position = entry.position;
    old.version = entry.version;
    return {};
  }
  if (page.IsLeaf()) {
    if (page.entries.size() < kMaxEntries) {
      page.entries.insert(page.entries.begin() + static_cast<ptrdiff_t>(place), entry);
      return {};
    }
    return SplitPage(page, place, entry, nullptr, status);
  }
  Page& child = *page.children[place];
  Split below = InsertInto(child, entry, replaced, status);
  if (below.happened) {
    if (page.entries.size() < kMaxEntries) {
      page.entries.insert(page.entries.begin() + static_cast<ptrdiff_t>(place), below.median);
      page.children.insert(page.children.begin() + static_cast<ptrdiff_t>(place + 1), below.right);
      return {};
    }
    return SplitPage(page, place, below.median, below.right, status);
  }
  // Only a newly added entry can have filled the child; an overwrite leaves its count alone.
  if (replaced.position == kNoPosition && child.entries.size() == kMaxEntries) Rebalance(page, place);
  return {};
}

// Takes a full page plus one entry, 256 in all: 0 to 126 stay, 127 becomes the median, 128 to 255
// go right. An inner page then has 257 children, of which 128 stay and 129 go right, so both
// halves keep one child more than entries. The new right child goes in at place + 1, just after
// the page it was split from.
CObjectIndex::Split CObjectIndex::SplitPage(Page& page, size_t place, const Entry& entry, Page* rightChild,
                                            FileStatus& status) {
  std::vector<Entry> all = std::move(page.entries);
  all.insert(all.begin() + static_cast<ptrdiff_t>(place), entry);
  Page* right = NewPage();
  Split split{true, all[kSplitLeft], right};
  right->entries.assign(all.begin() + kSplitLeft + 1, all.end());
  all.resize(kSplitLeft);
  page.entries = std::move(all);
  if (!page.IsLeaf()) {
    std::vector<Page*> kids = std::move(page.children);
    kids.insert(kids.begin() + static_cast<ptrdiff_t>(place + 1), rightChild);
    right->children.assign(kids.begin() + kSplitLeft + 1, kids.end());
    kids.resize(kSplitLeft + 1);
    page.children = std::move(kids);
  }
  if (format_ < kFirstCompactFormat) {
    FileStatus reserved = ReservePage(*right);
    if (IsDone(status)) status = reserved;
  }
  return split;
}

// A child that has just filled up hands entries to a sibling through the
// separating entry, so that pages split rarely.
void CObjectIndex::Rebalance(Page& parent, size_t place) {
  Page& child = *parent.children[place];
  const size_t n = child.entries.size();
  if (place < parent.entries.size()) {
    Page& right = *parent.children[place + 1];
    // Half the sibling's free room evens the two pages out. With 155 entries on the right, d is
    // 50: the child's last 49 entries and the old separator move over, the child's entry 205
    // becomes the separator, and both pages end with 205. When the sibling has room for fewer than
    // two, d is 0 and the left one is tried.
    size_t d = (kMaxEntries - right.entries.size()) / 2;
    if (d != 0) {
      std::vector<Entry> moved(child.entries.begin() + static_cast<ptrdiff_t>(n - d + 1), child.entries.end());
      moved.push_back(parent.entries[place]);
      right.entries.insert(right.entries.begin(), moved.begin(), moved.end());
      parent.entries[place] = child.entries[n - d];
      child.entries.resize(n - d);
      if (!child.IsLeaf()) {
        size_t kids = child.children.size();
        right.children.insert(right.children.begin(), child.children.begin() + static_cast<ptrdiff_t>(kids - d),
                              child.children.end());
        child.children.resize(kids - d);
      }
      return;
    }
  }
  if (place > 0) {
    Page& left = *parent.children[place - 1];
    size_t d = (kMaxEntries - left.entries.size()) / 2;
    if (d == 0) return;
    // The mirror image: the old separator and the child's first d - 1 entries go to the end of the
    // left page, and entry d - 1 moves up in its place.
    left.entries.push_back(parent.entries[place - 1]);
    left.entries.insert(left.entries.end(), child.entries.begin(),
                        child.entries.begin() + static_cast<ptrdiff_t>(d - 1));
    parent.entries[place - 1] = child.entries[d - 1];
    child.entries.erase(child.entries.begin(), child.entries.begin() + static_cast<ptrdiff_t>(d));
    if (!child.IsLeaf()) {
      left.children.insert(left.children.end(), child.children.begin(),
                           child.children.begin() + static_cast<ptrdiff_t>(d));
      child.children.erase(child.children.begin(), child.children.begin() + static_cast<ptrdiff_t>(d));
    }
  }
}

// Sees only pages already in memory; a child not yet loaded ends the search as if the id were
// absent. Find is the lookup that loads.
CObjectIndex::Entry* CObjectIndex::FindEntry(const CObjectId& id) {
  Page* page = root_;
  while (page) {
    bool found = false;
    size_t place = SearchPlace(*page, id, found);
    if (found) return &page->entries[place];
    if (page->IsLeaf()) return nullptr;
    page = page->children[place];
  }
  return nullptr;
}

void CObjectIndex::SetPosition(const CObjectId& id, uint32_t position) {
  if (Entry* entry = FindEntry(id)) entry->position = position;
}

// Writes the page at the end of the stream at once, so that its place is taken before further
// records are appended. A position must stay below kNoPosition, which stands for none.
FileStatus CObjectIndex::ReservePage(Page& page) {
  uint64_t end = 0;
  FileStatus status = file_.StreamEnd(end);
  if (!IsDone(status)) return status;
  if (end >= kNoPosition) return FileStatus::kWriteFailed;
  page.position = static_cast<uint32_t>(end);
  return WriteOldPage(page);
}

FileStatus CObjectIndex::WriteOldPage(const Page& page) {
  CRecordHeader header;
  header.type = CObjectFile::kOldIndexTag;
  FileStatus status = file_.BeginRecordInPlace(header, page.position, kOldPageBodySize);
  if (!IsDone(status)) return status;
  auto childPosition = [&](size_t i) {
    return page.IsLeaf() || !page.children[i] ? kNoPosition : page.children[i]->position;
  };
  const size_t n = page.entries.size();
  file_.WriteU16(static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) {
    file_.WriteU32(childPosition(i));
    file_.WriteObjectId(page.entries[i].id);
    file_.WriteU32(page.entries[i].position);
  }
  file_.WriteU32(childPosition(n));
  // Pads the page to its full size, so that a rewrite with more entries still fits its place. The
  // last child is already out, so each filler is an empty id, a position and the next child, 14
  // bytes like a real entry.
  for (size_t i = n; i < kMaxEntries; ++i) {
    file_.WriteU32(0);
    file_.WriteU16(0);
    file_.WriteU32(kNoPosition);
    file_.WriteU32(kNoPosition);
  }
  // Packing is off because a shorter body would break the fixed page size.
  return static_cast<FileStatus>(file_.EndRecord(false));
}

// Children go first, since a parent stores their positions and these are known only once they are
// written. The header's id stays null, which keeps the page itself out of the write index.
FileStatus CObjectIndex::WriteNewPage(Page& page, bool isRoot) {
  for (Page* child : page.children) {
    if (!child) continue;
    FileStatus status = WriteNewPage(*child, false);
    if (!IsDone(status)) return status;
  }
  const size_t n = page.entries.size();
  const bool inner = !page.IsLeaf();
  CRecordHeader header;
  header.type = isRoot ? (inner ? kRootInnerType : kRootLeafType) : (inner ? kInnerType : kLeafType);
  header.version = 0;
  // Ten bytes an entry for id and position, two for the count, and on inner pages four for each of
  // the n + 1 children: 100 entries make 1002 bytes on a leaf and 1406 on an inner page.
  uint32_t hint = static_cast<uint32_t>(inner ? n * 14 + 6 : n * 10 + 2);
  if (isRoot) hint += static_cast<uint32_t>(stamps_.Size() * 4 + 2);
  FileStatus status = file_.BeginRecordAt(header, hint);
  if (!IsDone(status)) return status;
  page.position = file_.RecordPosition();
  file_.WriteU16(static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) {
    if (i == 0) {
      file_.WriteObjectId(page.entries[0].id);
    } else {
      file_.WriteRelativeObjectId(page.entries[i].id, page.entries[i - 1].id);
    }
  }
  for (const Entry& entry : page.entries) file_.WriteU32(entry.position);
  if (inner) {
    for (Page* child : page.children) file_.WriteU32(child ? child->position : kNoPosition);
  }
  if (isRoot) {
    file_.WriteU16(static_cast<uint16_t>(stamps_.Size()));
    // Stamp numbers start at 1, not 0.
    for (size_t k = 1; k <= stamps_.Size(); ++k) {
      uint32_t low = 0;
      stamps_.Get(static_cast<uint8_t>(k), low);
      file_.WriteU32(low);
    }
  }
  return static_cast<FileStatus>(file_.EndRecord(true));
}

FileStatus CObjectIndex::Write() {
  FileStatus status = EnsureRoot();
  if (!IsDone(status)) return status;
  if (format_ >= kFirstCompactFormat) return WriteNewPage(*root_, true);
  // Every page has its place already; each is written there in full.
  for (const auto& page : pages_) {
    status = WriteOldPage(*page);
    if (!IsDone(status)) return status;
  }
  return FileStatus::kDone;
}

// ---- reading ----

bool CObjectIndex::Load(uint32_t position) {
  Reset(format_);
  root_ = LoadPage(position, true, kNoPosition);
  return root_ != nullptr;
}

// A page already loaded is answered from byPosition_, so one position has one Page. In compact
// formats a child must lie before its parent, which makes positions fall on the way down and rules
// out loops among newly read pages. A page is entered only after it has parsed whole.
CObjectIndex::Page* CObjectIndex::LoadPage(uint32_t position, bool asRoot, uint32_t parentPosition) {
  if (auto it = byPosition_.find(position); it != byPosition_.end()) return it->second;
  // Pages of the current format follow their children in the stream.
  if (format_ >= kFirstCompactFormat && parentPosition != kNoPosition && position >= parentPosition) return nullptr;
  if (!IsDone(file_.ReadRecordAt(position))) return nullptr;
  const CRecordHeader& header = file_.Record();
  uint32_t type = header.type;
  bool known = format_ >= kFirstCompactFormat ? (asRoot ? type == kRootLeafType || type == kRootInnerType
                                                        : type >= kRootLeafType && type <= kLeafType)
                                              : type == CObjectFile::kOldIndexTag;
  if (!known) return nullptr;
  auto page = std::make_unique<Page>();
  page->position = position;
  if (!ParsePage(*page, type, asRoot)) return nullptr;
  ++pagesRead_;
  Page* made = page.get();
  pages_.push_back(std::move(page));
  byPosition_[position] = made;
  return made;
}

// Takes in the whole page at once, because reading another page replaces the file's current
// record. Counts and positions are checked before use: a position must be none or inside the
// stream. Entry versions are not stored in either page form.
bool CObjectIndex::ParsePage(Page& page, uint32_t type, bool asRoot) {
  const uint64_t size = file_.StreamSize();
  auto inStream = [&](uint32_t position) { return position == kNoPosition || uint64_t{position} < size; };
  uint16_t n = 0;
  if (!file_.ReadU16(n) || n > kMaxEntries) return false;
  page.entries.resize(n);
  if (format_ < kFirstCompactFormat) {
    std::vector<uint32_t> kids(n + 1u, kNoPosition);
    for (uint16_t i = 0; i < n; ++i) {
      Entry& e = page.entries[i];
      if (!file_.ReadU32(kids[i]) || !file_.ReadObjectId(e.id) || !file_.ReadU32(e.position)) return false;
      if (!inStream(kids[i]) || !inStream(e.position)) return false;
    }
    if (!file_.ReadU32(kids[n]) || !inStream(kids[n])) return false;
    // The old page type does not tell leaf from inner, so one real child position decides it.
    bool inner = std::any_of(kids.begin(), kids.end(), [](uint32_t p) { return p != kNoPosition; });
    if (inner) {
      page.childPositions = std::move(kids);
      page.children.assign(n + 1u, nullptr);
    }
    return true;
  }
  for (uint16_t i = 0; i < n; ++i) {
    // Each id is stored relative to the one before, so they can only be read in order.
    bool ok = i == 0 ? file_.ReadObjectId(page.entries[0].id)
                     : file_.ReadRelativeObjectId(page.entries[i].id, page.entries[i - 1].id);
    if (!ok) return false;
  }
  for (Entry& e : page.entries) {
    if (!file_.ReadU32(e.position) || !inStream(e.position)) return false;
  }
  if (type == kRootInnerType || type == kInnerType) {
    page.childPositions.resize(n + 1u);
    for (uint32_t& child : page.childPositions) {
      if (!file_.ReadU32(child) || !inStream(child)) return false;
    }
    page.children.assign(n + 1u, nullptr);
  }
  if (type == kRootLeafType || type == kRootInnerType) {
    uint16_t m = 0;
    if (!file_.ReadU16(m) || m > CStampTable::kMaxEntries) return false;
    std::vector<uint32_t> lows(m);
    for (uint32_t& low : lows) {
      if (!file_.ReadU32(low)) return false;
    }
    // A page of a root type may also turn up as a child; its stamps are read for checking but not
    // entered.
    if (asRoot) {
      for (uint32_t low : lows) stamps_.FindOrAdd(low);
    }
  }
  return true;
}

// Loads the child on first use and keeps the pointer. None comes back for a leaf, an empty slot or
// a page that cannot be read; a failed load is tried again on the next call.
CObjectIndex::Page* CObjectIndex::Child(Page& page, size_t slot) {
  if (page.IsLeaf()) return nullptr;
  if (Page* child = page.children[slot]) return child;
  if (page.childPositions.empty() || page.childPositions[slot] == kNoPosition) return nullptr;
  uint32_t at = page.childPositions[slot];
  // A page that points back at a page on the way down is damaged.
  if (std::find(path_.begin(), path_.end(), at) != path_.end()) return nullptr;
  Page* child = LoadPage(at, false, page.position);
  page.children[slot] = child;
  return child;
}

uint32_t CObjectIndex::Find(const CObjectId& id) {
  path_.clear();
  Page* page = root_;
  while (page) {
    bool found = false;
    size_t place = SearchPlace(*page, id, found);
    if (found) return page->entries[place].position;
    path_.push_back(page->position);
    page = Child(*page, place);
    // Child skips its own check for a pointer it already holds, and AllIds can have linked a
    // longer loop, so the path is checked here as well.
    if (page && std::find(path_.begin(), path_.end(), page->position) != path_.end()) return kNoPosition;
  }
  return kNoPosition;
}

// Loads every page it can reach and skips those that fail. The ids come page by page, not in
// sorted order.
std::vector<CObjectId> CObjectIndex::AllIds() {
  std::vector<CObjectId> ids;
  std::vector<Page*> work;
  std::vector<const Page*> seen;
  if (root_) work.push_back(root_);
  while (!work.empty()) {
    Page* page = work.back();
    work.pop_back();
    if (std::find(seen.begin(), seen.end(), page) != seen.end()) continue;
    seen.push_back(page);
    for (const Entry& e : page->entries) ids.push_back(e.id);
    // The path holds just this page, which stops a page from being its own child; longer loops end
    // at the seen list.
    path_.assign(1, page->position);
    for (size_t slot = 0; slot < page->children.size(); ++slot) {
      if (Page* child = Child(*page, slot)) work.push_back(child);
    }
  }
  return ids;
}

}  // namespace scx
