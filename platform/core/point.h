#pragma once

// Points and their angular forms. They are plain records on purpose: trivially copyable, so that
// point clouds and look-up tables can live in pooled buffers and be copied as raw memory, and left
// uninitialised by default construction, so that filling a large buffer costs one pass.

namespace zb {
namespace types {

// A point of a plane: a pixel position or a normalised image point.
template <typename T>
struct Point2d {
    T x;
    T y;
};

// A point or direction in space.
template <typename T>
struct Point3d {
    T x;
    T y;
    T z;
};

// A plane point in polar form: (r·cos phi, r·sin phi), phi in radians.
template <typename T>
struct Polar {
    T phi;
    T r;
};

// A point in spherical form: (r·sin theta·cos phi, r·sin theta·sin phi, r·cos theta).
// phi is the azimuth from +X towards +Y, theta the angle from +Z, both in radians.
template <typename T>
struct Spherical {
    T phi;
    T theta;
    T r;
};

}  // namespace types
}  // namespace zb
