#include "io/serial_parser.h"

#include <exception>
#include <fstream>
#include <iostream>

#include "framework/print_line.h"

namespace zb::io {

const std::map<std::string, std::pair<SerialParser::Optics, SerialParser::Hardware>> SerialParser::m_modelNumberMap = {
    {"11", {Fov90, OtherBoard}},
    {"12", {Fov90, XavierNX}},
    {"13", {Fov180, OtherBoard}},
    {"14", {Fov180, XavierNX}},
};

const std::map<SerialParser::Optics, float> SerialParser::m_fovMap = {{Fov90, 90.0f}, {Fov180, 180.0f}};

const std::map<SerialParser::Hardware, float> SerialParser::m_aspectMap = {{XavierNX, 1.3263158f},
                                                                           {OtherBoard, 1.3263158f}};

const std::map<SerialParser::Hardware, size_t> SerialParser::m_maxMatchingResolution = {{XavierNX, 4096},
                                                                                        {OtherBoard, 2048}};

namespace {
constexpr std::size_t kMinimumLength = 12;
}

SerialParser::SerialParser(const std::string& path) : m_optics(Fov180), m_hardware(XavierNX)
{
    const std::string fallback = ", assuming Tarsel Xavier NX";
    try {
        std::ifstream file(path);
        if (!file.is_open()) {
            printLine(std::cout, "couldn't open serial file" + fallback);
            return;
        }
        std::string serial;
        file >> serial;
        if (serial.size() < kMinimumLength) {
            printLine(std::cout, "serial number too short" + fallback);
            return;
        }
        switch (serial[0]) {
        case '1':
            printLine(std::cout, "old serial-number format detected" + fallback);
            return;
        case '2': {
            const std::string model = serial.substr(1, 2);
            const auto it = m_modelNumberMap.find(model);
            if (it == m_modelNumberMap.end()) {
                printLine(std::cout, "unknown model number " + model + fallback);
                return;
            }
            m_optics = it->second.first;
            m_hardware = it->second.second;
            return;
        }
        default:
            printLine(std::cout, "unknown serial number format" + fallback);
            return;
        }
    } catch (...) {
        printLine(std::cout, "exception occured during serial number parsing" + fallback);
    }
}

float SerialParser::fieldOfView()
{
    const auto it = m_fovMap.find(m_optics);
    return it == m_fovMap.end() ? 0.0f : it->second;
}

float SerialParser::aspect()
{
    const auto it = m_aspectMap.find(m_hardware);
    return it == m_aspectMap.end() ? 1.0f : it->second;
}

size_t SerialParser::maxMatchingResolution()
{
    const auto it = m_maxMatchingResolution.find(m_hardware);
    return it == m_maxMatchingResolution.end() ? 4096 : it->second;
}

}  // namespace zb::io
