#include "io/calib_src.h"

#include <exception>
#include <iostream>
#include <memory>
#include <utility>

#include "framework/message.h"
#include "framework/print_line.h"
#include "framework/property.h"
#include "platform/core/property_base.h"
#include "platform/core/timestamp.h"

namespace zb::io {

CalibSrc::CalibSrc(NodeBase& node) : m_pathProperty(nullptr), m_path(), m_output(nullptr)
{
    Property* path = createProperty<std::string>(
        node, "path", [this] { return this->path(); }, [this](const std::string& p) { setPath(p); });
    path->setLabel("Path");
    path->setDescription("Path to calibration file");
    m_pathProperty = path;
    m_output = new Output<calib::Camera>();
    node.addOutput("calib", std::unique_ptr<OutputBase>(m_output));
    node.setInitCallback([this] { return init(); });
}

// The node's property, output and init callback belong to the body that made them: a copy that
// used them would send and announce in that body's name, and could outlive it.
CalibSrc::CalibSrc(const CalibSrc& other) : m_pathProperty(nullptr), m_path(other.m_path), m_output(nullptr) {}

CalibSrc::CalibSrc(CalibSrc&& other) : m_pathProperty(nullptr), m_path(std::move(other.m_path)), m_output(nullptr)
{
    other.m_path.clear();
}

std::string CalibSrc::path() const
{
    return m_path;
}

void CalibSrc::setPath(const std::string& path)
{
    ScopedPropertyChangedNotifier notifier(m_pathProperty);
    m_path = path;
    printLine(std::cout, "opening calib file " + path);
    init();  // a failure is reported on standard error already
}

bool CalibSrc::init()
{
    try {
        calib::Camera camera = calib::Camera::readFromFile(m_path);
        // Taken after the reading, so the stamp tells when this camera became known.
        const std::int64_t now = timestamp_us();
        if (m_output != nullptr)
            m_output->send(Message<calib::Camera>::create(now, camera));
        return true;
    } catch (const std::exception& e) {
        std::cerr << ("failed to read calib file: " + std::string(e.what()) + '\n');  // one write; no flush of its own
        return false;
    }
}

}  // namespace zb::io
