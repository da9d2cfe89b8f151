#pragma once
// Full match of a text against the version pattern
//   v([0-9]+).([0-9]+).([0-9]+)-?([0-9]+)*-?([a-z0-9]+)*
// with the captures that std::regex_match with the ECMAScript grammar gives for it.
//
// A general backtracking matcher needs time exponential in the text for this pattern, because
// the pattern repeats groups that themselves repeat and its "." also matches digits. This one
// explores the same alternatives in the same order (greedy first, then shorter), but never tries
// a pair of pattern position and text position twice: without back-references a pair that has
// failed once fails again, whatever the captures hold. Its work is therefore bounded by the
// pattern's size times the text's length, and it keeps its own stack rather than recursing.
//
// Internal to zembrix_version.

#include <cstddef>
#include <string_view>

namespace zb::detail {

// Longer texts are no match, so that no call can take long.
constexpr std::size_t kMaxVersionTextLength = 256;

struct VersionGroup {
    bool matched = false;
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct VersionMatch {
    // Index 0 is the whole text, 1 to 5 the pattern's groups. A repeated group holds its last
    // repetition, as in ECMAScript.
    VersionGroup group[6];
};

// False, with every group unmatched, when the text does not match as a whole.
bool matchVersionPattern(std::string_view text, VersionMatch& match);

}  // namespace zb::detail
