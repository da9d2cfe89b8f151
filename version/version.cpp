#include "version/version.h"

#include "version/version_matcher.h"

namespace zb {
namespace {

std::int32_t number(const std::string& text, const detail::VersionGroup& group)
{
    // std::stoi throws std::out_of_range beyond the 32-bit range; the groups hold digits only.
    return std::stoi(text.substr(group.begin, group.end - group.begin));
}

}  // namespace

Version::Version(const std::string& text)
{
    major = 0;
    minor = 0;
    patch = 0;
    build = 0;
    // The standard library's matcher backtracks exponentially on this pattern, so a hostile text
    // could stall or crash the caller; ours gives the same captures in linear time.
    detail::VersionMatch match;
    if (!detail::matchVersionPattern(text, match))
        return;
    major = number(text, match.group[1]);
    minor = number(text, match.group[2]);
    patch = number(text, match.group[3]);
    if (match.group[4].matched)
        build = number(text, match.group[4]);
}

Version& Version::operator=(const Version& other)
{
    major = other.major;
    minor = other.minor;
    patch = other.patch;
    build = other.build;
    return *this;
}

Version& Version::operator=(Version&& other)
{
    return *this = static_cast<const Version&>(other);
}

std::string Version::str()
{
    // std::to_string writes plain decimal whatever the global locale, so no digit grouping.
    return "v" + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + "-" +
           std::to_string(build);
}

bool operator==(const Version& a, const Version& b)
{
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.build == b.build;
}

bool operator!=(const Version& a, const Version& b)
{
    return !(a == b);
}

bool operator<=(const Version& a, const Version& b)
{
    return a.major <= b.major && a.minor <= b.minor && a.patch <= b.patch && a.build <= b.build;
}

bool operator>=(const Version& a, const Version& b)
{
    return b <= a;
}

bool operator<(const Version& a, const Version& b)
{
    return a <= b && a != b;
}

bool operator>(const Version& a, const Version& b)
{
    return a >= b && a != b;
}

Version version()
{
    return Version("v0.0.0");
}

}  // namespace zb
