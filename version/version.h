#pragma once
// The kit's version value: parsed from text such as "v1.2.3-4-gabc12", printed as "v1.2.3-4" and
// compared field by field.
//
// Parsing accepts a text that wholly matches the ECMAScript pattern
//   v([0-9]+).([0-9]+).([0-9]+)-?([0-9]+)*-?([a-z0-9]+)*
// (each "." stands for any character but a line break, digits included) and takes major, minor
// and patch from groups 1 to 3 and build from group 4 when that group took part. Any other text,
// and any text longer than 256 characters, gives 0.0.0-0 without a report. A number beyond the
// signed 32-bit range throws std::out_of_range. Matching takes time linear in the text.
//
// The order is partial: a <= b only when every field of a is at most the same field of b, so
// 1.3.0-0 and 2.0.0-0 are neither less nor greater than each other. operator< is therefore no
// strict weak ordering, and Version must not be the key of std::set, std::map or std::sort.
//
// No state is shared: any thread may parse, print and compare at any time.

#include <cstdint>
#include <string>

#include "version/export.h"

namespace zb {

struct ZB_VERSION_API Version {
    Version(const std::string& text);
    Version(const Version& other) = default;

    // Both assignments copy the four fields.
    Version& operator=(const Version& other);
    Version& operator=(Version&& other);

    // "v" + major + "." + minor + "." + patch + "-" + build; the build is always written.
    std::string str();

    std::int32_t major;
    std::int32_t minor;
    std::int32_t patch;
    std::int32_t build;  // 0 when the text has none
};

ZB_VERSION_API bool operator==(const Version& a, const Version& b);
ZB_VERSION_API bool operator!=(const Version& a, const Version& b);
ZB_VERSION_API bool operator<(const Version& a, const Version& b);
ZB_VERSION_API bool operator<=(const Version& a, const Version& b);
ZB_VERSION_API bool operator>(const Version& a, const Version& b);
ZB_VERSION_API bool operator>=(const Version& a, const Version& b);

// The version of this kit.
ZB_VERSION_API Version version();

}  // namespace zb
