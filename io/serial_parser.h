#pragma once
// Reads the camera's serial-number file and tells from it the camera's optics and compute board,
// and from these its field of view, aspect value and largest matching resolution.
//
// The file's first whitespace-delimited token is the serial number, at least 12 characters; a
// leading "2" marks the current format, whose next two characters are the model number ("11" to
// "14"). Every other case (no file, a short number, the older format "1", an unknown format or
// model, an exception while reading) is reported by one line on standard output, and the parser
// keeps its fallback: 180-degree optics on the Xavier NX board.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "io/export.h"

namespace zb::io {

class ZB_IO_API SerialParser {
public:
    enum Optics : std::int32_t { Fov90 = 0, Fov180 = 1 };
    enum Hardware : std::int32_t { XavierNX = 0, OtherBoard = 1 };

    explicit SerialParser(const std::string& path);
    SerialParser(const SerialParser&) = default;
    SerialParser(SerialParser&&) = default;
    SerialParser& operator=(const SerialParser&) = default;
    SerialParser& operator=(SerialParser&&) = default;

    // Degrees; 0 for optics without an entry.
    float fieldOfView();
    // 1 for a board without an entry.
    float aspect();
    // 4096 for a board without an entry.
    size_t maxMatchingResolution();

private:
    Optics m_optics;
    Hardware m_hardware;

    static const std::map<std::string, std::pair<Optics, Hardware>> m_modelNumberMap;
    static const std::map<Optics, float> m_fovMap;
    static const std::map<Hardware, float> m_aspectMap;
    static const std::map<Hardware, size_t> m_maxMatchingResolution;
};

}  // namespace zb::io
