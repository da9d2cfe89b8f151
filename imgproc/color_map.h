#pragma once
// Colour-map node body: one-channel images of T in, colour images out.
//
// In:  "src", zb::types::Matrix<T, 1>, on whatever thread sends it.
// Out: "dst", zb::types::Matrix<uint8, 3> with the input's rows, columns and timestamp, sent on
//      the same thread: the range [min, max] mapped linearly onto 0..255 (rounded to nearest;
//      values beyond an end, however far, infinities included, take that end's level; NaN takes
//      0, the level of min), optionally histogram-equalised, then coloured by an OpenCV colour
//      map, channels in red-green-blue order like every colour image of the kit.
// Properties: "min", "max" (the range's ends, refused with std::range_error when they would
//      cross) and "histogram" (equalisation on or off). The colour map itself is set with setType.
//
// Ranges whose linear map is not a number: with equal ends, pixels at or below the end become 0
// and those above it 255; with an end that is NaN or infinite, every pixel becomes 0. A range
// too wide for a double (the 64-bit default) is still the map from min to 0 and max to 255.
//
// 8- and 16-bit images go through a table from each input value to its colour (or, with
// equalisation, to its 8-bit level), made from the same conversion and colour map and rebuilt
// when the range or the colour map changes; other types are converted to 8 bits, then coloured
// through a 256-entry table. Large images are split across OpenCV's threads, with the same bytes
// as on one thread.
//
// The settings may change on one thread while images are converted on another: each image reads
// one consistent copy of them and one table made for that copy. Failures (an unknown colour-map
// type, a strided input, an empty image) are reported by the input, and nothing is sent for that
// image.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/output.h"
#include "framework/range.h"
#include "imgproc/color_map_type.h"
#include "imgproc/export.h"
#include "platform/core/node_base.h"

namespace zb::imgproc {

namespace detail {
struct LevelTable;
struct ColourTable;
}  // namespace detail

template <typename T>
class ColorMap {
public:
    using InputMatrix = types::Matrix<T, 1>;
    using OutputMatrix = types::Matrix<uint8, 3>;

    explicit ColorMap(NodeBase& node);
    // A body belongs to its node's ports, so it is never copied whole: assignment takes the other
    // body's colour map, range and histogram flag, and the images keep leaving through this
    // node's own output.
    ColorMap(const ColorMap&) = delete;
    ColorMap& operator=(const ColorMap& other);
    ColorMap& operator=(ColorMap&& other);

    void setType(ColorMapType type) { m_type = type; }
    ColorMapType type() const { return m_type; }
    void setRange(types::Range<T> range);
    types::Range<T> range() const;
    void setHistogramEqualizationEnabled(bool enabled) { m_histogramEqualization = enabled; }

private:
    // Only these types have few enough values to tabulate them all.
    static constexpr bool kTabulated = std::is_integral_v<T> && sizeof(T) <= 2;

    void onMatIn(const std::shared_ptr<Message<InputMatrix>>& message);
    std::shared_ptr<const detail::LevelTable> levelTable();
    std::shared_ptr<const detail::ColourTable> colourTable();

    Output<OutputMatrix>* m_output;
    std::atomic<ColorMapType> m_type;
    types::Range<T> m_range;
    std::atomic<bool> m_histogramEqualization;
    mutable std::mutex m_rangeMutex;  // guards m_range and the two tables
    // The tables of the settings last used; immutable once made, so an image keeps the one it
    // took while the settings change.
    std::shared_ptr<const detail::LevelTable> m_levels;
    std::shared_ptr<const detail::ColourTable> m_colours;
};

extern template class ZB_IMGPROC_API ColorMap<int8>;
extern template class ZB_IMGPROC_API ColorMap<uint8>;
extern template class ZB_IMGPROC_API ColorMap<int16>;
extern template class ZB_IMGPROC_API ColorMap<uint16>;
extern template class ZB_IMGPROC_API ColorMap<int32>;
extern template class ZB_IMGPROC_API ColorMap<float>;
extern template class ZB_IMGPROC_API ColorMap<double>;

}  // namespace zb::imgproc
