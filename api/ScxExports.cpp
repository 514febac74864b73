// The exported functions. Each resolves the host's reference, holds a count
// on it for the duration of the call and hands the work to the reference
// layer; nothing thrown inside the engine leaves through them.
#include <cstring>
#include <initializer_list>
#include <span>

#include "ScxApi.h"
#include "ScxExport.h"
#include "api/ApiInstance.h"
#include "api/ApiReference.h"
#include "core/object/ObjRef.h"
#include "platform/HandleTable.h"
#include "platform/Heap.h"
#include "routing/ProtocolIds.h"

using namespace scx;

namespace {

using platform::Handle32;
using platform::HandleKind;
using platform::HandleTable;

// The longest exports pass eight pairs; this sizes the pair array of HostCall and stops its loop.
constexpr size_t kMostPairs = 8;

// Host words are pointer-wide while ids and types are 16 bits. The upper bits are dropped without
// complaint, so 0x10002 counts as 2.
uint16_t Low16(intptr_t word) { return static_cast<uint16_t>(word); }

// What an export answers the host for an outcome.
int32_t Answer(bool done) { return done ? 1 : 0; }

// Hosts receive 32-bit handles; a wider value was never handed out.
Handle32 HandleOf(uintptr_t word) { return word > UINT32_MAX ? platform::kNoHandle : static_cast<Handle32>(word); }
// The pointer type only carries the handle number and is not dereferenced.
Handle32 HandleOf(SCXREF ref) { return HandleOf(reinterpret_cast<uintptr_t>(ref)); }
SCXREF RefOf(Handle32 handle) { return reinterpret_cast<SCXREF>(static_cast<uintptr_t>(handle)); }

// The reference a host names, or null before start-up, after shut-down and
// for a name that was never handed out or whose counts the host gave back.
CApiReference* Resolve(SCXREF ref) {
  // With no instance, no lookup is made, so a name kept from before a shut-down is refused here.
  if (!CApiInstance::Current() || !ref) return nullptr;
  // The lookup adds no count. A caller that goes on to run a request needs HostCall to keep the
  // reference alive.
  return CApiReference::FromHostHandle(HandleOf(ref));
}

// One host call: the reference held for its duration and its argument
// pairs in the engine's form (objects resolved from their host handles).
class HostCall {
 public:
  // `words` alternates value and type: {v1, t1, v2, t2}. A failed construction shows only as a
  // null Reference(), which callers must test before they use the pairs. Kind and operation matter
  // just for spotting the callback open, so the callers that leave them out get ordinary pair
  // handling.
  HostCall(SCXREF ref, std::initializer_list<intptr_t> words, uint16_t kind = 0, intptr_t operation = 0)
      : reference_(Resolve(ref)) {
    if (!reference_) return;
    // If the host gives back its last count while the request runs, this one keeps the reference
    // alive until ExecuteRequest has stored the error word in it.
    hold_.Assign(reference_);
    const intptr_t* word = words.begin();
    // The callback open's table and host value are pointer-sized words:
    // the request carries 32-bit handles of them, good for this call.
    const size_t hostWords = kind == kRequestCommand && Low16(operation) == kCommandCallbackOpen ? 2 : 0;
    // The first test needs a whole pair, so a lone last word is ignored; the second keeps the
    // writes inside pairs_.
    for (size_t i = 0; i + 1 < words.size() && count_ < kMostPairs; i += 2) {
      RequestPair pair{word[i], Low16(word[i + 1])};
      if (count_ < hostWords) {
        // The pair's own type is not looked at for these words: whatever the host passed, the
        // request gets a long that holds the handle. The handle is noted in wordHandles_ so that
        // the destructor can remove it.
        Handle32 handle = HandleTable::Instance().Add(reinterpret_cast<void*>(pair.value), HandleKind::kHostWord);
        wordHandles_[count_] = handle;
        pair = RequestPair{static_cast<intptr_t>(handle), kValueLong};
      } else if (!TranslatePair(pair)) {
        // Set while reference_ still points to the object, so that the host can read the reason
        // through SCXGetError. The null that follows makes the export answer failure without
        // routing anything.
        reference_->SetErrorWord(kErrorArgumentRefused);
        reference_ = nullptr;
        return;
      }
      // A pair of type 0 is stored too; AddPairs leaves it out later, when the request is filled.
      pairs_[count_++] = pair;
    }
  }
  ~HostCall() {
    // Runs on a normal return and while an exception unwinds, so the handles do not outlast the
    // call either way. Slots that were not used still hold kNoHandle.
    for (Handle32 handle : wordHandles_) {
      if (handle != platform::kNoHandle) HandleTable::Instance().Remove(handle, HandleKind::kHostWord);
    }
  }
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;

  // Null when the name did not resolve or when an argument was refused.
  CApiReference* Reference() const { return reference_; }
  // The span points into this object, so it must not be used after the HostCall is gone.
  std::span<const RequestPair> Pairs() const { return {pairs_, count_}; }

 private:
  // Checks one pair and brings it into the form AddArg takes. False refuses the whole call,
  // because leaving a single argument out would move the later ones to other indexes.
  static bool TranslatePair(RequestPair& pair) {
    switch (pair.type) {
      case kValueText:
        // Only null is refused. The pair keeps the host's own pointer, and no copy of the text is
        // made here.
        return pair.value != 0;
      case kValueRef: {
        // On a 64-bit build a value wider than 32 bits, such as -1, becomes kNoHandle here instead
        // of being cut down to some other handle's number.
        Handle32 handle = HandleOf(static_cast<uintptr_t>(pair.value));
        auto* object = HandleTable::Instance().ResolveAs<CRefCounted>(handle, HandleKind::kHost);
        pair.value = reinterpret_cast<intptr_t>(object);
        // A handle that names nothing refuses the call, so the engine does not get a null object
        // in place of the argument.
        return object != nullptr;
      }
      default:
        // Other types, numbers among them, pass through unchanged.
        return true;
    }
  }

  // Kept apart from reference_, which a refused argument sets to null: the count still has to be
  // given back then.
  CObjRef hold_;
  CApiReference* reference_;
  RequestPair pairs_[kMostPairs];
  size_t count_ = 0;
  // Two slots, matching the largest value hostWords can take.
  Handle32 wordHandles_[2] = {platform::kNoHandle, platform::kNoHandle};
};

// `Result` is named at the call, so a body that returns a plain 0 or a bool expression converts to
// the export's type. On an exception the body's locals, the HostCall and the pooled request among
// them, are destroyed before `failure` is returned. The catch does not touch the reference's error
// word, so a thrown failure may leave an older word there.
template <typename Result, typename Body>
Result Guarded(Result failure, Body body) {
  try {
    return body();
  } catch (...) { return failure; }
}

// A copy of a text result: its whole data size, so that a byte string with
// zero bytes (16-bit text) arrives whole, then two zero bytes, so that 8-bit
// and 16-bit text are both terminated. Null for a value that is not a text
// (nothing is copied into a buffer of another type).
char* CopyTextResult(const CRequest& request, size_t index, bool* failed) {
  CRequestValue value(nullptr);
  // This null leaves `failed` alone, which is how callers tell a value that is no text from a lack
  // of memory.
  if (!request.Results().GetValue(index, kValueText, &value)) return nullptr;
  size_t size = value.DataSize();
  // Example: a 5-byte text takes 7 bytes, with zeros at offsets 5 and 6. The block comes from the
  // platform heap and belongs to the host, which returns it through SCXFreeString or as part of a
  // list.
  auto* copy = static_cast<char*>(platform::HeapAllocate(size + 2));
  if (!copy) {
    *failed = true;
    return nullptr;
  }
  std::memcpy(copy, value.GetData(), size);
  copy[size] = 0;
  copy[size + 1] = 0;
  return copy;
}

// `first` is 0 for operations and commands and kResultAfterFlag for properties, whose result 0 is
// the success flag. A result that is no text still answers 1, with null in `out`; only a failed
// allocation answers 0, and then `out` is not written.
int32_t CopyComplexResult(const CRequest& request, size_t first, char** out) {
  bool failed = false;
  char* copy = CopyTextResult(request, first, &failed);
  if (failed) return 0;
  *out = copy;
  return 1;
}

// `count` works both ways: the host passes the most texts it wants and gets back how many entries
// the new array has. On failure neither `out` nor `count` is changed.
int32_t CopyComplexList(const CRequest& request, size_t first, char*** out, int16_t* count) {
  // The comparison comes first because the sizes are unsigned: with no results and `first` at 1, a
  // bare subtraction would wrap to a huge number.
  size_t available = request.GetResultCount() > first ? request.GetResultCount() - first : 0;
  size_t wanted = *count > 0 ? static_cast<size_t>(*count) : 0;
  // With four results, `first` at 1 and a count of 10, three are available and n is 3; with a
  // count of 2, n is 2. As n cannot exceed what the host asked for, it fits the 16-bit count
  // again.
  size_t n = available < wanted ? available : wanted;
  // With n at 0 no array is made and `out` stays as it was, but the count becomes 0 and the answer
  // is 1.
  if (n > 0) {
    auto* texts = static_cast<char**>(platform::HeapAllocate(n * sizeof(char*)));
    if (!texts) return 0;
    for (size_t i = 0; i < n; ++i) {
      bool failed = false;
      // A result that is no text leaves a null entry, so entry i still matches result first + i.
      texts[i] = CopyTextResult(request, first + i, &failed);
      if (failed) {
        // Entries before i are copies made so far and entry i is null, so freeing up to i and then
        // the array leaves nothing behind.
        for (size_t j = 0; j < i; ++j) platform::HeapFree(texts[j]);
        platform::HeapFree(texts);
        return 0;
      }
    }
    *out = texts;
  }
  *count = static_cast<int16_t>(n);
  return 1;
}

// The common body of the exports that answer only success or failure; `kind` is what separates a
// primitive from a command. HostCall turns the words into pairs, RunRequest puts them behind the
// operation id in a pooled request and routes it, and the outcome becomes 1 or 0.
int32_t Primitive(SCXREF ref, uint16_t kind, intptr_t operation, std::initializer_list<intptr_t> words) {
  return Guarded<int32_t>(0, [&] {
    // Made inside the guarded body, so that an exception from resolving or adding handles is
    // caught as well.
    HostCall call(ref, words, kind, operation);
    return Answer(call.Reference() && RunRequest(call.Reference(), kind, Low16(operation), call.Pairs()));
  });
}

// The common body of the exports that answer one number. ReadValue knows only types 1 (16-bit) and
// 2 (32-bit), and it looks at the type after the request has run: with another type the host gets
// 0 although the operation may have taken effect.
int32_t WithReturn(SCXREF ref, uint16_t kind, intptr_t operation, void* out, intptr_t outType,
                   std::initializer_list<intptr_t> words) {
  return Guarded<int32_t>(0, [&] {
    HostCall call(ref, words, kind, operation);
    // Tested before routing, so a null `out` answers 0 with nothing run.
    if (!call.Reference() || !out) return 0;
    return Answer(RunRequestWithReturn(call.Reference(), kind, Low16(operation), out, Low16(outType), call.Pairs()));
  });
}

// The common body of the exports that answer one text. The pooled request owns the results, so the
// copy is made while `request` is still in scope.
int32_t ComplexReturn(SCXREF ref, uint16_t kind, intptr_t operation, char** out,
                      std::initializer_list<intptr_t> words) {
  return Guarded<int32_t>(0, [&] {
    HostCall call(ref, words, kind, operation);
    if (!call.Reference() || !out) return 0;
    PooledRequest request = RunComplexRequest(call.Reference(), kind, Low16(operation), call.Pairs());
    // An empty request means the operation failed; `out` is then left as the host set it.
    return request ? CopyComplexResult(*request, 0, out) : 0;
  });
}

// The list form of ComplexReturn. The count limits only what is copied: the operation runs in full
// even when the host asks for 0 texts.
int32_t ComplexReturnList(SCXREF ref, uint16_t kind, intptr_t operation, char*** out, int16_t* count,
                          std::initializer_list<intptr_t> words) {
  return Guarded<int32_t>(0, [&] {
    HostCall call(ref, words, kind, operation);
    if (!call.Reference() || !out || !count) return 0;
    PooledRequest request = RunComplexRequest(call.Reference(), kind, Low16(operation), call.Pairs());
    return request ? CopyComplexList(*request, 0, out, count) : 0;
  });
}

// Selects a child object and gives the host its first count on it. The child holds its parent, so
// the host may release the parent's handle and go on using the child.
SCXREF Select(SCXREF ref, intptr_t apiType, std::initializer_list<intptr_t> words) {
  return Guarded<SCXREF>(nullptr, [&]() -> SCXREF {
    // The default kind is not a command, so no key is taken for a pointer-sized host word.
    HostCall call(ref, words);
    if (!call.Reference()) return nullptr;
    CObjRef child = SelectSubObject(call.Reference(), Low16(apiType), call.Pairs());
    if (child.IsEmpty()) return nullptr;
    // The host's count is added while `child` still holds its own. In the other order the new
    // reference would be destroyed at once and its selection dropped with it. If no handle can be
    // had, no count is added and the reference goes when `child` does.
    return RefOf(child.As<CApiReference>()->AddHostCount());
  });
}

}  // namespace

// Answers 0 also when an instance already exists, and that instance is left running.
SCX_EXPORT int16_t SCXInitialize(void) {
  return Guarded<int16_t>(0, [] { return static_cast<int16_t>(CApiInstance::Initialize() ? 1 : 0); });
}

// Counts the host still holds are dropped along with the instance, so its old handles no longer
// resolve. With nothing running the answer is 0.
SCX_EXPORT int16_t SCXTerminate(void) {
  return Guarded<int16_t>(0, [] { return static_cast<int16_t>(CApiInstance::Terminate() ? 1 : 0); });
}

// Each successful call adds a count, and the handle stays the same while the host holds one: two
// calls give the same value twice and need two releases.
SCX_EXPORT SCXREF SCXGetRefId(void) {
  return Guarded<SCXREF>(nullptr, []() -> SCXREF {
    // The root is tested separately from the instance, because Initialize makes the root only when
    // the request pool could be created and can succeed without it.
    CApiReference* root = CApiInstance::Current() ? RootReference() : nullptr;
    return root ? RefOf(root->AddHostCount()) : nullptr;
  });
}

// Gives back one count. With the last one the handle is removed, and the reference itself may be
// destroyed, which routes a deselect if it was the current one. It must not be touched after
// DropHostCount.
SCX_EXPORT int32_t SCXRelease(SCXREF ref) {
  return Guarded<int32_t>(0, [&] {
    CApiReference* reference = Resolve(ref);
    return reference && reference->DropHostCount() ? 1 : 0;
  });
}

// The number in a name of this family is its count of value and type pairs. Only the low 16 bits
// of the operation are used.
SCX_EXPORT int32_t SCXPrimitive(SCXREF ref, intptr_t operation) {
  return Primitive(ref, kRequestPrimitive, operation, {});
}

SCX_EXPORT int32_t SCXPrimitive1(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1) {
  return Primitive(ref, kRequestPrimitive, operation, {v1, t1});
}

// For the arguments (7, 1) and (0, 0), the request holds the operation at index 0 and the short 7
// at index 1; the pair of type 0 adds nothing.
SCX_EXPORT int32_t SCXPrimitive2(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2) {
  return Primitive(ref, kRequestPrimitive, operation, {v1, t1, v2, t2});
}

// A pair of type 0 in the middle closes up: with t2 at 0, the third pair lands at argument index
// 2, not 3.
SCX_EXPORT int32_t SCXPrimitive3(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                                 intptr_t v3, intptr_t t3) {
  return Primitive(ref, kRequestPrimitive, operation, {v1, t1, v2, t2, v3, t3});
}

SCX_EXPORT int32_t SCXPrimitive4(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                                 intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4) {
  return Primitive(ref, kRequestPrimitive, operation, {v1, t1, v2, t2, v3, t3, v4, t4});
}

SCX_EXPORT int32_t SCXPrimitive5(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                                 intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5) {
  return Primitive(ref, kRequestPrimitive, operation, {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5});
}

SCX_EXPORT int32_t SCXPrimitive6(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                                 intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5,
                                 intptr_t v6, intptr_t t6) {
  return Primitive(ref, kRequestPrimitive, operation, {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5, v6, t6});
}

SCX_EXPORT int32_t SCXPrimitive7(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                                 intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5,
                                 intptr_t v6, intptr_t t6, intptr_t v7, intptr_t t7) {
  return Primitive(ref, kRequestPrimitive, operation, {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5, v6, t6, v7, t7});
}

// Sixteen words make eight pairs, which fill the array of HostCall exactly. A longer form would
// need a larger kMostPairs, or its last pairs would be left out.
SCX_EXPORT int32_t SCXPrimitive8(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                                 intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5,
                                 intptr_t v6, intptr_t t6, intptr_t v7, intptr_t t7, intptr_t v8, intptr_t t8) {
  return Primitive(ref, kRequestPrimitive, operation, {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5, v6, t6, v7, t7, v8, t8});
}

// `out` must have room for the type asked for: two bytes for type 1, four for type 2. The type has
// to match the result's own, as a short is not widened to a long.
SCX_EXPORT int32_t SCXPrimitiveWithReturn(SCXREF ref, intptr_t operation, void* out, intptr_t outType) {
  return WithReturn(ref, kRequestPrimitive, operation, out, outType, {});
}

SCX_EXPORT int32_t SCXPrimitiveWithReturn1(SCXREF ref, intptr_t operation, void* out, intptr_t outType, intptr_t v1,
                                           intptr_t t1) {
  return WithReturn(ref, kRequestPrimitive, operation, out, outType, {v1, t1});
}

// For the operations listed in kOpsWithFlag, result 0 has to be 1 and `out` gets result 1. For the
// others `out` gets result 0.
SCX_EXPORT int32_t SCXPrimitiveWithReturn2(SCXREF ref, intptr_t operation, void* out, intptr_t outType, intptr_t v1,
                                           intptr_t t1, intptr_t v2, intptr_t t2) {
  return WithReturn(ref, kRequestPrimitive, operation, out, outType, {v1, t1, v2, t2});
}

SCX_EXPORT int32_t SCXPrimitiveWithReturn3(SCXREF ref, intptr_t operation, void* out, intptr_t outType, intptr_t v1,
                                           intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3) {
  return WithReturn(ref, kRequestPrimitive, operation, out, outType, {v1, t1, v2, t2, v3, t3});
}

SCX_EXPORT int32_t SCXPrimitiveWithReturn4(SCXREF ref, intptr_t operation, void* out, intptr_t outType, intptr_t v1,
                                           intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4,
                                           intptr_t t4) {
  return WithReturn(ref, kRequestPrimitive, operation, out, outType, {v1, t1, v2, t2, v3, t3, v4, t4});
}

SCX_EXPORT int32_t SCXPrimitiveWithReturn8(SCXREF ref, intptr_t operation, void* out, intptr_t outType, intptr_t v1,
                                           intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4,
                                           intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6, intptr_t v7,
                                           intptr_t t7, intptr_t v8, intptr_t t8) {
  return WithReturn(ref, kRequestPrimitive, operation, out, outType,
                    {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5, v6, t6, v7, t7, v8, t8});
}

// On success the host owns the text and frees it with SCXFreeString. It should be ready for null,
// which stands for a result that is no text.
SCX_EXPORT int32_t SCXPrimitiveWithComplexReturn(SCXREF ref, intptr_t operation, char** out) {
  return ComplexReturn(ref, kRequestPrimitive, operation, out, {});
}

SCX_EXPORT int32_t SCXPrimitiveWithComplexReturn1(SCXREF ref, intptr_t operation, char** out, intptr_t v1,
                                                  intptr_t t1) {
  return ComplexReturn(ref, kRequestPrimitive, operation, out, {v1, t1});
}

SCX_EXPORT int32_t SCXPrimitiveWithComplexReturn2(SCXREF ref, intptr_t operation, char** out, intptr_t v1, intptr_t t1,
                                                  intptr_t v2, intptr_t t2) {
  return ComplexReturn(ref, kRequestPrimitive, operation, out, {v1, t1, v2, t2});
}

SCX_EXPORT int32_t SCXPrimitiveWithComplexReturn3(SCXREF ref, intptr_t operation, char** out, intptr_t v1, intptr_t t1,
                                                  intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3) {
  return ComplexReturn(ref, kRequestPrimitive, operation, out, {v1, t1, v2, t2, v3, t3});
}

SCX_EXPORT int32_t SCXPrimitiveWithComplexReturn4(SCXREF ref, intptr_t operation, char** out, intptr_t v1, intptr_t t1,
                                                  intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4,
                                                  intptr_t t4) {
  return ComplexReturn(ref, kRequestPrimitive, operation, out, {v1, t1, v2, t2, v3, t3, v4, t4});
}

SCX_EXPORT int32_t SCXPrimitiveWithComplexReturn8(SCXREF ref, intptr_t operation, char** out, intptr_t v1, intptr_t t1,
                                                  intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4,
                                                  intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6,
                                                  intptr_t v7, intptr_t t7, intptr_t v8, intptr_t t8) {
  return ComplexReturn(ref, kRequestPrimitive, operation, out,
                       {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5, v6, t6, v7, t7, v8, t8});
}

// Set `count` to the most texts wanted before the call. The count that comes back is the one
// SCXFreeStringList needs: after asking for 10 and getting 3, pass 3.
SCX_EXPORT int32_t SCXPrimitiveWithComplexReturnList(SCXREF ref, intptr_t operation, char*** out, int16_t* count) {
  return ComplexReturnList(ref, kRequestPrimitive, operation, out, count, {});
}

SCX_EXPORT int32_t SCXPrimitiveWithComplexReturnList1(SCXREF ref, intptr_t operation, char*** out, int16_t* count,
                                                      intptr_t v1, intptr_t t1) {
  return ComplexReturnList(ref, kRequestPrimitive, operation, out, count, {v1, t1});
}

SCX_EXPORT int32_t SCXPrimitiveWithComplexReturnList2(SCXREF ref, intptr_t operation, char*** out, int16_t* count,
                                                      intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2) {
  return ComplexReturnList(ref, kRequestPrimitive, operation, out, count, {v1, t1, v2, t2});
}

SCX_EXPORT int32_t SCXPrimitiveWithComplexReturnList3(SCXREF ref, intptr_t operation, char*** out, int16_t* count,
                                                      intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3,
                                                      intptr_t t3) {
  return ComplexReturnList(ref, kRequestPrimitive, operation, out, count, {v1, t1, v2, t2, v3, t3});
}

SCX_EXPORT int32_t SCXPrimitiveWithComplexReturnList4(SCXREF ref, intptr_t operation, char*** out, int16_t* count,
                                                      intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3,
                                                      intptr_t t3, intptr_t v4, intptr_t t4) {
  return ComplexReturnList(ref, kRequestPrimitive, operation, out, count, {v1, t1, v2, t2, v3, t3, v4, t4});
}

SCX_EXPORT int32_t SCXPrimitiveWithComplexReturnList8(SCXREF ref, intptr_t operation, char*** out, int16_t* count,
                                                      intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3,
                                                      intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5,
                                                      intptr_t v6, intptr_t t6, intptr_t v7, intptr_t t7, intptr_t v8,
                                                      intptr_t t8) {
  return ComplexReturnList(ref, kRequestPrimitive, operation, out, count,
                           {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5, v6, t6, v7, t7, v8, t8});
}

// Commands take the same path as primitives and differ in the request kind, with the command id as
// argument 0.
SCX_EXPORT int32_t SCXCommand(SCXREF ref, intptr_t command) { return Primitive(ref, kRequestCommand, command, {}); }

SCX_EXPORT int32_t SCXCommand1(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1) {
  return Primitive(ref, kRequestCommand, command, {v1, t1});
}

// For kCommandCallbackOpen, v1 and v2 are pointer-sized host words and t1 and t2 have no effect;
// the handles made for them are removed when the call returns.
SCX_EXPORT int32_t SCXCommand2(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2) {
  return Primitive(ref, kRequestCommand, command, {v1, t1, v2, t2});
}

SCX_EXPORT int32_t SCXCommand3(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                               intptr_t v3, intptr_t t3) {
  return Primitive(ref, kRequestCommand, command, {v1, t1, v2, t2, v3, t3});
}

SCX_EXPORT int32_t SCXCommand4(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                               intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4) {
  return Primitive(ref, kRequestCommand, command, {v1, t1, v2, t2, v3, t3, v4, t4});
}

SCX_EXPORT int32_t SCXCommand5(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                               intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5) {
  return Primitive(ref, kRequestCommand, command, {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5});
}

SCX_EXPORT int32_t SCXCommand6(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                               intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5,
                               intptr_t v6, intptr_t t6) {
  return Primitive(ref, kRequestCommand, command, {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5, v6, t6});
}

// `out` may be written although the answer is 0: when a command fails but left a result of the
// asked type, that value is stored. Hosts should judge success by the answer, not by a changed
// `out`.
SCX_EXPORT int32_t SCXCommandWithReturn(SCXREF ref, intptr_t command, void* out, intptr_t outType) {
  return WithReturn(ref, kRequestCommand, command, out, outType, {});
}

SCX_EXPORT int32_t SCXCommandWithReturn1(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1,
                                         intptr_t t1) {
  return WithReturn(ref, kRequestCommand, command, out, outType, {v1, t1});
}

SCX_EXPORT int32_t SCXCommandWithReturn2(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1,
                                         intptr_t t1, intptr_t v2, intptr_t t2) {
  return WithReturn(ref, kRequestCommand, command, out, outType, {v1, t1, v2, t2});
}

SCX_EXPORT int32_t SCXCommandWithReturn3(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1,
                                         intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3) {
  return WithReturn(ref, kRequestCommand, command, out, outType, {v1, t1, v2, t2, v3, t3});
}

SCX_EXPORT int32_t SCXCommandWithReturn4(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1,
                                         intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4,
                                         intptr_t t4) {
  return WithReturn(ref, kRequestCommand, command, out, outType, {v1, t1, v2, t2, v3, t3, v4, t4});
}

SCX_EXPORT int32_t SCXCommandWithReturn5(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1,
                                         intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4,
                                         intptr_t t4, intptr_t v5, intptr_t t5) {
  return WithReturn(ref, kRequestCommand, command, out, outType, {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5});
}

SCX_EXPORT int32_t SCXCommandWithReturn6(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1,
                                         intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4,
                                         intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6) {
  return WithReturn(ref, kRequestCommand, command, out, outType, {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5, v6, t6});
}

// There are no shorter forms of this export, so a host with fewer arguments passes type 0 for the
// pairs it does not need.
SCX_EXPORT int32_t SCXCommandWithComplexReturn(SCXREF ref, intptr_t command, char** out, intptr_t v1, intptr_t t1,
                                               intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4,
                                               intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6) {
  return ComplexReturn(ref, kRequestCommand, command, out, {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5, v6, t6});
}

// As with the single text, unused pairs get type 0. The list and its count follow the same rules
// as the primitive list exports.
SCX_EXPORT int32_t SCXCommandWithComplexReturnList(SCXREF ref, intptr_t command, char*** out, int16_t* count,
                                                   intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3,
                                                   intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5,
                                                   intptr_t v6, intptr_t t6) {
  return ComplexReturnList(ref, kRequestCommand, command, out, count, {v1, t1, v2, t2, v3, t3, v4, t4, v5, t5, v6, t6});
}

// The result carries one host count, to be given back with SCXRelease. On failure, the reason is
// looked up on `ref`, since there is no child to ask.
SCX_EXPORT SCXREF SCXSelect(SCXREF ref, intptr_t apiType) { return Select(ref, apiType, {}); }

SCX_EXPORT SCXREF SCXSelect1(SCXREF ref, intptr_t apiType, intptr_t v1, intptr_t t1) {
  return Select(ref, apiType, {v1, t1});
}

// The keys follow the object type in the select request. That request is kept with the child and
// routed again whenever the child has to be reselected, so the keys are used more than once.
SCX_EXPORT SCXREF SCXSelect2(SCXREF ref, intptr_t apiType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2) {
  return Select(ref, apiType, {v1, t1, v2, t2});
}

SCX_EXPORT SCXREF SCXSelect3(SCXREF ref, intptr_t apiType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2,
                             intptr_t v3, intptr_t t3) {
  return Select(ref, apiType, {v1, t1, v2, t2, v3, t3});
}

// The value goes through the same checks as any other argument, so a null text or a dead reference
// handle is refused before the property is touched. The request then carries the property id ahead
// of the value.
SCX_EXPORT int32_t SCXSetProperty(SCXREF ref, intptr_t property, intptr_t value, intptr_t type) {
  return Guarded<int32_t>(0, [&] {
    HostCall call(ref, {value, type});
    if (!call.Reference()) return 0;
    RequestPair pair = call.Pairs().empty() ? RequestPair{} : call.Pairs()[0];
    return Answer(SetReferenceProperty(call.Reference(), Low16(property), pair));
  });
}

// Succeeds only when the success flag at result 0 is 1 and the value at result 1 has the asked
// type, short or long. Text properties go through SCXGetComplexProperty.
SCX_EXPORT int32_t SCXGetProperty(SCXREF ref, intptr_t property, void* out, intptr_t outType) {
  return Guarded<int32_t>(0, [&] {
    // No arguments to translate: the call object serves to resolve the name and hold the
    // reference.
    HostCall call(ref, {});
    if (!call.Reference() || !out) return 0;
    return Answer(GetReferenceProperty(call.Reference(), Low16(property), out, Low16(outType)));
  });
}

SCX_EXPORT int32_t SCXGetComplexProperty(SCXREF ref, intptr_t property, char** out) {
  return Guarded<int32_t>(0, [&] {
    HostCall call(ref, {});
    if (!call.Reference() || !out) return 0;
    PooledRequest request = GetComplexProperty(call.Reference(), Low16(property));
    // Copying starts past the success flag, which GetComplexProperty has already checked.
    return request ? CopyComplexResult(*request, kResultAfterFlag, out) : 0;
  });
}

// With the results flag, A and B and a count of 5, the host gets an array of two texts and a count
// of 2.
SCX_EXPORT int32_t SCXGetComplexPropertyList(SCXREF ref, intptr_t property, char*** out, int16_t* count) {
  return Guarded<int32_t>(0, [&] {
    HostCall call(ref, {});
    if (!call.Reference() || !out || !count) return 0;
    PooledRequest request = GetComplexProperty(call.Reference(), Low16(property));
    return request ? CopyComplexList(*request, kResultAfterFlag, out, count) : 0;
  });
}

// Texts outlive the instance that made them, so these work at any time.
SCX_EXPORT int32_t SCXFreeString(char* text) {
  // Null answers 0, so freeing the null that stands for a result without text does no harm.
  if (!text) return 0;
  platform::HeapFree(text);
  return 1;
}

SCX_EXPORT int32_t SCXFreeStringList(char** texts, intptr_t count) {
  // Cut to the 16-bit width in which the list exports write their count.
  auto n = static_cast<int16_t>(count);
  // A count of 0 frees nothing, not even the array; the list exports make no array when they
  // answer 0 texts.
  if (!texts || n <= 0) return 0;
  for (int16_t i = 0; i < n; ++i) platform::HeapFree(texts[i]);
  // Last, because the loop still reads the text pointers from this block.
  platform::HeapFree(texts);
  return 1;
}

// Reads the word without clearing it. It belongs to the one reference named, and ExecuteRequest
// overwrites it after each request it routes there. No engine code runs here, so the reference
// needs no hold.
SCX_EXPORT int32_t SCXGetError(SCXREF ref, uint16_t* error) {
  CApiReference* reference = Resolve(ref);
  if (!reference || !error) return 0;
  *error = reference->ErrorWord();
  return 1;
}

// A call turned away because its reference lies outside the running one's reach leaves the word as
// it was. Clearing it first lets a host tell such a refusal from an older error.
SCX_EXPORT int32_t SCXClearError(SCXREF ref) {
  CApiReference* reference = Resolve(ref);
  if (!reference) return 0;
  reference->SetErrorWord(0);
  return 1;
}
