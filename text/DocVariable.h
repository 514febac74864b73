// What a document-variable element shows: a value the document knows about
// itself (its file, information fields, counts, authors, stored versions),
// computed each time the text is read. The element keeps only the code of
// the variable and a name.
#ifndef SCX_TEXT_DOCVARIABLE_H
#define SCX_TEXT_DOCVARIABLE_H

#include <cstdint>

namespace scx {

class CDynString;
class CTextPosition;

// Variable codes the values are read for; others show nothing.
enum DocVariableId : uint16_t {
  kDocVarInfoField = 1,
  kDocVarFileTitle = 2,
  kDocVarFileDirectory = 3,
  kDocVarStoredTitle = 4,
  kDocVarDescription = 5,
  kDocVarCreated = 6,
  kDocVarRevised = 7,
  kDocVarEditMinutes = 8,
  kDocVarListEntries = 9,
  kDocVarWords = 10,
  kDocVarCharacters = 11,
  kDocVarFileSize = 12,
  kDocVarDivision = 13,
  kDocVarSection = 14,
  kDocVarVersionAuthor = 15,
  kDocVarVersionCreated = 16,
  kDocVarVersionInitials = 17,
  kDocVarVersionName = 18,
  kDocVarVersionCount = 19,
  kDocVarVersionNames = 20,
  kDocVarVersionEditors = 21,
  kDocVarDivisionKind = 22,
  kDocVarVersionRevised = 23,
  kDocVarVersionEditor = 24,
  kDocVarSecondText = 25,
  kDocVarInfoName = 26,
  kDocVarLastAuthor = 27,
  kDocVarOtherAuthors = 28,
  kDocVarVersionNumber = 29,
};

// String resources the values use.
constexpr uint32_t kNotShownText = 10027;
constexpr uint32_t kUntitledText = 6053;
constexpr uint32_t kNoAuthorInitialsText = 10069;

// Empties out and puts there the value of the element at the position;
// nothing outside a document or without its user-interface record.
void FormatDocVariable(const CTextPosition& position, CDynString& out);
// The variable code and the name text of an element's record.
uint16_t DocVariableCode(const uint8_t* record);
const char* DocVariableName(const uint8_t* record);

}  // namespace scx

#endif
