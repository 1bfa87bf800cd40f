// The shape of the graphics code, read from its #include lines: the shared graphics code (the
// files directly in src/graphics) never includes an API folder, an API folder never includes
// another, and no two concepts (a header and its source file count as one) depend on each other in
// a circle. A small tree written here first shows that the check finds what it looks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A concept: a path below src/ without its extension ("graphics/d3d9/atlas9").
using Graph = std::map<std::string, std::set<std::string>>;

std::string ConceptOf(const std::string& pathBelowSrc) { return pathBelowSrc.substr(0, pathBelowSrc.rfind('.')); }

// Folder of a concept below "graphics": "" for the shared code, else the API folder's name.
std::string ApiFolderOf(const std::string& concept) {
  const std::string rest = concept.substr(std::string("graphics/").size());
  const size_t slash = rest.find('/');
  return slash == std::string::npos ? "" : rest.substr(0, slash);
}

// The quoted path of an #include line when it names a graphics header, else "".
std::string IncludedGraphicsHeader(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line.compare(at, 10, "\"graphics/") != 0) return "";
  const size_t end = line.find('"', at + 1);
  return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

struct Findings {
  Graph graph;
  std::vector<std::string> wrongWay;  // "from -> to" includes against the direction
};

Findings ReadGraphics(const fs::path& src) {
  Findings found;
  for (const auto& entry : fs::recursive_directory_iterator(src / "graphics")) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::string from = ConceptOf(fs::relative(entry.path(), src).generic_string());
    found.graph[from];
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      const std::string header = IncludedGraphicsHeader(line);
      if (header.empty()) continue;
      const std::string to = ConceptOf(header);
      if (to == from) continue;
      found.graph[from].insert(to);
      const std::string fromFolder = ApiFolderOf(from), toFolder = ApiFolderOf(to);
      if (!toFolder.empty() && toFolder != fromFolder) found.wrongWay.push_back(from + " -> " + to);
    }
  }
  return found;
}

// One circle of the graph ("a -> b -> a"), or "" when there is none.
std::string FindCircle(const Graph& graph) {
  std::map<std::string, int> state;  // 0 unseen, 1 on the current path, 2 done
  std::vector<std::string> path;
  std::string circle;
  std::function<bool(const std::string&)> visit = [&](const std::string& node) {
    state[node] = 1;
    path.push_back(node);
    const auto edges = graph.find(node);
    if (edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (state[next] == 1) {
          bool in = false;
          for (const std::string& step : path) {
            in = in || step == next;
            if (in) circle += step + " -> ";
          }
          circle += next;
          return true;
        }
        if (state[next] == 0 && visit(next)) return true;
      }
    }
    path.pop_back();
    state[node] = 2;
    return false;
  };
  for (const auto& [node, edges] : graph) {
    if (state[node] == 0 && visit(node)) return circle;
  }
  return "";
}

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(GraphicsIncludes, TheCheckFindsACircleAndAnIncludeAgainstTheDirection) {
  TempDir dir;
  const fs::path src = dir.File("src");
  Write(src / "graphics/shared.h", "#include \"graphics/d3d9/backend.h\"\n");
  Write(src / "graphics/d3d9/backend.h", "#pragma once\n");
  Write(src / "graphics/d3d9/backend.cpp", "#include \"graphics/d3d9/atlas.h\"\n");
  Write(src / "graphics/d3d9/atlas.cpp", "  #  include \"graphics/d3d9/backend.h\"\n");
  Write(src / "graphics/opengl/calls.cpp", "#include \"graphics/d3d9/atlas.h\"\n#include \"graphics/shared.h\"\n");
  const Findings found = ReadGraphics(src);
  EXPECT_EQ(FindCircle(found.graph), "graphics/d3d9/atlas -> graphics/d3d9/backend -> graphics/d3d9/atlas");
  EXPECT_EQ(found.wrongWay,
            (std::vector<std::string>{"graphics/opengl/calls -> graphics/d3d9/atlas", "graphics/shared -> graphics/d3d9/backend"}));
}

TEST(GraphicsIncludes, SharedCodeUsesNoApiFolderAndNoConceptsFormACircle) {
  const Findings found = ReadGraphics(fs::path(QX_SOURCE_DIR) / "src");
  ASSERT_GT(found.graph.size(), 20u);  // the tree was read
  std::string wrongWay;
  for (const std::string& include : found.wrongWay) wrongWay += include + "\n";
  EXPECT_EQ(wrongWay, "");
  EXPECT_EQ(FindCircle(found.graph), "");
}

}  // namespace
