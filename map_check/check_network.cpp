#include "map_check.hpp"

void check_network_files(check_report&, const map_extent&) {}
