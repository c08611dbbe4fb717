// map_preview: the picture's arithmetic and the "map.LCOV" reader called directly, the
// program run end to end in fresh directories, and the sample map's preview parsed as XML
// and rendered by a real SVG renderer.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridges.hpp"
#include "formats/bridge_file.hpp"
#include "formats/network_files.hpp"
#include "formats/terrain_files.hpp"
#include "land_cover_outline.hpp"
#include "map_layers.hpp"
#include "png_encode.hpp"
#include "preview_svg.hpp"
#include "road_table.hpp"
#include "sample_map.hpp"
#include "section_quads.hpp"
#include "svg_format.hpp"
#include "terrain_raster.hpp"
#include "test_support.hpp"
#include "thinning.hpp"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::file_names;
using test::le32;
using test::read_file;
using test::run_program;
using test::write_file;

const std::string map_preview = MAP_PREVIEW_PATH;

// ---------------------------------------------------------------------------------------
// The preview read back by libxml2: a well-formed document (every element closed in order,
// attributes quoted and unique, no bare '<' or '&', one root) as a tree of plain elements.

struct xml_element {
    std::string name;
    std::map<std::string, std::string> attributes;  // namespace declarations among them
    std::vector<xml_element> children;
    std::string text;

    const std::string& attribute(const std::string& key) const {
        auto found = attributes.find(key);
        if (found == attributes.end()) throw std::runtime_error("<" + name + "> has no attribute " + key);
        return found->second;
    }
    double number(const std::string& key) const { return std::stod(attribute(key)); }
};

std::string xml_text(const xmlChar* text) {
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

/// The name with its namespace prefix, as written: "xlink:href".
std::string qualified(const xmlChar* name, const xmlNs* ns) {
    if (ns == nullptr || ns->prefix == nullptr) return xml_text(name);
    return xml_text(ns->prefix) + ":" + xml_text(name);
}

xml_element element_of(const xmlNode* node) {
    xml_element e;
    e.name = qualified(node->name, node->ns);
    for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next)
        e.attributes[ns->prefix != nullptr ? "xmlns:" + xml_text(ns->prefix) : "xmlns"] = xml_text(ns->href);
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        e.attributes[qualified(attribute->name, attribute->ns)] = xml_text(value);
        xmlFree(value);
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            e.children.push_back(element_of(child));
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            e.text += xml_text(child->content);
        }
    }
    return e;
}

/// The document's root; a document that is not well-formed throws with libxml2's message.
xml_element parse_xml(const std::string& text) {
    xmlDoc* document =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "map_preview.svg", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (document == nullptr) {
        const xmlError* error = xmlGetLastError();
        throw std::runtime_error("XML: " + (error != nullptr
                                                ? xml_text(reinterpret_cast<const xmlChar*>(error->message))
                                                : std::string("not well-formed")));
    }
    xml_element root = element_of(xmlDocGetRootElement(document));
    xmlFreeDoc(document);
    return root;
}

// ---------------------------------------------------------------------------------------
// PNG files read back by libpng.

struct png_picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBBAA, row after row from the top
};

png_picture decode_png(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        throw std::runtime_error(std::string("PNG: ") + image.message);
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG: ") + image.message);
    png_picture picture{image.width, image.height, {}};
    for (std::size_t k = 0; k + 3 < bytes.size(); k += 4) {
        picture.pixels.push_back(std::uint32_t{bytes[k]} << 24 | std::uint32_t{bytes[k + 1]} << 16 |
                                 std::uint32_t{bytes[k + 2]} << 8 | bytes[k + 3]);
    }
    return picture;
}

/// The bytes of base64 text (RFC 4648, padded).
std::string base64_decoded(const std::string& text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const std::size_t digit = digits.find(c);
        if (digit == std::string::npos) throw std::runtime_error("not base64");
        value = value << 6 | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return bytes;
}

/// The group of the root with this id, or nullptr.
const xml_element* layer(const xml_element& svg, const std::string& id) {
    for (const xml_element& child : svg.children) {
        if (child.name == "g" && child.attributes.count("id") && child.attributes.at("id") == id)
            return &child;
    }
    return nullptr;
}

std::vector<std::string> layer_ids(const xml_element& svg) {
    std::vector<std::string> ids;
    for (const xml_element& child : svg.children) {
        if (child.name == "g") ids.push_back(child.attribute("id"));
    }
    return ids;
}

std::size_t count_named(const xml_element& group, const std::string& name) {
    return static_cast<std::size_t>(std::count_if(group.children.begin(), group.children.end(),
                                                  [&name](const xml_element& e) { return e.name == name; }));
}

struct svg_point {
    double x;
    double y;
};

/// The points attribute of a polyline or polygon.
std::vector<svg_point> points_of(const xml_element& e) {
    std::vector<svg_point> points;
    const std::string& text = e.attribute("points");
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t comma = text.find(',', at);
        std::size_t end = text.find(' ', comma);
        if (end == std::string::npos) end = text.size();
        points.push_back(
            {std::stod(text.substr(at, comma - at)), std::stod(text.substr(comma + 1, end - comma - 1))});
        at = end + 1;
    }
    return points;
}

/// Drawn at (x, -z), to the centimetre.
void expect_drawn_at(const svg_point& drawn, double x, double z) {
    EXPECT_NEAR(drawn.x, x, 0.0051);
    EXPECT_NEAR(drawn.y, -z, 0.0051);
}

// ---------------------------------------------------------------------------------------
// The arithmetic of the picture.

TEST(PreviewFormat, NumbersHaveAtMostTwoDecimalsAndNoExponent) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {-0.004, "0"},  // rounds to zero: no "-0"
        {12.5, "12.5"},
        {-3, "-3"},
        {0.25, "0.25"},
        {100.1, "100.1"},
        {1234567.891, "1234567.89"},
        {-21474836.48, "-21474836.48"},  // the road file's lowest centimetre
        {1e-7, "0"},
        {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
    };
    for (const auto& c : cases) {
        std::string text = "<";
        append_number(text, c.value);
        EXPECT_EQ(text, "<"s + c.text) << c.value;
    }
}

TEST(PreviewFormat, EscapesTheCharactersXmlReserves) {
    std::string text;
    append_escaped(text, "a<b & 'c' \"d\" > 005x012");
    EXPECT_EQ(text, "a&lt;b &amp; &apos;c&apos; &quot;d&quot; &gt; 005x012");
}

TEST(PreviewFormat, FrameHoldsTheMapItsLegendAndItsScaleBar) {
    // A map 1000 m wide and 500 m high: a unit is a metre; 24 units of margin, a panel of
    // 400 and a band of 84.
    map_extent wide;
    extend_extent(wide, 0, 500);
    extend_extent(wide, 1000, 0);
    preview_frame f = frame_for(wide);
    EXPECT_EQ(f.unit, 1);
    EXPECT_EQ(f.map_left, 0);
    EXPECT_EQ(f.map_right, 1000);
    EXPECT_EQ(f.map_top, -500);
    EXPECT_EQ(f.map_bottom, 0);
    EXPECT_EQ(f.view_x, -24);
    EXPECT_EQ(f.view_y, -524);
    EXPECT_EQ(f.panel_left, 1024);
    EXPECT_EQ(f.band_top, 24);
    EXPECT_EQ(f.view_width, 24 + 1000 + 24 + 400);
    EXPECT_EQ(f.view_height, 24 + 500 + 24 + 84);

    // One point: the map grows to 100 m each way about it, so a unit is 0.1 m.
    map_extent point;
    extend_extent(point, 10, 20);
    f = frame_for(point);
    EXPECT_EQ(f.map_left, -40);
    EXPECT_EQ(f.map_right, 60);
    EXPECT_EQ(f.map_top, -70);
    EXPECT_EQ(f.map_bottom, 30);
    EXPECT_DOUBLE_EQ(f.unit, 0.1);

    // Nothing drawn: 100 m about the origin.
    f = frame_for(map_extent{});
    EXPECT_EQ(f.map_left, -50);
    EXPECT_EQ(f.map_top, -50);
    EXPECT_EQ(f.map_right, 50);
    EXPECT_EQ(f.map_bottom, 50);
}

TEST(PreviewFormat, ScaleBarIsARoundLength) {
    const struct {
        double longest;
        double length;
    } cases[] = {
        {1000, 1000}, {999, 500},     {2304, 2000}, {4.99, 2},  {7, 5},
        {1.5, 1},     {50000, 50000}, {0.3, 0.2},   {100, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(scale_bar_length(c.longest), c.length) << c.longest;
}

TEST(PreviewFormat, HeightShadesRunFromGreenThroughSandToBrown) {
    EXPECT_EQ(height_shade(0), "#cee6bc");
    EXPECT_EQ(height_shade(0.5), "#ecdeaa");
    EXPECT_EQ(height_shade(1), "#b28c62");
    EXPECT_EQ(height_shade(0.25), "#dde2b3");  // halfway between the first two stops, rounded
    EXPECT_EQ(height_shade(-1), height_shade(0));
    EXPECT_EQ(height_shade(7), height_shade(1));
    EXPECT_EQ(height_shade(std::nan("")), height_shade(0));
}

// A map of one road, worked by hand: the road (10, 20), (30, -40) spans x 10 to 30 and z -40
// to 20, grown to 100 m about its middle (20, -10): x -30 to 70, z -60 to 40, a unit of
// 0.1 m. The view starts 2.4 m left of and above the map and is 2.4 + 100 + 2.4 + 40 m
// wide and 2.4 + 100 + 2.4 + 8.4 m high: 1448 by 1132 units.
TEST(PreviewSvg, OneRoadDrawnWithZUpward) {
    map_layers layers;
    layers.has_roads = true;
    layers.roads = {{{10, 20}, {30, -40}}};
    const xml_element svg = parse_xml(preview_svg_text(layers));

    EXPECT_EQ(svg.name, "svg");
    EXPECT_EQ(svg.attribute("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(svg.attribute("viewBox"), "-32.4 -42.4 144.8 113.2");
    // The picture takes its window's width; its height follows from the viewBox.
    EXPECT_EQ(svg.attribute("width"), "100%");
    EXPECT_EQ(svg.attributes.count("height"), 0u);
    EXPECT_EQ(layer_ids(svg),
              (std::vector<std::string>{"background", "roads", "road-points", "scale-bar", "legend"}));
    const xml_element& road = layer(svg, "roads")->children.at(0);
    EXPECT_EQ(road.attribute("points"), "10,-20 30,40");
    const xml_element* dots = layer(svg, "road-points");
    ASSERT_EQ(dots->children.size(), 2u);
    EXPECT_EQ(dots->children[1].attribute("cx"), "30");
    EXPECT_EQ(dots->children[1].attribute("cy"), "40");
    EXPECT_EQ(dots->children[1].attribute("r"), "0.28");
    // The scale bar: 40 m of the 100 m map rounds down to 20 m, in halves of 10 m.
    const xml_element* bar = layer(svg, "scale-bar");
    EXPECT_EQ(bar->children.at(0).attribute("width"), "10");
    EXPECT_EQ(bar->children.at(4).text, "20 m");
}

TEST(PreviewSvg, SectorsAreOutlinedAndNamedOverTheTerrainImage) {
    map_layers layers;
    layers.has_terrain = true;
    layers.sector_rows = 1;
    layers.sector_columns = 3;
    layers.cells = {{0, 0, 0, 0, 100, 100, 50}, {0, 1, 100, 0, 200, 100, 150}, {0, 2, 200, 0, 300, 100, 100}};
    // A picture of 3 x 1 pixels of 100 m, from x 0 and z 100.
    layers.picture = {3, 1, 0, 100, 100, std::vector<unsigned char>(12, 200)};
    const xml_element svg = parse_xml(preview_svg_text(layers));

    EXPECT_EQ(layer_ids(svg), (std::vector<std::string>{"background", "terrain", "sectors", "sector-labels",
                                                        "scale-bar", "legend"}));
    const xml_element& image = layer(svg, "terrain")->children.at(0);
    EXPECT_EQ(image.name, "image");
    EXPECT_EQ(image.attribute("x") + " " + image.attribute("y") + " " + image.attribute("width") + " " +
                  image.attribute("height"),
              "0 -100 300 100");
    const std::string prefix = "data:image/png;base64,";
    ASSERT_TRUE(image.attribute("xlink:href").starts_with(prefix));
    EXPECT_EQ(image.attribute("xlink:href").substr(prefix.size()).size() % 4, 0u);

    const xml_element* cells = layer(svg, "sectors");
    EXPECT_EQ(cells->attribute("fill"), "none");
    ASSERT_EQ(cells->children.size(), 3u);
    EXPECT_EQ(cells->children[1].attribute("x"), "100");
    EXPECT_EQ(cells->children[1].attribute("y"), "-100");
    EXPECT_EQ(cells->children[1].children.at(0).text, "000x001: mean height 150");
    const xml_element* labels = layer(svg, "sector-labels");
    ASSERT_EQ(labels->children.size(), 3u);
    EXPECT_EQ(labels->children[2].text, "000x002");
}

TEST(PreviewSvg, Base64IsThatOfRfc4648) {
    // The test vectors of RFC 4648, section 10.
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (auto [bytes, text] : cases) {
        std::string out;
        append_base64(out, bytes);
        EXPECT_EQ(out, text) << bytes;
    }
}

// A grid of 60 x 60 sectors at 10 m: too small at a thousandth of 600 m for a name in each
// cell (14% of a 10 m side is 1.4 m, under the 6 m of ten pixels), so the rows and columns
// are numbered along the edges, each one where ten pixels fit.
TEST(PreviewSvg, SmallSectorsAreNumberedAlongTheEdges) {
    map_layers layers;
    layers.has_terrain = true;
    layers.sector_rows = 60;
    layers.sector_columns = 60;
    for (int row = 0; row < 60; ++row) {
        for (int column = 0; column < 60; ++column)
            layers.cells.push_back(
                {row, column, 10.0 * column, 10.0 * row, 10.0 * column + 10, 10.0 * row + 10, 1});
    }
    const xml_element svg = parse_xml(preview_svg_text(layers));
    const xml_element* labels = layer(svg, "sector-labels");
    // A unit is 0.6 m: a row number needs 1.4 x 6 m = 8.4 m of the 10 m rows, so every row
    // has one; a column number 3 digits x 0.62 x 6 m + 3.6 m = 14.76 m, so every 2nd column.
    std::size_t rows = 0, columns = 0;
    for (const xml_element& text : labels->children) {
        (text.attribute("text-anchor") == "end" ? rows : columns) += 1;
        EXPECT_EQ(text.text.size(), 3u);
    }
    EXPECT_EQ(rows, 60u);
    EXPECT_EQ(columns, 30u);
    EXPECT_EQ(labels->children.at(0).text, "000");
    EXPECT_EQ(labels->children.at(60).text, "000");
    EXPECT_EQ(labels->children.at(61).text, "002");
}

// ---------------------------------------------------------------------------------------
// Thinning.

TEST(Thinning, SimplifiedLinesKeepTheirEndsAndWhatStandsOut) {
    const struct {
        map_polyline line;
        double tolerance;
        map_polyline kept;
    } cases[] = {
        // Collinear points go; the ends stay.
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.1, {{0, 0}, {3, 0}}},
        // A bump of 1 stays at a tolerance of 1 (half of it for each pass), goes at 4.
        {{{0, 0}, {5, 1}, {10, 0}}, 1, {{0, 0}, {5, 1}, {10, 0}}},
        {{{0, 0}, {5, 1}, {10, 0}}, 4, {{0, 0}, {10, 0}}},
        // A point within half the tolerance of the last one kept goes in the first pass,
        // even where it turns off the line.
        {{{0, 0}, {0.1, 0.2}, {5, 3}, {10, 0}}, 0.5, {{0, 0}, {5, 3}, {10, 0}}},
        // Short lines stay as they are.
        {{{1, 1}}, 5, {{1, 1}}},
        {{{1, 1}, {1, 1}}, 5, {{1, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        const map_polyline kept = simplify_polyline(c.line, c.tolerance);
        ASSERT_EQ(kept.size(), c.kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            EXPECT_EQ(kept[k].x, c.kept[k].x);
            EXPECT_EQ(kept[k].z, c.kept[k].z);
        }
    }
    // A ring: a square with a midpoint on each side keeps its four corners.
    const map_polyline ring =
        simplify_ring({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}}, 0.5);
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring[1].x, 10);
    EXPECT_EQ(ring[2].z, 10);
}

TEST(Thinning, DotsOnlyWherePointsLieApart) {
    // Two points 3 apart crowd each other at 5; the shared end of two roads does not.
    const std::vector<map_polyline> lines{{{0, 0}, {3, 0}, {100, 0}}, {{100, 0}, {200, 0}}};
    const std::vector<bool> apart = points_apart(lines, 5);
    EXPECT_EQ(apart, (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(points_apart(lines, 2), (std::vector<bool>{true, true, true, true, true}));
}

// ---------------------------------------------------------------------------------------
// The program end to end.

/// A terrain of one row of two sectors, three points each, written by the shared writers.
terrain_map small_terrain() {
    terrain_map map;
    map.row_length = 2;
    map.row_count = 1;
    map.height_max = 100;
    for (int column = 0; column < 2; ++column) {
        terrain_file_sector sector;
        const std::int16_t left = static_cast<std::int16_t>(100 * column);
        // Bit 15 is a marker: 0x8000 | 30 is height 30.
        sector.points = {
            {10, left, 0}, {20, static_cast<std::int16_t>(left + 100), 0}, {0x8000 | 30, left, 50}};
        sector.polygon_codes = {3};
        sector.vertex_indices = {0, 1, 2};
        sector.type_runs = {1};
        sector.rgb_block_1 = {1, 2, 3};
        map.sectors.push_back(sector);
    }
    return map;
}

void write_bytes(const fs::path& path, const byte_buffer& bytes) { write_file(path, bytes); }

void write_terrain(const fs::path& dir, const terrain_map& map) {
    write_bytes(dir / "default.sec", encode_sector_file(map));
    write_bytes(dir / "terrain.ffp", encode_terrain_file(map));
    write_bytes(dir / "default.rgb", encode_rgb_file(map));
}

/// A folder with every input: two roads, their outlines, a bridge, the network and the
/// small terrain.
void write_every_input(const fs::path& dir) {
    test::make_road_file(dir, {{1, 2, {{0, 0}, {10000, 0}, {10000, 5000}}}, {3, 4, {{-2000, 300}}}});
    write_bytes(dir / "bridge.dat", encode_bridge_file({{40, 0, 0, 60, 0, 0, {}}}));
    // After the road and bridge files, as road_outline makes it, so that it is not stale.
    write_file(dir / "map.LCOV",
               le32({1, 10}) + "\x80\x40\0\0"s + le32({4, 0, -500, 0, 500, 5000, 500, 5000, -500}));
    write_bytes(dir / "ROADS.NDE", encode_node_position_file({{0, 5, 0}, {100, 5, 50}}));
    write_bytes(dir / "ROADS.WP", encode_path_file({{0, 1, 7, {{0, 5, 0}, {100, 5, 0}, {100, 5, 50}}}}));
    write_terrain(dir, small_terrain());
}

const std::string terrain_console =
    "default.sec opened\nterrain.ffp opened\ndefault.rgb opened\nAllocating memory for terrain data ...\n"
    "Reading terrain data ...\nAllocating memory for rgb data ...\nReading rgb data ...\n"
    "Allocating memory for sectors ...\nMemory for sectors allocated ...\n3d terrain loaded ...\n";

const std::vector<std::string> every_input{"Grand.ROAD",  "ROADS.NDE",   "ROADS.WP", "bridge.dat",
                                           "default.rgb", "default.sec", "map.LCOV", "terrain.ffp"};

std::vector<std::string> with_preview(std::vector<std::string> names) {
    names.push_back("map_preview.svg");
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MapPreviewRun, DrawsEveryLayerOfAFullFolder) {
    test::temp_dir dir;
    write_every_input(dir.path);

    const test::run_result run = run_program(map_preview, dir.path);

    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out,
              "Grand.ROAD opened\nmap.LCOV opened\nbridge.dat opened\nROADS.NDE opened\nROADS.WP opened\n" +
                  terrain_console + "map_preview.svg opened\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(file_names(dir.path), with_preview(every_input));

    const xml_element svg = parse_xml(read_file(dir.path / "map_preview.svg"));
    EXPECT_EQ(layer_ids(svg), (std::vector<std::string>{"background", "terrain", "sectors", "sector-labels",
                                                        "outlines", "roads", "road-points", "paths", "nodes",
                                                        "bridges", "scale-bar", "legend"}));
    const xml_element* roads_drawn = layer(svg, "roads");
    ASSERT_EQ(roads_drawn->children.size(), 2u);
    EXPECT_EQ(roads_drawn->children[0].attribute("points"), "0,0 100,0 100,-50");
    EXPECT_EQ(roads_drawn->children[1].attribute("points"), "-20,-3");
    EXPECT_EQ(layer(svg, "road-points")->children.size(), 4u);
    EXPECT_EQ(layer(svg, "outlines")->children.at(0).attribute("points"), "0,5 0,-5 50,-5 50,5");
    const xml_element& bridge = layer(svg, "bridges")->children.at(0);
    EXPECT_EQ(bridge.attribute("x1") + " " + bridge.attribute("y1") + " " + bridge.attribute("x2") + " " +
                  bridge.attribute("y2"),
              "40 0 60 0");
    EXPECT_EQ(layer(svg, "paths")->children.at(0).attribute("points"), "0,0 100,0 100,-50");
    EXPECT_EQ(layer(svg, "nodes")->children.at(1).attribute("cy"), "-50");
    // Sector (0, 1) spans x 100 to 200, z 0 to 50; its heights 10, 20 and 30 (the marker
    // bit masked off) have the mean 20.
    const xml_element& cell = layer(svg, "sectors")->children.at(1);
    EXPECT_EQ(cell.attribute("x"), "100");
    EXPECT_EQ(cell.attribute("y"), "-50");
    EXPECT_EQ(cell.attribute("width"), "100");
    EXPECT_EQ(cell.attribute("height"), "50");
    EXPECT_EQ(cell.children.at(0).text, "000x001: mean height 20");

    // The terrain image: 6 points over two cells of 100 x 50 m give pixels of
    // 1.1 x sqrt(10000 / 6) = 44.91 m; 200 m across is 4.45 pixels, so 5, and 50 m is 2.
    const xml_element& image = layer(svg, "terrain")->children.at(0);
    const std::string href = image.attribute("xlink:href");
    const std::string prefix = "data:image/png;base64,";
    ASSERT_TRUE(href.starts_with(prefix));
    const png_picture picture = decode_png(base64_decoded(href.substr(prefix.size())));
    EXPECT_EQ(picture.width, 5u);
    EXPECT_EQ(picture.height, 2u);
    EXPECT_NEAR(image.number("width"), 5 * 1.1 * std::sqrt(10000.0 / 6), 0.01);
}

TEST(MapPreviewRun, DrawsTheLayersWhoseFilesArePresent) {
    const struct {
        std::vector<std::string> files;
        std::string console;
        std::vector<std::string> layers;
    } cases[] = {
        {{"Grand.ROAD"},
         "Grand.ROAD opened\nmap.LCOV absent\nbridge.dat absent\nROADS.NDE absent\nROADS.WP absent\n"
         "default.sec absent\nterrain.ffp absent\ndefault.rgb absent\n",
         {"roads", "road-points"}},
        {{"bridge.dat", "ROADS.WP", "default.sec", "default.rgb"},
         "Grand.ROAD absent\nmap.LCOV absent\nbridge.dat opened\nROADS.NDE absent\nROADS.WP opened\n"
         "default.sec not read: the terrain needs default.sec, terrain.ffp and default.rgb\n"
         "terrain.ffp absent\n"
         "default.rgb not read: the terrain needs default.sec, terrain.ffp and default.rgb\n",
         {"paths", "bridges"}},
        {{"map.LCOV", "ROADS.NDE", "default.sec", "terrain.ffp", "default.rgb"},
         "Grand.ROAD absent\nmap.LCOV opened\nbridge.dat absent\nROADS.NDE opened\nROADS.WP absent\n" +
             terrain_console,
         {"terrain", "sectors", "sector-labels", "outlines", "nodes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.console);
        test::temp_dir all, dir;
        write_every_input(all.path);
        for (const std::string& name : c.files) fs::copy_file(all.path / name, dir.path / name);

        const test::run_result run = run_program(map_preview, dir.path);

        ASSERT_EQ(run.exit_code, 0) << run.out;
        EXPECT_EQ(run.out, c.console + "map_preview.svg opened\n");
        EXPECT_EQ(file_names(dir.path), with_preview(c.files));
        std::vector<std::string> layers{"background"};
        layers.insert(layers.end(), c.layers.begin(), c.layers.end());
        layers.insert(layers.end(), {"scale-bar", "legend"});
        EXPECT_EQ(layer_ids(parse_xml(read_file(dir.path / "map_preview.svg"))), layers);
    }
}

TEST(MapPreviewRun, NothingToDrawAndArgumentsAreRefused) {
    test::temp_dir dir;
    write_terrain(dir.path, small_terrain());
    fs::remove(dir.path / "terrain.ffp");
    test::run_result run = run_program(map_preview, dir.path);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.ends_with(
        "terrain.ffp absent\n"
        "default.rgb not read: the terrain needs default.sec, terrain.ffp and default.rgb\n"
        "nothing to draw: none of Grand.ROAD, map.LCOV, bridge.dat, ROADS.NDE, ROADS.WP is here, nor all of "
        "default.sec, terrain.ffp and default.rgb\n"))
        << run.out;
    EXPECT_EQ(file_names(dir.path), (std::vector<std::string>{"default.rgb", "default.sec"}));

    write_every_input(dir.path);
    run = run_program(map_preview, dir.path, {.arguments = {"x"}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "usage: map_preview (run in a map folder; no arguments)\n");
    EXPECT_EQ(file_names(dir.path), every_input);
}

// A faulty file ends the run with the message of the tool that owns its format, and the
// picture of an earlier run stays as it was, with no temporary file beside it.
TEST(MapPreviewRun, RefusesFaultyInputsAndKeepsTheOldPicture) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const byte_buffer sector_file = encode_sector_file(small_terrain());
    const std::size_t terrain_size = encode_terrain_file(small_terrain()).size();
    byte_buffer heights_past_end = sector_file;
    test::patch_le32<std::int32_t>(heights_past_end, 16 + 48 + 16,
                                   static_cast<std::int32_t>(terrain_size - 2));
    const byte_buffer header_only(sector_file.begin(), sector_file.begin() + 16);

    // What the run prints before the message: the files before the faulty one, and of the
    // terrain loader's lines those before the fault.
    const std::string roads_to_paths =
        "Grand.ROAD opened\nmap.LCOV opened\nbridge.dat opened\nROADS.NDE opened\nROADS.WP opened\n";
    auto opened_up_to = [&roads_to_paths](const std::string& name) {
        return roads_to_paths.substr(0, roads_to_paths.find(name + " opened\n") + name.size() + 8);
    };
    const std::string terrain_opened = "default.sec opened\nterrain.ffp opened\ndefault.rgb opened\n";
    const std::string terrain_mapped =
        terrain_console.substr(0, terrain_console.find("Allocating memory for sectors"));

    const struct {
        std::string name;
        byte_buffer bytes;
        std::string before;
        std::string message;
    } cases[] = {
        {"Grand.ROAD", {1, 0, 0, 0, 0}, opened_up_to("Grand.ROAD"), "Grand.ROAD: file ends inside road 0"},
        {"map.LCOV", {1, 2}, opened_up_to("map.LCOV"), "map.LCOV: file ends before the road count"},
        {"map.LCOV", {255, 255, 255, 255}, opened_up_to("map.LCOV"), "map.LCOV: road count -1 is negative"},
        {"map.LCOV",
         {2, 0, 0, 0, 10, 0, 0, 0, 0x80, 0x40, 0, 0, 0, 0, 0, 0},
         opened_up_to("map.LCOV"),
         "map.LCOV: file too short for 2 outlines"},
        {"map.LCOV",
         {1, 0, 0, 0, 10, 0, 0, 0, 0x80, 0x40, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         opened_up_to("map.LCOV"),
         "map.LCOV: file ends inside outline 0"},
        {"map.LCOV",
         {1, 0, 0, 0, 10, 0, 0, 0, 0x80, 0x40, 0, 0, 255, 255, 255, 255},
         opened_up_to("map.LCOV"),
         "map.LCOV: outline 0 has a negative vertex count (-1)"},
        {"bridge.dat", encode_bridge_file({{1, 0, nan, 2, 0, 2, {}}}), opened_up_to("bridge.dat"),
         "bridge.dat: bridge 0 has an end that is not a finite number"},
        {"ROADS.NDE",
         {254, 255, 255, 255},
         opened_up_to("ROADS.NDE"),
         "ROADS.NDE: number of nodes -2 is negative"},
        {"ROADS.WP", {1, 0, 0, 0}, opened_up_to("ROADS.WP"), "ROADS.WP: file too short for 1 paths"},
        {"default.sec", header_only, roads_to_paths + terrain_mapped,
         "default.sec: file ends before the record of sector row 0, column 0 is complete"},
        {"default.sec", heights_past_end, roads_to_paths + terrain_console,
         "terrain.ffp: the heights of sector row 0, column 1 (6 bytes at offset " +
             std::to_string(terrain_size - 2) + ") run past the end of the file"},
        {"terrain.ffp",
         {},
         roads_to_paths + terrain_opened + "Allocating memory for terrain data ...\n",
         "No memory for terrain data ..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        test::temp_dir dir;
        write_every_input(dir.path);
        write_bytes(dir.path / c.name, c.bytes);
        write_file(dir.path / "map_preview.svg", "an earlier picture");

        const test::run_result run = run_program(map_preview, dir.path);

        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, c.before + c.message + "\n");
        EXPECT_EQ(read_file(dir.path / "map_preview.svg"), "an earlier picture");
        EXPECT_EQ(file_names(dir.path), with_preview(every_input));
    }
}

// Every cut of a "map.LCOV" short of its end is refused.
TEST(MapPreviewRun, RefusesEveryTruncatedOutlineFile) {
    const std::string full =
        le32({2, 10}) + "\x80\x40\0\0"s + le32({2, 100, 200, 300, 400, 10}) + "\x80\x40\0\0"s + le32({0});
    test::temp_dir dir;
    for (std::size_t size = 0; size < full.size(); ++size) {
        SCOPED_TRACE(size);
        write_file(dir.path / "map.LCOV", full.substr(0, size));
        const test::run_result run = run_program(map_preview, dir.path);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.out.find("map.LCOV opened\nmap.LCOV: "), std::string::npos) << run.out;
    }
    write_file(dir.path / "map.LCOV", full);
    EXPECT_EQ(run_program(map_preview, dir.path).exit_code, 0);
}

// The network's readers take any float as a node position; one that is not a number has no
// place in the picture and is left out, and said so.
TEST(MapPreviewRun, LeavesOutNetworkPointsThatAreNotFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    test::temp_dir dir;
    write_bytes(dir.path / "ROADS.NDE",
                encode_node_position_file({{1, 0, 2}, {nan, 0, 0}, {3, 0, infinity}}));
    write_bytes(dir.path / "ROADS.WP", encode_path_file({{0, 1, 0, {{nan, 0, 1}}}, {0, 1, 0, {{5, 0, 6}}}}));

    const test::run_result run = run_program(map_preview, dir.path);

    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("ROADS.NDE opened\nROADS.NDE: node positions left out, not finite: 2\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("ROADS.WP opened\nROADS.WP: path points left out, not finite: 1\n"),
              std::string::npos)
        << run.out;
    const xml_element svg = parse_xml(read_file(dir.path / "map_preview.svg"));
    ASSERT_EQ(layer(svg, "nodes")->children.size(), 1u);
    EXPECT_EQ(layer(svg, "nodes")->children[0].attribute("cx"), "1");
    const xml_element* paths = layer(svg, "paths");
    ASSERT_EQ(paths->children.size(), 2u);
    EXPECT_EQ(paths->children[0].attribute("points"), "");
    EXPECT_EQ(paths->children[1].attribute("points"), "5,-6");
}

// ---------------------------------------------------------------------------------------
// The sample map's preview.

/// Writes the sample map at `scale` into `dir`, runs road_outline there for its "map.LCOV"
/// and then map_preview.
void make_sample_preview(const fs::path& dir, int scale = 1) {
    test::run_result run =
        run_program(SAMPLE_MAP_PATH, dir, {.arguments = {dir.string(), "--scale", std::to_string(scale)}});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    run = run_program(ROAD_OUTLINE_PATH, dir);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    run = run_program(map_preview, dir);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    ASSERT_TRUE(run.out.ends_with("3d terrain loaded ...\nmap_preview.svg opened\n")) << run.out;
}

/// The squared distance from `p` to the segment from `a` to `b`.
double squared_distance(const svg_point& p, const svg_point& a, const svg_point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

/// `drawn` is `original` thinned: its points are some of the original's, in order, the ends
/// among them (for a ring, its first), and every point left out lies within `tolerance` of
/// the line drawn.
void expect_thinned(const std::vector<svg_point>& drawn, const std::vector<svg_point>& original,
                    double tolerance, bool ring) {
    ASSERT_FALSE(drawn.empty());
    ASSERT_LE(drawn.size(), original.size());
    std::size_t k = 0;
    std::vector<std::size_t> at;  // where each drawn point is in the original
    for (std::size_t i = 0; i < original.size() && k < drawn.size(); ++i) {
        if (std::fabs(original[i].x - drawn[k].x) < 0.0051 &&
            std::fabs(original[i].y - drawn[k].y) < 0.0051) {
            at.push_back(i);
            ++k;
        }
    }
    ASSERT_EQ(k, drawn.size()) << "a drawn point is not one of the original's, in order";
    EXPECT_EQ(at.front(), 0u);
    if (!ring) {
        EXPECT_EQ(at.back(), original.size() - 1);
    }
    for (std::size_t i = 0; i < original.size(); ++i) {
        double nearest = 1e300;
        for (std::size_t j = 0; j + 1 < drawn.size(); ++j)
            nearest = std::min(nearest, squared_distance(original[i], drawn[j], drawn[j + 1]));
        if (ring || drawn.size() == 1)
            nearest = std::min(nearest, squared_distance(original[i], drawn.back(), drawn.front()));
        EXPECT_LE(std::sqrt(nearest), tolerance + 0.01) << "point " << i;
    }
}

std::int32_t leading_count(const fs::path& file) {
    const std::string bytes = read_file(file);
    return static_cast<std::int32_t>(get_u32_le(reinterpret_cast<const unsigned char*>(bytes.data())));
}

TEST(MapPreviewSample, EveryElementMatchesTheMapFiles) {
    test::temp_dir dir;
    make_sample_preview(dir.path);
    const std::string text = read_file(dir.path / "map_preview.svg");
    const xml_element svg = parse_xml(text);
    const sample_layout layout = make_sample_layout(1);

    // Lines are thinned to a quarter of a pixel, a pixel being a thousandth of the map's side.
    const double tolerance = 0.25 * layout.extent / 1000;

    // One polyline per road, its points those of the road file thinned, and a dot on each
    // point: on this map every road point lies apart from the others.
    const std::vector<sample_road> roads = sample_roads(layout);
    const xml_element* roads_drawn = layer(svg, "roads");
    ASSERT_NE(roads_drawn, nullptr);
    ASSERT_EQ(count_named(*roads_drawn, "polyline"), roads.size());
    std::size_t road_points = 0;
    for (std::size_t i = 0; i < roads.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<svg_point> original;
        for (const sample_point& point : roads[i].points)
            original.push_back({point.x / 100.0, -point.z / 100.0});
        expect_thinned(points_of(roads_drawn->children[i]), original, tolerance, false);
        road_points += original.size();
    }
    EXPECT_EQ(count_named(*layer(svg, "road-points"), "circle"), road_points);

    // One polygon per outline record, in centimetres / 100.
    const std::string lcov = read_file(dir.path / "map.LCOV");
    const std::vector<outline_record> outlines = test::read_outlines(byte_buffer(lcov.begin(), lcov.end()));
    EXPECT_EQ(outlines.size(), roads.size() + sample_bridge_count);
    const xml_element* outlines_drawn = layer(svg, "outlines");
    ASSERT_EQ(count_named(*outlines_drawn, "polygon"), outlines.size());
    for (std::size_t r = 0; r < outlines.size(); ++r) {
        SCOPED_TRACE(r);
        std::vector<svg_point> original;
        for (const outline_vertex& vertex : outlines[r].vertices)
            original.push_back({vertex.x / 100.0, -vertex.z / 100.0});
        if (original.empty()) continue;
        expect_thinned(points_of(outlines_drawn->children[r]), original, tolerance, true);
    }

    // One segment per bridge, end1 to end2.
    const std::string bridge_bytes = read_file(dir.path / "bridge.dat");
    test::clear_road_table();
    decode_bridge_file(byte_buffer(bridge_bytes.begin(), bridge_bytes.end()));
    const xml_element* bridges_drawn = layer(svg, "bridges");
    ASSERT_EQ(count_named(*bridges_drawn, "line"), static_cast<std::size_t>(sample_bridge_count));
    for (int k = 0; k < sample_bridge_count; ++k) {
        const xml_element& line = bridges_drawn->children[k];
        expect_drawn_at({line.number("x1"), line.number("y1")}, bridges[k].end1.x, bridges[k].end1.z);
        expect_drawn_at({line.number("x2"), line.number("y2")}, bridges[k].end2.x, bridges[k].end2.z);
    }

    // The network: a dot per node, a polyline per path.
    EXPECT_EQ(count_named(*layer(svg, "nodes"), "circle"),
              static_cast<std::size_t>(leading_count(dir.path / "ROADS.NDE")));
    EXPECT_EQ(count_named(*layer(svg, "paths"), "polyline"),
              static_cast<std::size_t>(leading_count(dir.path / "ROADS.WP")));

    // One cell per sector, spanning its points, row after row, labelled with its name.
    const xml_element* cells = layer(svg, "sectors");
    const xml_element* labels = layer(svg, "sector-labels");
    const std::size_t sectors = static_cast<std::size_t>(layout.grid_side * layout.grid_side);
    ASSERT_EQ(count_named(*cells, "rect"), sectors);
    ASSERT_EQ(count_named(*labels, "text"), sectors);
    for (int row = 0; row < layout.grid_side; ++row) {
        for (int column = 0; column < layout.grid_side; ++column) {
            const terrain_file_sector sector = sample_sector(layout, row, column);
            double min_x = 1e9, min_z = 1e9, max_x = -1e9, max_z = -1e9, heights = 0;
            for (const terrain_file_point& point : sector.points) {
                min_x = std::min<double>(min_x, point.x);
                max_x = std::max<double>(max_x, point.x);
                min_z = std::min<double>(min_z, point.z);
                max_z = std::max<double>(max_z, point.z);
                heights += point.height_word & 0x7FFF;
            }
            const std::size_t index = static_cast<std::size_t>(row * layout.grid_side + column);
            const xml_element& cell = cells->children[index];
            char name_text[32];
            std::snprintf(name_text, sizeof name_text, "%03dx%03d", row, column);
            const std::string name = name_text;
            SCOPED_TRACE(name);
            expect_drawn_at({cell.number("x"), cell.number("y")}, min_x, max_z);
            EXPECT_EQ(cell.number("width"), max_x - min_x);
            EXPECT_EQ(cell.number("height"), max_z - min_z);
            const std::string title = cell.children.at(0).text;
            EXPECT_EQ(title.substr(0, title.rfind(' ') + 1), name + ": mean height ");
            EXPECT_NEAR(std::stod(title.substr(title.rfind(' ') + 1)),
                        heights / static_cast<double>(sector.points.size()), 0.0051);
            EXPECT_EQ(labels->children[index].text, name);
        }
    }

    // The viewBox holds the map: the sample's square of land, x and z from 0 to the extent.
    std::vector<double> view;
    for (std::size_t at = 0, end; at < svg.attribute("viewBox").size(); at = end + 1) {
        end = svg.attribute("viewBox").find(' ', at);
        if (end == std::string::npos) end = svg.attribute("viewBox").size();
        view.push_back(std::stod(svg.attribute("viewBox").substr(at, end - at)));
    }
    ASSERT_EQ(view.size(), 4u);
    EXPECT_LT(view[0], 0);
    EXPECT_LT(view[1], -layout.extent);
    EXPECT_GT(view[0] + view[2], layout.extent);
    EXPECT_GT(view[1] + view[3], 0);
}

/// The path of `program` on PATH, or "" when it is not installed.
std::string find_program(const std::string& program) {
#if defined(_WIN32)
    (void)program;
    return "";
#else
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t at = 0, end; at <= directories.size(); at = end + 1) {
        end = directories.find(':', at);
        if (end == std::string::npos) end = directories.size();
        const fs::path candidate = fs::path(directories.substr(at, end - at)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
#endif
}

TEST(MapPreviewSample, XmllintFindsItWellFormed) {
    const std::string xmllint = find_program("xmllint");
    if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
    test::temp_dir dir;
    make_sample_preview(dir.path);
    const test::run_result run =
        run_program(xmllint, dir.path, {.arguments = {"--noout", "map_preview.svg"}});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
}

// The terrain image of the sample map: 6 x 6 sectors of 16 x 16 points 64 m apart span
// 5760 m. Pixels are 1.1 x sqrt(36 x 960 x 960 m / 9216 points) = 66 m, so 5760 / 66 = 87.3
// gives 88 pixels each way, the grid overhanging the points by 24 m on each side. Across the
// river at the first bridge the picture shows water and land, and hills beside it.
TEST(MapPreviewSample, TerrainImageShowsTheRiver) {
    test::temp_dir dir;
    make_sample_preview(dir.path);
    const xml_element svg = parse_xml(read_file(dir.path / "map_preview.svg"));
    const xml_element& image = layer(svg, "terrain")->children.at(0);
    EXPECT_EQ(image.attribute("x"), "-24");
    EXPECT_EQ(image.attribute("y"), "-5784");
    EXPECT_EQ(image.attribute("width"), "5808");
    const std::string prefix = "data:image/png;base64,";
    ASSERT_TRUE(image.attribute("xlink:href").starts_with(prefix));
    const png_picture picture =
        decode_png(base64_decoded(image.attribute("xlink:href").substr(prefix.size())));
    ASSERT_EQ(picture.width, 88u);
    ASSERT_EQ(picture.height, 88u);

    const std::string bridge_bytes = read_file(dir.path / "bridge.dat");
    test::clear_road_table();
    decode_bridge_file(byte_buffer(bridge_bytes.begin(), bridge_bytes.end()));
    const bridge_record& bridge = bridges[0];
    const auto row = static_cast<std::uint32_t>((5784 - bridge.end1.z) / 66);
    std::set<std::uint32_t> shades;
    bool water = false;
    for (auto column = static_cast<std::uint32_t>((bridge.end1.x + 24) / 66);
         column <= static_cast<std::uint32_t>((bridge.end2.x + 24) / 66); ++column) {
        const std::uint32_t pixel = picture.pixels[row * picture.width + column];
        shades.insert(pixel);
        EXPECT_EQ(pixel & 0xFF, 0xFFu);  // no hole
        // Water is bluer than it is red, and than land.
        if ((pixel >> 8 & 0xFF) > (pixel >> 24) + 60) water = true;
    }
    EXPECT_GT(shades.size(), 1u);
    EXPECT_TRUE(water);
    const std::set<std::uint32_t> all(picture.pixels.begin(), picture.pixels.end());
    EXPECT_GT(all.size(), 100u);  // the hill shading
}

// At scale 300 (25 x 25 sectors, 253 roads, over 380,000 path points) the preview holds
// what the picture shows: every road and path is still drawn, thinned, in under 10 MB.
TEST(MapPreviewSample, LargeMapStaysSmall) {
    test::temp_dir dir;
    make_sample_preview(dir.path, 300);
    const std::string text = read_file(dir.path / "map_preview.svg");
    EXPECT_LT(text.size(), 10u << 20);
    const xml_element svg = parse_xml(text);
    const std::vector<sample_road> roads = sample_roads(make_sample_layout(300));
    EXPECT_EQ(count_named(*layer(svg, "roads"), "polyline"), roads.size());
    EXPECT_EQ(count_named(*layer(svg, "paths"), "polyline"),
              static_cast<std::size_t>(leading_count(dir.path / "ROADS.WP")));
    std::size_t road_points = 0;
    for (const sample_road& road : roads) road_points += road.points.size();
    EXPECT_LT(count_named(*layer(svg, "road-points"), "circle"), road_points);
    // Too small for names in the cells: 25 row numbers left of the map, and column numbers.
    const xml_element* labels = layer(svg, "sector-labels");
    EXPECT_LT(labels->children.size(), 25u * 25);
    EXPECT_GE(labels->children.size(), 25u);
    // The legend says what was thinned.
    EXPECT_NE(text.find("as dots (rest within"), std::string::npos);
    EXPECT_NE(text.find("numbered at the edges"), std::string::npos);
}

// "map.LCOV" written before the road file or the bridge file it is made from (as after
// road_merge, which rewrites "Grand.ROAD") is named stale on the console and in the legend;
// road_outline run again makes it current.
TEST(MapPreviewSample, SaysWhenTheOutlinesAreOlderThanTheRoads) {
    test::temp_dir dir;
    make_sample_preview(dir.path);  // road_outline ran after sample_map: no line
    const fs::file_time_type roads_written = fs::last_write_time(dir.path / "Grand.ROAD");
    const fs::file_time_type before = roads_written - std::chrono::seconds(60);
    const std::string line = "map.LCOV is older than Grand.ROAD: run road_outline again\n";

    fs::last_write_time(dir.path / "map.LCOV", before);
    fs::last_write_time(dir.path / "bridge.dat", before);
    test::run_result run = run_program(map_preview, dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_TRUE(run.out.ends_with("3d terrain loaded ...\n" + line + "map_preview.svg opened\n")) << run.out;
    std::string text = read_file(dir.path / "map_preview.svg");
    EXPECT_NE(text.find(">map.LCOV is older than Grand.ROAD:</text>"), std::string::npos);
    EXPECT_NE(text.find(">run road_outline again</text>"), std::string::npos);

    fs::last_write_time(dir.path / "bridge.dat", roads_written);
    run = run_program(map_preview, dir.path);
    EXPECT_NE(run.out.find("map.LCOV is older than Grand.ROAD and bridge.dat: run road_outline again\n"),
              std::string::npos)
        << run.out;

    // The same time is not older.
    fs::last_write_time(dir.path / "map.LCOV", roads_written);
    run = run_program(map_preview, dir.path);
    EXPECT_EQ(run.out.find("is older than"), std::string::npos) << run.out;

    fs::last_write_time(dir.path / "map.LCOV", before);
    ASSERT_EQ(run_program(ROAD_OUTLINE_PATH, dir.path).exit_code, 0);
    run = run_program(map_preview, dir.path);
    EXPECT_EQ(run.out.find("is older than"), std::string::npos) << run.out;
    text = read_file(dir.path / "map_preview.svg");
    EXPECT_EQ(text.find("is older than"), std::string::npos);
}

// A real SVG renderer draws the preview: the picture is produced at the width asked for,
// with the height of the viewBox's shape, and is not blank: the white ground, the bridges'
// blue and the terrain image's many shades are all there.
TEST(MapPreviewRendering, SamplePreviewRendersToPng) {
    const std::string rsvg_convert = find_program("rsvg-convert");
    if (rsvg_convert.empty()) GTEST_SKIP() << "rsvg-convert is not installed (package librsvg2-bin)";
    test::temp_dir dir;
    make_sample_preview(dir.path);
    const test::run_result run = run_program(
        rsvg_convert, dir.path, {.arguments = {"-w", "1400", "map_preview.svg", "-o", "map_preview.png"}});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");

    const png_picture image = decode_png(read_file(dir.path / "map_preview.png"));
    const xml_element svg = parse_xml(read_file(dir.path / "map_preview.svg"));
    std::vector<double> view;
    for (std::size_t at = 0, end; at < svg.attribute("viewBox").size(); at = end + 1) {
        end = svg.attribute("viewBox").find(' ', at);
        if (end == std::string::npos) end = svg.attribute("viewBox").size();
        view.push_back(std::stod(svg.attribute("viewBox").substr(at, end - at)));
    }
    ASSERT_EQ(view.size(), 4u);
    EXPECT_EQ(image.width, 1400u);
    EXPECT_NEAR(image.height, 1400 * view[3] / view[2], 1);
    ASSERT_EQ(image.pixels.size(), std::size_t{image.width} * image.height);
    const std::set<std::uint32_t> colours(image.pixels.begin(), image.pixels.end());
    EXPECT_GT(colours.size(), 50u);
    EXPECT_TRUE(colours.count(0xffffffffu));  // the ground around the map
    EXPECT_TRUE(colours.count(0x1d4ed8ffu));  // the bridges
}

}  // namespace
