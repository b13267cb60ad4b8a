/*
 * Turns argv into options with their values and a list of operands in one pass, then checks the
 * operand count against the Program. The pass stops at the first argument that settles the exit
 * status, so a caller has to look at Exit() before using the rest. Has and Value scan the stored
 * pairs in the order given.
 */
#include "tools/common/CommandLine.h"

#include <cstdio>
#include <utility>

#include "LumareVersion.h"

namespace lumare::cli {

std::string VersionLine(const std::string& name) { return name + " " + LUMARE_VERSION; }

Arguments::Arguments(Program program, int argc, const char* const* argv) : program_(std::move(program)) {
    bool optionsEnded = false;
    // exit_ is tested for being set, not for its number, so status 0 from --help ends the loop
    // too.
    for (int i = 1; i < argc && !exit_; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(program_.help.c_str(), stdout);
            exit_ = 0;
        } else if (arg == "--version") {
            std::printf("%s\n", VersionLine(program_.name).c_str());
            exit_ = 0;
        } else {
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            // A name with a single dash is never looked up, so "-x" is refused even if the program
            // lists it.
            const Option* option = name.rfind("--", 0) == 0 ? Find(name) : nullptr;
            if (!option) {
                exit_ = Refuse("unknown option " + name);
            } else if (!option->takesValue) {
                if (equals != std::string::npos)
                    exit_ = Refuse(name + " takes no value");
                else
                    given_.emplace_back(name, "");
            } else if (equals != std::string::npos) {
                given_.emplace_back(name, arg.substr(equals + 1));
            } else if (i + 1 >= argc || std::string_view(argv[i + 1]).rfind("--", 0) == 0) {
                exit_ = Refuse(name + " needs a value");
            } else {
                // Stepping i past the value keeps the loop from reading it again as an operand.
                given_.emplace_back(name, argv[++i]);
            }
        }
    }
    if (exit_) return;
    const std::size_t wanted = program_.operands.size();
    if (operands_.size() < wanted) {
        // The count so far is the index of the first missing name: with two wanted and one given,
        // operands[1].
        exit_ = Refuse("no " + program_.operands[operands_.size()] + " given");
    } else if (operands_.size() > wanted) {
        exit_ = Refuse("unexpected operand \"" + operands_[wanted] + "\": it takes " +
                       (wanted == 0   ? std::string("none")
                        : wanted == 1 ? "one " + program_.operands[0]
                                      : std::to_string(wanted)));
    }
}

const Option* Arguments::Find(std::string_view name) const {
    for (const Option& option : program_.options)
        if (option.name == name) return &option;
    return nullptr;
}

bool Arguments::Has(std::string_view option) const {
    for (const auto& [name, value] : given_)
        if (name == option) return true;
    return false;
}

// No pair gives nullopt, while a switch that was given yields an empty string.
std::optional<std::string> Arguments::Value(std::string_view option) const {
    std::optional<std::string> last;
    for (const auto& [name, value] : given_)
        if (name == option) last = value;
    return last;
}

// Leaves exit_ unset, so a caller outside the constructor has to return the status itself.
int Arguments::Refuse(const std::string& problem) const {
    std::fprintf(stderr, "%s: %s; see %s --help\n", program_.name.c_str(), problem.c_str(), program_.name.c_str());
    return kUsageStatus;
}

}  // namespace lumare::cli
