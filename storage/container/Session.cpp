// Sessions, metahandler registration and error reporting.
#include "storage/container/Session.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "storage/container/Records.h"

namespace scx::container {

// Passes errors to the client's handler, routes memory through the client's callbacks, and starts
// and ends sessions. Report hands over at most six inserts as terminated copies that live until
// the handler returns, with one call per count because the handler takes variable arguments. Fail
// reports and then throws CallAbort, which RunCall catches at the exported functions. StartSession
// builds the session inside a block from the client's allocator, and EndSession disposes of the
// open containers before giving that block back. AddMessageInserts expands the marks of a message
// in place.
void Report(Session* session, CMErrorNbr code, std::initializer_list<std::string_view> inserts) {
  if (!session || !session->errorHandler) return;
  constexpr size_t kMaxInserts = 6;
  std::string texts[kMaxInserts];
  const char* p[kMaxInserts] = {};
  size_t n = 0;
  for (std::string_view insert : inserts) {
    if (n == kMaxInserts) break;
    texts[n].assign(insert);
    p[n] = texts[n].c_str();
    ++n;
  }
  CMErrorHandler h = session->errorHandler;
  switch (n) {
    case 0:
      h(code);
      break;
    case 1:
      h(code, p[0]);
      break;
    case 2:
      h(code, p[0], p[1]);
      break;
    case 3:
      h(code, p[0], p[1], p[2]);
      break;
    case 4:
      h(code, p[0], p[1], p[2], p[3]);
      break;
    case 5:
      h(code, p[0], p[1], p[2], p[3], p[4]);
      break;
    default:
      h(code, p[0], p[1], p[2], p[3], p[4], p[5]);
      break;
  }
}

void Fail(Session* session, CMErrorNbr code, std::initializer_list<std::string_view> inserts) {
  Report(session, code, inserts);
  throw CallAbort{};
}

void FailAllocation(Session* session, Container* container, CMErrorNbr code) {
  if (container) FailIn(container, code);
  Fail(session, code);
}

std::string DecimalText(int64_t value) { return std::to_string(value); }

std::string HexText(uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The body runs at least once, so 0 gives "0". Digits go in at the front, lowest first: 0x1F
  // puts down F, then 1 before it, giving "1F".
  do {
    out.insert(out.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value);
  return out;
}

void* SessionAllocate(Session* session, size_t size) {
  // A size beyond 32 bits is refused here, before the cast to CMSize.
  if (!session || !session->allocator || size > UINT32_MAX) return nullptr;
  return session->allocator(static_cast<CMSize>(size), session->refCon);
}

void SessionFree(Session* session, void* block) {
  if (session && session->deallocator && block) session->deallocator(block, session->refCon);
}

Session* ValidSession(CMSession handle) {
  Session* s = ToSession(handle);
  // A live record points to itself: the constructor sets self and EndSession clears it.
  return s && s->self == s ? s : nullptr;
}

Session* StartSession(CMMetaHandler metaHandler, CMRefCon sessionRefCon) {
  if (!metaHandler) return nullptr;
  // Fetched first because later failures are reported through it. No session exists yet, so it is
  // called directly; without it the start fails silently.
  auto report = reinterpret_cast<CMErrorHandler>(metaHandler(nullptr, "CMLib:ReportError"));
  if (!report) return nullptr;
  auto allocator = reinterpret_cast<CMAllocMemoryHandler>(metaHandler(nullptr, "CMLib:AllocMemory"));
  auto deallocator = reinterpret_cast<CMFreeMemoryHandler>(metaHandler(nullptr, "CMLib:FreeMemory"));
  if (!allocator || !deallocator) {
    report(kErrNoAllocator);
    return nullptr;
  }
  void* p = allocator(sizeof(Session), sessionRefCon);
  if (!p) {
    report(kErrNoSessionMemory);
    return nullptr;
  }
  // The record gets its own address because the allocator of its metaHandlers table must name the
  // session. The handlers are set afterwards, since construction initializes those fields to null.
  Session* s = new (p) Session(static_cast<Session*>(p));
  s->allocator = allocator;
  s->deallocator = deallocator;
  s->errorHandler = report;
  s->refCon = sessionRefCon;
  return s;
}

void EndSession(Session* s, bool closeOpenContainers) {
  // Every container and the session are freed even when a report unwinds to
  // a guarded call; the first such unwinding goes on once all is freed.
  std::exception_ptr pending;
  while (Container* c = s->lastContainer) {
    try {
      if (closeOpenContainers) {
        CloseContainerRecord(c);
      } else {
        ReportIn(c, kErrOpenAtEndSession);
      }
    } catch (const CallAbort&) {
    } catch (...) {
      if (!pending) pending = std::current_exception();
    }
    // A container still last in the list after the close or report is discarded here, so the loop
    // can move on to the one before it.
    if (s->lastContainer == c) {
      c->streamOpen = false;  // thrown away unwritten, its stream left to the client
      FreeContainer(c);
    }
  }
  // Copied out because the record is destroyed before its block is handed back.
  CMFreeMemoryHandler deallocator = s->deallocator;
  CMRefCon refCon = s->refCon;
  s->self = nullptr;
  // Frees the metaHandlers table through this session's deallocator, so it must run while the
  // record's block still exists.
  s->~Session();
  deallocator(s, refCon);
  if (pending) std::rethrow_exception(pending);
}

namespace {

// The inserts a message asks for: one more than its highest mark.
size_t InsertsAsked(const std::string& text) {
  size_t count = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '^' || !std::isdigit(static_cast<unsigned char>(text[i + 1]))) continue;
    size_t n = 0;
    size_t j = i + 1;
    // Stops once n reaches 1000, so n is at most 9999 and cannot overflow.
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && n < 1000)
      n = n * 10 + (text[j++] - '0');
    // Gaps count too: a text with only ^0 and ^2 asks for 3, because the argument for ^1 must be
    // stepped over.
    if (n + 1 > count) count = n + 1;
  }
  return count;
}

}  // namespace

void AddMessageInserts(char* buffer, size_t bufferSize, va_list inserts) {
  if (!buffer || bufferSize == 0) return;
  // The result is written over buffer, so the marks are read from a copy.
  std::string text(buffer, strnlen(buffer, bufferSize));
  std::vector<const char*> args(InsertsAsked(text));
  va_list list;
  va_copy(list, inserts);
  // Arguments can only be fetched in order, while marks may repeat or come in any order, so all
  // are collected first. The caller must pass a const char* for each number up to the highest
  // mark.
  for (const char*& a : args) a = va_arg(list, const char*);
  va_end(list);
  size_t produced = 0;
  // Keeps one byte for the terminator; text that does not fit is cut off.
  const size_t limit = bufferSize - 1;
  auto put = [&](char ch) {
    if (produced < limit) buffer[produced++] = ch;
  };
  for (size_t i = 0; i < text.size() && produced < limit; ++i) {
    if (text[i] == '^' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      size_t n = 0;
      size_t j = i + 1;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && n < 1000)
        n = n * 10 + (text[j++] - '0');
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      // A null insert expands to nothing. Inserted text is not scanned again: "^1: ^0" with "a"
      // and "^0" becomes "^0: a".
      if (n < args.size() && args[n]) {
        for (const char* p = args[n]; *p; ++p) put(*p);
      }
      // The loop's own increment then lands on the first character after the mark.
      i = j - 1;
      continue;
    }
    put(text[i]);
  }
  buffer[produced] = '\0';
}

}  // namespace scx::container
