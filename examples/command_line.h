#pragma once
// The options of an example program, one after the other: an option's name, and the argument
// after it where the option takes a value.
#include <stdexcept>
#include <string>

namespace examples {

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

    [[noreturn]] void refuse() const { throw std::invalid_argument("unknown option " + m_option + " (see --help)"); }

private:
    int m_argc;
    char** m_argv;
    int m_index = 0;
    std::string m_option;
};

}  // namespace examples
