/*
 * Keeps two name tables over shared nodes: live_ is what callers see now, durable_ what a crash
 * leaves. Open hands out a MemFile that holds its node directly, so the file goes on working after
 * its name is removed or renamed. Durability takes two separate steps: Sync copies a node's data
 * to its synced bytes, SyncDirectory copies names from live_ to durable_. File system calls that
 * change something ask DropChange first and, past the crash point, answer success without acting;
 * injected failures are tested earlier and do not count as changes.
 */
#include "platform/MemFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/FaultInjection.h"

namespace scx::platform {

// One file's contents and attributes, shared by both name tables and by open files. Reads see
// data; synced is what data falls back to in SimulateCrash.
struct MemFileSystem::Node {
  std::vector<uint8_t> data;
  std::vector<uint8_t> synced;
  int64_t modified = 0;
  bool readOnly = false;
  uint32_t permissions = 0644;
};

namespace {

using Node = MemFileSystem::Node;

class MemFile final : public File {
 public:
  MemFile(MemFileSystem* fs, std::shared_ptr<Node> node, bool writable)
      : fs_(fs), node_(std::move(node)), writable_(writable) {}

  int ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    *got = 0;
    if (!node_) return EBADF;
    if (ShouldFail(Fault::kRead)) return EIO;
    const std::vector<uint8_t>& data = node_->data;
    // Reading at or past the end is no error, and a read across it comes up short: 10 bytes of
    // data, offset 8 and n 5 give *got = 2.
    if (offset >= data.size()) return 0;
    *got = std::min<uint64_t>(n, data.size() - offset);
    if (*got) std::memcpy(buffer, data.data() + offset, *got);
    return 0;
  }

  int WriteAt(uint64_t offset, const void* bytes, size_t n) override {
    if (!node_) return EBADF;
    if (!writable_) return EBADF;
    if (ShouldFail(Fault::kWrite)) return ENOSPC;
    if (fs_->DropChange()) return 0;
    std::vector<uint8_t>& data = node_->data;
    // Writing past the end grows the file, and resize fills the gap with zeros: offset 6 into 4
    // bytes leaves bytes 4 and 5 zero.
    if (offset + n > data.size()) data.resize(offset + n);
    if (n) std::memcpy(data.data() + offset, bytes, n);
    node_->modified = static_cast<int64_t>(std::time(nullptr));
    return 0;
  }

  int GetSize(uint64_t* size) override {
    if (!node_) return EBADF;
    *size = node_->data.size();
    return 0;
  }

  int SetSize(uint64_t size) override {
    if (!node_ || !writable_) return EBADF;
    if (ShouldFail(Fault::kTruncate)) return ENOSPC;
    if (fs_->DropChange()) return 0;
    node_->data.resize(size);
    return 0;
  }

  int Sync() override {
    if (!node_) return EBADF;
    if (ShouldFail(Fault::kSync)) return EIO;
    if (fs_->DropChange()) return 0;
    node_->synced = node_->data;
    return 0;
  }

  int Map(size_t, MapAccess, std::unique_ptr<MappedRegion>*) override { return ENOTSUP; }

  int Close() override {
    if (!node_) return 0;
    // The node is let go even when a failure is injected below, so a second Close answers 0 while
    // reads and writes answer EBADF.
    node_.reset();
    return ShouldFail(Fault::kClose) ? EIO : 0;
  }

 private:
  MemFileSystem* fs_;
  std::shared_ptr<Node> node_;
  bool writable_;
};

}  // namespace

MemFileSystem::MemFileSystem() = default;
MemFileSystem::~MemFileSystem() = default;

int MemFileSystem::Open(const std::string& path, uint32_t flags, std::unique_ptr<File>* file) {
  if (path.empty()) return ENOENT;
  if (ShouldFail(Fault::kOpen)) return EACCES;
  bool writable = (flags & kOpenReadWrite) != 0;
  auto it = live_.find(path);
  if (it == live_.end()) {
    if (!(flags & kOpenCreate)) return ENOENT;
    auto node = std::make_shared<Node>();
    node->modified = static_cast<int64_t>(std::time(nullptr));
    // A dropped creation hands out a file that no name leads to.
    if (!DropChange()) live_.emplace(path, node);
    file->reset(new MemFile(this, node, writable));
    return 0;
  }
  if ((flags & kOpenCreate) && (flags & kOpenExclusive)) return EEXIST;
  if (writable && it->second->readOnly) return EACCES;
  // DropChange comes last so that cutting an already empty file is not counted as a change. The
  // synced bytes stay until the next Sync.
  if ((flags & kOpenTruncate) && !it->second->data.empty() && !DropChange()) it->second->data.clear();
  file->reset(new MemFile(this, it->second, writable));
  return 0;
}

int MemFileSystem::Stat(const std::string& path, FileInfo* info) {
  auto it = live_.find(path);
  if (it == live_.end()) return ENOENT;
  info->size = it->second->data.size();
  info->modified = it->second->modified;
  info->readOnly = it->second->readOnly;
  info->directory = false;
  info->permissions = it->second->permissions;
  return 0;
}

int MemFileSystem::Remove(const std::string& path) {
  if (ShouldFail(Fault::kRemove)) return EIO;
  if (live_.find(path) == live_.end()) return ENOENT;
  if (!DropChange()) live_.erase(path);
  return 0;
}

int MemFileSystem::Rename(const std::string& from, const std::string& to) {
  if (ShouldFail(Fault::kRename)) return EIO;
  auto it = live_.find(from);
  if (it == live_.end()) return ENOENT;
  if (DropChange()) return 0;
  // Held here because the entry is erased first; this also lets a file be renamed to its own name.
  // A node that the target name led to before lives on while durable_ or an open file holds it, so
  // a crash can bring it back.
  std::shared_ptr<Node> node = it->second;
  live_.erase(it);
  live_[to] = std::move(node);
  return 0;
}

int MemFileSystem::SetReadOnly(const std::string& path, bool readOnly) {
  auto it = live_.find(path);
  if (it == live_.end()) return ENOENT;
  if (!DropChange()) it->second->readOnly = readOnly;
  return 0;
}

int MemFileSystem::SetPermissions(const std::string& path, uint32_t permissions) {
  auto it = live_.find(path);
  if (it == live_.end()) return ENOENT;
  if (!DropChange()) it->second->permissions = permissions & 07777;
  return 0;
}

int MemFileSystem::ResolvePath(const std::string& path, std::string* resolved) {
  *resolved = path;
  return 0;
}

void MemFileSystem::SetCrashPoint(uint64_t nth) {
  crashAfter_ = nth;
  changes_ = 0;
}

bool MemFileSystem::DropChange() {
  ++changes_;
  // With crashAfter_ at 2, changes 1 and 2 take effect and the third is the first one dropped.
  return crashAfter_ != 0 && changes_ > crashAfter_;
}

int MemFileSystem::SyncDirectory(const std::string& directory) {
  if (ShouldFail(Fault::kSyncDirectory)) return EIO;
  if (DropChange()) return 0;
  auto inDirectory = [&](const std::string& name) { return DirectoryOf(name) == directory; };
  // Clearing the directory's names first makes removals and renames durable as well. A file moved
  // between directories needs both synced, or a crash may leave it under both names or neither.
  std::erase_if(durable_, [&](const auto& entry) { return inDirectory(entry.first); });
  for (const auto& [name, node] : live_)
    if (inDirectory(name)) durable_[name] = node;
  return 0;
}

std::optional<std::vector<uint8_t>> MemFileSystem::Contents(const std::string& path) const {
  auto it = live_.find(path);
  if (it == live_.end()) return std::nullopt;
  return it->second->data;
}

std::vector<std::string> MemFileSystem::Paths() const {
  std::vector<std::string> paths;
  for (const auto& entry : live_) paths.push_back(entry.first);
  return paths;
}

void MemFileSystem::PutDurable(const std::string& path, const std::vector<uint8_t>& bytes) {
  auto node = std::make_shared<Node>();
  node->data = bytes;
  node->synced = bytes;
  node->modified = static_cast<int64_t>(std::time(nullptr));
  live_[path] = node;
  durable_[path] = node;
}

void MemFileSystem::SimulateCrash() {
  crashAfter_ = 0;
  changes_ = 0;
  live_ = durable_;
  // A file whose name was synced but whose data never was comes back empty.
  for (auto& [name, node] : live_) node->data = node->synced;
}

}  // namespace scx::platform
