// A table that an object generates (a table of contents, an index): the
// rows it holds and the scope it was built over. Emptied before it is
// generated again. Objects that generate one answer it through
// CTableGenerator.
#ifndef SCX_TABLE_GENERATEDTABLE_H
#define SCX_TABLE_GENERATEDTABLE_H

#include <cstdint>

namespace scx {

class CDocument;
class CListCursor;

class CGeneratedTable {
 public:
  // What the table was built over; the names that kinds use.
  enum ScopeKind : uint16_t {
    kScopeDivisionAndObject = 1,
    kScopeOptionalDivision = 3,
    kScopeDivision = 4,
    kScopeDivisionSection = 5,
  };
  enum ScopeName : int { kScopeDivisionName, kScopeObjectName, kScopeSectionName, kScopeOtherDivisionName };

  virtual ~CGeneratedTable() = default;
  virtual uint16_t RowCount() const = 0;
  // False when the table has no cell there.
  virtual bool HasCell(uint16_t row, uint16_t column) const = 0;
  // Deletes the rows, or with revision marking marks them deleted.
  virtual void DeleteOrMarkRows(CDocument& document, uint16_t first, uint16_t count, const CListCursor* cursor) = 0;
  // Deletes all text of the cell's story.
  virtual void DeleteCellText(uint16_t row, uint16_t column) = 0;
  virtual uint16_t GetScopeKind() const = 0;
  // The empty text when the name is not set.
  virtual const char* GetScopeName(ScopeName which) const = 0;
};

class CTableGenerator {
 public:
  virtual ~CTableGenerator() = default;
  // None when the object has no table.
  virtual CGeneratedTable* GetGeneratedTable() = 0;
};

}  // namespace scx

#endif
