#pragma once

#include <string>

namespace dramolex::sweep {

// The SHA-256 of a file's contents as 64 lower-case hex digits, read in
// blocks; empty when the file cannot be read.
std::string fileSha256(const std::string& path);
std::string textSha256(const std::string& text);

class SeedTable;
// The SHA-256 of the seeds as the manifest once listed them: decimal numbers
// joined by commas ("s0,s1,..."), so an old manifest's list gives the same digest.
std::string seedTableSha256(const SeedTable& seeds);

} // namespace dramolex::sweep
