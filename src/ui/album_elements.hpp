#pragma once

#include <span>

#include "ui/element_table.hpp"

namespace tervalo::ui::el {

// The names of the controls of the table below, and the template names of the lists' rows (a
// row's own element is "<template>.<row>"), for the saved runs' screens to name them.
// Album
inline constexpr char filealbumquitbtn[] = "filealbumquitbtn";
inline constexpr char filealbumlidarfilebtn[] = "filealbumlidarfilebtn";
inline constexpr char filealbummultiselectbtn[] = "filealbummultiselectbtn";
inline constexpr char filealbumdeleteselectedbtn[] = "filealbumdeleteselectedbtn";
inline constexpr char filealbumdeleteallbtn[] = "filealbumdeleteallbtn";
inline constexpr char filealbumreviewbtn[] = "filealbumreviewbtn";
inline constexpr char filealbumuploadbtn[] = "filealbumuploadbtn";
inline constexpr char filealbummobilefilelist[] = "filealbummobilefilelist";
inline constexpr char filealbumlidarfilelist[] = "filealbumlidarfilelist";
inline constexpr char filealbumlidarfilestatusicon[] = "filealbumlidarfilestatusicon";
// File-information panel
inline constexpr char filealbumfileinfoname[] = "filealbumfileinfoname";
inline constexpr char filealbumfileinforeviewbtn[] = "filealbumfileinforeviewbtn";
inline constexpr char filealbumfileinfouploadbtn[] = "filealbumfileinfouploadbtn";
inline constexpr char filealbumfileinfodeletebtn[] = "filealbumfileinfodeletebtn";
inline constexpr char filealbumfileinfoclosebtn[] = "filealbumfileinfoclosebtn";
inline constexpr char filealbumfileinfotopbar[] = "filealbumfileinfotopbar";
inline constexpr char filealbumfileinfopictures[] = "filealbumfileinfopictures";
// Saved-run viewer
inline constexpr char filealbumviewerback[] = "filealbumviewerback";
inline constexpr char filealbumviewerfilename[] = "filealbumviewerfilename";
inline constexpr char filealbumviewerinfoname[] = "filealbumviewerinfoname";
inline constexpr char filealbumviewerinfopoints[] = "filealbumviewerinfopoints";
inline constexpr char filealbumviewerinfodate[] = "filealbumviewerinfodate";
// Georeference: whether the run is fitted to its RTK fixes, and how well.
inline constexpr char filealbumviewerinfogeoref[] = "filealbumviewerinfogeoref";
inline constexpr char filealbumviewerhud[] = "filealbumviewerhud";
inline constexpr char filealbumviewercamerareset[] = "filealbumviewercamerareset";
inline constexpr char filealbumviewershowsidebarbtn[] = "filealbumviewershowsidebarbtn";
inline constexpr char filealbumviewerloadprogress[] = "filealbumviewerloadprogress";
inline constexpr char filealbumviewersidebarsaveasnewbtn[] = "filealbumviewersidebarsaveasnewbtn";
inline constexpr char filealbumviewersidebaruploadbtn[] = "filealbumviewersidebaruploadbtn";
inline constexpr char filealbumviewerplanetoggle[] = "filealbumviewerplanetoggle";
inline constexpr char filealbumviewerplaneinput[] = "filealbumviewerplaneinput";
inline constexpr char filealbumviewerplanesliderrow[] = "filealbumviewerplanesliderrow";
inline constexpr char filealbumviewerplaneslider[] = "filealbumviewerplaneslider";
inline constexpr char filealbumviewercropdone[] = "filealbumviewercropdone";
// Rows of the phone list and of the device list
inline constexpr char gridfilename[] = "gridfilename";
inline constexpr char gridfiletime[] = "gridfiletime";
inline constexpr char gridmulticontainer[] = "gridmulticontainer";
inline constexpr char gridmultiselector[] = "gridmultiselector";
inline constexpr char gridmultiselected[] = "gridmultiselected";
inline constexpr char lidarfilelistnameinput[] = "lidarfilelistnameinput";
inline constexpr char lidarfilelistmultiselector[] = "lidarfilelistmultiselector";
inline constexpr char lidarfilelistmultiselected[] = "lidarfilelistmultiselected";
inline constexpr char lidarfilelistfiledelete[] = "lidarfilelistfiledelete";

}  // namespace tervalo::ui::el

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
    {el::filealbumquitbtn, ElementKind::Button, true},
    {el::filealbumlidarfilebtn, ElementKind::Button, true},
    {el::filealbummultiselectbtn, ElementKind::Button, true},
    {el::filealbumdeleteselectedbtn, ElementKind::Button, false},
    {el::filealbumdeleteallbtn, ElementKind::Button, false},
    {el::filealbumreviewbtn, ElementKind::Button, false},
    {el::filealbumuploadbtn, ElementKind::Button, false},
    {el::filealbummobilefilelist, ElementKind::ListView, false},
    {el::filealbumlidarfilelist, ElementKind::ListView, true},
    {el::filealbumlidarfilestatusicon, ElementKind::Image, true},
    // File-information panel
    {el::filealbumfileinfoname, ElementKind::TextField, true},
    {el::filealbumfileinforeviewbtn, ElementKind::Button, true},
    {el::filealbumfileinfouploadbtn, ElementKind::Button, true},
    {el::filealbumfileinfodeletebtn, ElementKind::Button, true},
    {el::filealbumfileinfoclosebtn, ElementKind::Button, true},
    {el::filealbumfileinfotopbar, ElementKind::Container, true},
    {el::filealbumfileinfopictures, ElementKind::ScrollView, true},
    // Saved-run viewer
    {el::filealbumviewerback, ElementKind::Button, false},
    {el::filealbumviewerfilename, ElementKind::TextField, true},
    {el::filealbumviewerinfoname, ElementKind::Label, true},
    {el::filealbumviewerinfopoints, ElementKind::Label, true},
    {el::filealbumviewerinfodate, ElementKind::Label, true},
    {el::filealbumviewerinfogeoref, ElementKind::Label, true},  // georeference
    {el::filealbumviewerhud, ElementKind::Button, false},
    {el::filealbumviewercamerareset, ElementKind::Button, false},
    {el::filealbumviewershowsidebarbtn, ElementKind::Button, false},
    {el::filealbumviewerloadprogress, ElementKind::ProgressBar, false},
    {el::filealbumviewersidebarsaveasnewbtn, ElementKind::Button, true},
    {el::filealbumviewersidebaruploadbtn, ElementKind::Button, true},
    {el::filealbumviewerplanetoggle, ElementKind::Toggle, true},
    {el::filealbumviewerplaneinput, ElementKind::TextField, true},
    {el::filealbumviewerplanesliderrow, ElementKind::Container, true},
    {el::filealbumviewerplaneslider, ElementKind::Slider, true},
    {el::filealbumviewercropdone, ElementKind::Button, false},
};

inline std::span<const ElementSpec> albumElementTable() { return AlbumElementTable; }

}  // namespace tervalo::ui
