/*
 * Defines the process-wide tables that the road header declares. `reset_road_table` clears the
 * counts and road header words of both road arrays and all of the bridge and marker tables,
 * leaving points and quads as they are.
 */
#include "road_table.hpp"

#include <cstring>

// Zero-initialised static storage, about 31 MB for the two road arrays.
road_record roads[max_roads];
std::int32_t road_count;

road_record split_roads[max_roads];

bridge_record bridges[max_bridges];
std::int32_t bridge_count;

screenshot_marker markers[max_markers];
std::int32_t marker_count;

void reset_road_table() {
    for (road_record* table : {roads, split_roads}) {
        for (int i = 0; i < max_roads; ++i) {
            table[i].attribute_1 = 0;
            table[i].attribute_2 = 0;
            table[i].point_count = 0;
            table[i].section_count = 0;
        }
    }
    road_count = 0;
    std::memset(bridges, 0, sizeof bridges);
    bridge_count = 0;
    std::memset(markers, 0, sizeof markers);
    marker_count = 0;
}
