/*
 * Entry point of map_preview: it answers help or version, refuses any argument, reads whatever map
 * layers are present and writes the SVG preview. Failures end the run inside the called functions,
 * so both returns here give 0.
 */
#include <cstdio>

#include "command_line.hpp"
#include "map_layers.hpp"
#include "preview_svg.hpp"

namespace {

const program_description program{
    "map_preview", "usage: map_preview (run in a map folder; no arguments)",
    "Draws whatever map files are in the working folder (\"Grand.ROAD\", \"map.LCOV\", \"bridge.dat\",\n"
    "\"ROADS.NDE\", \"ROADS.WP\", and the terrain \"default.sec\", \"terrain.ffp\", \"default.rgb\") into\n"
    "\"map_preview.svg\" there.\n"
    "Messages go to standard output; exit status 0, or 1 after one message.\n"
    "More in README.md, section map_preview.\n"};

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, program)) return 0;
    refuse_arguments(argc, argv, program);
    map_layers layers = read_map_layers();
    // The age check is run only when outlines were read. The note is printed here and also kept in
    // the layers, so that the legend shows it too.
    if (layers.has_outlines) {
        layers.stale_outline = stale_outline_note();
        if (!layers.stale_outline.empty()) std::printf("%s\n", layers.stale_outline.c_str());
    }
    write_map_preview(layers);
    return 0;
}
