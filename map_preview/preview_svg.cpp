/*
 * Turns the map layers into one SVG document. It writes a background, then the terrain picture
 * with its sector rectangles and labels, then outlines, roads with their points, network paths and
 * nodes, bridges, a scale bar and a legend, each in its own group. Later groups lie on top of
 * earlier ones. Map z is drawn as SVG y = -z, so north is up. Sizes are given in units and
 * converted through the frame's unit. What the drawing leaves out is counted while each layer is
 * drawn, so that the legend, written last, can report it.
 */
#include "preview_svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "formats/terrain_files.hpp"
#include "png_encode.hpp"
#include "svg_format.hpp"
#include "thinning.hpp"

namespace {

constexpr const char* preview_file_name = "map_preview.svg";
// A mebibyte. Once this much text has gathered, it is written to the file, so a large map is never
// held whole in memory.
constexpr std::size_t block_size = 1 << 20;

// The layers' colours: dark roads over pale terrain, the rest in colours of their own.
constexpr const char* road_colour = "#262626";
constexpr const char* point_colour = "#d62828";
constexpr const char* outline_fill = "#f4a259";
constexpr const char* outline_edge = "#b85c1e";
constexpr const char* bridge_colour = "#1d4ed8";
constexpr const char* network_colour = "#7b2cbf";
constexpr const char* label_colour = "#505050";

// Sizes in units (a thousandth of the map's longer side, a pixel of the picture).
constexpr double road_width = 1.3;
constexpr double point_radius = 2.8;
constexpr double outline_edge_width = 2.6;
constexpr double bridge_width = 7;
constexpr double path_width = 1.2;
constexpr double node_radius = 4.5;
constexpr double cell_edge_width = 0.8;
constexpr double text_size = 18;
constexpr double title_size = 24;
constexpr double max_label_size = 26;
// The smallest text that reads at the picture's natural size.
constexpr double min_label_size = 10;
// Polyline points within this of the line drawn without them are left out.
constexpr double line_tolerance = 0.25;
// Road points closer than this to another road point are not drawn as dots: their dots
// would run together.
constexpr double dot_spacing = 8;

// Appends SVG elements and attributes to output.text, formatting numbers with append_number and
// escaping text with append_escaped. frame supplies the unit and the edges of the map and the
// panel. Writers of long layers call spill after each element.
struct svg_writer {
    svg_output& output;
    const preview_frame& frame;

    /// A length given in units.
    double units(double count) const { return count * frame.unit; }

    /// Writes out what has gathered once it makes a block.
    void spill() {
        // With no output file attached, nothing is written here and the whole document keeps
        // growing in text. With a file attached, each full block is written out and the buffer
        // starts again empty.
        if (output.out != nullptr && output.text.size() >= block_size) {
            write_output(*output.out, output.text.data(), output.text.size());
            output.text.clear();
        }
    }

    void raw(std::string_view text) { output.text += text; }

    void number(double value) { append_number(output.text, value); }

    /// ` name="value"`
    void attribute(const char* name, double value) {
        output.text += ' ';
        output.text += name;
        output.text += "=\"";
        append_number(output.text, value);
        output.text += '"';
    }

    void attribute(const char* name, std::string_view value) {
        output.text += ' ';
        output.text += name;
        output.text += "=\"";
        append_escaped(output.text, value);
        output.text += '"';
    }

    /// "x,y x,y ..." of map points, y being -z.
    void points(const map_polyline& line) {
        // SVG y grows downward, so each z is negated: the map point (10, 25) is written as
        // "10,-25".
        output.text += " points=\"";
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0) output.text += ' ';
            append_number(output.text, line[i].x);
            output.text += ',';
            append_number(output.text, -line[i].z);
        }
        output.text += '"';
    }

    /// A circle in the group's fill, or in `fill` when one is given.
    void circle(double x, double y, double radius, std::string_view fill = {}) {
        // Leaving fill out lets the circle take its group's fill, as the road dots and the nodes
        // do.
        raw("<circle");
        attribute("cx", x);
        attribute("cy", y);
        attribute("r", radius);
        if (!fill.empty()) attribute("fill", fill);
        raw("/>\n");
    }

    /// ` stroke-dasharray="..."` of the paths' dashes.
    std::string path_dashes() const {
        // Dashes 6 units long with 4-unit gaps. They are used both for the path lines and for the
        // sample of paths in the legend.
        std::string dashes = " stroke-dasharray=\"";
        append_number(dashes, units(6));
        dashes += ' ';
        append_number(dashes, units(4));
        return dashes + '"';
    }

    void line(double x1, double y1, double x2, double y2) {
        raw("<line");
        attribute("x1", x1);
        attribute("y1", y1);
        attribute("x2", x2);
        attribute("y2", y2);
        raw("/>\n");
    }

    void rect(double x, double y, double width, double height, std::string_view fill) {
        raw("<rect");
        attribute("x", x);
        attribute("y", y);
        attribute("width", width);
        attribute("height", height);
        attribute("fill", fill);
        raw("/>\n");
    }

    void text(double x, double y, double size, std::string_view content, std::string_view extra = {}) {
        raw("<text");
        attribute("x", x);
        attribute("y", y);
        attribute("font-size", size);
        raw(extra);
        raw(">");
        append_escaped(output.text, content);
        raw("</text>\n");
    }

    void close_group() { raw("</g>\n"); }
};

// The box that holds every drawn point of every layer, with the terrain cells added by their two
// corners. The frame and its view box are built from this box. Bridge ends are passed in as a
// two-point line.
map_extent extent_of(const map_layers& layers) {
    map_extent extent;
    auto add_line = [&extent](const map_polyline& line) {
        for (const map_point& point : line) extend_extent(extent, point.x, point.z);
    };
    for (const map_polyline& road : layers.roads) add_line(road);
    for (const map_polyline& outline : layers.outlines) add_line(outline);
    for (const auto& bridge : layers.bridges) add_line({bridge[0], bridge[1]});
    add_line(layers.nodes);
    for (const map_polyline& path : layers.paths) add_line(path);
    for (const terrain_cell& cell : layers.cells) {
        extend_extent(extent, cell.min_x, cell.min_z);
        extend_extent(extent, cell.max_x, cell.max_z);
    }
    return extent;
}

struct height_range {
    double lowest = 0;
    double highest = 0;
};

height_range mean_height_range(const map_layers& layers) {
    height_range range;
    // The first cell sets both ends, so the starting zeros never enter the range. Means of 120, 80
    // and 300 give 80 to 300. With no cells, both ends stay 0.
    for (std::size_t i = 0; i < layers.cells.size(); ++i) {
        const double mean = layers.cells[i].mean_height;
        range.lowest = i == 0 ? mean : std::min(range.lowest, mean);
        range.highest = i == 0 ? mean : std::max(range.highest, mean);
    }
    return range;
}

/// What the picture leaves out, counted for the legend.
struct thinning_counts {
    std::size_t road_points = 0;
    std::size_t road_points_drawn = 0;
    std::size_t road_dots = 0;
    std::size_t outline_points = 0;
    std::size_t outline_points_drawn = 0;
    std::size_t path_points = 0;
    std::size_t path_points_drawn = 0;
    int label_step_rows = 0;  // 0: every sector labelled in its cell
    int label_step_columns = 0;
    bool terrain_image = false;
};

void write_terrain_image(svg_writer& svg, const terrain_image& picture, const std::string& png,
                         thinning_counts& counts) {
    svg.raw("<g id=\"terrain\">\n");
    // An empty PNG, meaning no picture or a build without libpng, leaves the terrain group empty
    // and keeps terrain_image false, so the legend says nothing about an image.
    if (!png.empty()) {
        counts.terrain_image = true;
        svg.raw("<image");
        svg.attribute("x", picture.left);
        // top is the picture's north edge in map z, so its negation is the image's SVG top. The
        // pixel counts times the pixel size give the image's size in terrain units.
        svg.attribute("y", -picture.top);
        svg.attribute("width", picture.width * picture.pixel);
        svg.attribute("height", picture.height * picture.pixel);
        // With "none", the image is stretched to exactly this rectangle, so each pixel lands on
        // its terrain coordinates.
        svg.raw(" preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,");
        append_base64(svg.output.text, png);
        svg.raw("\"/>\n");
        svg.spill();
    }
    svg.close_group();
}

/// Sector labels along the grid's edges: the row numbers left of the map, the column
/// numbers above it, every `step`-th one so that they do not overlap.
void write_edge_labels(svg_writer& svg, const map_layers& layers, thinning_counts& counts) {
    // Edge labels are drawn at the smallest readable size.
    const double size = svg.units(min_label_size);
    struct span {
        double sum = 0;
        double extent = 0;
        int cells = 0;
    };
    // Keeps one span per row and per column: the sum of the cell centres, used for the mean
    // position; the largest cell extent; and the count of cells with points.
    std::vector<span> rows(static_cast<std::size_t>(layers.sector_rows));
    std::vector<span> columns(static_cast<std::size_t>(layers.sector_columns));
    for (const terrain_cell& cell : layers.cells) {
        span& row = rows[static_cast<std::size_t>(cell.row)];
        row.sum += (cell.min_z + cell.max_z) / 2;
        row.extent = std::max(row.extent, cell.max_z - cell.min_z);
        ++row.cells;
        span& column = columns[static_cast<std::size_t>(cell.column)];
        column.sum += (cell.min_x + cell.max_x) / 2;
        column.extent = std::max(column.extent, cell.max_x - cell.min_x);
        ++column.cells;
    }
    // The step is the label's room divided by the smallest extent among occupied spans, rounded
    // up. Room 14 over a pitch of 5 gives 3, so every third row is labelled. When no occupied span
    // has a positive extent, every row or column is labelled.
    auto step_for = [](const std::vector<span>& spans, double room) {
        double pitch = 0;
        for (const span& s : spans) {
            if (s.cells > 0) pitch = pitch == 0 ? s.extent : std::min(pitch, s.extent);
        }
        if (!(pitch > 0)) return 1;
        return std::max(1, static_cast<int>(std::ceil(room / pitch)));
    };
    const int digits =
        static_cast<int>(std::to_string(std::max(layers.sector_rows, layers.sector_columns)).size());
    // Each digit is estimated at 0.62 of the font size, with at least three digits because the
    // labels are padded to three. A grid of 120 columns has 3 digits, which gives 1.86 font sizes.
    const double label_width = 0.62 * size * std::max(3, digits);
    // Row labels need 1.4 text heights of room. Column labels need the label width plus a 6-unit
    // gap.
    counts.label_step_rows = step_for(rows, 1.4 * size);
    counts.label_step_columns = step_for(columns, label_width + svg.units(6));
    char number[32];
    // Empty rows and columns are skipped but still count toward the step, so the labels stay on
    // multiples of the step.
    for (std::size_t r = 0; r < rows.size(); r += static_cast<std::size_t>(counts.label_step_rows)) {
        if (rows[r].cells == 0) continue;
        // Zero-padded to three digits, so row 5 is labelled "005", matching the sector names.
        std::snprintf(number, sizeof number, "%03zu", r);
        // Each row label is right-aligned 4 units left of the map, at the row's mean centre in SVG
        // y. The extra 0.35 size lowers the baseline so the digits sit centred on that line.
        svg.text(svg.frame.map_left - svg.units(4), -rows[r].sum / rows[r].cells + 0.35 * size, size, number,
                 " text-anchor=\"end\"");
    }
    for (std::size_t c = 0; c < columns.size(); c += static_cast<std::size_t>(counts.label_step_columns)) {
        if (columns[c].cells == 0) continue;
        std::snprintf(number, sizeof number, "%03zu", c);
        svg.text(columns[c].sum / columns[c].cells, svg.frame.map_top - svg.units(6), size, number,
                 " text-anchor=\"middle\"");
    }
}

void write_terrain(svg_writer& svg, const map_layers& layers, const std::string& png,
                   thinning_counts& counts) {
    write_terrain_image(svg, layers.picture, png, counts);
    // Draws a white, half-transparent outline for each sector with points. Each outline carries a
    // title with the sector's name and mean height, shown as a tooltip.
    svg.raw("<g id=\"sectors\" fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"0.7\"");
    svg.attribute("stroke-width", svg.units(cell_edge_width));
    svg.raw(">\n");
    for (const terrain_cell& cell : layers.cells) {
        svg.raw("<rect");
        svg.attribute("x", cell.min_x);
        // A cell's top edge in SVG is its largest z.
        svg.attribute("y", -cell.max_z);
        svg.attribute("width", cell.max_x - cell.min_x);
        svg.attribute("height", cell.max_z - cell.min_z);
        svg.raw("><title>");
        std::string title = sector_name(cell.row, cell.column) + ": mean height ";
        append_number(title, cell.mean_height);
        append_escaped(svg.output.text, title);
        svg.raw("</title></rect>\n");
        svg.spill();
    }
    svg.close_group();

    svg.raw("<g id=\"sector-labels\"");
    svg.attribute("fill", label_colour);
    svg.raw(">\n");
    // Each name in its cell while every one fits at a readable size; otherwise numbers along
    // the grid's edges.
    auto label_size = [&svg](const terrain_cell& cell) {
        // A label is 0.14 of the cell's shorter side, capped at max_label_size units. A 100 by 80
        // cell gives 11.2, as long as that is under the cap.
        const double side = std::min(cell.max_x - cell.min_x, cell.max_z - cell.min_z);
        return std::min(0.14 * side, svg.units(max_label_size));
    };
    bool fit = true;
    // A single cell too small for min_label_size switches every label to the edge numbers, so the
    // grid is never labelled half one way and half the other.
    for (const terrain_cell& cell : layers.cells) fit = fit && label_size(cell) >= svg.units(min_label_size);
    if (fit) {
        for (const terrain_cell& cell : layers.cells) {
            const double size = label_size(cell);
            // Each name is placed near its cell's north-west corner, 0.3 size in and 1.2 size
            // down, so the text stays inside the cell.
            svg.text(cell.min_x + 0.3 * size, -cell.max_z + 1.2 * size, size,
                     sector_name(cell.row, cell.column));
            svg.spill();
        }
    } else {
        write_edge_labels(svg, layers, counts);
    }
    svg.close_group();
}

void write_outlines(svg_writer& svg, const map_layers& layers, thinning_counts& counts) {
    svg.raw("<g id=\"outlines\"");
    svg.attribute("fill", outline_fill);
    svg.raw(" fill-opacity=\"0.6\"");
    svg.attribute("stroke", outline_edge);
    svg.attribute("stroke-width", svg.units(outline_edge_width));
    svg.raw(" stroke-linejoin=\"round\">\n");
    for (const map_polyline& outline : layers.outlines) {
        // Outlines are closed rings, so they are simplified as rings. Both the point counts before
        // and after simplifying are added up for the legend's note.
        const map_polyline drawn = simplify_ring(outline, svg.units(line_tolerance));
        counts.outline_points += outline.size();
        counts.outline_points_drawn += drawn.size();
        svg.raw("<polygon");
        svg.points(drawn);
        svg.raw("/>\n");
        svg.spill();
    }
    svg.close_group();
}

/// The lines simplified; `points` and `drawn` count their points before and after.
void write_polylines(svg_writer& svg, const char* id, const std::vector<map_polyline>& lines,
                     const char* colour, double width, std::string_view extra, std::size_t& points,
                     std::size_t& drawn) {
    svg.raw("<g");
    svg.attribute("id", id);
    svg.raw(" fill=\"none\"");
    svg.attribute("stroke", colour);
    svg.attribute("stroke-width", svg.units(width));
    svg.raw(" stroke-linejoin=\"round\" stroke-linecap=\"round\"");
    svg.raw(extra);
    svg.raw(">\n");
    for (const map_polyline& line : lines) {
        // points and drawn add up across calls, so each caller passes the pair of counters for its
        // own layer.
        const map_polyline simplified = simplify_polyline(line, svg.units(line_tolerance));
        points += line.size();
        drawn += simplified.size();
        svg.raw("<polyline");
        svg.points(simplified);
        svg.raw("/>\n");
        svg.spill();
    }
    svg.close_group();
}

void write_road_points(svg_writer& svg, const map_layers& layers, thinning_counts& counts) {
    svg.raw("<g id=\"road-points\"");
    svg.attribute("fill", point_colour);
    svg.raw(">\n");
    // apart holds one flag per road point, ordered road by road and then point by point. k walks
    // the flags in that same order, so these two loops must visit points just as points_apart
    // does.
    const std::vector<bool> apart = points_apart(layers.roads, svg.units(dot_spacing));
    std::size_t k = 0;
    for (const map_polyline& road : layers.roads) {
        for (const map_point& point : road) {
            if (!apart[k++]) continue;
            svg.circle(point.x, -point.z, svg.units(point_radius));
            ++counts.road_dots;
            svg.spill();
        }
    }
    svg.close_group();
}

void write_nodes(svg_writer& svg, const map_layers& layers) {
    svg.raw("<g id=\"nodes\"");
    svg.attribute("fill", network_colour);
    svg.raw(" stroke=\"#ffffff\"");
    svg.attribute("stroke-width", svg.units(1));
    svg.raw(">\n");
    for (const map_point& node : layers.nodes) {
        svg.circle(node.x, -node.z, svg.units(node_radius));
        svg.spill();
    }
    svg.close_group();
}

void write_bridges(svg_writer& svg, const map_layers& layers) {
    svg.raw("<g id=\"bridges\"");
    svg.attribute("stroke", bridge_colour);
    svg.attribute("stroke-width", svg.units(bridge_width));
    svg.raw(" stroke-linecap=\"round\">\n");
    for (const auto& bridge : layers.bridges) {
        svg.line(bridge[0].x, -bridge[0].z, bridge[1].x, -bridge[1].z);
        svg.spill();
    }
    svg.close_group();
}

std::string metres_text(double metres) {
    std::string text;
    append_number(text, metres);
    return text + " m";
}

void write_scale_bar(svg_writer& svg) {
    const preview_frame& frame = svg.frame;
    // scale_bar_length turns 40% of the map's width into the bar's length in metres.
    const double length = scale_bar_length((frame.map_right - frame.map_left) * 0.4);
    const double left = frame.map_left;
    const double top = frame.band_top + svg.units(8);
    const double height = svg.units(10);
    svg.raw("<g id=\"scale-bar\" stroke=\"#000000\"");
    svg.attribute("stroke-width", svg.units(1));
    svg.raw(">\n");
    // Two halves, black and white, so that the middle can be read off too.
    svg.rect(left, top, length / 2, height, "#000000");
    svg.rect(left + length / 2, top, length / 2, height, "#ffffff");
    // The labels' baseline lies one text height plus 4 units below the bar, so the text clears it.
    const double baseline = top + height + svg.units(text_size + 4);
    // Text inside the stroked group turns the stroke off and sets its own fill and centring.
    const std::string_view plain = " stroke=\"none\" fill=\"#000000\" text-anchor=\"middle\"";
    svg.text(left, baseline, svg.units(text_size), "0", plain);
    svg.text(left + length / 2, baseline, svg.units(text_size), metres_text(length / 2), plain);
    svg.text(left + length, baseline, svg.units(text_size), metres_text(length), plain);
    svg.close_group();
}

/// The legend's entries one below the other, each a sample of the layer beside its text.
struct legend_writer {
    svg_writer& svg;
    double left;
    double y;  // the baseline of the next line of text

    // Each sample spans 34 units from left, and its text starts 10 units past the sample's end.
    double swatch_left() const { return left; }
    double swatch_right() const { return left + svg.units(34); }
    double swatch_middle() const { return left + svg.units(17); }
    double text_left() const { return left + svg.units(44); }
    // Samples are centred 0.35 text heights above the baseline, about the middle of lowercase
    // letters.
    double middle() const { return y - svg.units(text_size * 0.35); }

    void entry_text(const std::string& text) {
        svg.text(text_left(), y, svg.units(text_size), text);
        // An entry moves the baseline down 1.7 text heights. A note, at 0.85 size, moves it down
        // 1.4.
        y += svg.units(text_size * 1.7);
    }

    void note(const std::string& text) {
        svg.text(text_left(), y, svg.units(text_size * 0.85), text);
        y += svg.units(text_size * 1.4);
    }

    void line_sample(const char* colour, double width, std::string_view extra) {
        svg.raw("<line");
        svg.attribute("x1", swatch_left());
        svg.attribute("y1", middle());
        svg.attribute("x2", swatch_right());
        svg.attribute("y2", middle());
        svg.attribute("stroke", colour);
        svg.attribute("stroke-width", svg.units(width));
        svg.raw(" stroke-linecap=\"round\"");
        svg.raw(extra);
        svg.raw("/>\n");
    }
};

std::string counted(const char* what, std::size_t count) {
    // For example, "roads (Grand.ROAD): 12".
    return std::string(what) + ": " + std::to_string(count);
}

/// "N of M points drawn, the others within D m of the line" for a thinned layer.
std::string thinned_points(std::size_t drawn, std::size_t points, double within) {
    // For example, thinned_points(40, 100, 2.5) gives "40 of 100 points (rest within 2.5 m)".
    std::string text = std::to_string(drawn) + " of " + std::to_string(points) + " points (rest within ";
    append_number(text, within);
    return text + " m)";
}

void write_legend(svg_writer& svg, const map_layers& layers, const height_range& range,
                  const thinning_counts& counts) {
    const preview_frame& frame = svg.frame;
    // The first baseline is one title size below the map's top edge, so the title's text starts at
    // the map's top.
    legend_writer legend{svg, frame.panel_left, frame.map_top + svg.units(title_size)};
    svg.raw("<g id=\"legend\" fill=\"#000000\">\n");
    svg.text(legend.left, legend.y, svg.units(title_size), "map preview", " font-weight=\"bold\"");
    legend.y += svg.units(title_size * 1.6);

    if (layers.has_roads) {
        std::size_t points = 0;
        for (const map_polyline& road : layers.roads) points += road.size();
        legend.line_sample(road_colour, road_width, "");
        legend.entry_text(counted("roads (Grand.ROAD)", layers.roads.size()));
        // The note appears only when simplifying dropped some points.
        if (counts.road_points_drawn < counts.road_points)
            legend.note(
                thinned_points(counts.road_points_drawn, counts.road_points, svg.units(line_tolerance)));
        svg.circle(legend.swatch_middle(), legend.middle(), svg.units(point_radius), point_colour);
        legend.entry_text(counted("road points", points));
        // Dots are compared with all road points, because points_apart chose among all of them.
        if (counts.road_dots < points) {
            std::string dots = std::to_string(counts.road_dots) + " as dots (rest within ";
            append_number(dots, svg.units(dot_spacing));
            legend.note(dots + " m of another)");
        }
    }
    if (layers.has_outlines) {
        svg.raw("<rect");
        svg.attribute("x", legend.swatch_left());
        svg.attribute("y", legend.middle() - svg.units(6));
        svg.attribute("width", svg.units(34));
        svg.attribute("height", svg.units(12));
        svg.attribute("fill", outline_fill);
        svg.raw(" fill-opacity=\"0.6\"");
        svg.attribute("stroke", outline_edge);
        svg.attribute("stroke-width", svg.units(outline_edge_width));
        svg.raw("/>\n");
        legend.entry_text(counted("road outlines (map.LCOV)", layers.outlines.size()));
        if (counts.outline_points_drawn < counts.outline_points) {
            legend.note(thinned_points(counts.outline_points_drawn, counts.outline_points,
                                       svg.units(line_tolerance)));
        }
        if (!layers.stale_outline.empty()) {
            // The outlines may no longer match the roads drawn over them.
            const std::size_t cut = layers.stale_outline.find(": ");
            for (const std::string& part :
                 {layers.stale_outline.substr(0, cut + 1), layers.stale_outline.substr(cut + 2)}) {
                svg.text(legend.text_left(), legend.y, svg.units(text_size * 0.85), part,
                         " fill=\"#c00000\" font-weight=\"bold\"");
                legend.y += svg.units(text_size * 1.4);
            }
        }
    }
    if (layers.has_bridges) {
        legend.line_sample(bridge_colour, bridge_width, "");
        legend.entry_text(counted("bridges (bridge.dat)", layers.bridges.size()));
    }
    if (layers.has_paths) {
        legend.line_sample(network_colour, path_width, svg.path_dashes());
        legend.entry_text(counted("network paths (ROADS.WP)", layers.paths.size()));
        if (counts.path_points_drawn < counts.path_points)
            legend.note(
                thinned_points(counts.path_points_drawn, counts.path_points, svg.units(line_tolerance)));
    }
    if (layers.has_nodes) {
        svg.circle(legend.swatch_middle(), legend.middle(), svg.units(node_radius), network_colour);
        legend.entry_text(counted("network nodes (ROADS.NDE)", layers.nodes.size()));
    }
    if (layers.has_terrain) {
        // Three samples: the lowest mean height, the middle and the highest.
        const double third = svg.units(34) / 3;
        for (int k = 0; k < 3; ++k) {
            // Three swatches at height_shade 0, 0.5 and 1 sit side by side across the 34-unit
            // sample width.
            svg.rect(legend.swatch_left() + k * third, legend.middle() - svg.units(6), third, svg.units(12),
                     height_shade(k / 2.0));
        }
        legend.entry_text("terrain: " + std::to_string(layers.sector_rows) + " x " +
                          std::to_string(layers.sector_columns) + " sectors, " +
                          std::to_string(layers.cells.size()) + " drawn");
        std::string heights = "mean height ";
        append_number(heights, std::round(range.lowest));
        heights += " to ";
        append_number(heights, std::round(range.highest));
        heights += " (stored units)";
        legend.note(heights);
        if (counts.terrain_image) {
            legend.note("image " + std::to_string(layers.picture.width) + " x " +
                        std::to_string(layers.picture.height) + " px: hill-shaded heights,");
            legend.note("tinted by terrain type");
        }
        // A positive row step means that write_edge_labels ran. Equal steps are shown once, and
        // different ones as rows / columns, such as "(every 2 / 3)".
        if (counts.label_step_rows > 0) {
            legend.note("sector names too small: rows, columns");
            std::string along = "numbered at the edges";
            if (counts.label_step_rows > 1 || counts.label_step_columns > 1) {
                along += " (every " + std::to_string(counts.label_step_rows);
                if (counts.label_step_columns != counts.label_step_rows)
                    along += " / " + std::to_string(counts.label_step_columns);
                along += ")";
            }
            legend.note(along);
            legend.note("row 5, column 12 is sector 005x012");
        }
        legend.note("1 terrain unit drawn as 1 m");
    }
    legend.y += svg.units(text_size * 0.6);
    svg.text(legend.left, legend.y, svg.units(text_size * 0.85), "x to the right, z upward, metres");
    svg.close_group();
}

}  // namespace

void write_preview_svg(const map_layers& layers, const std::string& terrain_png, svg_output& output) {
    // The frame fixes the view box, the map's rectangle, the panel, the band below the map and the
    // unit, all taken from the layers' extent.
    const preview_frame frame = frame_for(extent_of(layers));
    svg_writer svg{output, frame};
    const height_range range = mean_height_range(layers);
    thinning_counts counts;

    // The picture takes its window's width, its height following from the viewBox.
    svg.raw(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"100%\"");
    // The view box is the frame's rectangle, given as x, y, width and height.
    svg.raw(" viewBox=\"");
    svg.number(frame.view_x);
    svg.raw(" ");
    svg.number(frame.view_y);
    svg.raw(" ");
    svg.number(frame.view_width);
    svg.raw(" ");
    svg.number(frame.view_height);
    svg.raw("\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n<title>map preview</title>\n");
    // Draws a white page over the whole view box, then the map area in pale grey with a 1-unit
    // border.
    svg.raw("<g id=\"background\">\n");
    svg.rect(frame.view_x, frame.view_y, frame.view_width, frame.view_height, "#ffffff");
    svg.raw("<rect");
    svg.attribute("x", frame.map_left);
    svg.attribute("y", frame.map_top);
    svg.attribute("width", frame.map_right - frame.map_left);
    svg.attribute("height", frame.map_bottom - frame.map_top);
    svg.raw(" fill=\"#f7f7f7\" stroke=\"#bbbbbb\"");
    svg.attribute("stroke-width", svg.units(1));
    svg.raw("/>\n");
    svg.close_group();

    // The order of these calls sets the stacking, from the terrain at the bottom to the bridges on
    // top. counts is filled in here, before the legend reads it.
    if (layers.has_terrain) write_terrain(svg, layers, terrain_png, counts);
    if (layers.has_outlines) write_outlines(svg, layers, counts);
    if (layers.has_roads) {
        write_polylines(svg, "roads", layers.roads, road_colour, road_width, "", counts.road_points,
                        counts.road_points_drawn);
        write_road_points(svg, layers, counts);
    }
    if (layers.has_paths) {
        write_polylines(svg, "paths", layers.paths, network_colour, path_width, svg.path_dashes(),
                        counts.path_points, counts.path_points_drawn);
    }
    if (layers.has_nodes) write_nodes(svg, layers);
    if (layers.has_bridges) write_bridges(svg, layers);
    // The scale bar and the legend are drawn for every preview, whichever layers are present.
    write_scale_bar(svg);
    write_legend(svg, layers, range, counts);
    svg.raw("</svg>\n");
}

std::string terrain_png_of(const map_layers& layers) {
    const terrain_image& picture = layers.picture;
    // A zero-sized picture gives no image, which keeps encode_png_rgba to sizes above zero.
    if (picture.width <= 0 || picture.height <= 0) return {};
    return encode_png_rgba(picture.width, picture.height, picture.rgba);
}

std::string preview_svg_text(const map_layers& layers) {
    svg_output output;
    // With no file attached, the whole document is returned as one string.
    write_preview_svg(layers, terrain_png_of(layers), output);
    return output.text;
}

void write_map_preview(const map_layers& layers) {
    // Encoded before the output is opened, so that nothing is left half written.
    const std::string terrain_png = terrain_png_of(layers);
    output_file out = open_output(preview_file_name, preview_file_name);
    std::printf("%s opened\n", preview_file_name);
    // Attaching the file lets long layers spill out in blocks. Whatever is left is written after
    // the last element.
    svg_output output{{}, &out};
    write_preview_svg(layers, terrain_png, output);
    write_output(out, output.text.data(), output.text.size());
    // The file is committed only after the last block has been written.
    commit_output(out);
}
