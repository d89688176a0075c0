#pragma once
// `sprayfair check [DIR]`: validates a whole content folder and lists every fault.
#include <ostream>
#include <string>

namespace sf {

// Writes one line per fault, then a summary line. Answers 0 when the folder is clean and 1
// when it has faults (including a missing folder or build list).
int RunCheck(const std::string& dir, std::ostream& out);

}  // namespace sf
