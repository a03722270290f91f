// The two interface languages: the switch rewrites the fixed element texts at once and the
// colour-mode icons; every other text picks its language when it is written.
#include "logging/logger.hpp"
#include "ui/texts.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui {

void UI::languageSetting_en() {
    appLanguage = "en";
    applyLanguage();
}

void UI::languageSetting_zh() {
    appLanguage = "zh";
    applyLanguage();
}

void UI::applyLanguage() {
    logging::info("[UILog] language : " + appLanguage);
    for (const ElementText& t : elementTexts()) {
        elements.setText(t.element, appLanguage == "zh" ? t.zh : t.en);
    }
    renderModeIcons();
}

// Each colour-mode button shows the icon of the mode it carries, in the current language.
void UI::renderModeIcons() {
    elements.setBackgroundImage("viewerrendermodebtn",
                                renderModeIcon(viewerRenderModeInt, appLanguage));
    elements.setBackgroundImage("viewerrendermodeselect1",
                                renderModeIcon(viewerRenderModeSelect1Int, appLanguage));
    elements.setBackgroundImage("viewerrendermodeselect2",
                                renderModeIcon(viewerRenderModeSelect2Int, appLanguage));
    elements.setBackgroundImage("viewerrendermodeselect3",
                                renderModeIcon(viewerRenderModeSelect3Int, appLanguage));
    elements.setBackgroundImage("filealbumviewerrendermode",
                                renderModeIcon(savedRunViewer_.renderMode(), appLanguage));
}

}  // namespace tervalo::ui
