#include "version/version_matcher.h"

#include <bitset>
#include <cstdint>
#include <vector>

namespace zb::detail {
namespace {

enum class Op : std::uint8_t { Literal, Digit, LowerOrDigit, Any, Split, Save, Accept };

struct Instruction {
    Op op;
    char literal;       // Literal
    std::uint8_t next;  // every op but Accept; the preferred branch of Split
    std::uint8_t alt;   // Split: the branch tried after next has failed
    std::uint8_t slot;  // Save: 2 * group for its begin, 2 * group + 1 for its end
};

// The pattern compiled by hand. Each Split lists its branches in the order the ECMAScript engine
// tries them: greedy repetition and an optional "-" take the character first.
constexpr Instruction kProgram[] = {
    /*  0 */ {Op::Literal, 'v', 1, 0, 0},
    /*  1 */ {Op::Save, 0, 2, 0, 2},  // ([0-9]+)
    /*  2 */ {Op::Digit, 0, 3, 0, 0},
    /*  3 */ {Op::Split, 0, 2, 4, 0},
    /*  4 */ {Op::Save, 0, 5, 0, 3},
    /*  5 */ {Op::Any, 0, 6, 0, 0},   // .
    /*  6 */ {Op::Save, 0, 7, 0, 4},  // ([0-9]+)
    /*  7 */ {Op::Digit, 0, 8, 0, 0},
    /*  8 */ {Op::Split, 0, 7, 9, 0},
    /*  9 */ {Op::Save, 0, 10, 0, 5},
    /* 10 */ {Op::Any, 0, 11, 0, 0},   // .
    /* 11 */ {Op::Save, 0, 12, 0, 6},  // ([0-9]+)
    /* 12 */ {Op::Digit, 0, 13, 0, 0},
    /* 13 */ {Op::Split, 0, 12, 14, 0},
    /* 14 */ {Op::Save, 0, 15, 0, 7},
    /* 15 */ {Op::Split, 0, 16, 17, 0},  // -?
    /* 16 */ {Op::Literal, '-', 17, 0, 0},
    /* 17 */ {Op::Split, 0, 18, 22, 0},  // ([0-9]+)*
    /* 18 */ {Op::Save, 0, 19, 0, 8},
    /* 19 */ {Op::Digit, 0, 20, 0, 0},
    /* 20 */ {Op::Split, 0, 19, 21, 0},
    /* 21 */ {Op::Save, 0, 17, 0, 9},
    /* 22 */ {Op::Split, 0, 23, 24, 0},  // -?
    /* 23 */ {Op::Literal, '-', 24, 0, 0},
    /* 24 */ {Op::Split, 0, 25, 29, 0},  // ([a-z0-9]+)*
    /* 25 */ {Op::Save, 0, 26, 0, 10},
    /* 26 */ {Op::LowerOrDigit, 0, 27, 0, 0},
    /* 27 */ {Op::Split, 0, 26, 28, 0},
    /* 28 */ {Op::Save, 0, 24, 0, 11},
    /* 29 */ {Op::Accept, 0, 0, 0, 0},
};
constexpr std::size_t kProgramSize = sizeof(kProgram) / sizeof(kProgram[0]);
constexpr std::size_t kGroups = 5;
constexpr std::size_t kSlots = 2 * (kGroups + 1);
constexpr std::size_t kUnset = static_cast<std::size_t>(-1);

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isLowerOrDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z');
}
// ECMAScript's "." stops at line terminators; of those only these two are single chars.
bool isAny(char c)
{
    return c != '\n' && c != '\r';
}

// Either a branch still to try or a capture slot to restore when the search backs out past the
// Save that changed it.
struct Job {
    bool restore;
    std::uint8_t pcOrSlot;
    std::size_t pos;  // restore: the slot's earlier value
};

}  // namespace

bool matchVersionPattern(std::string_view text, VersionMatch& match)
{
    match = VersionMatch{};
    const std::size_t n = text.size();
    if (n > kMaxVersionTextLength)
        return false;

    std::size_t slots[kSlots];
    for (std::size_t& s : slots)
        s = kUnset;
    std::bitset<kProgramSize*(kMaxVersionTextLength + 1)> tried;
    std::vector<Job> jobs;
    jobs.reserve(64);
    jobs.push_back({false, 0, 0});

    while (!jobs.empty()) {
        const Job job = jobs.back();
        jobs.pop_back();
        if (job.restore) {
            slots[job.pcOrSlot] = job.pos;
            continue;
        }
        std::size_t pc = job.pcOrSlot;
        std::size_t pos = job.pos;
        for (;;) {
            const std::size_t key = pc * (n + 1) + pos;
            if (tried[key])
                break;
            tried[key] = true;
            const Instruction& in = kProgram[pc];
            bool advance = false;
            switch (in.op) {
            case Op::Literal:
                advance = pos < n && text[pos] == in.literal;
                break;
            case Op::Digit:
                advance = pos < n && isDigit(text[pos]);
                break;
            case Op::LowerOrDigit:
                advance = pos < n && isLowerOrDigit(text[pos]);
                break;
            case Op::Any:
                advance = pos < n && isAny(text[pos]);
                break;
            case Op::Split:
                jobs.push_back({false, in.alt, pos});
                pc = in.next;
                continue;
            case Op::Save:
                jobs.push_back({true, in.slot, slots[in.slot]});
                slots[in.slot] = pos;
                pc = in.next;
                continue;
            case Op::Accept:
                if (pos != n)
                    break;
                match.group[0] = {true, 0, n};
                for (std::size_t g = 1; g <= kGroups; ++g) {
                    if (slots[2 * g + 1] != kUnset)
                        match.group[g] = {true, slots[2 * g], slots[2 * g + 1]};
                }
                return true;
            }
            if (!advance)
                break;
            pc = in.next;
            ++pos;
        }
    }
    return false;
}

}  // namespace zb::detail
