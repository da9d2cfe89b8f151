/*
 * Puts a filter in place of a stream's buffer and cuts what is written into lines. overflow and
 * xsputn take the mutex and feed put one character at a time; put holds text back until its
 * newline comes, then forwards or only counts the line. The destructor gives the stream its old
 * buffer back before it writes the unfinished line and the counts.
 */
#include "examples/repeated_lines.h"

namespace examples {

RepeatedLines::RepeatedLines(std::ostream& stream, std::string prefix)
    : m_stream(stream), m_target(stream.rdbuf()), m_prefix(std::move(prefix))
{
    m_stream.rdbuf(this);
}

RepeatedLines::~RepeatedLines()
{
    m_stream.rdbuf(m_target);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_line.empty())
        m_target->sputn(m_line.data(), static_cast<std::streamsize>(m_line.size()));
    std::string counts;
    for (const std::string& line : m_order) {
        const std::size_t count = m_counts[line];
        if (count > 1)
            counts += m_prefix + ": the line \"" + line + "\" came " + std::to_string(count) + " times\n";
    }
    m_target->sputn(counts.data(), static_cast<std::streamsize>(counts.size()));
    m_target->pubsync();
}

void RepeatedLines::put(char c)
{
    if (c != '\n') {
        m_line += c;
        return;
    }
    auto counted = m_counts.find(m_line);
    // At 1000 counted lines a new one stays without an entry, so the test below lets it through
    // each time it comes.
    if (counted == m_counts.end() && m_counts.size() < kMaxLines) {
        counted = m_counts.emplace(m_line, 0).first;
        m_order.push_back(m_line);
    }
    // The post-increment lets the first arrival through at 0 and leaves 1; later ones only raise
    // the count.
    if (counted == m_counts.end() || counted->second++ == 0) {
        m_line += '\n';
        m_target->sputn(m_line.data(), static_cast<std::streamsize>(m_line.size()));
    }
    m_line.clear();
}

RepeatedLines::int_type RepeatedLines::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    std::lock_guard<std::mutex> lock(m_mutex);
    put(traits_type::to_char_type(c));
    return c;
}

std::streamsize RepeatedLines::xsputn(const char* s, std::streamsize n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::streamsize i = 0; i < n; ++i)
        put(s[i]);
    return n;
}

int RepeatedLines::sync()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_target->pubsync();
}

}  // namespace examples
