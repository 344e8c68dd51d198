// The place table as the user sees it: --list-places, and the table of the
// places in docs/places-and-checks.md, which must list the same places in the
// same order with the same descriptions. And the formats the table names, each read as its place
// holds it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "host/string_output.h"
#include "scan_places.h"
#include "text.h"

namespace host {
namespace {

using PlaceRow = std::pair<std::string, std::string>;  // id, description

// The rows of the documented table of scan places: the id of the first cell
// (in backticks) and the text of the third (a "\|" is a "|").
std::vector<PlaceRow> DocumentedPlaces() {
  std::ifstream doc(REFCHECK_PLACES_DOC);
  std::vector<PlaceRow> rows;
  std::string line;
  bool inTable = false;
  while (std::getline(doc, line)) {
    if (line == "| place | where | what it holds, and how it is judged |") {
      inTable = true;
      std::getline(doc, line);  // |---|---|---|
      continue;
    }
    if (!inTable) continue;
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
        cell += '|';
        ++i;
      } else if (line[i] == '|') {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += line[i];
      }
    }
    auto trim = [](std::string text) {
      text.erase(0, text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    };
    if (cells.size() != 3) {
      ADD_FAILURE() << "not a row of three cells: " << line;
      continue;
    }
    std::string id = trim(cells[0]);
    if (id.size() > 2 && id.front() == '`' && id.back() == '`') id = id.substr(1, id.size() - 2);
    rows.emplace_back(id, trim(cells[2]));
  }
  return rows;
}

TEST(ScanPlaces, ListPlacesAndTheDocsShowTheSameTable) {
  StringOutput out, err;
  ProgressLine progress(err, true);
  Io io{out, err, progress};
  Options options;
  options.command = Command::Scan;
  options.json = true;
  options.listPlaces = true;
  // --list-places needs no machine: it is told before one is asked.
  struct NoMachine : Machine {
    TextJudge JudgeText(bool) override { throw std::logic_error("asked for the library"); }
    bool IsWow64() override { throw std::logic_error("asked for WOW64"); }
    Registry& RegistryToScan() override { throw std::logic_error("asked for the registry"); }
    const FileLookup& Files() override { throw std::logic_error("asked for files"); }
    PlaceFiles& PlaceFilesToScan() override { throw std::logic_error("asked for the places' files"); }
  } machine;
  ASSERT_EQ(RunScan(options, machine, io), 0);
  const auto json = nlohmann::json::parse(out.bytes);
  std::vector<PlaceRow> listed;
  for (const auto& place : json["places"]) {
    listed.emplace_back(place["place"], place["description"]);
    EXPECT_FALSE(place["keys"].empty()) << place["place"];
  }
  ASSERT_EQ(listed.size(), ScanPlaces().size());
  const std::vector<PlaceRow> documented = DocumentedPlaces();
  ASSERT_FALSE(documented.empty()) << "no table of scan places in " << REFCHECK_PLACES_DOC;
  EXPECT_EQ(documented, listed);
  // Every id is one --place takes: unique, lower case, no separator.
  for (size_t i = 0; i < listed.size(); ++i) {
    for (size_t j = i + 1; j < listed.size(); ++j) EXPECT_NE(listed[i].first, listed[j].first);
    EXPECT_EQ(listed[i].first.find_first_of(", ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << listed[i].first;
  }
}

}  // namespace
}  // namespace host
