#include "io/img_seq.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <regex>
#include <stdexcept>
#include <utility>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "framework/message.h"
#include "framework/print_line.h"
#include "framework/property.h"
#include "platform/core/filesystem.h"

namespace zb::io {

namespace {

// What the number that begins a file name gives: its timestamp, or why it has none.
struct LeadingNumber {
    std::int64_t timestamp;
    const char* missing;  // null when the name has a number
};

// Reads the number as strtoull does: leading white space skipped, an optional sign, then decimal
// digits up to the first other character, up to 2^64 - 1; the timestamp is those 64 bits taken as
// signed. A minus sign before a number that fits 32 bits negates it modulo 2^32, as names have
// always been read (-5 gives 4294967291); before a longer one, modulo 2^64, which gives back the
// negative timestamps in the names that the writer makes (-5000000000 gives -5000000000).
LeadingNumber leadingNumber(const std::string& name)
{
    std::size_t i = 0;
    while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i])))
        ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-'))
        negative = name[i++] == '-';
    if (i == name.size() || !std::isdigit(static_cast<unsigned char>(name[i])))
        return {0, "the file name does not begin with a number"};
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        const auto digit = static_cast<std::uint64_t>(name[i] - '0');
        if (value > (kMax - digit) / 10)
            return {0, "the number that begins the file name exceeds 64 bits"};
        value = value * 10 + digit;
    }
    constexpr std::uint64_t k32 = std::uint64_t{1} << 32;
    std::uint64_t bits = value;
    if (negative)
        bits = value < k32 ? (k32 - value) % k32 : 0 - value;
    constexpr auto kSignedMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::int64_t timestamp =
        bits <= kSignedMax ? static_cast<std::int64_t>(bits) : -static_cast<std::int64_t>(~bits) - 1;
    return {timestamp, nullptr};
}

// The order of play: by timestamp, so that a pass never goes back in time (a recording's names
// listed as text would play 1000 before 999); names of one timestamp in the listing's order; names
// without a number last, where the worker reports them.
void sortForPlay(std::vector<std::string>& names)
{
    std::vector<std::pair<LeadingNumber, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names)
        keyed.emplace_back(leadingNumber(name), std::move(name));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const bool aMissing = a.first.missing != nullptr;
        const bool bMissing = b.first.missing != nullptr;
        if (aMissing || bMissing)
            return !aMissing && bMissing;
        return a.first.timestamp < b.first.timestamp;
    });
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].second);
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
    sortForPlay(m_files);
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

void ImgSeq::leaveOut(const std::string& path, const char* why)
{
    // The file would fail the same way on every pass: say so once and leave it out.
    printLine(std::cerr, "cannot play " + path + ": " + why);
    m_current = m_files.erase(m_current);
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

        const LeadingNumber number = leadingNumber(*m_current);
        if (number.missing != nullptr) {
            leaveOut(path, number.missing);
            continue;
        }
        std::shared_ptr<Message<Image>> message;
        try {
            message = Message<Image>::create(number.timestamp, load(path));
        } catch (const std::exception& e) {
            leaveOut(path, e.what());
            continue;
        } catch (...) {
            leaveOut(path, "unknown exception");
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
