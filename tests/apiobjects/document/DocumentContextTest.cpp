// The document object's descriptor tables: every entry hosts are told of.
#include "apiobjects/document/DocumentContext.h"

#include <gtest/gtest.h>

namespace scx {
namespace {

size_t CountEntries(const uint16_t* table, uint16_t kind) {
  CTableWalker entries(table, kind);
  size_t n = 0;
  while (entries.Next()) ++n;
  return n;
}

TEST(DocumentContextTablesTest, DeclareEveryEntry) {
  CDocumentContext document;
  EXPECT_EQ(CountEntries(document.ClassTable(), kTableClass), 19u);
  // The 64 rows of the stored table, and 43, which the file commands send
  // around a save.
  EXPECT_EQ(CountEntries(document.PrimitiveTable(), kTablePrimitive), 65u);
  EXPECT_EQ(CountEntries(document.PropertyTable(), kTableProperty), 54u);
  // Only the lock and the view's revision marking may be set while locked.
  CTableWalker properties(document.PropertyTable(), kTableProperty);
  while (const uint16_t* entry = properties.Next()) {
    bool open = entry[0] == kPropDocumentLocked || entry[0] == 196;
    EXPECT_EQ(CTableWalker::PropertyLockFlag(entry), open ? 0 : kBlockedWhenLocked) << entry[0];
  }
}

}  // namespace
}  // namespace scx
