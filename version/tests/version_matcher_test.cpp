#include "version/version_matcher.h"

#include <gtest/gtest.h>

// GCC 12 warns about std::function inside <regex> when sanitizers are on; a false positive in
// the standard library's own code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <cstdio>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "version/version.h"

namespace {

const char* const kPattern = "v([0-9]+).([0-9]+).([0-9]+)-?([0-9]+)*-?([a-z0-9]+)*";

std::string escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

// What the version value is when built from the standard library's match; nullopt for
// std::out_of_range.
std::optional<std::string> expectedValue(const std::smatch& m, bool matched)
{
    if (!matched)
        return "v0.0.0-0";
    try {
        const int build = m[4].matched ? std::stoi(m[4].str()) : 0;
        return "v" + std::to_string(std::stoi(m[1].str())) + "." + std::to_string(std::stoi(m[2].str())) + "." +
               std::to_string(std::stoi(m[3].str())) + "-" + std::to_string(build);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

std::optional<std::string> actualValue(const std::string& text)
{
    try {
        return zb::Version(text).str();
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

// Empty when the matcher and std::regex_match agree on the match, every group and the value.
std::string disagreement(const std::regex& re, const std::string& text)
{
    std::smatch expected;
    const bool expectedMatch = std::regex_match(text, expected, re);
    zb::detail::VersionMatch actual;
    const bool actualMatch = zb::detail::matchVersionPattern(text, actual);
    if (actualMatch != expectedMatch)
        return "match " + std::to_string(actualMatch);
    if (expectedMatch) {
        for (std::size_t g = 0; g <= 5; ++g) {
            const zb::detail::VersionGroup& a = actual.group[g];
            const std::ssub_match& e = expected[g];
            const std::size_t begin = static_cast<std::size_t>(e.first - text.begin());
            const std::size_t end = static_cast<std::size_t>(e.second - text.begin());
            if (a.matched != e.matched || (e.matched && (a.begin != begin || a.end != end))) {
                return "group " + std::to_string(g) + " is [" + std::to_string(a.begin) + ", " + std::to_string(a.end) +
                       ") matched " + std::to_string(a.matched) + ", expected [" + std::to_string(begin) + ", " +
                       std::to_string(end) + ") matched " + std::to_string(e.matched);
            }
        }
    }
    if (actualValue(text) != expectedValue(expected, expectedMatch))
        return "value differs";
    return {};
}

class VersionMatcherAgainstRegex : public ::testing::Test {
protected:
    void check(const std::string& text)
    {
        ++m_checked;
        const std::string why = disagreement(m_regex, text);
        if (!why.empty() && ++m_failures <= 20)
            ADD_FAILURE() << "\"" << escaped(text) << "\": " << why;
    }
    void TearDown() override { EXPECT_EQ(m_failures, 0) << "of " << m_checked << " texts"; }

    const std::regex m_regex{kPattern};
    int m_checked = 0;
    int m_failures = 0;
};

// Characters of every role in the pattern, upper case that it refuses, a character it never
// names, the line breaks that "." refuses, and a byte above 0x7f.
const std::string kAlphabet = std::string("v0123456789.-agzAV! \n\r") + '\xe9';

TEST_F(VersionMatcherAgainstRegex, WorkedCases)
{
    for (const char* text : {"v1.2.3-4", "v1.2.3-4-gabc12", "v1.2.3", "v0.0.0", "v1.2.34", "v1.2.3-abc", "1.2.3-4",
                             "V1.2.3-4", "v1.2.3-4 ", "v1.2.3-4-ABC", "v1.2.3-2147483648", "v2147483648.0.0", "v1.3.0",
                             "v2.0.0", "v1.2.3-9", "v1.2.4-0", "v12345", "v1.2.3-4-5", ""}) {
        check(text);
    }
}

// Every text of "v" and up to five more characters of a small alphabet, so that each short
// arrangement of digits, separators and tails is met.
TEST_F(VersionMatcherAgainstRegex, AllShortTexts)
{
    const std::string alphabet = "01.-a!\n";
    std::vector<std::string> level{"v"};
    for (int length = 1; length <= 6; ++length) {
        std::vector<std::string> next;
        for (const std::string& prefix : level) {
            check(prefix);
            for (char c : alphabet)
                next.push_back(prefix + c);
        }
        level.swap(next);
    }
    for (const std::string& text : level)
        check(text);
}

// Random texts up to 16 characters, weighted towards digits and mostly starting with "v" so that
// a good share of them match.
TEST_F(VersionMatcherAgainstRegex, RandomTexts)
{
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> length(0, 16);
    std::uniform_int_distribution<std::size_t> any(0, kAlphabet.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        const int n = length(rng);
        for (int k = 0; k < n; ++k) {
            const int roll = percent(rng);
            if (k == 0 && roll < 85) {
                text += 'v';
            } else if (roll < 55) {
                text += static_cast<char>('0' + roll % 10);
            } else if (roll < 67) {
                text += '.';
            } else if (roll < 77) {
                text += '-';
            } else {
                text += kAlphabet[any(rng)];
            }
        }
        check(text);
    }
}

// Well-formed versions of up to 16 characters with a few characters inserted, removed or
// replaced: these reach the build and tail groups far more often than random texts do.
TEST_F(VersionMatcherAgainstRegex, DamagedVersionTexts)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> any(0, kAlphabet.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> run(1, 3);
    const auto digits = [&] {
        std::string s;
        for (int k = run(rng); k > 0; --k)
            s += static_cast<char>('0' + percent(rng) % 10);
        return s;
    };
    for (int i = 0; i < 100000; ++i) {
        std::string text = "v" + digits() + "." + digits() + "." + digits();
        if (percent(rng) < 70)
            text += (percent(rng) < 80 ? "-" : "") + digits();
        if (percent(rng) < 50)
            text += (percent(rng) < 80 ? "-g" : "g") + digits();
        for (int k = percent(rng) % 3; k > 0; --k) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
            const int edit = percent(rng) % 3;
            if (edit == 0) {
                text.insert(at, 1, kAlphabet[any(rng)]);
            } else if (at < text.size()) {
                if (edit == 1) {
                    text.erase(at, 1);
                } else {
                    text[at] = kAlphabet[any(rng)];
                }
            }
        }
        if (text.size() > 16)
            text.resize(16);
        check(text);
    }
}

}  // namespace
