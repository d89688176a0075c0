/*
 * Opens a content folder, runs the full check on it and prints each fault, then a count of faults
 * and of the files they are in.
 */
#include "apps/sprayfair/check.h"

#include <filesystem>
#include <set>
#include <vector>

#include "platform/content/content.h"

namespace sf {

int RunCheck(const std::string& dir, std::ostream& out) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    out << dir << ": expected a content folder, found nothing (no such folder)\n";
    return 1;
  }
  std::vector<ContentFault> faults;
  std::unique_ptr<Content> content = Content::Open(std::filesystem::path(dir), faults);
  // CheckAll's list replaces the one Open filled in.
  if (content) faults = content->CheckAll();
  for (const ContentFault& f : faults) out << f.ToString() << "\n";
  if (faults.empty()) {
    size_t scenes = content->ScenePaths().size();
    out << dir << ": no faults (" << scenes << (scenes == 1 ? " scene" : " scenes") << " in the build list)\n";
    return 0;
  }
  // A file counts once however many faults it has, so three faults in two files read '3 faults in
  // 2 files'.
  std::set<std::string> files;
  for (const ContentFault& f : faults) files.insert(f.file);
  out << dir << ": " << faults.size() << (faults.size() == 1 ? " fault" : " faults") << " in " << files.size()
      << (files.size() == 1 ? " file" : " files") << "\n";
  return 1;
}

}  // namespace sf
