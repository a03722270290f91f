#pragma once

#include <string>

#include "files/run_files.hpp"
#include "ui/saved_runs_context.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

// What the user is told of a typed name the name check refuses, at a run's start and at a
// rename alike.
const Bilingual& typedNameRefusal(files::TypedNameProblem problem);

// Where a name that passed the check goes.
enum class RenameTarget {
    Scanner,  // sent to the scanner, which confirms it with its next file list
    Phone,    // the phone's files of the run renamed at once
    Held,     // not now (a crop is open): the field gets the current name back
    Nowhere,  // nothing is renamed and the field keeps the text (a device row off its tab)
};

// The rename of the chosen run from a name field, for the album's rows, its file-information
// panel and the saved-run viewer alike. An unchanged text does nothing; a text the name rule
// refuses, or a rename the phone cannot make, sets the field back to the current name. `who`
// names the screen in the log lines. Returns whether the chosen run took the new name.
bool renameChosenRun(const SavedRunsContext& ctx, const std::string& field, RenameTarget target,
                     const char* who);

}  // namespace tervalo::ui
