#include "arena/replace.h"

#include <algorithm>
#include <cstdint>

#include <cstdio>
#include <memory>

#include "sys/files.h"
#include "sys/interruptions.h"
#include "sys/replace_steps.h"

namespace {

// Names this replacement makes: short and of one length, so that a target
// whose own name is near the file system's limit still has room beside it.
constexpr char kNamePrefix[] = ".velkin-";
constexpr int kNameRandomChars = 6;
constexpr int kNameAttempts = 100;
constexpr int kNewFileSlot = 0;
constexpr int kSecondNameSlot = 1;

// Interruptions held back for the lifetime of the object.
class Held {
 public:
  explicit Held(sys::Interruptions& interruptions) : interruptions_(interruptions) {
    interruptions_.hold();
  }
  ~Held() { interruptions_.release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  sys::Interruptions& interruptions_;
};

// A fresh name, random enough that another run's rarely clashes.
std::string fresh_name() {
  static constexpr char kAlphabet[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // splitmix64: spreads a clock and a process number over every character.
  std::uint64_t mixed = sys::entropy() + 0x9e3779b97f4a7c15u;
  mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9u;
  mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebu;
  mixed ^= mixed >> 31;
  std::string name = kNamePrefix;
  for (int i = 0; i < kNameRandomChars; ++i) {
    name += kAlphabet[mixed % (sizeof kAlphabet - 1)];
    mixed /= sizeof kAlphabet - 1;
  }
  return name;
}

// A name made by this replacement in the target's folder, removed again
// when the object goes unless it was given up (renamed away, or
// deliberately left).
class OwnedName {
 public:
  OwnedName(sys::Interruptions& interruptions, const sys::Target& target, int slot)
      : interruptions_(interruptions), target_(target), slot_(slot) {}
  ~OwnedName() {
    if (name_.empty()) return;
    Held held(interruptions_);
    sys::remove(target_, name_);
    interruptions_.track(slot_, target_, nullptr);
  }
  OwnedName(const OwnedName&) = delete;
  OwnedName& operator=(const OwnedName&) = delete;

  const std::string& name() const { return name_; }

  // Creates a new, empty file under a fresh name.
  bool create(sys::NewFile& file) {
    return make([this, &file](const std::string& name, bool& taken) {
      return sys::create(target_, name, file, taken);
    });
  }

  // Makes a fresh name for the target's file.
  sys::LinkResult link() {
    sys::LinkResult result = sys::LinkResult::kFailed;
    make([this, &result](const std::string& name, bool& taken) {
      result = sys::link(target_, name);
      taken = result == sys::LinkResult::kTaken;
      return result == sys::LinkResult::kLinked;
    });
    return result;
  }

  // Forgets the name: it no longer exists, or is to stay.
  void give_up() {
    Held held(interruptions_);
    interruptions_.track(slot_, target_, nullptr);
    name_.clear();
  }

 private:
  template <typename Make>
  bool make(Make make_name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string name = fresh_name();
      Held held(interruptions_);
      bool taken = false;
      if (make_name(name, taken)) {
        name_ = std::move(name);
        interruptions_.track(slot_, target_, &name_);
        return true;
      }
      if (!taken) return false;
    }
    return false;
  }

  sys::Interruptions& interruptions_;
  const sys::Target& target_;
  int slot_;
  std::string name_;
};

// Gives the earlier file a second name beside it: a hard link, or where links
// cannot be had (or could not be removed again), a flushed copy.
bool make_second_name(const sys::Target& target, OwnedName& second) {
  if (target.link_is_removable) {
    sys::LinkResult linked = second.link();
    if (linked == sys::LinkResult::kLinked) return true;
    if (linked != sys::LinkResult::kNoLinks) return false;
  }
  sys::NewFile copy;
  if (!second.create(copy)) return false;
  bool copied = sys::copy_permissions(copy, target) && sys::copy_earlier(target, copy);
  return sys::flush_and_close(copy) && copied;
}

// Writes all of `bytes` to `file`.
bool write_pieces(const sys::NewFile& file, const Pieces& bytes) {
  for (std::string_view piece : bytes) {
    if (!sys::write_all(file, piece)) return false;
  }
  return true;
}

}  // namespace

std::string backup_name(const std::string& path, BackupKind kind,
                        const std::vector<std::string>& folder_names) {
  if (kind == BackupKind::kNone) return "";
  // The highest N of the names "FILE.~N~" beside it.
  const std::string prefix = path.substr(sys::directory_part(path).size()) + ".~";
  std::uint64_t highest = 0;
  bool numbered = false;
  for (const std::string& name : folder_names) {
    if (name.size() < prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.back() != '~') {
      continue;
    }
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 1);
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    numbered = true;
    highest = std::max<std::uint64_t>(highest, std::stoull(digits));
  }
  if (kind == BackupKind::kSimple || (kind == BackupKind::kExisting && !numbered)) {
    return path + ".bak";
  }
  return path + ".~" + std::to_string(highest + 1) + "~";
}

Replacement replace_file(sys::Target& target, const Pieces& bytes, BackupKind kind,
                         const AnnounceBackup& announce) {
  // A failed step's reason, taken before anything is undone.
  auto failure = [](ReplaceResult result) { return Replacement{result, sys::last_error(), ""}; };
  if (!sys::may_replace(target)) return failure(ReplaceResult::kCannotWrite);

  // The backup's name is settled, and must fit, before anything is written.
  std::vector<std::string> folder_names;
  if (target.exists() && kind != BackupKind::kSimple && kind != BackupKind::kNone &&
      !sys::list_folder(target, folder_names)) {
    return failure(ReplaceResult::kCannotWrite);
  }
  const std::string backup = target.exists() ? backup_name(target.path, kind, folder_names) : "";
  const std::string backup_in_folder =
      backup.substr(std::min(backup.size(), target.directory.size()));
  if (!backup.empty() && !sys::name_fits(target, backup_in_folder)) {
    return failure(ReplaceResult::kCannotWrite);
  }
  sys::Interruptions interruptions;
  if (!interruptions.watching()) return failure(ReplaceResult::kCannotWrite);

  // The new file, complete and on the disk.
  OwnedName fresh(interruptions, target, kNewFileSlot);
  sys::NewFile file;
  if (!fresh.create(file)) return failure(ReplaceResult::kCannotCreate);
  bool written =
      (!target.exists() || sys::copy_permissions(file, target)) && write_pieces(file, bytes);
  if (!written) {
    Replacement failed = failure(ReplaceResult::kCannotWrite);
    sys::flush_and_close(file);
    return failed;
  }
  if (!sys::flush_and_close(file)) return failure(ReplaceResult::kCannotWrite);
  interruptions.act_on_pending();

  if (!announce(backup)) return {ReplaceResult::kStdoutFailed, 0, ""};
  interruptions.act_on_pending();

  OwnedName second(interruptions, target, kSecondNameSlot);
  if (!backup.empty() && !make_second_name(target, second)) {
    return failure(ReplaceResult::kCannotWrite);
  }
  // An earlier file that has gone meanwhile is not quietly made anew.
  if (target.exists()) {
    std::optional<bool> there = sys::exists(target, target.name);
    if (there == std::optional<bool>(false)) sys::note_error(sys::kNoSuchFile);
    if (there != std::optional<bool>(true)) return failure(ReplaceResult::kCannotWrite);
  }
  interruptions.act_on_pending();

  {
    // Both renames or neither, as far as interruptions go: one that comes now
    // is acted on once the new file is in place.
    Held held(interruptions);
    if (!sys::rename_over(target, fresh.name(), target.name)) {
      return failure(ReplaceResult::kCannotWrite);
    }
    fresh.give_up();
    if (!backup.empty()) {
      if (!sys::rename_over(target, second.name(), backup_in_folder)) {
        Replacement failed = failure(ReplaceResult::kCannotWrite);
        // The earlier file goes back in place, so that a failed run leaves
        // both files as they were. Should even that fail, its second name
        // stays, and the run says where: better an odd name on the disk than
        // a lost file.
        if (!sys::rename_over(target, second.name(), target.name)) {
          failed.kept_as = target.directory + second.name();
        }
        second.give_up();
        return failed;
      }
      // Renaming one name of a file onto another of the same file changes
      // nothing: the second name then still exists, and goes with `second`.
      if (sys::exists(target, second.name()) == std::optional<bool>(false)) second.give_up();
    }
  }
  sys::flush_directory(target);
  interruptions.act_on_pending();
  return {ReplaceResult::kReplaced, 0, ""};
}

Replacement check_replacement(sys::Target& target) {
  if (!sys::may_replace(target)) return {ReplaceResult::kCannotWrite, sys::last_error(), ""};
  if (!sys::may_create_in(target)) return {ReplaceResult::kCannotCreate, sys::last_error(), ""};
  return {ReplaceResult::kReplaced, 0, ""};
}

void abandon_replacement() { sys::Interruptions::remove_tracked(); }
