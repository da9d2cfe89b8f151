#pragma once
// Captures what a test writes to std::cout and std::cerr by swapping the streams' buffers.
//
// The capturing buffers take each write whole under a lock, as the process's own standard
// streams do: several threads may write at once, and a line written in one piece is captured in
// one piece, while a line written in several pieces may be torn apart by another thread's. A test
// whose lines come from another thread waits for them (waitForOut, waitForErr), never on a sleep.

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace zb::testing {

class StreamCapture {
public:
    StreamCapture() : m_out(std::cout.rdbuf(&m_outText)), m_err(std::cerr.rdbuf(&m_errText)) {}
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
    // Until the text holds `part`; false when it has not come within a generous deadline.
    bool waitForOut(const std::string& part) const { return m_outText.waitFor(part); }
    bool waitForErr(const std::string& part) const { return m_errText.waitFor(part); }

private:
    // No put area: every character and every block reaches overflow or xsputn, under the lock.
    class Buffer : public std::streambuf {
    public:
        std::string str() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_text;
        }
        bool waitFor(const std::string& part) const
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            return m_changed.wait_for(lock, std::chrono::seconds(60),
                                      [&] { return m_text.find(part) != std::string::npos; });
        }

    protected:
        int_type overflow(int_type c) override
        {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_text.push_back(traits_type::to_char_type(c));
            }
            m_changed.notify_all();
            return c;
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_text.append(s, static_cast<std::size_t>(n));
            }
            m_changed.notify_all();
            return n;
        }

    private:
        mutable std::mutex m_mutex;
        mutable std::condition_variable m_changed;
        std::string m_text;
    };

    Buffer m_outText;
    Buffer m_errText;
    std::streambuf* m_out;
    std::streambuf* m_err;
};

}  // namespace zb::testing
