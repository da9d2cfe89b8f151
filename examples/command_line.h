#pragma once
// The options of an example program, one after the other: an option's name, and the argument
// after it where the option takes a value.
//
// Numbers are read strictly: the whole text must be a decimal number within the option's range,
// or the option is refused with a line that names it and the text, so that a slip such as
// "--min abc" does not quietly become 0.
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace examples {

// The whole of `text` as a decimal integer from low to high; false for anything else (a sign
// other than a leading minus, white space, a fraction, trailing characters, out of range).
inline bool parseInteger(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& value)
{
    const char* const end = text.data() + text.size();
    std::int64_t parsed = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || error != std::errc() || stop != end || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

class CommandLine {
public:
    CommandLine(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

    // Moves on to the next option; false once there is none left.
    bool next()
    {
        if (++m_index >= m_argc)
            return false;
        m_option = m_argv[m_index];
        return true;
    }

    const std::string& option() const { return m_option; }
    bool is(const char* name) const { return m_option == name; }
    bool isHelp() const { return m_option == "--help" || m_option == "-h"; }

    // The option's value, which the next argument holds.
    std::string value()
    {
        if (m_index + 1 >= m_argc)
            throw std::invalid_argument(m_option + " needs a value");
        return m_argv[++m_index];
    }

    // The option's value as a whole number from low to high; `what` says what it counts, as in
    // "--frames takes a number of frames from 1 to 100, not "x"".
    std::int64_t integer(const char* what, std::int64_t low, std::int64_t high)
    {
        const std::string text = value();
        std::int64_t number = 0;
        if (!parseInteger(text, low, high, number)) {
            throw std::invalid_argument(m_option + " takes " + what + " from " + std::to_string(low) + " to " +
                                        std::to_string(high) + ", not \"" + text + "\"");
        }
        return number;
    }

    [[noreturn]] void refuse() const { throw std::invalid_argument("unknown option " + m_option + " (see --help)"); }

private:
    int m_argc;
    char** m_argv;
    int m_index = 0;
    std::string m_option;
};

// A path that the caller gave: taken from the caller's working folder, like every relative path
// of a program, and told as missing when it is not there, rather than by whatever fails on it
// later. Each throws std::invalid_argument with a line that names the path.
inline void requireFile(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        throw std::invalid_argument(path + ": no such file");
    if (std::filesystem::is_directory(status))
        throw std::invalid_argument(path + ": is a folder, not a file");
}

inline void requireFolder(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        throw std::invalid_argument(path + ": no such folder");
    if (!std::filesystem::is_directory(status))
        throw std::invalid_argument(path + ": is not a folder");
}

}  // namespace examples
