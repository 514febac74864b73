// The process-wide registry of code-page objects (one object per code page,
// made on first request and kept until the library unloads) and the system
// and default code pages.
#ifndef SCX_CORE_STRINGS_CODEPAGEREGISTRY_H
#define SCX_CORE_STRINGS_CODEPAGEREGISTRY_H

#include <cstdint>
#include <memory>

namespace scx {

class CCodePage;

// The system's 8-bit code page, computed once: the platform's ANSI code page
// when the engine supports it, else 1252.
uint16_t GetSystemCodePage();
// Forgets the system code page and every object, so that the next request
// reads the setting again. For a process whose settings change under it (a
// test); no object of the registry may be in use.
void ResetCodePageRegistry();
// The same without the cache, from a given ANSI code page.
uint16_t SystemCodePageFromAnsi(uint16_t ansiCodePage);
bool IsSupportedCodePage(uint16_t codePage);

// Whether the application's text is 16-bit: the application defaults answer
// it once they exist; until one is installed the answer is no.
using UnicodeTextQuery = bool (*)();
void SetUnicodeTextQuery(UnicodeTextQuery query);

uint16_t GetDefaultTextCodePage();
uint16_t GetJapaneseCodePage();

// The object for a code page, made on first use; flags (kScript...) are ORed
// into its script flags. Without an object of that page, flags may select an
// existing object of another page. Null when the code page has no class.
CCodePage* GetCodePageObject(uint16_t codePage, uint16_t flags);
// GetCodePageObject(GetSystemCodePage(), kScriptSystem): the system code page object.
CCodePage* GetSystemCodePageObject();
CCodePage* GetDefaultCodePageObject();

// New objects, owned by the caller; null for a code page without a class.
std::unique_ptr<CCodePage> CreateCodePageObject(uint16_t codePage);
std::unique_ptr<CCodePage> NewCodePageByNumber(uint16_t codePage);

}  // namespace scx

#endif
