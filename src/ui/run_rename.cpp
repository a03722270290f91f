/*
 * Turns text typed into a run's name field into a rename on the phone or the scanner, or into a
 * refusal. renameChosenRun judges the text against the chosen run first and looks at the target
 * only once the text is accepted, while typedNameRefusal picks the message for a refused one. The
 * chosen run's name changes only where the function returns true.
 */
#include "ui/run_rename.hpp"

#include "files/album.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"

namespace tervalo::ui {

const Bilingual& typedNameRefusal(files::TypedNameProblem problem) {
    switch (problem) {
        case files::TypedNameProblem::Empty:
            return text::NameEmpty;
        case files::TypedNameProblem::TooLong:
            return text::NameTooLong;
        // None shares the message for bad characters, so the function has a text to return for
        // this value too.
        case files::TypedNameProblem::None:
        case files::TypedNameProblem::Characters:
            break;
    }
    return text::NameCharacters;
}

bool renameChosenRun(const SavedRunsContext& ctx, const std::string& field, RenameTarget target,
                     const char* who) {
    ElementModel& elements = ctx.screen.elements;
    const std::string text = elements.at(field).text;
    switch (files::checkRename(ctx.chosenRun, text)) {
        case files::RenameCheck::Unchanged:
            return false;
        case files::RenameCheck::Refused: {
            // The user sees why the name went back, not only the log.
            const Bilingual& why = typedNameRefusal(files::checkTypedRunName(text));
            logging::error(std::string("[UIErr]") + who + " Rename : " + why.en);
            if (ctx.alert) ctx.alert(why.en, why.zh, 3);
            elements.setText(field, ctx.chosenRun);
            return false;
        }
        case files::RenameCheck::Accepted:
            break;
    }
    switch (target) {
        case RenameTarget::Nowhere:
            return false;
        case RenameTarget::Held:
            elements.setText(field, ctx.chosenRun);
            return false;
        case RenameTarget::Scanner:
            // Both requests name the run by ctx.chosenRun, so the new name may replace it only
            // after the switch.
            if (ctx.link) ctx.link->commands().renameRun(ctx.chosenRun, text);
            break;
        case RenameTarget::Phone: {
            const files::RenameOutcome out =
                files::renamePhoneRun(ctx.appDataDir, ctx.projectList, ctx.chosenRun, text);
            const std::string tag = std::string("[UIErr]") + who + " Rename";
            // Warnings are logged even when the rename worked; out.renamed alone decides whether
            // the field goes back to the old name.
            for (const std::string& w : out.warnings) logging::error(tag + " : " + w);
            if (!out.renamed) {
                logging::error(tag + " Error : " + out.error);
                elements.setText(field, ctx.chosenRun);
                return false;
            }
            break;
        }
    }
    ctx.chosenRun = text;
    return true;
}

}  // namespace tervalo::ui
