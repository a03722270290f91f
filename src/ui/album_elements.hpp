#pragma once

#include <span>

#include "ui/element_table.hpp"

namespace tervalo::ui {

// The album's, the saved-run viewer's and the crop's controls that the main table does not
// name: the tab buttons and lists of the album, its multi-select and delete buttons, the
// file-information panel's controls, the viewer's back, name, head-up-display, camera-reset and
// side-bar buttons, its info labels and load progress, the side bar's save-as-new and upload
// buttons, the height band's switch, field and slider, and the crop's done button. The
// controller adds them with the main table's rows; the layout provides them as it does those.
//
// Rows of the two lists are built from their items: the phone list "filealbummobilefilelist"
// holds the run names (tile i), the device list "filealbumlidarfilelist" the package names (row
// i). Each phone tile's own elements are in the model as "<template element>.<i>":
// "gridfilename.i" and "gridfiletime.i" (labels), "gridmulticontainer.i" (its background image
// is the thumbnail's file path, empty without one), "gridmultiselector.i" and
// "gridmultiselected.i"; each device row's as "lidarfilelistnameinput.i" (text field),
// "lidarfilelistmultiselector.i", "lidarfilelistmultiselected.i" and
// "lidarfilelistfiledelete.i". A tap on a tile or a row is the list's ItemClick; the row's
// name field raises PointerDown (tapped) and TextChange (edited), its delete button Click.
inline constexpr ElementSpec AlbumElementTable[] = {
    // Album
    {"filealbumquitbtn", ElementKind::Button, true},
    {"filealbumlidarfilebtn", ElementKind::Button, true},
    {"filealbummultiselectbtn", ElementKind::Button, true},
    {"filealbumdeleteselectedbtn", ElementKind::Button, false},
    {"filealbumdeleteallbtn", ElementKind::Button, false},
    {"filealbumreviewbtn", ElementKind::Button, false},
    {"filealbumuploadbtn", ElementKind::Button, false},
    {"filealbummobilefilelist", ElementKind::ListView, false},
    {"filealbumlidarfilelist", ElementKind::ListView, true},
    {"filealbumlidarfilestatusicon", ElementKind::Image, true},
    // File-information panel
    {"filealbumfileinfoname", ElementKind::TextField, true},
    {"filealbumfileinforeviewbtn", ElementKind::Button, true},
    {"filealbumfileinfouploadbtn", ElementKind::Button, true},
    {"filealbumfileinfodeletebtn", ElementKind::Button, true},
    {"filealbumfileinfoclosebtn", ElementKind::Button, true},
    {"filealbumfileinfotopbar", ElementKind::Container, true},
    {"filealbumfileinfopictures", ElementKind::ScrollView, true},
    // Saved-run viewer
    {"filealbumviewerback", ElementKind::Button, false},
    {"filealbumviewerfilename", ElementKind::TextField, true},
    {"filealbumviewerinfoname", ElementKind::Label, true},
    {"filealbumviewerinfopoints", ElementKind::Label, true},
    {"filealbumviewerinfodate", ElementKind::Label, true},
    {"filealbumviewerhud", ElementKind::Button, false},
    {"filealbumviewercamerareset", ElementKind::Button, false},
    {"filealbumviewershowsidebarbtn", ElementKind::Button, false},
    {"filealbumviewerloadprogress", ElementKind::ProgressBar, false},
    {"filealbumviewersidebarsaveasnewbtn", ElementKind::Button, true},
    {"filealbumviewersidebaruploadbtn", ElementKind::Button, true},
    {"filealbumviewerplanetoggle", ElementKind::Toggle, true},
    {"filealbumviewerplaneinput", ElementKind::TextField, true},
    {"filealbumviewerplanesliderrow", ElementKind::Container, true},
    {"filealbumviewerplaneslider", ElementKind::Slider, true},
    {"filealbumviewercropdone", ElementKind::Button, false},
};

inline std::span<const ElementSpec> albumElementTable() { return AlbumElementTable; }

}  // namespace tervalo::ui
