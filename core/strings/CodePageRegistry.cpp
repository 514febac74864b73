/*
 * Keeps one process-wide list of code-page objects and hands out plain pointers to them, building
 * an object the first time a lookup finds none. GetCodePageObject is the path that system and
 * default requests take: it searches by page number, then by script flags, and only then creates.
 * The system page number is computed once and cached beside the list, while the default page
 * depends on an installed query that is asked again on each request.
 */
#include "core/strings/CodePageRegistry.h"

#include <new>
#include <optional>
#include <vector>

#include "core/strings/CodePage.h"
#include "core/strings/DoubleByteCodePage.h"
#include "core/strings/SingleByteCodePage.h"
#include "core/strings/UnicodeCodePage.h"
#include "platform/Settings.h"

namespace scx {
namespace {

constexpr uint16_t kFallbackCodePage = 1252;

// Objects in creation order; they live until the library unloads.
std::vector<std::unique_ptr<CCodePage>>& Registry() {
  static std::vector<std::unique_ptr<CCodePage>> registry;
  return registry;
}

// Empty until the first request; ResetCodePageRegistry empties it again.
std::optional<uint16_t> g_system_code_page;
UnicodeTextQuery g_unicode_text_query = nullptr;

bool UnicodeTextWanted() { return g_unicode_text_query && g_unicode_text_query(); }

template <typename T>
std::unique_ptr<CCodePage> Make() {
  // When there is no memory for the object this gives null instead of throwing, and
  // GetCodePageObject then returns null without adding an entry.
  return std::unique_ptr<CCodePage>(new (std::nothrow) T());
}

}  // namespace

bool IsSupportedCodePage(uint16_t codePage) {
  switch (codePage) {
    case 874:
    case 932:
    case 949:
    case 950:
    case 1200:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
      return true;
    default:
      return false;
  }
}

uint16_t SystemCodePageFromAnsi(uint16_t ansiCodePage) {
  return IsSupportedCodePage(ansiCodePage) ? ansiCodePage : kFallbackCodePage;
}

uint16_t GetSystemCodePage() {
  if (!g_system_code_page) g_system_code_page = SystemCodePageFromAnsi(platform::SystemCodePage());
  return *g_system_code_page;
}

void ResetCodePageRegistry() {
  // Pointers handed out earlier dangle after this. The installed text query is kept.
  Registry().clear();
  g_system_code_page.reset();
}

void SetUnicodeTextQuery(UnicodeTextQuery query) { g_unicode_text_query = query; }

uint16_t GetDefaultTextCodePage() {
  if (UnicodeTextWanted()) return 1200;
  uint16_t system = GetSystemCodePage();
  // A system on 932 gets 1252 as its default for 8-bit text, while GetSystemCodePage still answers
  // 932.
  return system == 932 ? kFallbackCodePage : system;
}

uint16_t GetJapaneseCodePage() { return 932; }

CCodePage* GetCodePageObject(uint16_t codePage, uint16_t flags) {
  auto& registry = Registry();
  CCodePage* found = nullptr;
  for (auto& page : registry) {
    if (page->GetCodePage() == codePage) {
      found = page.get();
      break;
    }
  }
  if (!found && flags) {
    for (auto& page : registry) {
      // One shared bit is enough and the oldest match wins: asking for 950 with kScriptDoubleByte
      // returns the 932 object when that is the only one made so far.
      if (page->GetScriptFlags() & flags) {
        found = page.get();
        break;
      }
    }
  }
  if (found) {
    found->AddScriptFlags(flags);
    return found;
  }
  std::unique_ptr<CCodePage> made = CreateCodePageObject(codePage);
  if (!made) return nullptr;
  made->AddScriptFlags(flags);
  // The list holds pointers, so its growth does not move objects already handed out.
  registry.push_back(std::move(made));
  return registry.back().get();
}

CCodePage* GetSystemCodePageObject() { return GetCodePageObject(GetSystemCodePage(), kScriptSystem); }

CCodePage* GetDefaultCodePageObject() {
  bool unicode = UnicodeTextWanted();
  return GetCodePageObject(GetDefaultTextCodePage(), unicode ? kScriptUnicodeText : kScriptEightBitText);
}

std::unique_ptr<CCodePage> CreateCodePageObject(uint16_t codePage) {
  if (codePage == 1200 || codePage == 10646) return Make<CUnicodeCodePage>();
  if (codePage == 0) return nullptr;
  return NewCodePageByNumber(codePage);
}

std::unique_ptr<CCodePage> NewCodePageByNumber(uint16_t codePage) {
  switch (codePage) {
    case 874:
      return Make<CCodePage874>();
    case 932:
      return Make<CDoubleByteCodePage>();
    case 949:
      return Make<CCodePage949>();
    case 950:
      return Make<CCodePage950>();
    case 1250:
      return Make<CCodePage1250>();
    case 1251:
      return Make<CCodePage1251>();
    case 1252:
      return Make<CCodePage1252>();
    case 1253:
      return Make<CCodePage1253>();
    case 1254:
      return Make<CCodePage1254>();
    default:
      return nullptr;
  }
}

}  // namespace scx
