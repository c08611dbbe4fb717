#include <cstdio>

#include "fail.hpp"
#include "map_layers.hpp"
#include "preview_svg.hpp"

int main(int argc, char**) {
    if (argc != 1) fail("usage: map_preview (run in a map folder; no arguments)");
    map_layers layers = read_map_layers();
    if (layers.has_outlines) {
        layers.stale_outline = stale_outline_note();
        if (!layers.stale_outline.empty()) std::printf("%s\n", layers.stale_outline.c_str());
    }
    write_map_preview(layers);
    return 0;
}
