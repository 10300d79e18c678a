#pragma once
// The environment block and the command tail, as DOS hands them to a program.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class ProgramEnvironment {
 public:
  ProgramEnvironment(const std::vector<std::string>& arguments,
                     std::map<std::string, std::string> variables);
  static ProgramEnvironment FromProcess(int argc, char** argv, char** envp);

  // The value of the variable whose name equals the upper-cased `name`, cut
  // to 255 characters; empty when absent.
  std::string EnvironmentValue(std::string_view name) const;
  // The variable exactly as named, when set.
  std::optional<std::string> Variable(const std::string& name) const;

  // The words of the command tail, separated by blanks or control characters.
  int ArgumentCount() const { return static_cast<int>(words_.size()); }
  // Index from 1; empty beyond the count.
  std::string ArgumentText(int index) const;
  // The arguments as the host gave them, each whole: a directory's name
  // may hold blanks.
  const std::vector<std::string>& Arguments() const { return arguments_; }

 private:
  std::vector<std::string> arguments_;
  std::vector<std::string> words_;
  std::map<std::string, std::string> variables_;
};

}  // namespace quorvel
