// Implode and explode throughput, with gzip -6 and an independent explode
// (libdynamite) timed on the same inputs in the same run. Each input's
// reference runs first, so the codec's rows can show their speed as a ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifdef SCX_HAVE_ZLIB
#include <zlib.h>
#endif

#include "platform/Dcl.h"
#include "support/DclStreams.h"

// Measures how fast the codec packs and unpacks three inputs, next to outside tools doing the same
// work. An input is built on first use by GetInput and kept by name, so all benchmarks of that
// name share its raw bytes, its imploded form and its temporary file. Each reference benchmark
// leaves its seconds per iteration in a shared map, and the codec benchmarks look them up there,
// so the order of registration matters. A benchmark that lacks its input, tool or library skips
// itself with an error, and the ratios built on it are then left out.
extern char** environ;

namespace {

using scx::platform::DclLiterals;
using scx::platform::DclResult;
using Bytes = std::vector<uint8_t>;

// The shared sample text lives in shared/bench beside the source tree, or
// beside one of its parent folders.
std::filesystem::path SharedTextPath() {
  // Two parents up from bench/codec.cpp is the source tree. With /a/src/bench/codec.cpp the search
  // tries /a/shared/bench/text-4m.txt, then /shared/bench/text-4m.txt, and ends at the root, which
  // has no relative path.
  std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path().parent_path();
  for (; dir.has_relative_path(); dir = dir.parent_path()) {
    std::filesystem::path candidate = dir.parent_path() / "shared" / "bench" / "text-4m.txt";
    if (std::filesystem::exists(candidate)) return candidate;
  }
  // An empty path cannot be opened, so ReadFile gives no bytes and the benchmarks on the text skip
  // themselves.
  return {};
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

Bytes RandomBytes(size_t n) {
  // The fixed seed gives the same bytes on every run, so results can be compared between runs.
  std::mt19937 rng(20240607);
  Bytes b(n);
  for (uint8_t& c : b) c = static_cast<uint8_t>(rng());
  return b;
}

// An empty member means "not there": no bytes when the sample text is missing, no deflated form
// until a zlib benchmark makes one, no tempFile when none could be created.
struct Input {
  Bytes bytes;
  Bytes imploded;
  Bytes deflated;        // zlib level 6, for its inflate
  std::string tempFile;  // the bytes on disk, for gzip
};

using scx::testing::DclStreams;
using scx::testing::ReadDclStreams;
using scx::testing::WriteDclStreams;

void ImplodeInto(const Bytes& in, Bytes& out) {
  // Shared by all calls, so its allocation is not paid on every timed pass; two calls must
  // therefore not run at the same time.
  static Bytes work(scx::platform::kImplodeWorkSize);
  // The streams write into `out` itself, keeping its capacity.
  DclStreams s;
  s.in = in;
  s.out.swap(out);
  s.out.clear();
  if (scx::platform::Implode(ReadDclStreams, WriteDclStreams, &s, work, DclLiterals::kBinary,
                             scx::platform::kDclDictionary2K) != DclResult::kOk)
    std::abort();
  out.swap(s.out);
}

std::map<std::string, Input>& Inputs() {
  static std::map<std::string, Input> inputs;
  return inputs;
}

// The reference stays good while other inputs are added, as a std::map does not move its elements.
// An input that came out empty is kept too, so a missing text is not looked for again.
Input& GetInput(const std::string& name) {
  auto it = Inputs().find(name);
  if (it != Inputs().end()) return it->second;
  Input input;
  if (name == "text-4m") {
    input.bytes = ReadFile(SharedTextPath());
  } else if (name == "text-64k") {
    input.bytes = ReadFile(SharedTextPath());
    // The minimum keeps a text shorter than 65,536 bytes at its own length; a plain resize would
    // pad it with zeros.
    input.bytes.resize(std::min<size_t>(input.bytes.size(), 64 << 10));
  } else {
    // Any name other than the two texts ends up here, with 16,777,216 random bytes.
    input.bytes = RandomBytes(16 << 20);
  }
  if (!input.bytes.empty()) {
    ImplodeInto(input.bytes, input.imploded);
    // A writable array, because mkstemp puts the chosen name in place of the X characters.
    char path[] = "/tmp/scx-bench-codec-XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) {
      size_t done = 0;
      while (done < input.bytes.size()) {
        ssize_t n = write(fd, input.bytes.data() + done, input.bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fd);
      input.tempFile = path;
    }
  }
  return Inputs().emplace(name, std::move(input)).first->second;
}

void RemoveTempFiles() {
  for (auto& [name, input] : Inputs())
    if (!input.tempFile.empty()) std::remove(input.tempFile.c_str());
}

// Seconds per iteration of each reference, by benchmark and input.
std::map<std::string, double>& ReferenceSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

// Runs from its construction, so it is declared after the setup and right before the loop. The
// benchmarks need their own figure to work out ratios while still inside the function.
class Timer {
 public:
  Timer() : start_(std::chrono::steady_clock::now()) {}
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Reports throughput, and the speed relative to `reference` when that ran.
void Finish(benchmark::State& state, const std::string& name, double seconds, const char* reference) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * GetInput(name).bytes.size()));
  if (!reference) return;
  // The ratio is the reference's seconds per iteration over this one's: 0.2 for the reference, and
  // 3 seconds over 30 iterations here, gives 0.2 / 0.1 = 2, twice as fast. Without a stored
  // reference there is no counter.
  auto it = ReferenceSeconds().find(std::string(reference) + "/" + name);
  if (it != ReferenceSeconds().end())
    state.counters[std::string("speed_vs_") + reference] =
        it->second / (seconds / static_cast<double>(state.iterations()));
}

// Each iteration starts a gzip process that reads the temporary file and writes to a pipe, so the
// time includes starting the process and draining its output.
void BM_Gzip6(benchmark::State& state, const std::string& name) {
  Input& input = GetInput(name);
  if (input.tempFile.empty()) return state.SkipWithError("input or temporary file missing");
  size_t compressed = 0;
  Timer timer;
  for (auto _ : state) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return state.SkipWithError("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.tempFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char arg0[] = "gzip", arg1[] = "-6", arg2[] = "-c";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "gzip", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or the read loop below would never see the end
    // of the data.
    close(pipeFds[1]);
    compressed = 0;
    char buffer[1 << 16];
    // The pipe is emptied before the wait: gzip would block on a full pipe, and waiting for it
    // first would never end.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) compressed += static_cast<size_t>(n);
    close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || status != 0) return state.SkipWithError("gzip failed");
  }
  double seconds = timer.Seconds();
  // The library may call this function several times while it settles the number of iterations;
  // the last call's figure stands.
  ReferenceSeconds()["gzip6/" + name] = seconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(input.bytes.size());
  Finish(state, name, seconds, nullptr);
}

#ifdef SCX_HAVE_ZLIB
bool Deflate6(const Bytes& in, Bytes& out) {
  // compressBound gives the largest size the result can take, so the buffer cannot run out.
  // compress2 then sets size to the bytes written, and the second resize cuts the buffer to that.
  uLongf size = compressBound(in.size());
  out.resize(size);
  if (compress2(out.data(), &size, in.data(), in.size(), 6) != Z_OK) return false;
  out.resize(size);
  return true;
}
#endif

void BM_ZlibDeflate6(benchmark::State& state, const std::string& name) {
#ifdef SCX_HAVE_ZLIB
  Input& input = GetInput(name);
  if (input.bytes.empty()) return state.SkipWithError("input missing");
  Bytes out;
  Timer timer;
  for (auto _ : state) {
    if (!Deflate6(input.bytes, out)) return state.SkipWithError("deflate failed");
  }
  double seconds = timer.Seconds();
  ReferenceSeconds()["zlib6/" + name] = seconds / static_cast<double>(state.iterations());
  // Kept for BM_ZlibInflate, which unpacks it, and BM_Implode, which compares sizes with it.
  input.deflated = out;
  state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(input.bytes.size());
  Finish(state, name, seconds, nullptr);
#else
  (void)name;
  state.SkipWithError("built without zlib");
#endif
}

void BM_ZlibInflate(benchmark::State& state, const std::string& name) {
#ifdef SCX_HAVE_ZLIB
  Input& input = GetInput(name);
  if (input.bytes.empty()) return state.SkipWithError("input missing");
  // Makes the deflated form before the timer starts if the deflate benchmark left none, for
  // instance when a filter excluded it.
  if (input.deflated.empty() && !Deflate6(input.bytes, input.deflated)) return state.SkipWithError("deflate failed");
  Bytes out(input.bytes.size());
  Timer timer;
  for (auto _ : state) {
    // Set anew on every pass, as uncompress reads it as the room available and overwrites it with
    // the length produced.
    uLongf size = out.size();
    if (uncompress(out.data(), &size, input.deflated.data(), input.deflated.size()) != Z_OK || size != out.size())
      return state.SkipWithError("inflate failed");
  }
  double seconds = timer.Seconds();
  ReferenceSeconds()["inflate/" + name] = seconds / static_cast<double>(state.iterations());
  Finish(state, name, seconds, nullptr);
#else
  (void)name;
  state.SkipWithError("built without zlib");
#endif
}

void BM_Implode(benchmark::State& state, const std::string& name) {
  Input& input = GetInput(name);
  if (input.bytes.empty()) return state.SkipWithError("input missing");
  Bytes out;
  // Room for nine bits per input byte and 16 bytes more, so 800 bytes reserve 916. This keeps
  // growth of the buffer out of the timed loop.
  out.reserve(input.bytes.size() * 9 / 8 + 16);
  Timer timer;
  for (auto _ : state) {
    ImplodeInto(input.bytes, out);
    benchmark::DoNotOptimize(out.data());
  }
  double seconds = timer.Seconds();
  state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(input.bytes.size());
  state.counters["compressed_bytes"] = static_cast<double>(out.size());
  Finish(state, name, seconds, "gzip6");
  // Finish compares with one reference only, so the second ratio is worked out here in the same
  // way.
  auto zlib = ReferenceSeconds().find("zlib6/" + name);
  if (zlib != ReferenceSeconds().end())
    state.counters["speed_vs_zlib6"] = zlib->second / (seconds / static_cast<double>(state.iterations()));
  if (!input.deflated.empty())
    state.counters["size_vs_zlib6"] = static_cast<double>(out.size()) / static_cast<double>(input.deflated.size());
}

void BM_DynamiteExplode(benchmark::State& state, const std::string& name) {
#ifdef SCX_HAVE_DYNAMITE
  Input& input = GetInput(name);
  if (input.bytes.empty()) return state.SkipWithError("input missing");
  DclStreams s;
  s.out.reserve(input.bytes.size());
  Timer timer;
  for (auto _ : state) {
    s.Restart(input.imploded);
    // Only the length is compared, which keeps the check cheap inside the timed loop.
    if (!scx::testing::DynamiteExplode(s) || s.out.size() != input.bytes.size())
      return state.SkipWithError("libdynamite failed");
  }
  double seconds = timer.Seconds();
  ReferenceSeconds()["dynamite/" + name] = seconds / static_cast<double>(state.iterations());
  Finish(state, name, seconds, nullptr);
#else
  (void)name;
  state.SkipWithError("built without libdynamite");
#endif
}

void BM_Explode(benchmark::State& state, const std::string& name) {
  Input& input = GetInput(name);
  if (input.bytes.empty()) return state.SkipWithError("input missing");
  Bytes work(scx::platform::kExplodeWorkSize);
  DclStreams s;
  s.out.reserve(input.bytes.size());
  Timer timer;
  for (auto _ : state) {
    s.Restart(input.imploded);
    if (scx::platform::Explode(ReadDclStreams, WriteDclStreams, &s, work) != DclResult::kOk)
      return state.SkipWithError("explode failed");
  }
  double seconds = timer.Seconds();
  // The full comparison comes after the time is taken, so it does not count, and before Finish, so
  // wrong output reports no speed.
  if (s.out != input.bytes) return state.SkipWithError("explode gave other bytes");
  Finish(state, name, seconds, "dynamite");
  auto inflate = ReferenceSeconds().find("inflate/" + name);
  if (inflate != ReferenceSeconds().end())
    state.counters["speed_vs_inflate"] = inflate->second / (seconds / static_cast<double>(state.iterations()));
}

// Benchmarks run in the order registered, so each reference stands before the row that divides by
// it. Real time is used because gzip works in a child process, whose processor time is not counted
// as this one's.
void RegisterAll() {
  for (const char* name : {"text-4m", "random-16m", "text-64k"}) {
    std::string n = name;
    benchmark::RegisterBenchmark(("Gzip6/" + n).c_str(), BM_Gzip6, n)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("ZlibDeflate6/" + n).c_str(), BM_ZlibDeflate6, n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("ZlibInflate/" + n).c_str(), BM_ZlibInflate, n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Implode/" + n).c_str(), BM_Implode, n)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("DynamiteExplode/" + n).c_str(), BM_DynamiteExplode, n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Explode/" + n).c_str(), BM_Explode, n)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Has to follow the run, since BM_Gzip6 reopens the files on every iteration.
  RemoveTempFiles();
  return 0;
}
