#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "platform/content/content_loader.h"

namespace sf {

namespace fs = std::filesystem;
using loader::StartsWith;

bool DiskFiles::LeadsOutside(const std::string& path) const {
  std::error_code ec;
  // Only a symbolic link or a ".." can lead out: a path with neither stays in the folder,
  // and is told so without resolving it (every read asks, and resolving a path costs a
  // browser's file system dearly).
  const fs::path relative(path);
  if (linkFree_) {
    if (relative.is_absolute() || relative.has_root_name()) return true;
    const fs::path inner = (root_ / relative).lexically_normal().lexically_relative(root_.lexically_normal());
    return inner.empty() || *inner.begin() == "..";
  }
  bool plain = !relative.is_absolute() && !relative.has_root_name();
  fs::path at = root_;
  for (auto it = relative.begin(); plain && it != relative.end(); ++it) {
    if (*it == "..") {
      plain = false;
      break;
    }
    at /= *it;
    const fs::file_status st = fs::symlink_status(at, ec);
    if (st.type() == fs::file_type::not_found) break;  // nothing there, so no link further on
    if (ec || fs::is_symlink(st)) plain = false;
  }
  if (plain) return false;
  const fs::path base = fs::canonical(root_, ec);
  if (ec) return false;  // no folder: nothing can be read from it anyway
  const fs::path real = fs::weakly_canonical(root_ / fs::path(path), ec);
  if (ec) return true;
  const fs::path inner = real.lexically_relative(base);
  return inner.empty() || *inner.begin() == "..";
}

std::optional<std::string> DiskFiles::Read(const std::string& path) const {
  if (LeadsOutside(path)) return std::nullopt;
  const fs::path p = root_ / fs::path(path);
  // One look-up of the path (a browser's file system walks it anew each time): opened
  // without waiting (a FIFO named so must not hang the game), then asked what it is.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxFileBytes) {
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    out = std::move(bytes);
  }
  ::close(fd);
  return out;
}

bool DiskFiles::Exists(const std::string& path) const {
  std::error_code ec;
  return fs::exists(root_ / fs::path(path), ec) && !LeadsOutside(path);
}

std::vector<std::string> DiskFiles::List(const std::string& folder, bool recursive) const {
  std::vector<std::string> out;
  std::error_code ec;
  fs::path dir = folder.empty() ? root_ : root_ / fs::path(folder);
  if (!fs::is_directory(dir, ec)) return out;
  auto add = [&](const fs::directory_entry& e) {
    std::error_code fec;
    if (!e.is_regular_file(fec)) return;
    std::string relative = e.path().lexically_relative(root_).generic_string();
    if (!LeadsOutside(relative)) out.push_back(std::move(relative));
  };
  if (recursive) {
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) add(*it);
  } else {
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) add(*it);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> MemoryFiles::Read(const std::string& path) const {
  auto it = files_.find(path);
  if (it == files_.end() || it->second.size() > kMaxFileBytes) return std::nullopt;
  return it->second;
}

std::vector<std::string> MemoryFiles::List(const std::string& folder, bool recursive) const {
  std::vector<std::string> out;
  std::string prefix = folder.empty() ? "" : folder + "/";
  for (auto& [path, bytes] : files_) {
    if (!StartsWith(path, prefix)) continue;
    if (!recursive && path.find('/', prefix.size()) != std::string::npos) continue;
    out.push_back(path);
  }
  return out;
}

}  // namespace sf
