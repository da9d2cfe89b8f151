#include "io/img_seq.h"

#include <cctype>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <regex>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "framework/message.h"
#include "framework/print_line.h"
#include "framework/property.h"
#include "platform/core/filesystem.h"

namespace zb::io {

namespace {

// The number that begins a file name, read as a 32-bit strtoul does it: leading white space
// skipped, an optional sign (a minus negates modulo 2^32), then decimal digits up to the first
// other character. The width is fixed at 32 bits so that every platform reads a name alike.
std::uint32_t leadingNumber(const std::string& name)
{
    std::size_t i = 0;
    while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i])))
        ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-'))
        negative = name[i++] == '-';
    if (i == name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) {
        throw std::invalid_argument("the file name does not begin with a number");
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        value = value * 10 + static_cast<std::uint64_t>(name[i] - '0');
        if (value > kMax)
            throw std::out_of_range("the number that begins the file name exceeds 32 bits");
    }
    return static_cast<std::uint32_t>(negative ? (kMax + 1 - value) : value);
}

}  // namespace

ImgSeq::ImgSeq(NodeBase& node)
    : m_directory(), m_files(), m_current(m_files.begin()), m_output(nullptr), m_running(false), m_thread()
{
    node.setInitCallback([this] { return init(); });
    node.setStartCallback([this] { return start(); });
    node.setStopCallback([this] { stop(); });
    createProperty(node, "directory", m_directory);
    m_output = new Output<Image>();
    node.addOutput("image", std::unique_ptr<OutputBase>(m_output));
}

ImgSeq::~ImgSeq()
{
    stop();
}

void ImgSeq::setDirectory(const std::string& directory)
{
    m_directory = directory;
}

bool ImgSeq::init()
{
    m_listedDirectory = m_directory;
    m_files = filesystem::filesInDirectory(m_listedDirectory, filesystem::File, std::regex(".*"));
    m_current = m_files.begin();
    if (m_files.empty()) {
        printLine(std::cerr, m_listedDirectory + " does not contain images");
        return false;
    }
    return true;
}

bool ImgSeq::start()
{
    // Without a listing there is nothing to play; a second start must not replace a running worker.
    if (m_files.empty())
        return false;
    if (m_thread.joinable())
        return true;
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void ImgSeq::stop()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

ImgSeq::Image ImgSeq::load(const std::string& path) const
{
    const cv::Mat decoded = cv::imread(path, cv::IMREAD_COLOR);
    if (decoded.empty())
        throw std::runtime_error("the file cannot be read as an image");
    if (decoded.type() != CV_8UC3)
        throw std::invalid_argument("cv::Mat has wrong data type.");
    // Converted straight into the pooled matrix that the message will carry: no second image.
    Image image(static_cast<std::size_t>(decoded.rows), static_cast<std::size_t>(decoded.cols), 0);
    cv::Mat view = types::toCvMat(image);
    const uchar* target = view.data;
    cv::cvtColor(decoded, view, cv::COLOR_BGR2RGB);
    if (view.data != target)
        throw std::logic_error("the colour conversion left the pooled matrix");
    return image;
}

void ImgSeq::run()
{
    while (m_running) {
        if (m_files.empty()) {
            printLine(std::cerr, m_listedDirectory + " does not contain images");
            return;
        }
        if (m_current == m_files.end())
            m_current = m_files.begin();
        const std::string path = m_listedDirectory + "/" + *m_current;

        std::shared_ptr<Message<Image>> message;
        try {
            const std::uint32_t timestamp = leadingNumber(*m_current);
            message = Message<Image>::create(static_cast<std::int64_t>(timestamp), load(path));
        } catch (const std::exception& e) {
            // The file would fail the same way on every pass: say so once and leave it out.
            printLine(std::cerr, "cannot play " + path + ": " + e.what());
            m_current = m_files.erase(m_current);
            continue;
        }
        ++m_current;

        try {
            m_output->send(message);
        } catch (const std::exception& e) {
            printLine(std::cerr, "sending " + path + " failed: " + e.what());
        } catch (...) {
            printLine(std::cerr, "sending " + path + " failed");
        }
    }
}

}  // namespace zb::io
