// The object index of an object stream: a B-tree of pages of up to 255
// entries mapping object ids to the position of the newest record written for
// them. Its pages are records of the same stream: variable-size pages written
// after all objects in the current format, fixed 'ONdx' pages written in
// place as the tree grows in format 10 and earlier.
#ifndef SCX_STORAGE_OBJECTINDEX_H
#define SCX_STORAGE_OBJECTINDEX_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/object/ObjectId.h"
#include "core/object/ObjectStream.h"
#include "storage/FileStatus.h"

namespace scx {

class CObjectFile;

class CObjectIndex {
 public:
  static constexpr uint16_t kMaxEntries = 255;
  static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
  // Record types of the current format's pages.
  static constexpr uint16_t kRootLeafType = 0xFFFB;
  static constexpr uint16_t kRootInnerType = 0xFFFC;
  static constexpr uint16_t kInnerType = 0xFFFD;
  static constexpr uint16_t kLeafType = 0xFFFE;
  // Body of a format-10 page: count, 255 groups of 14 bytes, last child.
  static constexpr uint32_t kOldPageBodySize = 2 + kMaxEntries * 14 + 4;

  struct Entry {
    CObjectId id;
    uint32_t position = kNoPosition;
    uint32_t version = 0;  // kept in memory only
  };

  struct Page {
    uint32_t position = kNoPosition;
    std::vector<Entry> entries;
    // Empty for a leaf; else entries.size() + 1 slots, each a page loaded or
    // made here (child) or, until loaded, its stream position.
    std::vector<Page*> children;
    std::vector<uint32_t> childPositions;
    bool IsLeaf() const { return children.empty(); }
  };

  struct Replaced {
    uint32_t position = kNoPosition;
    uint32_t version = 0;
  };

  CObjectIndex(CObjectFile& file, uint16_t format);
  ~CObjectIndex();
  CObjectIndex(const CObjectIndex&) = delete;
  CObjectIndex& operator=(const CObjectIndex&) = delete;

  // Forgets every page and the stamp table; the key order follows the format.
  void Reset(uint16_t format);
  uint16_t Format() const { return format_; }

  // Writing. Ensure root makes the empty root (in format 10 it reserves its
  // page at the end of the stream at once); 0 or a file status.
  FileStatus EnsureRoot();
  // Enters the id at the position; answers what it replaced (-1 and 0 when
  // the id is new). A format-10 page made by the insertion is reserved at the
  // end of the stream; status holds the first failure of that.
  Replaced Insert(const CObjectId& id, uint32_t position, uint32_t version, FileStatus& status);
  void SetPosition(const CObjectId& id, uint32_t position);
  // Writes the pages; afterwards RootPosition names the root page.
  FileStatus Write();
  uint32_t RootPosition() const { return root_ ? root_->position : kNoPosition; }

  // Reading: builds the root from the page record at the position; false
  // when that record is no root page.
  bool Load(uint32_t position);
  // The record position of the id, -1 when absent or when a page on the path
  // cannot be read.
  uint32_t Find(const CObjectId& id);
  // Every id of the index, loading each page that can be read once.
  std::vector<CObjectId> AllIds();

  CStampTable& Stamps() { return stamps_; }
  const CStampTable& Stamps() const { return stamps_; }
  const Page* Root() const { return root_; }
  // Pages read from the stream so far (each is read once).
  size_t PagesRead() const { return pagesRead_; }

  bool Less(const CObjectId& a, const CObjectId& b) const;

 private:
  struct Split {
    bool happened = false;
    Entry median;
    Page* right = nullptr;
  };

  Page* NewPage();
  size_t SearchPlace(const Page& page, const CObjectId& id, bool& found) const;
  Split InsertInto(Page& page, const Entry& entry, Replaced& replaced, FileStatus& status);
  Split SplitPage(Page& page, size_t place, const Entry& entry, Page* rightChild, FileStatus& status);
  void Rebalance(Page& parent, size_t place);
  Entry* FindEntry(const CObjectId& id);

  FileStatus ReservePage(Page& page);
  FileStatus WriteOldPage(const Page& page);
  FileStatus WriteNewPage(Page& page, bool isRoot);

  Page* LoadPage(uint32_t position, bool asRoot, uint32_t parentPosition);
  // The page in the child slot, loaded on demand; none when it cannot be read.
  Page* Child(Page& page, size_t slot);
  bool ParsePage(Page& page, uint32_t type, bool asRoot);

  CObjectFile& file_;
  uint16_t format_;
  Page* root_ = nullptr;
  std::vector<std::unique_ptr<Page>> pages_;
  std::unordered_map<uint32_t, Page*> byPosition_;
  std::vector<uint32_t> path_;
  CStampTable stamps_;
  size_t pagesRead_ = 0;
};

}  // namespace scx

#endif
