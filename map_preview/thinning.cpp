/*
 * Thins point sequences for drawing at a given tolerance and flags points that have no neighbour
 * nearby. simplify_polyline first drops points that lie close to the last point kept, then runs
 * Douglas-Peucker through mark_kept. simplify_ring splits a closed ring at its first point and at
 * the point farthest from it, simplifies each half the same way, and then drops the closing copy.
 * points_apart bins every point into a grid hash, so that each test only scans the nine cells
 * around a point.
 */
#include "thinning.hpp"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace {

/// The square of the distance from `p` to the segment from `a` to `b`.
double squared_distance_to_segment(const map_point& p, const map_point& a, const map_point& b) {
    // The projection parameter t is clamped to 0..1, so p is measured to the nearest end when it
    // lies beyond the segment: for a = (0, 0), b = (10, 0) and p = (15, 3), t = 1.5 becomes 1,
    // giving 5² + 3² = 34.
    const double dx = b.x - a.x;
    const double dz = b.z - a.z;
    const double length2 = dx * dx + dz * dz;
    double t = 0;
    // A zero-length segment leaves t at 0, so the result is the squared distance from p to a.
    if (length2 > 0) {
        t = ((p.x - a.x) * dx + (p.z - a.z) * dz) / length2;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
    }
    const double ex = a.x + t * dx - p.x;
    const double ez = a.z + t * dz - p.z;
    return ex * ex + ez * ez;
}

/// Marks in `keep` the points between `first` and `last` (both kept already) that the
/// algorithm keeps.
void mark_kept(const map_polyline& line, std::size_t first, std::size_t last, double tolerance,
               std::vector<bool>& keep) {
    // The tolerance is squared so it can be compared with squared distances. Spans wait on an
    // explicit stack rather than the call stack, so a long line cannot recurse deeply.
    const double limit = tolerance * tolerance;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{first, last}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        double farthest = -1;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = squared_distance_to_segment(line[i], line[a], line[b]);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        // When at is still a, the span has no interior point (b is a + 1). A farthest distance
        // within the limit leaves the span's inner points unmarked.
        if (at == a || !(farthest > limit)) continue;
        keep[at] = true;
        stack.push_back({a, at});
        stack.push_back({at, b});
    }
}

// keep must have one entry per point of line.
map_polyline kept_points(const map_polyline& line, const std::vector<bool>& keep) {
    map_polyline out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (keep[i]) out.push_back(line[i]);
    }
    return out;
}

}  // namespace

map_polyline simplify_polyline(const map_polyline& line, double tolerance) {
    // With two points or fewer there is nothing between the ends to leave out.
    if (line.size() <= 2) return line;
    // First in one pass, each point within half the tolerance of the last one kept is left
    // out (the last point stays); then Douglas-Peucker at the other half.
    map_polyline near;
    near.push_back(line.front());
    const double half = tolerance / 2;
    // The loop runs from the second point to the next-to-last, so the first and last points always
    // stay. With tolerance 1, a point within 0.5 of the last one kept is dropped.
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const double dx = line[i].x - near.back().x;
        const double dz = line[i].z - near.back().z;
        if (dx * dx + dz * dz > half * half) near.push_back(line[i]);
    }
    near.push_back(line.back());
    if (near.size() <= 2) return near;
    std::vector<bool> keep(near.size(), false);
    keep.front() = true;
    keep.back() = true;
    // Douglas-Peucker uses half the tolerance too, so its limit is half squared (0.25 for
    // tolerance 1).
    mark_kept(near, 0, near.size() - 1, half, keep);
    return kept_points(near, keep);
}

map_polyline simplify_ring(const map_polyline& ring, double tolerance) {
    if (ring.size() <= 3) return ring;
    // far always ends at 1 or more, because even a distance of zero beats the starting -1.
    std::size_t far = 0;
    double farthest = -1;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const double dx = ring[i].x - ring[0].x;
        const double dz = ring[i].z - ring[0].z;
        if (dx * dx + dz * dz > farthest) {
            farthest = dx * dx + dz * dz;
            far = i;
        }
    }
    // The ring closed: its first point once more at the end.
    map_polyline closed = ring;
    closed.push_back(ring[0]);
    std::vector<bool> keep(closed.size(), false);
    keep[0] = true;
    keep[far] = true;
    keep.back() = true;
    mark_kept(closed, 0, far, tolerance, keep);
    mark_kept(closed, far, closed.size() - 1, tolerance, keep);
    // The closing copy of ring[0] is unmarked here, so the result starts at ring[0] and does not
    // repeat it.
    keep.back() = false;
    return kept_points(closed, keep);
}

std::vector<bool> points_apart(const std::vector<map_polyline>& lines, double distance) {
    // Points binned into square cells of `distance`: a point closer than that lies in the
    // same cell or one of the eight around it.
    struct cell_hash {
        std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& cell) const {
            // The two cell indices are mixed by multiplying each by a large constant and XOR-ing
            // the results.
            return std::hash<std::int64_t>()(cell.first * 73856093 ^ cell.second * 19349663);
        }
    };
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::vector<map_point>, cell_hash> cells;
    auto cell_of = [distance](const map_point& p) {
        return std::pair<std::int64_t, std::int64_t>{static_cast<std::int64_t>(std::floor(p.x / distance)),
                                                     static_cast<std::int64_t>(std::floor(p.z / distance))};
    };
    // With a distance of zero or less, nothing is binned and every point counts as apart.
    const bool binned = distance > 0;
    if (binned) {
        for (const map_polyline& line : lines) {
            for (const map_point& p : line) cells[cell_of(p)].push_back(p);
        }
    }
    // One flag per point, in the order of the lines and then of the points within each line.
    std::vector<bool> apart;
    for (const map_polyline& line : lines) {
        for (const map_point& p : line) {
            bool alone = true;
            if (binned) {
                const auto [cx, cz] = cell_of(p);
                for (std::int64_t dx = -1; dx <= 1 && alone; ++dx) {
                    for (std::int64_t dz = -1; dz <= 1 && alone; ++dz) {
                        const auto found = cells.find({cx + dx, cz + dz});
                        if (found == cells.end()) continue;
                        for (const map_point& q : found->second) {
                            // Points at exactly p's position, including p itself, are not counted
                            // as neighbours.
                            if (q.x == p.x && q.z == p.z) continue;
                            const double ex = q.x - p.x;
                            const double ez = q.z - p.z;
                            if (ex * ex + ez * ez < distance * distance) {
                                alone = false;
                                break;
                            }
                        }
                    }
                }
            }
            apart.push_back(alone);
        }
    }
    return apart;
}
