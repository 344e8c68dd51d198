// The place table as the user sees it: --list-places, and the table of the
// places in docs/places-and-checks.md, which must list the same places in the
// same order with the same descriptions and the same readers. And the
// formats the table names, each read as its place holds it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "host/string_output.h"
#include "scan_places.h"
#include "text.h"

namespace host {
namespace {

struct PlaceRow {
  std::string id, description, readBy;
  bool operator==(const PlaceRow& other) const {
    return id == other.id && description == other.description && readBy == other.readBy;
  }
};

void PrintTo(const PlaceRow& row, std::ostream* out) { *out << row.id << " | " << row.description << " | " << row.readBy; }

// The rows of the documented table of scan places: the id of the first cell
// (in backticks), the text of the third (a "\|" is a "|") and of the fourth.
std::vector<PlaceRow> DocumentedPlaces() {
  std::ifstream doc(REFCHECK_PLACES_DOC);
  std::vector<PlaceRow> rows;
  std::string line;
  bool inTable = false;
  while (std::getline(doc, line)) {
    if (line == "| place | where | what it holds, and how it is judged | read by |") {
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
    if (cells.size() != 4) {
      ADD_FAILURE() << "not a row of four cells: " << line;
      continue;
    }
    std::string id = trim(cells[0]);
    if (id.size() > 2 && id.front() == '`' && id.back() == '`') id = id.substr(1, id.size() - 2);
    rows.push_back({id, trim(cells[2]), trim(cells[3])});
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
    listed.push_back({place["place"], place["description"], place["read_by"]});
    EXPECT_FALSE(place["keys"].empty()) << place["place"];
  }
  ASSERT_EQ(listed.size(), ScanPlaces().size());
  const std::vector<PlaceRow> documented = DocumentedPlaces();
  ASSERT_FALSE(documented.empty()) << "no table of scan places in " << REFCHECK_PLACES_DOC;
  EXPECT_EQ(documented, listed);
  // Every id is one --place takes: unique, lower case, no separator.
  for (size_t i = 0; i < listed.size(); ++i) {
    for (size_t j = i + 1; j < listed.size(); ++j) EXPECT_NE(listed[i].id, listed[j].id);
    EXPECT_EQ(listed[i].id.find_first_of(", ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << listed[i].id;
  }
}

}  // namespace
}  // namespace host
