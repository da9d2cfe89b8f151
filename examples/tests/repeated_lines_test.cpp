// The filter that says a repeated line once, with its count at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "examples/repeated_lines.h"

namespace {

// The inner scope matters: the counts and an unfinished last line reach out only when the filter
// is destroyed, so the text may be read only after that.
std::string filtered(const std::string& text)
{
    std::ostringstream out;
    {
        examples::RepeatedLines filter(out, "p");
        out << text;
    }
    return out.str();
}

TEST(RepeatedLinesTest, PassesEachLineOnceAndCountsTheRepeatsAtTheEnd)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    std::string manyLines, manyLinesOut;
    // Exactly as many distinct lines as the filter counts, so that the table is full when "new"
    // arrives.
    for (int i = 0; i < 1000; ++i)
        manyLines += "line " + std::to_string(i) + "\n";
    // Counts follow the order in which lines first came, so a stands before b, and c, which came
    // once, gets none. An unfinished last line is written as it is, without a newline, which is
    // why the first count follows directly on b.
    const std::vector<Case> cases = {
        {"no repeats", "a\nb\n", "a\nb\n"},
        {"lines that take turns", "a\nb\na\nb\na\nc\n",
         "a\nb\nc\np: the line \"a\" came 3 times\np: the line \"b\" came 2 times\n"},
        {"an empty line is a line", "\n\n", "\np: the line \"\" came 2 times\n"},
        {"a last line without its end", "a\na\nb", "a\nbp: the line \"a\" came 2 times\n"},
        // Beyond the lines it counts, a new line goes through every time.
        {"more lines than are counted", manyLines + "new\nnew\nline 0\n",
         manyLines + "new\nnew\np: the line \"line 0\" came 2 times\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filtered(c.in), c.out) << c.name;
}

TEST(RepeatedLinesTest, KeepsLinesWholeThatSeveralThreadsWrite)
{
    std::ostringstream out;
    {
        examples::RepeatedLines filter(out, "p");
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop changes it while the threads run; out is
            // shared on purpose.
            writers.emplace_back([&out, t] {
                const std::string line = "from thread " + std::to_string(t) + "\n";
                // One write passes the text and its newline to the filter in one piece, under one
                // lock. Writing them separately would let another thread's text come between.
                for (int i = 0; i < 500; ++i)
                    out.write(line.data(), static_cast<std::streamsize>(line.size()));
            });
        }
        // The threads must be done before the scope ends, since the filter they write through goes
        // with it.
        for (std::thread& writer : writers)
            writer.join();
    }
    std::istringstream lines(out.str());
    std::vector<std::string> firsts, counts;
    // Lines that start with the filter's prefix are counts, the others first arrivals.
    for (std::string line; std::getline(lines, line);)
        (line.rfind("p: ", 0) == 0 ? counts : firsts).push_back(line);
    // Which thread comes first varies from run to run, and the order of the counts with it, so
    // both lists are sorted before they are compared.
    std::sort(firsts.begin(), firsts.end());
    std::sort(counts.begin(), counts.end());
    // Of 4 * 500 = 2000 lines written, four pass and four counts follow; a line torn by another
    // thread would show up as an extra entry or a count below 500.
    EXPECT_EQ(firsts, (std::vector<std::string>{"from thread 0", "from thread 1", "from thread 2", "from thread 3"}));
    EXPECT_EQ(counts, (std::vector<std::string>{"p: the line \"from thread 0\" came 500 times",
                                                "p: the line \"from thread 1\" came 500 times",
                                                "p: the line \"from thread 2\" came 500 times",
                                                "p: the line \"from thread 3\" came 500 times"}));
}

}  // namespace
