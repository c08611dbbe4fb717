#pragma once

#include <cstddef>
#include <vector>

#include "map_layers.hpp"

// What the picture leaves out because it could not be told apart at the picture's natural
// size: polyline points that lie within a fraction of a pixel of the line drawn without
// them, and road-point dots crowded by other road points.

/// The points of `line` that lie apart at `tolerance`: in one pass, the points within half
/// the tolerance of the last point kept are left out (the first and last stay); of the rest,
/// those the Douglas-Peucker algorithm keeps at half the tolerance: the first and the last,
/// and recursively the point farthest from the chord between two kept points while it lies
/// more than that from it. Every point left out lies within `tolerance` of the line drawn
/// through the kept ones. Worked with an explicit stack, so a line of millions of points
/// needs no deep recursion.
map_polyline simplify_polyline(const map_polyline& line, double tolerance);

/// Douglas-Peucker for a closed ring (a polygon whose last point joins its first): the ring
/// is cut at its first point and at the point farthest from it, and both halves are
/// simplified at `tolerance`.
map_polyline simplify_ring(const map_polyline& ring, double tolerance);

/// For every point of `lines`, in order, whether it lies apart: no other point at another
/// position lies closer than `distance`. Points at exactly the same position (the shared
/// end of two roads) do not crowd each other.
std::vector<bool> points_apart(const std::vector<map_polyline>& lines, double distance);
