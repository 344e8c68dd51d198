// What a walk over places hands on, as one line per value in the order it
// comes, and the same walk made one target at a time: a place's targets are
// walked together (each key on the way opened and listed once), and what
// that gives must be, line for line and count for count, what walking each
// target alone gives.
#pragma once

#include <string>
#include <vector>

#include "registry_walk.h"
#include "text.h"

namespace host {

struct WalkRecords {
  std::vector<std::string> lines;  // "place|view|key|value name|name is text|command line|text"
  ScanCounts counts;
};

inline void Record(const ScanValue& v, std::vector<std::string>& lines) {
  lines.push_back(ToUtf8(std::wstring(v.place->id) + L"|" + v.view + L"|" + v.key + L"|" + v.valueName + L"|" +
                         (v.nameIsText ? L"name" : L"value") + L"|" + (v.commandLine ? L"command" : L"path") + L"|" +
                         v.text));
}

inline WalkRecords WalkPlaces(Registry& registry, const std::vector<const Place*>& places,
                              const std::vector<RegistryView>& views) {
  WalkRecords walked;
  WalkRegistry(registry, places, views, [&](const ScanValue& v) { Record(v, walked.lines); },
               [](const ScanCounts&) {}, walked.counts);
  return walked;
}

// Each target of each place walked as a place of its own; the counts summed
// (the places counted as the places given).
inline WalkRecords WalkTargetByTarget(Registry& registry, const std::vector<const Place*>& places,
                                      const std::vector<RegistryView>& views) {
  WalkRecords walked;
  for (const Place* place : places) {
    for (const PlaceTarget& target : place->targets) {
      const Place alone{place->id, place->description, {target}, place->servicePaths};
      const WalkRecords one = WalkPlaces(registry, {&alone}, views);
      walked.lines.insert(walked.lines.end(), one.lines.begin(), one.lines.end());
      walked.counts.keysRead += one.counts.keysRead;
      walked.counts.keysDenied += one.counts.keysDenied;
      walked.counts.keysUnreadable += one.counts.keysUnreadable;
      walked.counts.valuesUnreadable += one.counts.valuesUnreadable;
      walked.counts.valuesTooLarge += one.counts.valuesTooLarge;
      walked.counts.valuesNotText += one.counts.valuesNotText;
      walked.counts.values += one.counts.values;
    }
    ++walked.counts.placesDone;
  }
  return walked;
}

}  // namespace host
