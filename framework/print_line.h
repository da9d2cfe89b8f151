#pragma once
// Lines on the standard streams, from threads that may print at once.
//
// A line built in pieces (stream << a << b << std::endl) is several writes, and another thread's
// line can land between them. Each line here is built first and handed to the stream in one
// write, which the standard streams take whole.
#include <ostream>
#include <string>

namespace zb {

// Writes `line` and a line end in one piece, then flushes.
inline void printLine(std::ostream& stream, std::string line)
{
    line += '\n';
    stream << line << std::flush;
}

}  // namespace zb
