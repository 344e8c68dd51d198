// The places of a scan that are folders of files rather than registry keys:
// the shortcuts of the Startup folders, the Start Menu and the Desktop, and
// the task definitions of the Task Scheduler. Each file gives the
// references it holds, with the file as the row's key; files are not per
// registry view, so their view is "file".
#pragma once

#include <cstddef>
#include <functional>

#include "folder_walk.h"
#include "place_files.h"
#include "place_reference.h"
#include "scan_rows.h"

namespace host {

// What the walk over the folder places read and could not.
struct FileCounts {
  size_t files = 0;              // shortcuts, files of Startup folders and task files read
  size_t filesUnreadable = 0;    // shortcuts and task files that could not be read
  size_t filesTooLarge = 0;      // task files over kMaxTaskFileBytes
  size_t filesNotTasks = 0;      // files of the Tasks folder that are no task definition
  FolderWalkCounts folders;
};

// The references of one folder place (place.files is not FilePlace::None),
// each with the file that holds it.
void ScanFolderPlace(const Place& place, PlaceFiles& placeFiles, FileCounts& files,
                     const std::function<void(const Found&, Reference)>& onReference);

}  // namespace host
