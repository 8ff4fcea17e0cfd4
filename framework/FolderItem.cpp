/*
 * Wraps a path string and asks the file system afresh on every call; nothing is cached. `Child`
 * and `Parent` compose new paths whether or not they exist. The existence and kind checks use the
 * error-code overloads, so a failure reads as false instead of throwing.
 */
#include "framework/FolderItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "framework/FileDescriptor.h"
#include "framework/Picture.h"
#include "framework/Sound.h"

namespace fs = std::filesystem;

namespace fw {

FolderItem::FolderItem(std::string path) : path_(std::move(path)) {}

// A trailing separator gives an empty name: "/a/b/" yields "".
std::string FolderItem::Name() const { return fs::path(path_).filename().string(); }

std::shared_ptr<FolderItem> FolderItem::Child(const std::string& name) const {
  return std::make_shared<FolderItem>((fs::path(path_) / name).string());
}

std::shared_ptr<FolderItem> FolderItem::Parent() const {
  // "/a/b" gives "/a", "/" gives "/", and a bare "name" gives "".
  return std::make_shared<FolderItem>(fs::path(path_).parent_path().string());
}

bool FolderItem::Exists() const {
  std::error_code ec;
  return fs::exists(path_, ec);
}

bool FolderItem::IsFolder() const {
  std::error_code ec;
  return fs::is_directory(path_, ec);
}

bool FolderItem::CreateAsFolder() const {
  // Parents first; every folder made here is private to the user.
  const fs::path p(path_);
  std::error_code ec;
  if (fs::is_directory(p, ec)) return true;
  // The `!= p` test stops the recursion at the root, whose parent is itself.
  if (p.has_parent_path() && p.parent_path() != p && !fs::is_directory(p.parent_path(), ec)) {
    if (!FolderItem(p.parent_path().string()).CreateAsFolder()) return false;
  }
  // A folder made by someone else since the first check still counts as success. The umask can
  // take away more than 0700 asks.
  return ::mkdir(path_.c_str(), 0700) == 0 || fs::is_directory(p, ec);
}

bool FolderItem::OwnedByUser() const {
  struct stat st {};
  return ::stat(path_.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

bool FolderItem::MakePrivate(std::string* why) const {
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  // The kind is told before anything is opened: opening a device can do
  // something by itself.
  struct stat named {};
  if (::stat(path_.c_str(), &named) != 0) return fail(std::strerror(errno));
  const bool folder = S_ISDIR(named.st_mode);
  if (!folder && !S_ISREG(named.st_mode)) return fail("it is neither a file nor a folder");
  // A mode such as 0700 has no group or other bits, so it is left untouched.
  if ((named.st_mode & 077) == 0) return true;
  const FileDescriptor fd(
      ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (folder ? O_DIRECTORY : 0)));
  if (!fd) return fail(std::strerror(errno));
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return fail(std::strerror(errno));
  // Device, inode and type must match the first stat, or something else now sits at the path.
  if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino ||
      (opened.st_mode & S_IFMT) != (named.st_mode & S_IFMT))
    return fail("it was replaced while its permissions were being changed");
  // The mask 07700 keeps the special bits and the owner's: 04755 becomes 04700.
  if (::fchmod(fd.get(), opened.st_mode & 07700) != 0) return fail(std::strerror(errno));
  return true;
}

std::shared_ptr<Picture> FolderItem::OpenAsPicture() const {
  if (!Exists() || IsFolder()) return nullptr;
  return Picture::Load(path_);
}

std::shared_ptr<Sound> FolderItem::OpenAsSound() const {
  if (!Exists() || IsFolder()) return nullptr;
  return Sound::Load(path_);
}

}  // namespace fw
