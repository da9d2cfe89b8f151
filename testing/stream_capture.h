#pragma once
// Captures what a test writes to std::cout and std::cerr by swapping the streams' buffers.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace zb::testing {

class StreamCapture {
public:
    StreamCapture() : m_out(std::cout.rdbuf(m_outText.rdbuf())), m_err(std::cerr.rdbuf(m_errText.rdbuf())) {}
    ~StreamCapture()
    {
        std::cout.rdbuf(m_out);
        std::cerr.rdbuf(m_err);
    }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    std::string out() const { return m_outText.str(); }
    std::string err() const { return m_errText.str(); }
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }
    std::vector<std::string> outLines() const { return lines(out()); }
    std::vector<std::string> errLines() const { return lines(err()); }

private:
    std::ostringstream m_outText;
    std::ostringstream m_errText;
    std::streambuf* m_out;
    std::streambuf* m_err;
};

}  // namespace zb::testing
