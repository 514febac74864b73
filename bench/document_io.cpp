// Opening and saving a long document as a host does (the exported functions
// only), beside the codec alone on the same object stream: documents of
// 10^3, 10^4 and 10^5 paragraphs of 60 characters in one story. The codec
// rows give the floor; the document rows show their time per paragraph, as
// a multiple of the codec on the same stream, and the peak memory each
// operation adds, measured in a child process of its own.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "platform/Dcl.h"
#include "storage/ContainerStorage.h"
#include "storage/RootStorage.h"
#include "storage/DocumentStorageCache.h"
#include "storage/Storage.h"
#include "storage/Stream.h"
#include "support/DclStreams.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr char kType[] = "Orvel Scrivex 97";
constexpr int kParagraphChars = 60;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

std::string PathOf(const char* what, int64_t paragraphs) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/bench_document_io_" + what + "_" + std::to_string(paragraphs) + "_" +
         std::to_string(getpid()) + ".scx";
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time of this process: a save also waits for its file to reach
// the disk, which the codec rows never do.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long StatusKilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
      return std::strtol(line.c_str() + length + 1, nullptr, 10);
  }
  return -1;
}

// The peak resident memory an operation adds, in MB, measured in a child
// process. `run` sets the scene, calls `start` where the operation begins
// (the high-water mark is reset to what is resident then) and answers
// whether the operation succeeded.
class PeakMark {
 public:
  void Start() {
    // Memory the process freed goes back first, so that what the operation
    // takes shows as new resident pages.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    base_ = StatusKilobytes("VmRSS");
  }
  double AddedMegabytes() const { return static_cast<double>(StatusKilobytes("VmHWM") - base_) / 1024.0; }

 private:
  long base_ = 0;
};

template <typename Run>
double PeakMegabytesInChild(Run run) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    PeakMark mark;
    double added = run(mark) ? mark.AddedMegabytes() : -1;
    ssize_t written = write(fds[1], &added, sizeof added);
    (void)written;
    _exit(0);
  }
  close(fds[1]);
  double added = -1;
  if (pid < 0 || read(fds[0], &added, sizeof added) != sizeof added) added = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return added;
}

// One engine from SCXInitialize to SCXTerminate.
class Engine {
 public:
  Engine() {
    SCXInitialize();
    root_ = SCXGetRefId();
  }
  ~Engine() {
    SCXRelease(root_);
    SCXTerminate();
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  bool NewDocumentWithParagraphs(int64_t paragraphs) {
    if (SCXPrimitive(root_, 21) != 1) return false;
    SCXREF document = SCXSelect(root_, 2);
    SCXREF foundry = document ? SCXSelect(document, 84) : nullptr;
    char* name = nullptr;
    bool ok = foundry && SCXPrimitiveWithComplexReturn1(foundry, 21, &name, 18, SCX_TYPE_SHORT) == 1 && name;
    SCXREF story = ok ? SCXSelect1(foundry, 18, Text(name), SCX_TYPE_TEXT) : nullptr;
    if (name) SCXFreeString(name);
    ok = story != nullptr;
    std::string line(kParagraphChars, 'x');
    for (int64_t i = 0; ok && i < paragraphs; ++i) {
      const std::string number = std::to_string(i) + " ";
      line.replace(0, number.size(), number);
      ok = SCXPrimitive1(story, 5, Text(line.c_str()), SCX_TYPE_TEXT) == 1 &&
           (i + 1 == paragraphs || SCXPrimitive(story, 35) == 1);
    }
    for (SCXREF ref : {story, foundry, document}) {
      if (ref) SCXRelease(ref);
    }
    return ok;
  }
  bool Save(const std::string& path) {
    int16_t status = -1;
    return SCXCommandWithReturn3(root_, 21, &status, SCX_TYPE_SHORT, Text(path.c_str()), SCX_TYPE_TEXT, Text(kType),
                                 SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT) == 1 &&
           status == 0;
  }
  bool Open(const std::string& path) { return SCXCommand1(root_, 1, Text(path.c_str()), SCX_TYPE_TEXT) == 1; }
  bool Close() { return SCXCommand(root_, 4) == 1; }
  // Reads the story's text from its start: one paragraph, or all of it.
  // Answers the 16-bit characters read.
  size_t Read(bool all) {
    SCXREF document = SCXSelect(root_, 2);
    SCXREF foundry = document ? SCXSelect(document, 84) : nullptr;
    char** names = nullptr;
    int16_t count = 4;
    SCXREF story = nullptr;
    if (foundry && SCXPrimitiveWithComplexReturnList1(foundry, 32, &names, &count, 18, SCX_TYPE_SHORT) == 1) {
      if (count > 0) story = SCXSelect1(foundry, 18, Text(names[0]), SCX_TYPE_TEXT);
      if (count > 0) SCXFreeStringList(names, count);
    }
    size_t units = 0;
    if (story) SCXPrimitive2(story, 39, 34, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT);
    const int32_t room = all ? 60000 : 2 * (kParagraphChars + 1);
    for (int calls = 0; story && calls < 10000000; ++calls) {
      char* wide = nullptr;
      if (SCXPrimitiveWithComplexReturn1(story, 303, &wide, room, SCX_TYPE_LONG) != 1 || !wide) break;
      const auto* bytes = reinterpret_cast<const unsigned char*>(wide);
      size_t got = 0;
      for (; bytes[2 * got] || bytes[2 * got + 1]; ++got) {
      }
      SCXFreeString(wide);
      units += got;
      if (!all) break;
      int16_t moved = 0;
      SCXPrimitiveWithReturn2(story, 38, &moved, SCX_TYPE_SHORT, 39, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT);
      if (got == 0 || moved == 0) break;
    }
    for (SCXREF ref : {story, foundry, document}) {
      if (ref) SCXRelease(ref);
    }
    return units;
  }

 private:
  SCXREF root_ = nullptr;
};

// The object stream of a saved file as it is stored (imploded).
Bytes StoredObjectStream(const std::string& path) {
  Bytes bytes;
  scx::FileStatus status = scx::FileStatus::kFailed;
  scx::CContainerStorage* storage =
      scx::OpenDocumentStorage(path, scx::StorageReuse::kAnyMode, scx::StorageMode::kReadOnly, &status);
  scx::CStorage* root = storage ? storage->GetRootStorage() : nullptr;
  std::unique_ptr<scx::CStream> stream;
  uint32_t size = 0;
  if (root && scx::IsDone(root->OpenStream("ScrivexData", &stream)) &&
      scx::IsDone(stream->Open(scx::kStreamOpenForRead)) && scx::IsDone(stream->GetSize(&size))) {
    bytes.resize(size);
    uint32_t got = 0;
    if (!scx::IsDone(stream->Read(bytes.data(), size, &got)) || got != size) bytes.clear();
    stream->Close();
  }
  stream.reset();
  scx::CloseDocumentStorage();
  return bytes;
}

bool Implode(const Bytes& in, Bytes& out) {
  static Bytes work(scx::platform::kImplodeWorkSize);
  scx::testing::DclStreams s;
  s.in = in;
  s.out.swap(out);
  s.out.clear();
  const bool ok = scx::platform::Implode(scx::testing::ReadDclStreams, scx::testing::WriteDclStreams, &s, work,
                                         scx::platform::DclLiterals::kBinary,
                                         scx::platform::kDclDictionary2K) == scx::platform::DclResult::kOk;
  out.swap(s.out);
  return ok;
}

bool Explode(const Bytes& in, Bytes& out) {
  static Bytes work(scx::platform::kExplodeWorkSize);
  scx::testing::DclStreams s;
  s.in = in;
  s.out.swap(out);
  s.out.clear();
  const bool ok = scx::platform::Explode(scx::testing::ReadDclStreams, scx::testing::WriteDclStreams, &s, work) ==
                  scx::platform::DclResult::kOk;
  out.swap(s.out);
  return ok;
}

// A saved document of that many paragraphs, its object stream both ways and
// the codec's time on it (the best of three).
struct Corpus {
  std::string path;
  Bytes packed;
  Bytes plain;
  double implodeSeconds = 0;
  double implodeProcessorSeconds = 0;
  double explodeSeconds = 0;
  bool ok = false;
};

template <typename Step>
double BestOfThree(Step step) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const Clock::time_point start = Clock::now();
    step();
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

const Corpus& CorpusOf(int64_t paragraphs) {
  static std::map<int64_t, std::unique_ptr<Corpus>> made;
  std::unique_ptr<Corpus>& corpus = made[paragraphs];
  if (corpus) return *corpus;
  corpus = std::make_unique<Corpus>();
  corpus->path = PathOf("read", paragraphs);
  {
    Engine engine;
    corpus->ok = engine.NewDocumentWithParagraphs(paragraphs) && engine.Save(corpus->path);
    if (corpus->ok) corpus->packed = StoredObjectStream(corpus->path);
  }
  corpus->ok = corpus->ok && Explode(corpus->packed, corpus->plain);
  Bytes out;
  corpus->implodeSeconds = BestOfThree([&] { Implode(corpus->plain, out); });
  corpus->implodeProcessorSeconds = 1e30;
  for (int i = 0; i < 3; ++i) {
    const double start = ProcessorSeconds();
    Implode(corpus->plain, out);
    corpus->implodeProcessorSeconds = std::min(corpus->implodeProcessorSeconds, ProcessorSeconds() - start);
  }
  corpus->explodeSeconds = BestOfThree([&] { Explode(corpus->packed, out); });
  static struct Cleanup {
    ~Cleanup() {
      for (auto& [count, c] : made) std::remove(c->path.c_str());
    }
  } cleanup;
  return *corpus;
}

void PerParagraph(benchmark::State& state) {
  state.counters["per_paragraph"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Implode(benchmark::State& state) {
  const Corpus& corpus = CorpusOf(state.range(0));
  if (!corpus.ok) state.SkipWithError("no document");
  Bytes out;
  for (auto _ : state) benchmark::DoNotOptimize(Implode(corpus.plain, out));
  state.counters["stream_MB"] = static_cast<double>(corpus.plain.size()) / 1e6;
  state.counters["packed_MB"] = static_cast<double>(corpus.packed.size()) / 1e6;
  PerParagraph(state);
}

void BM_Explode(benchmark::State& state) {
  const Corpus& corpus = CorpusOf(state.range(0));
  if (!corpus.ok) state.SkipWithError("no document");
  Bytes out;
  for (auto _ : state) benchmark::DoNotOptimize(Explode(corpus.packed, out));
  PerParagraph(state);
}

// The operations a host times, each from an engine with nothing open.
enum class Operation { kOpen, kOpenReadFirst, kOpenReadAll };

void OpenBenchmark(benchmark::State& state, Operation operation) {
  const int64_t paragraphs = state.range(0);
  const Corpus& corpus = CorpusOf(paragraphs);
  if (!corpus.ok) {
    state.SkipWithError("no document");
    return;
  }
  const double peak = PeakMegabytesInChild([&](PeakMark& mark) {
    Engine engine;
    mark.Start();
    if (!engine.Open(corpus.path)) return false;
    if (operation == Operation::kOpenReadFirst) engine.Read(false);
    if (operation == Operation::kOpenReadAll) engine.Read(true);
    return true;
  });
  Engine engine;
  bool ok = true;
  size_t read = 0;
  Clock::duration spent{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    ok = engine.Open(corpus.path) && ok;
    if (operation == Operation::kOpenReadFirst) ok = engine.Read(false) >= static_cast<size_t>(kParagraphChars) && ok;
    if (operation == Operation::kOpenReadAll) {
      read = engine.Read(true);
      ok = read == static_cast<size_t>(paragraphs) * (kParagraphChars + 1) && ok;
    }
    spent += Clock::now() - start;
    ok = engine.Close() && ok;
  }
  if (!ok) state.SkipWithError("the document did not open or read whole");
  state.counters["peak_MB"] = peak;
  state.counters["x_explode"] = Seconds(spent) / static_cast<double>(state.iterations()) / corpus.explodeSeconds;
  PerParagraph(state);
}

void BM_Open(benchmark::State& state) { OpenBenchmark(state, Operation::kOpen); }
void BM_OpenReadFirst(benchmark::State& state) { OpenBenchmark(state, Operation::kOpenReadFirst); }
void BM_OpenReadAll(benchmark::State& state) { OpenBenchmark(state, Operation::kOpenReadAll); }

// Saves of the loaded document under a name of its own; the first save,
// untimed, makes the name the document's.
void BM_Save(benchmark::State& state) {
  const int64_t paragraphs = state.range(0);
  const Corpus& corpus = CorpusOf(paragraphs);
  if (!corpus.ok) {
    state.SkipWithError("no document");
    return;
  }
  const std::string target = PathOf("saved", paragraphs);
  // The save's own memory, beside a document read whole.
  const double peak = PeakMegabytesInChild([&](PeakMark& mark) {
    Engine engine;
    if (!engine.Open(corpus.path) || engine.Read(true) == 0) return false;
    mark.Start();
    return engine.Save(target);
  });
  Engine engine;
  bool ok = engine.Open(corpus.path) && engine.Read(true) > 0 && engine.Save(target);
  Clock::duration spent{};
  double processor = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const double processorStart = ProcessorSeconds();
    ok = engine.Save(target) && ok;
    processor += ProcessorSeconds() - processorStart;
    spent += Clock::now() - start;
  }
  if (!ok) state.SkipWithError("the document was not saved");
  state.counters["peak_MB"] = peak;
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["x_implode"] = Seconds(spent) / iterations / corpus.implodeSeconds;
  // The same without the wait for the disk.
  state.counters["x_implode_cpu"] = processor / iterations / corpus.implodeProcessorSeconds;
  PerParagraph(state);
  engine.Close();
  std::remove(target.c_str());
}

BENCHMARK(BM_Implode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Explode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReadFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReadAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
