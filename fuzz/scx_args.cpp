// Drives the exported SCX functions with arbitrary operations, argument
// pairs, types, texts and references, as a careless host would. Every call
// must answer without a crash, and a session must leave nothing behind.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "platform/MemFileSystem.h"
#include "routing/ApiDispatcher.h"
#include "routing/Request.h"
#include "routing/RequestPool.h"
#include "support/ApiDoubles.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t Long() { return Word() | static_cast<uint32_t>(Word()) << 16; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Ids the engine knows, so that most calls get past the tables.
// The document object's and the story object's come with them: adopting,
// closing, edit steps and undo, free properties; the foundry's (discard,
// add to a transfer list); typing, moving, deleting
// and reading text; the division tree's (create, delete, move, duplicate,
// join, sweep, collapse, copy styles, list position, empty a table, list
// entry texts), the language object's and the colour object's; the
// file-protection object's and a dirt bag's; the information's (counts,
// authors, items), the history's and a version's; the story's revisions,
// markers and tombstones.
constexpr uint16_t kOperations[] = {
    1,   2,   9,   10,  25,  30,  32,  74,  75,  58,  70,  122, 164, 165, 314, 32, 111, 21,  22,  28,    29,
    31,  145, 95,  96,  98,  146, 278, 5,   16,  35,  38,  39,  63,  24,  61,  48, 59,  64,  87,  152,   160,
    93,  303, 134, 49,  50,  313, 7,   8,   85,  167, 138, 47,  62,  139, 58,  65, 137, 150, 157, 32918, 32935,
    144, 187, 123, 124, 103, 6,   147, 220, 221, 133, 162, 189, 201, 202, 249, 36, 37,  72,  130, 131,
    66,  67,  68,  110, 127, 215, 284, 285, 142, 307, 18,  19,  256,
    // Tab stops and a scheme's level flags.
    69,  289, 290, 291, 292, 293,
    // A style's propagation.
    44};
// The division objects', the sort options', the foundry's and the story's
// follow, then the file protection's and the preferences'; then the
// document's, the information's, the history's, an editor's, a field's and
// the control record's.
constexpr uint16_t kProperties[] = {
    84,  237, 351, 713, 714, 281, 264,   553, 310, 183, 254, 662, 18,  10,  34,  35,  36,  38,  39,  300, 600,
    129, 520, 358, 110, 49,  93,  101,   7,   43,  6,   29,  444, 372, 151, 155, 189, 439, 575, 707, 109, 119,
    141, 249, 411, 115, 223, 329, 142,   159, 195, 307, 529, 71,  77,  78,  79,  80,  48,  402, 549, 230, 452,
    639, 9,   70,  711, 227, 633, 355,   339, 341, 342, 343, 344, 347, 348, 349, 350, 481, 480, 98,  337, 408,
    483, 511, 562, 22,  414, 234, 32897, 361, 634, 650, 684, 685, 695, 702, 364, 479, 41,  542, 725, 526, 527,
    210, 323, 30,  164, 106, 4,   28,    435, 436, 19,  331, 740, 523, 200, 214, 201, 212, 213, 198, 211, 454,
    149, 53,  196, 504, 505, 130, 520,   521, 512, 524, 525, 528, 429, 514, 531,
    // The story's selectors and marker modes.
    298, 470, 532, 231, 409, 309, 474, 608,
    // The formatting value objects': alignment, text attributes, breaks,
    // border, kinsoku, character set, fonts, spacing and indents.
    146, 103, 39,  131, 470, 113, 501,   502, 94,  238, 287, 161, 241, 242, 243, 244, 245, 246, 247, 248, 240,
    175, 176, 14,  15,  16,  17,  423,   116, 438, 232, 288, 289, 290, 356, 31,  44,  172, 179, 180, 167, 412,
    413, 33,  168, 170, 171, 174, 178,   12,  27,  359, 722, 151, 728, 730, 729, 416, 418, 417, 419, 421, 420,
    177, 114, 117, 258, 460, 158, 221,   217, 216, 311,
    // Paragraph border, numbering, line numbers and a scheme's level flags.
    419, 472, 97,  576, 229, 143, 250,   251, 522, 126, 252,
    // A style's flags, value, description and based-on ids.
    105, 458, 162, 218, 434, 254, 255};
constexpr uint16_t kApiTypes[] = {1,   2,   84,  602, 670, 522, 101, 32795, 181, 122, 539, 45,  18,  478, 127, 533,
                                  131, 462, 497, 498, 499, 500, 554, 6,     544, 53,  332, 669, 557, 232, 546, 601,
                                  210, 643, 604, 505, 501, 506, 494, 492,   493, 196, 28,  215, 463, 502,
                                  146, 58,  59,  414, 437, 460, 461, 174,   118, 33,  543, 555, 40,  99,  311, 81,
                                  76,  552, 37,  152, 355, 432, 491, 538, 616, 617, 9,   547};
// The foundry's primitives and the API types they take: what it makes,
// tests, lists and copies, the style kinds, the transfer lists and the
// foundries copied into or taken over; and the types of the children it
// gives by name.
constexpr uint16_t kFoundryPrimitives[] = {21, 30, 32, 144, 187, 62, 47, 81, 18, 256, 19};
constexpr uint16_t kFoundryTypes[] = {6,   9,   13,  18,  126, 150, 228, 329, 429, 430, 491, 531, 601, 608,
                                      616, 317, 540, 623, 661, 547, 646, 647, 648, 650, 651, 674, 106, 359,
                                      485, 625, 628, 17,  23,  35,  39,  7,   107, 676, 94,  999,
                                      522, 332, 1,   2};
constexpr uint16_t kFoundryChildren[] = {84,  9,  547, 646, 647, 648, 650, 651, 6,   17,  625, 628, 18,  106, 150,
                                         429, 94, 126, 228, 311, 313, 317, 608, 318, 491, 601, 616, 381, 431, 23};
// The commands the layer runs, the two it always blocks on a locked
// document, and some from the table it does not run.
constexpr uint16_t kCommands[] = {1, 3, 4, 6, 18, 21, 55, 250, 251, 12, 51, 56, 197, 15, 69, 2};

template <size_t N>
uint16_t Pick(Input& in, const uint16_t (&ids)[N]) {
  uint8_t choice = in.Byte();
  return choice < 0xF0 ? ids[choice % N] : in.Word();
}

class Host {
 public:
  explicit Host(Input& in) : in_(in) {}

  void Run() {
    Start();
    for (int calls = 0; calls < 64 && !in_.Empty(); ++calls) Call();
    Stop();
  }

 private:
  void Start() {
    if (SCXInitialize() != 1) std::abort();
    // The pool fills to its four cached requests; every lease must come back.
    scx::testing::FillRequestPool();
    refs_.push_back(SCXGetRefId());
  }

  void Stop() {
    for (SCXREF ref : refs_) SCXRelease(ref);
    refs_.clear();
    if (!scx::testing::RequestPoolIsFull()) std::abort();
    if (SCXTerminate() != 1) std::abort();
  }

  // The callback open takes the address of a callback table and a host
  // value: a host hands its own, never a wild word. Here it is a table of
  // null functions (reads fail), or none.
  void HostWords(intptr_t command, intptr_t* v) {
    if (static_cast<uint16_t>(command) != 250) return;
    static const SCXStreamCallbacks kNoCallbacks{};
    v[0] = in_.Byte() & 1 ? reinterpret_cast<intptr_t>(&kNoCallbacks) : 0;
    v[1] = reinterpret_cast<intptr_t>(this);
  }

  // A command with any arguments, straight into the routing entry, as the
  // engine's own nested commands arrive.
  void RoutedCommand() {
    scx::PooledRequest request = scx::AcquireRequest(scx::kRequestCommand);
    if (!request) return;
    request->AddArgShort(static_cast<int16_t>(Pick(in_, kCommands)));
    for (uint8_t n = in_.Byte() % 8; n > 0; --n) {
      switch (in_.Byte() % 3) {
        case 0:
          request->AddArgShort(static_cast<int16_t>(in_.Word()));
          break;
        case 1:
          request->AddArgLong(static_cast<int32_t>(in_.Long()));
          break;
        default:
          request->AddArgString(reinterpret_cast<const char*>(Text()));
          break;
      }
    }
    scx::CApiDispatcher::Route(*request);
  }

  SCXREF Ref() {
    uint8_t choice = in_.Byte();
    if (choice >= 0xF8) return reinterpret_cast<SCXREF>(static_cast<uintptr_t>(in_.Long()));
    return refs_.empty() ? nullptr : refs_[choice % refs_.size()];
  }

  intptr_t Text() {
    uint8_t form = in_.Byte();
    std::string text;
    if (form < 0x80) {
      for (uint8_t n = form % 16; n > 0; --n) text.push_back(static_cast<char>(in_.Byte() | 1));
    } else {
      // Long texts reach the data buffer's limit and the overflow lists.
      text.assign(in_.Word() + (form & 1 ? 60000u : 0u), static_cast<char>('a' + form % 26));
    }
    texts_.push_back(std::move(text));
    return reinterpret_cast<intptr_t>(texts_.back().c_str());
  }

  void Pair(intptr_t& value, intptr_t& type) {
    uint8_t kind = in_.Byte();
    switch (kind % 8) {
      case 0:
        type = SCX_TYPE_NONE;
        value = in_.Long();
        break;
      case 1:
        type = SCX_TYPE_SHORT;
        value = static_cast<int16_t>(Pick(in_, kProperties));
        break;
      case 2:
        type = SCX_TYPE_LONG;
        value = static_cast<int32_t>(in_.Long());
        break;
      case 3:
        type = SCX_TYPE_TEXT;
        value = Text();
        break;
      case 4:
        type = SCX_TYPE_OBJECT;
        value = reinterpret_cast<intptr_t>(Ref());
        break;
      case 5:
        type = SCX_TYPE_OBJECT;
        value = in_.Long();
        break;
      default:
        // Any type word; only its low half counts, and a text must be one.
        type = static_cast<intptr_t>(in_.Long());
        value = static_cast<uint16_t>(type) == SCX_TYPE_TEXT ? Text() : static_cast<intptr_t>(in_.Long());
        break;
    }
  }

  void Keep(SCXREF ref) {
    if (ref) refs_.push_back(ref);
  }

  // A foundry primitive by API type with three more arguments; a name it
  // answers is selected as a child of some type.
  void Foundry(SCXREF ref, const intptr_t* v, const intptr_t* t) {
    const uint16_t primitive = Pick(in_, kFoundryPrimitives);
    const intptr_t type = Pick(in_, kFoundryTypes);
    char* text = nullptr;
    char** list = nullptr;
    int16_t count = static_cast<int16_t>(in_.Byte());
    if (primitive == 32 || primitive == 19) {
      int32_t answer = SCXPrimitiveWithComplexReturnList4(ref, primitive, &list, &count, type, SCX_TYPE_SHORT, v[0],
                                                          t[0], v[1], t[1], v[2], t[2]);
      if (answer == 1 && count > 0) {
        Keep(SCXSelect1(ref, Pick(in_, kFoundryChildren), reinterpret_cast<intptr_t>(list[0]), SCX_TYPE_TEXT));
      }
      FreeList(answer, list, count);
      return;
    }
    if (SCXPrimitiveWithComplexReturn4(ref, primitive, &text, type, SCX_TYPE_SHORT, v[0], t[0], v[1], t[1], v[2],
                                       t[2]) == 1 &&
        text) {
      Keep(SCXSelect1(ref, Pick(in_, kFoundryChildren), reinterpret_cast<intptr_t>(text), SCX_TYPE_TEXT));
      SCXFreeString(text);
    }
  }

  // The answer is taken first: the list and its count are out-values.
  static void FreeList(int32_t answer, char** const& texts, const int16_t& count) {
    if (answer == 1 && count > 0) SCXFreeStringList(texts, count);
  }

  void Call() {
    intptr_t v[8] = {};
    intptr_t t[8] = {};
    uint8_t what = in_.Byte();
    SCXREF ref = Ref();
    uint16_t op = Pick(in_, kOperations);
    for (int i = 0; i < 8; ++i) Pair(v[i], t[i]);
    // Out-values of both widths; each is as large as the widest answer, since
    // the out type, not the buffer, says how much the library stores.
    int32_t small = 0;
    int32_t wide = 0;
    char* text = nullptr;
    char** list = nullptr;
    int16_t count = static_cast<int16_t>(in_.Byte());
    int32_t answer = 0;
    switch (what % 20) {
      case 0:
        SCXPrimitive4(ref, op, v[0], t[0], v[1], t[1], v[2], t[2], v[3], t[3]);
        break;
      case 1:
        SCXPrimitive8(ref, op, v[0], t[0], v[1], t[1], v[2], t[2], v[3], t[3], v[4], t[4], v[5], t[5], v[6], t[6], v[7],
                      t[7]);
        break;
      case 2:
        SCXPrimitiveWithReturn4(ref, op, in_.Byte() & 1 ? static_cast<void*>(&small) : &wide, in_.Byte() % 4, v[0],
                                t[0], v[1], t[1], v[2], t[2], v[3], t[3]);
        break;
      case 3:
        if (SCXPrimitiveWithComplexReturn8(ref, op, &text, v[0], t[0], v[1], t[1], v[2], t[2], v[3], t[3], v[4], t[4],
                                           v[5], t[5], v[6], t[6], v[7], t[7]) == 1 &&
            text) {
          SCXFreeString(text);
        }
        break;
      case 4:
        answer =
            SCXPrimitiveWithComplexReturnList4(ref, op, &list, &count, v[0], t[0], v[1], t[1], v[2], t[2], v[3], t[3]);
        FreeList(answer, list, count);
        break;
      case 5: {
        intptr_t command = in_.Byte() & 1 ? op : Pick(in_, kCommands);
        HostWords(command, v);
        SCXCommand6(ref, command, v[0], t[0], v[1], t[1], v[2], t[2], v[3], t[3], v[4], t[4], v[5], t[5]);
        break;
      }
      case 6:
        HostWords(op, v);
        if (SCXCommandWithComplexReturn(ref, op, &text, v[0], t[0], v[1], t[1], v[2], t[2], v[3], t[3], v[4], t[4],
                                        v[5], t[5]) == 1 &&
            text) {
          SCXFreeString(text);
        }
        break;
      case 7:
        Keep(SCXSelect3(ref, Pick(in_, kApiTypes), v[0], t[0], v[1], t[1], v[2], t[2]));
        break;
      case 8:
        Keep(SCXSelect(ref, Pick(in_, kApiTypes)));
        break;
      case 9:
        SCXSetProperty(ref, Pick(in_, kProperties), v[0], t[0]);
        break;
      case 10:
        SCXGetProperty(ref, Pick(in_, kProperties), in_.Byte() & 1 ? static_cast<void*>(&small) : &wide,
                       in_.Byte() % 4);
        break;
      case 11:
        if (SCXGetComplexProperty(ref, Pick(in_, kProperties), &text) == 1 && text) SCXFreeString(text);
        break;
      case 12:
        answer = SCXGetComplexPropertyList(ref, Pick(in_, kProperties), &list, &count);
        FreeList(answer, list, count);
        break;
      case 13: {
        uint16_t error = 0;
        SCXGetError(ref, &error);
        SCXClearError(ref);
        break;
      }
      case 14:
        // The host gives back a count it may or may not hold.
        SCXRelease(ref);
        break;
      case 15:
        RoutedCommand();
        break;
      case 16: {
        // A story or a layout made through a foundry and selected by the name
        // it answered.
        static constexpr uint16_t kLayoutKinds[] = {7, 8, 17, 676};
        const uint8_t made = in_.Byte();
        const intptr_t type = made & 1 ? 6 : 18;
        answer = type == 6 ? SCXPrimitiveWithComplexReturn2(ref, 21, &text, type, SCX_TYPE_SHORT,
                                                            Pick(in_, kLayoutKinds), SCX_TYPE_SHORT)
                           : SCXPrimitiveWithComplexReturn1(ref, 21, &text, type, SCX_TYPE_SHORT);
        if (answer == 1 && text) {
          Keep(SCXSelect1(ref, type, reinterpret_cast<intptr_t>(text), SCX_TYPE_TEXT));
          SCXFreeString(text);
        }
        break;
      }
      case 17:
        // A division selected by the name the document gives its first child.
        if (SCXGetComplexProperty(ref, 307, &text) == 1 && text) {
          Keep(SCXSelect1(ref, 522, reinterpret_cast<intptr_t>(text), SCX_TYPE_TEXT));
          SCXFreeString(text);
        }
        break;
      case 18:
        Foundry(ref, v, t);
        break;
      default:
        // Mistakes around the session: a second start, calls after the end.
        SCXInitialize();
        if (in_.Byte() & 1) {
          Stop();
          SCXPrimitive(ref, op);
          SCXGetRefId();
          Start();
        }
        break;
    }
    texts_.clear();
  }

  Input& in_;
  std::vector<SCXREF> refs_;
  // A deque, so that texts already handed out stay where they are.
  std::deque<std::string> texts_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The trace and the file commands may name any file: none reaches the disk.
  scx::platform::MemFileSystem fs;
  scx::platform::ScopedFileSystem scoped(fs);
  Input in(data, size);
  Host(in).Run();
  return 0;
}
