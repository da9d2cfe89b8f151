#pragma once
// A filter for a program's standard output: each line goes through the first time it comes, and
// a line that comes again is only counted, so that a node that writes the same line every frame
// does not bury everything else. At the end, one line for each repeated line tells how often it
// came.
//
// Lines may be written from several threads: the buffer takes each piece under a lock, as the
// standard streams do, so a line written in one piece stays whole.
#include <cstddef>
#include <map>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace examples {

class RepeatedLines : public std::streambuf {
public:
    // Installs the filter in front of the stream's buffer until the object goes, then writes the
    // counts, each as `prefix` + ": the line \"" + line + "\" came N times".
    RepeatedLines(std::ostream& stream, std::string prefix);
    ~RepeatedLines() override;
    RepeatedLines(const RepeatedLines&) = delete;
    RepeatedLines& operator=(const RepeatedLines&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    // Distinct lines that are counted; any further one goes through uncounted, so that a stream
    // of ever new lines does not fill the memory.
    static constexpr std::size_t kMaxLines = 1000;

    void put(char c);  // under the lock

    std::ostream& m_stream;
    std::streambuf* m_target;
    std::string m_prefix;
    std::mutex m_mutex;
    std::string m_line;  // the line being written
    std::map<std::string, std::size_t> m_counts;
    std::vector<std::string> m_order;  // the counted lines, as they first came
};

}  // namespace examples
