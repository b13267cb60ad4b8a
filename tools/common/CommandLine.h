#pragma once
// The command line of one of our programs, read the same way by all of them:
//
//   --help, -h        the usage on standard output, status 0
//   --version         the program's name and the project's version, status 0
//   --NAME VALUE      or --NAME=VALUE, for an option that takes a value; a value that itself
//                     starts with "--" is taken for a forgotten value, not as the value
//   --                everything after it is an operand, even if it starts with '-'
//
// Anything else starting with '-' (except "-" alone) is refused, as is a wrong number of
// operands: one line on standard error naming the problem, status 2. Nothing is written before
// the command line has been read whole, so no output is ever named after an option.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumare::cli {

struct Option {
    std::string name;  // with its dashes: "--wav"
    bool takesValue = false;
};

struct Program {
    std::string name;  // as messages begin: "mkmusic"
    std::string help;  // printed whole on --help; starts with "usage: ..."
    std::vector<Option> options;
    std::vector<std::string> operands;  // their names, all required: {"FOLDER"}
};

// The usual exit status for a command line that cannot be followed.
constexpr int kUsageStatus = 2;

class Arguments {
public:
    Arguments(Program program, int argc, const char* const* argv);

    // Set when main should return at once with this status: after --help or --version (0), or
    // after a refused command line (2, the line already printed).
    std::optional<int> Exit() const { return exit_; }

    bool Has(std::string_view option) const;
    // The last value given for the option.
    std::optional<std::string> Value(std::string_view option) const;
    const std::vector<std::string>& Operands() const { return operands_; }

    // For a value found wrong after reading: "NAME: PROBLEM; see NAME --help", status 2.
    int Refuse(const std::string& problem) const;

private:
    const Option* Find(std::string_view name) const;

    Program program_;
    std::vector<std::pair<std::string, std::string>> given_;  // option, value ("" for a switch)
    std::vector<std::string> operands_;
    std::optional<int> exit_;
};

// "NAME VERSION", the line --version prints.
std::string VersionLine(const std::string& name);

}  // namespace lumare::cli
