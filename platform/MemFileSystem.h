// A file system held in memory, for tests. It remembers what was made
// durable (file data by Sync, names by SyncDirectory), and SimulateCrash
// throws away everything else, as a power cut would; so a test can prove that
// a save leaves either the old or the new file whole, also when the cut comes
// in the middle of the save (SetCrashPoint). It offers no mapping:
// Map answers ENOTSUP and callers read and write plainly.
#ifndef SCX_PLATFORM_MEMFILESYSTEM_H
#define SCX_PLATFORM_MEMFILESYSTEM_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace scx::platform {

class MemFileSystem final : public FileSystem {
 public:
  struct Node;

  MemFileSystem();
  ~MemFileSystem() override;

  int Open(const std::string& path, uint32_t flags, std::unique_ptr<File>* file) override;
  int Stat(const std::string& path, FileInfo* info) override;
  int Remove(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int SetReadOnly(const std::string& path, bool readOnly) override;
  int SyncDirectory(const std::string& directory) override;
  int SetPermissions(const std::string& path, uint32_t permissions) override;
  // No links here: every path is its own.
  int ResolvePath(const std::string& path, std::string* resolved) override;

  // Test helpers: the whole contents of a file (nothing when it is missing),
  // and a file written and made durable in one step.
  std::optional<std::vector<uint8_t>> Contents(const std::string& path) const;
  void PutDurable(const std::string& path, const std::vector<uint8_t>& bytes);
  // The paths of every file that exists now.
  std::vector<std::string> Paths() const;

  // Forgets every name change not yet synced and every file's unsynced data.
  void SimulateCrash();

  // A power cut in the middle of a run: after the nth changing operation
  // from now on (creating, writing, cutting, syncing, renaming, removing, an
  // attribute change) every later one answers success and does nothing, as
  // if the machine had stopped; SimulateCrash then shows what survived.
  // 0 takes the crash point away.
  void SetCrashPoint(uint64_t nth);
  // Changing operations since the crash point was last set.
  uint64_t ChangeCount() const { return changes_; }
  // Counts one changing operation: true when it must be dropped.
  bool DropChange();

 private:
  std::map<std::string, std::shared_ptr<Node>> live_;
  std::map<std::string, std::shared_ptr<Node>> durable_;
  uint64_t crashAfter_ = 0;
  uint64_t changes_ = 0;
};

}  // namespace scx::platform

#endif
