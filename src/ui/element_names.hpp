/*
 * Holds the string keys under which interface elements are added to and looked up in the element
 * model. A constant converts to the std::string that the ElementModel methods take; the model keys
 * its elements by that string alone and its handlers by the string together with an event. The
 * same constant therefore has to be used to add an element, register its handlers and write its
 * state. Each string repeats its identifier, and since two identifiers in one namespace cannot be
 * equal, no two keys are equal either. Nothing here has state; the only order to keep is that an
 * element is added before it is looked up.
 */
#pragma once

// The names of the interface's elements, one constant each, so that the controller's code names
// an element the compiler knows: a typo fails the build instead of the element staying silent.
// The layout document shows an element under the same name.

namespace tervalo::ui::el {

// Start screen
inline constexpr char mainindex[] = "mainindex";
// The word inline gives the whole program one object per constant, however many source files
// include this header. With constexpr alone, each source file would get its own copy at its own
// address.
inline constexpr char mainindexstartbtn[] = "mainindexstartbtn";
inline constexpr char mainindexfilebtn[] = "mainindexfilebtn";
// A button and its label are two separate entries. Element has no link to a parent or child, so
// text written to mainindexfilebtn does not reach this one; a new caption goes to the entry that
// shows it.
inline constexpr char mainindexfilebtnlabel[] = "mainindexfilebtnlabel";
inline constexpr char mainindexmanagerbtn[] = "mainindexmanagerbtn";
inline constexpr char mainindexlanguageen[] = "mainindexlanguageen";
// Nothing in the model ties the two language entries together. Marking one as chosen and the other
// as not chosen takes a write to each.
inline constexpr char mainindexlanguagezh[] = "mainindexlanguagezh";
// Live viewer: floating controls
inline constexpr char playBag[] = "playBag";
// Keys compare byte by byte, so the capitals count: with only "cleanPoint" added,
// has("cleanpoint") is false. Capitals also decide the order in the model's std::map: "playBag"
// sorts before "playtimecount" because 'B' is 66 and 't' is 116.
inline constexpr char cleanPoint[] = "cleanPoint";
inline constexpr char cameraReset[] = "cameraReset";
inline constexpr char datadisplay[] = "datadisplay";
// Not the same key as viewersetcontrolpointbtn further down. Each is an entry of its own, and a
// handler registered under one is not found under the other.
inline constexpr char setcontrolpoint[] = "setcontrolpoint";
inline constexpr char subcamrecbtn[] = "subcamrecbtn";
inline constexpr char viewertomainindex[] = "viewertomainindex";
inline constexpr char viewercameramodebtn[] = "viewercameramodebtn";
inline constexpr char viewerhistorypathbtn[] = "viewerhistorypathbtn";
inline constexpr char viewerfollowdevicebtn[] = "viewerfollowdevicebtn";
inline constexpr char viewerrendermodebtn[] = "viewerrendermodebtn";
inline constexpr char viewerrendermodemultiselect[] = "viewerrendermodemultiselect";
// The digit is simply part of the name. There is no array behind the three constants, so code that
// handles them by index needs its own list in this order, and a fourth choice needs both a new
// constant and a new list entry.
inline constexpr char viewerrendermodeselect1[] = "viewerrendermodeselect1";
inline constexpr char viewerrendermodeselect2[] = "viewerrendermodeselect2";
inline constexpr char viewerrendermodeselect3[] = "viewerrendermodeselect3";
inline constexpr char viewershowsidebarbtn[] = "viewershowsidebarbtn";
inline constexpr char viewerpointsizevisualelement[] = "viewerpointsizevisualelement";
// For an element that uses value, the range starts as low 0 and high 1. The model declares
// setValue but no setter for the range, so another range has to be written through change(), for
// instance when the element is set up.
inline constexpr char viewerpointsizescroller[] = "viewerpointsizescroller";
inline constexpr char viewerpointsizelabel[] = "viewerpointsizelabel";
inline constexpr char viewersizelabel[] = "viewersizelabel";
inline constexpr char viewerdatavisualelement[] = "viewerdatavisualelement";
// Live viewer: top bar
inline constexpr char viewertopbar[] = "viewertopbar";
// When testing a touch against the top of the screen, remember that ScreenRect counts y upwards
// from the bottom. A bar across the top tenth has y0 = 0.9 and y1 = 1, not 0 and 0.1.
inline constexpr char topl1[] = "topl1";
inline constexpr char topr2[] = "topr2";
// Where a state is shown by colour, the value is packed 0xRRGGBBAA with the opacity in the lowest
// byte: opaque red is 0xff0000ff, while 0x00ff0000 would be a green with no opacity. A
// backgroundColour of 0 stands for the layout's own background, so it does not work as a tint.
inline constexpr char wlanstatus[] = "wlanstatus";
inline constexpr char viewerdevicename[] = "viewerdevicename";
inline constexpr char viewersdstatus[] = "viewersdstatus";
// With the default range of 0 to 1, a progress bar's value is a fraction: 32 used of 128 is
// written as 0.25. Writing 32 itself only makes sense after high has been raised to 128.
inline constexpr char viewersdstorageprogressbar[] = "viewersdstorageprogressbar";
inline constexpr char viewercputemperaturelabel[] = "viewercputemperaturelabel";
inline constexpr char viewercpulabel1[] = "viewercpulabel1";
inline constexpr char viewertopbarsubcamstatus[] = "viewertopbarsubcamstatus";
inline constexpr char viewertopbarrtkstatus[] = "viewertopbarrtkstatus";
inline constexpr char viewertopbarscanmodevisualelement[] = "viewertopbarscanmodevisualelement";
inline constexpr char viewertopbarscanmodelabel[] = "viewertopbarscanmodelabel";
inline constexpr char playtimecountelement[] = "playtimecountelement";
// This name is a prefix of playtimecountelement. Lookups match the whole string, so the two never
// stand in for each other, but code that searches names by prefix would find both.
inline constexpr char playtimecount[] = "playtimecount";
inline constexpr char pointCount[] = "pointCount";
// What the link had to drop, one line per kind of drop.
inline constexpr char viewerlinkdropslabel[] = "viewerlinkdropslabel";
inline constexpr char readfilename[] = "readfilename";
// The compiler checks that a constant exists, not that its element was added. The model keeps a
// single detached element for the names it lacks, so a write under such a name builds, runs and
// shows nothing; has() tells the two cases apart.
inline constexpr char gpsmsg[] = "gpsmsg";
// Clear confirmation and the lost-link alert
inline constexpr char viewerconfirmdeletetab[] = "viewerconfirmdeletetab";
inline constexpr char viewerdeletetextlabel[] = "viewerdeletetextlabel";
// Yes and no need separate names because a Handler takes no argument and so cannot be told which
// button was pressed. The name it was registered under is what distinguishes the answers.
inline constexpr char viewerdeleteconfirmyes[] = "viewerdeleteconfirmyes";
inline constexpr char viewerdeleteconfirmno[] = "viewerdeleteconfirmno";
// An alert that should appear or vanish late can pass seconds to setDisplay. The delay belongs to
// the change of display only; text written to the label entries below is not held back by it.
inline constexpr char viewermappingalertvisualelement[] = "viewermappingalertvisualelement";
inline constexpr char viewermappingalertlabel[] = "viewermappingalertlabel";
inline constexpr char viewermappingtimecountlabel[] = "viewermappingtimecountlabel";
// Status pop-up
inline constexpr char statusdisplay[] = "statusdisplay";
// The pop-up's parts have display flags of their own. Hiding statusdisplay leaves theirs at true,
// so code that asks whether the pop-up is open must read the flag of statusdisplay and not that of
// a part.
inline constexpr char viewerstatusstoragetitle[] = "viewerstatusstoragetitle";
inline constexpr char viewerstatususedstoragelabel[] = "viewerstatususedstoragelabel";
inline constexpr char viewerstatusstrongslashlabel[] = "viewerstatusstrongslashlabel";
inline constexpr char viewerstatustotalstoragelabel[] = "viewerstatustotalstoragelabel";
inline constexpr char viewerstatustemperaturetitle[] = "viewerstatustemperaturetitle";
inline constexpr char viewerstatussdtitle[] = "viewerstatussdtitle";
inline constexpr char viewerstatussdlabel[] = "viewerstatussdlabel";
inline constexpr char viewerstatuslidartitle[] = "viewerstatuslidartitle";
inline constexpr char viewerstatuslidarlabel[] = "viewerstatuslidarlabel";
inline constexpr char viewerstatuscameratitle[] = "viewerstatuscameratitle";
inline constexpr char viewerstatuscameralabel[] = "viewerstatuscameralabel";
// RTK status pop-up
inline constexpr char rtkstatusdisplay[] = "rtkstatusdisplay";
// Title and label names in this group differ only in their last word. Swapping them still builds,
// because both are declared, and the write then lands on the other element, so check the ending
// when copying a line.
inline constexpr char viewerrtkstatuslatitudetitle[] = "viewerrtkstatuslatitudetitle";
inline constexpr char viewerrtkstatuslatitudelabel[] = "viewerrtkstatuslatitudelabel";
inline constexpr char viewerrtkstatuslongitudetitle[] = "viewerrtkstatuslongitudetitle";
inline constexpr char viewerrtkstatuslongitudelabel[] = "viewerrtkstatuslongitudelabel";
inline constexpr char viewerrtkstatusaltitudetitle[] = "viewerrtkstatusaltitudetitle";
inline constexpr char viewerrtkstatusaltitudelabel[] = "viewerrtkstatusaltitudelabel";
inline constexpr char viewerrtkstatusqualitytitle[] = "viewerrtkstatusqualitytitle";
inline constexpr char viewerrtkstatusqualitylabel[] = "viewerrtkstatusqualitylabel";
inline constexpr char viewerrtkstatusnumsvtitle[] = "viewerrtkstatusnumsvtitle";
inline constexpr char viewerrtkstatusnumsvlabel[] = "viewerrtkstatusnumsvlabel";
// Side bar frame, tab buttons and tabs (the DISPLAY tab shows first)
inline constexpr char viewersidebar[] = "viewersidebar";
// The five tab buttons run in the order display, connect, rtk, meshnet, about, and the five scroll
// views after them follow the same order. Code that pairs them by position relies on this, so a
// new tab belongs at the same place in both runs.
inline constexpr char viewersidebardisplaybtn[] = "viewersidebardisplaybtn";
inline constexpr char viewersidebarconnectbtn[] = "viewersidebarconnectbtn";
inline constexpr char viewersidebarrtkbtn[] = "viewersidebarrtkbtn";
inline constexpr char viewersidebarmeshnetbtn[] = "viewersidebarmeshnetbtn";
inline constexpr char viewersidebaraboutbtn[] = "viewersidebaraboutbtn";
// Showing one tab means one setDisplay for each of the five scroll views, true for the chosen one
// and false for the rest. Writing all five each time is cheap, since a flag that already has the
// value raises no change.
inline constexpr char viewersidebardisplayscrollview[] = "viewersidebardisplayscrollview";
inline constexpr char viewersidebarconnectscrollview[] = "viewersidebarconnectscrollview";
inline constexpr char viewersidebarrtkscrollview[] = "viewersidebarrtkscrollview";
inline constexpr char viewersidebarmeshnetscrollview[] = "viewersidebarmeshnetscrollview";
inline constexpr char viewersidebaraboutscrollview[] = "viewersidebaraboutscrollview";
// DISPLAY tab
inline constexpr char alpha[] = "alpha";
inline constexpr char viewersidebardisplayalphalabel[] = "viewersidebardisplayalphalabel";
inline constexpr char viewersidebardisplaycameralabel[] = "viewersidebardisplaycameralabel";
inline constexpr char viewersidebardisplayfovlabel[] = "viewersidebardisplayfovlabel";
inline constexpr char viewersidebarfovselect[] = "viewersidebarfovselect";
inline constexpr char viewersidebarfovelement[] = "viewersidebarfovelement";
// The figure in the name is text and nothing in the model reads a number from it. The field of
// view that goes with each choice has to be given by the code that handles the event, and changing
// it there leaves this name as it is.
inline constexpr char viewersidebarfov28mm[] = "viewersidebarfov28mm";
inline constexpr char viewersidebarfov35mm[] = "viewersidebarfov35mm";
inline constexpr char viewersidebarfov50mm[] = "viewersidebarfov50mm";
inline constexpr char viewersidebarfov85mm[] = "viewersidebarfov85mm";
inline constexpr char viewersidebarfovcustom[] = "viewersidebarfovcustom";
inline constexpr char viewersidebarcamerafov[] = "viewersidebarcamerafov";
inline constexpr char viewersidebardisplayeffectlabel[] = "viewersidebardisplayeffectlabel";
inline constexpr char edlrender[] = "edlrender";
inline constexpr char viewersidebardisplaypreviewlabel[] = "viewersidebardisplaypreviewlabel";
inline constexpr char viewersidebardisplaypointlimitlabel[] = "viewersidebardisplaypointlimitlabel";
// The string stands on its own line only because of its length. It is one literal, with no line
// break or space in its value.
inline constexpr char viewersidebardisplaypointlimitunitlabel[] =
    "viewersidebardisplaypointlimitunitlabel";
// To treat the low, mid and high buttons in a loop, list them as const char* values: the arrays
// have different lengths and so different types, but each converts to a pointer. The storage lasts
// as long as the program, so a handler may keep that pointer.
inline constexpr char viewersidebarpreviewcachelowbtn[] = "viewersidebarpreviewcachelowbtn";
inline constexpr char viewersidebarpreviewcachemidbtn[] = "viewersidebarpreviewcachemidbtn";
inline constexpr char viewersidebarpreviewcachehighbtn[] = "viewersidebarpreviewcachehighbtn";
inline constexpr char viewersidebarpreviewcacheselect[] = "viewersidebarpreviewcacheselect";
inline constexpr char viewersidebardisplayresolutionlabel[] = "viewersidebardisplayresolutionlabel";
// Short common words such as resolution, alpha and alert are easily hidden by a local variable of
// the same name when code has a using-directive for this namespace. Writing el::resolution avoids
// that.
inline constexpr char resolution[] = "resolution";
inline constexpr char viewersidebardisplayresolutionunitylabel[] =
    "viewersidebardisplayresolutionunitylabel";
inline constexpr char viewersidebarclippinglabel[] = "viewersidebarclippinglabel";
inline constexpr char viewersidebarclipnonebtn[] = "viewersidebarclipnonebtn";
inline constexpr char viewersidebarclipplanebtn[] = "viewersidebarclipplanebtn";
inline constexpr char viewersidebarclipsolidbtn[] = "viewersidebarclipsolidbtn";
inline constexpr char viewersidebarclipselect[] = "viewersidebarclipselect";
// What a user types is held as a string in Element::text, while Element::value is a separate
// number. If this entry is a text field, its handler has to convert the text itself and decide
// what an empty or non-numeric entry means.
inline constexpr char viewersidebarclipinput[] = "viewersidebarclipinput";
inline constexpr char viewersidebarclipdislabel[] = "viewersidebarclipdislabel";
// For a toggle, userChecked stores the new state before the event is raised, so the handler reads
// the state the user chose. If the handler must refuse it, setChecked can put the old state back
// without raising the event again.
inline constexpr char viewersidebardisplayforestmodetoggle[] =
    "viewersidebardisplayforestmodetoggle";
inline constexpr char viewersidebardisplayforestscanmodelabel[] =
    "viewersidebardisplayforestscanmodelabel";
inline constexpr char viewersidebardisplayforestscanviewlabel[] =
    "viewersidebardisplayforestscanviewlabel";
inline constexpr char viewersidebardisplaycutplatwidthlabel[] =
    "viewersidebardisplaycutplatwidthlabel";
inline constexpr char viewersidebardisplaycueplatwidthdislabel[] =
    "viewersidebardisplaycueplatwidthdislabel";
inline constexpr char viewersidebardisplayimportcustomtagslabel[] =
    "viewersidebardisplayimportcustomtagslabel";
inline constexpr char viewersidebardisplayimportcustomtagsbtn[] =
    "viewersidebardisplayimportcustomtagsbtn";
inline constexpr char viewersidebardisplayexportcustomtagsbtn[] =
    "viewersidebardisplayexportcustomtagsbtn";
// SETTINGS tab
inline constexpr char viewersidebarconnecttab[] = "viewersidebarconnecttab";
inline constexpr char viewersidebarsettingslinklabel[] = "viewersidebarsettingslinklabel";
// linkdevice and linkdisconnect are keys of their own. Switching between them takes a display or
// enabled write on each, since changing one has no effect on the other.
inline constexpr char linkdevice[] = "linkdevice";
inline constexpr char linkdisconnect[] = "linkdisconnect";
inline constexpr char viewersidebarsettingsdeviceconnectionlabel[] =
    "viewersidebarsettingsdeviceconnectionlabel";
inline constexpr char viewersidebarsettingsstatuslabel[] = "viewersidebarsettingsstatuslabel";
inline constexpr char viewersidebarsettingslidarlabel[] = "viewersidebarsettingslidarlabel";
inline constexpr char viewersidebarsettingsscanmodelabel[] = "viewersidebarsettingsscanmodelabel";
inline constexpr char viewersidebarscanmodeselect[] = "viewersidebarscanmodeselect";
// The ending is all that separates the three scan mode entries, and the model does not know that
// they exclude one another. A change of mode has to update the old choice as well as the new one.
inline constexpr char viewersidebarscanmodein[] = "viewersidebarscanmodein";
inline constexpr char viewersidebarscanmodeout[] = "viewersidebarscanmodeout";
inline constexpr char viewersidebarscanmodede[] = "viewersidebarscanmodede";
inline constexpr char viewersidebarsettingsstoragelabel[] = "viewersidebarsettingsstoragelabel";
inline constexpr char viewersidebarsettingssaveonmobilelabel[] =
    "viewersidebarsettingssaveonmobilelabel";
// Like linkdevice and savebag, this name lacks the viewersidebar prefix its neighbours have. A
// filter on that prefix would therefore miss part of the tab; list the names one by one instead.
inline constexpr char mobilesave[] = "mobilesave";
inline constexpr char viewersidebarsettingscustomfilenamelabel[] =
    "viewersidebarsettingscustomfilenamelabel";
inline constexpr char viewersidebarsettingscustomfilename[] = "viewersidebarsettingscustomfilename";
inline constexpr char viewersidebarsettingsrawsavelabel[] = "viewersidebarsettingsrawsavelabel";
inline constexpr char savebag[] = "savebag";
inline constexpr char viewersidebarsettingsdownsamplelabel[] =
    "viewersidebarsettingsdownsamplelabel";
inline constexpr char viewersidebarsettingsdownsampleslider[] =
    "viewersidebarsettingsdownsampleslider";
inline constexpr char viewersidebarofflinemappingendlabel[] = "viewersidebarofflinemappingendlabel";
inline constexpr char viewersidebarofflinemappingendselect[] =
    "viewersidebarofflinemappingendselect";
inline constexpr char viewersidebarofflineautobtn[] = "viewersidebarofflineautobtn";
inline constexpr char viewersidebarofflinemanualbtn[] = "viewersidebarofflinemanualbtn";
inline constexpr char viewersidebarsettingscamerasection[] = "viewersidebarsettingscamerasection";
inline constexpr char viewersidebarsettingscameralabel[] = "viewersidebarsettingscameralabel";
inline constexpr char viewersidebarsettingscontinueshotelement[] =
    "viewersidebarsettingscontinueshotelement";
inline constexpr char viewersidebarsettingscontinueshotlabel[] =
    "viewersidebarsettingscontinueshotlabel";
// Three names share this stem: one ending in element, one in label and this bare one. Since the
// shorter name is also valid, leaving off an ending compiles and addresses a different entry.
inline constexpr char viewersidebarsettingscontinueshot[] = "viewersidebarsettingscontinueshot";
inline constexpr char viewersidebarsettingsshutterbtn[] = "viewersidebarsettingsshutterbtn";
inline constexpr char viewersidebarsettingsshutterbtnlabel[] =
    "viewersidebarsettingsshutterbtnlabel";
inline constexpr char viewersidebarsettingsisobtn[] = "viewersidebarsettingsisobtn";
inline constexpr char viewersidebarsettingsisobtnlabel[] = "viewersidebarsettingsisobtnlabel";
// Shutter and ISO each have a button label constant as well, but aperture has none here. A loop
// over the three camera settings can pair button, tab and options, but cannot assume a label for
// every one.
inline constexpr char viewersidebarsettingsaperturebtn[] = "viewersidebarsettingsaperturebtn";
inline constexpr char viewercamerashuttertab[] = "viewercamerashuttertab";
inline constexpr char viewercameraisotab[] = "viewercameraisotab";
inline constexpr char viewercameraaperturetab[] = "viewercameraaperturetab";
// Options follow the same order as the tabs above: shutter, ISO, aperture. Keep the two runs in
// step when adding a setting, so that code listing them side by side pairs the right ones.
inline constexpr char viewercamerashutteroptions[] = "viewercamerashutteroptions";
inline constexpr char viewercameraisooptions[] = "viewercameraisooptions";
inline constexpr char viewercameraapertureoptions[] = "viewercameraapertureoptions";
// MESH NET tab (the exit button shows once mesh mode is entered)
inline constexpr char viewersidebarmeshwifilabel[] = "viewersidebarmeshwifilabel";
inline constexpr char viewersidebarmeshwifissidvisualelement[] =
    "viewersidebarmeshwifissidvisualelement";
inline constexpr char viewersidebarmeshwifissidlabel[] = "viewersidebarmeshwifissidlabel";
// The mesh network's fields and the manager page's managerrtkwifissidinput and
// managerrtkwifipwdinput are separate entries with separate text. Filling in one page does not
// fill in the other; a shared value has to be written to both.
inline constexpr char viewersidebarmeshwifissidinput[] = "viewersidebarmeshwifissidinput";
inline constexpr char viewersidebarmeshwifipwdvisualelement[] =
    "viewersidebarmeshwifipwdvisualelement";
inline constexpr char viewersidebarmeshwifipwdlabel[] = "viewersidebarmeshwifipwdlabel";
inline constexpr char viewersidebarmeshwifipwdinput[] = "viewersidebarmeshwifipwdinput";
inline constexpr char viewersidebarmeshstaticiplabel[] = "viewersidebarmeshstaticiplabel";
inline constexpr char viewersidebarmeshstaticipinput[] = "viewersidebarmeshstaticipinput";
inline constexpr char viewersidebarmeshenterbtn[] = "viewersidebarmeshenterbtn";
// An Element starts with display true, so this button stays hidden before mesh mode only if it is
// hidden explicitly at set-up. Entering and leaving the mode then take two writes each, one for
// this button and one for the enter button.
inline constexpr char viewersidebarmeshexitbtn[] = "viewersidebarmeshexitbtn";
// ABOUT tab
inline constexpr char viewersidebaraboutmodellabel[] = "viewersidebaraboutmodellabel";
inline constexpr char viewersidebarmodelname[] = "viewersidebarmodelname";
inline constexpr char viewersidebaraboutdeviceinfolabel[] = "viewersidebaraboutdeviceinfolabel";
inline constexpr char viewersidebardeviceinfo[] = "viewersidebardeviceinfo";
inline constexpr char viewersidebaraboutfirmwareversionlabel[] =
    "viewersidebaraboutfirmwareversionlabel";
inline constexpr char viewersidebarfirmwareversion[] = "viewersidebarfirmwareversion";
inline constexpr char viewersidebaraboutappversionlabel[] = "viewersidebaraboutappversionlabel";
inline constexpr char viewersidebaraboutwifistatuslabel[] = "viewersidebaraboutwifistatuslabel";
// The top bar's wlanstatus is a different entry. If both are to show the same state, each needs
// its own write whenever that state changes.
inline constexpr char viewersidebarwlanstatus[] = "viewersidebarwlanstatus";
inline constexpr char viewersidebaraboutdevicebindstatus[] = "viewersidebaraboutdevicebindstatus";
inline constexpr char viewersidebarbindstatus[] = "viewersidebarbindstatus";
// Dialogs, alerts and tips
inline constexpr char alert[] = "alert";
// An observer gets a change of any element and has to pick by name. Comparing e.name ==
// el::alertlabel compares the text, because e.name is a std::string; comparing two of these
// constants with == compares addresses instead.
inline constexpr char alertlabel[] = "alertlabel";
inline constexpr char alertmsg[] = "alertmsg";
inline constexpr char devicefirmwareupdatetip[] = "devicefirmwareupdatetip";
inline constexpr char devicefirmwareupdatelabel[] = "devicefirmwareupdatelabel";
inline constexpr char devicefirmwareupdatebtn[] = "devicefirmwareupdatebtn";
inline constexpr char savefilenameinfotab[] = "savefilenameinfotab";
// The dialog's names use two stems, savefileinfo and savefilenameinfo, and one entry puts close in
// front. Look the constant up rather than building it from a neighbour; a wrong guess that is not
// declared stops the build.
inline constexpr char savefileinfotitlelabel[] = "savefileinfotitlelabel";
inline constexpr char savefilenameinput[] = "savefilenameinput";
inline constexpr char savefilenameinfoalert[] = "savefilenameinfoalert";
inline constexpr char savefilenameinfoalertlabel[] = "savefilenameinfoalertlabel";
inline constexpr char savefilenameinfotabconfirm[] = "savefilenameinfotabconfirm";
inline constexpr char closesavefileinfotabbtn[] = "closesavefileinfotabbtn";
inline constexpr char savefileinfotabscanbtn[] = "savefileinfotabscanbtn";
inline constexpr char savefilenameqrview[] = "savefilenameqrview";
inline constexpr char qrcodescanvisualelement[] = "qrcodescanvisualelement";
inline constexpr char qrcodescanquitbtn[] = "qrcodescanquitbtn";
inline constexpr char qrcodescanselectfilebtn[] = "qrcodescanselectfilebtn";
inline constexpr char applicationupdatetip[] = "applicationupdatetip";
// The capital L is part of the key, unlike in the other label names of this group. It also sorts
// this entry before applicationupdatetipno, as 'L' is 76 and 'n' is 110.
inline constexpr char applicationupdatetipLabel[] = "applicationupdatetipLabel";
inline constexpr char applicationupdatetipyes[] = "applicationupdatetipyes";
inline constexpr char applicationupdatetipno[] = "applicationupdatetipno";
inline constexpr char closeapplicationupdatetip[] = "closeapplicationupdatetip";
inline constexpr char uploadprocess[] = "uploadprocess";
inline constexpr char uploadprocessmsglabel[] = "uploadprocessmsglabel";
// The bar holds a number and uploadprocessmsglabel a text, and neither is derived from the other.
// Progress shown in both has to be written twice, with setValue here and setText there.
inline constexpr char fileuploadprocessbar[] = "fileuploadprocessbar";
// File album and saved-run viewer
inline constexpr char filealbum[] = "filealbum";
inline constexpr char filealbumlidarfilelabel[] = "filealbumlidarfilelabel";
inline constexpr char filealbummobilefilebtn[] = "filealbummobilefilebtn";
inline constexpr char filealbummultiselectlabel[] = "filealbummultiselectlabel";
inline constexpr char filealbumquitbtnlabel[] = "filealbumquitbtnlabel";
inline constexpr char filealbumlidarfilestatus[] = "filealbumlidarfilestatus";
inline constexpr char filealbumlidarfilemodifylabel[] = "filealbumlidarfilemodifylabel";
inline constexpr char filealbummobilefilestatus[] = "filealbummobilefilestatus";
inline constexpr char filealbumfileinfo[] = "filealbumfileinfo";
inline constexpr char filealbumviewertopbar[] = "filealbumviewertopbar";
inline constexpr char filealbumviewerrendermode[] = "filealbumviewerrendermode";
inline constexpr char filealbumviewerhistorypath[] = "filealbumviewerhistorypath";
inline constexpr char filealbumviewerinfo[] = "filealbumviewerinfo";
inline constexpr char filealbumviewercropinvert[] = "filealbumviewercropinvert";
// Two scales meet when a panel is placed. The offsets left, top, right and bottom are percentages
// of the parent, while the reported screenRect is in fractions of the screen: halfway is 50 in the
// first and 0.5 in the second.
inline constexpr char filealbumviewersidebar[] = "filealbumviewersidebar";
inline constexpr char filealbumviewersidebareffectlabel[] = "filealbumviewersidebareffectlabel";
inline constexpr char filealbumviewersidebarcroplabel[] = "filealbumviewersidebarcroplabel";
inline constexpr char filealbumsidebarsectiondeletebtn[] = "filealbumsidebarsectiondeletebtn";
inline constexpr char filealbumviewersidebaruploadlabel[] = "filealbumviewersidebaruploadlabel";
inline constexpr char filealbumviewersidebarsettingslabel[] = "filealbumviewersidebarsettingslabel";
inline constexpr char filealbumviewersidebarplanelabel[] = "filealbumviewersidebarplanelabel";
inline constexpr char filealbumviewersidebarplanedislabel[] = "filealbumviewersidebarplanedislabel";
// The saved-run viewer has its own opacity and point size entries beside alpha and
// viewerpointsizescroller of the live viewer. Their values are held apart, so a setting meant for
// both viewers has to be copied over in code.
inline constexpr char filealbumvieweralpha[] = "filealbumvieweralpha";
inline constexpr char filealbumviewerpointsize[] = "filealbumviewerpointsize";
// Crop dialogs and buttons
inline constexpr char cutsectionoptiontab[] = "cutsectionoptiontab";
inline constexpr char cutsectionoptionmsglabel[] = "cutsectionoptionmsglabel";
// Both crop dialogs have a quit and a save entry, told apart by option and exit in the middle of
// the name. Handlers are kept by name, so each dialog's button needs a registration of its own.
inline constexpr char cutsectionoptionquit[] = "cutsectionoptionquit";
inline constexpr char cutsectionoptionsave[] = "cutsectionoptionsave";
inline constexpr char cutsectionoptionsaveasnew[] = "cutsectionoptionsaveasnew";
inline constexpr char cutsectionexittab[] = "cutsectionexittab";
inline constexpr char cutsectionexitmsglabel[] = "cutsectionexitmsglabel";
inline constexpr char cutsectionexitquit[] = "cutsectionexitquit";
inline constexpr char cutsectionexitdiscard[] = "cutsectionexitdiscard";
inline constexpr char cutsectionexitsave[] = "cutsectionexitsave";
inline constexpr char viewercutsectionconfirm[] = "viewercutsectionconfirm";
inline constexpr char viewercutsectioncancel[] = "viewercutsectioncancel";
inline constexpr char viewercutsectionreturn[] = "viewercutsectionreturn";
// Distinct from viewercutsectionreturn just above. Both end in return and both are declared, so
// the compiler will not notice if one is used for the other.
inline constexpr char viewercropreturn[] = "viewercropreturn";
// Manager: the log page and the RTK receiver page
inline constexpr char managertab[] = "managertab";
inline constexpr char managerquitbtn[] = "managerquitbtn";
inline constexpr char managerquitbtnlabel[] = "managerquitbtnlabel";
inline constexpr char managertitlelabel[] = "managertitlelabel";
// These are not all of the manager's page buttons: managersidemapbtn and its section
// managermapsection stand with the map names near the end. Code that switches pages has to include
// that pair, or the map section keeps its old display state.
inline constexpr char managersidelogbtn[] = "managersidelogbtn";
inline constexpr char managersidertkbtn[] = "managersidertkbtn";
inline constexpr char managerlogsection[] = "managerlogsection";
inline constexpr char managerrtksection[] = "managerrtksection";
// In a list view the row events carry no row number to the handler, which has to read activeItem
// from the element. It is -1 until a first row event, so check it against the size of items before
// using it as an index.
inline constexpr char logmanagerlistview[] = "logmanagerlistview";
// If this button turns on row selection, the list's itemSelectors and itemChecked are the fields
// involved. itemChecked may be shorter than items, a missing entry meaning unticked, so a loop
// over the rows must check its size first.
inline constexpr char logmanagermultiselectbtn[] = "logmanagermultiselectbtn";
inline constexpr char logmanagerdeletebtn[] = "logmanagerdeletebtn";
inline constexpr char managerrtkwifilabel[] = "managerrtkwifilabel";
inline constexpr char managerrtkwifissidlabel[] = "managerrtkwifissidlabel";
inline constexpr char managerrtkwifissidinput[] = "managerrtkwifissidinput";
inline constexpr char managerrtkwifipwdlabel[] = "managerrtkwifipwdlabel";
inline constexpr char managerrtkwifipwdinput[] = "managerrtkwifipwdinput";
inline constexpr char managerrtkserverlabel[] = "managerrtkserverlabel";
inline constexpr char managerrtkserveriplabel[] = "managerrtkserveriplabel";
inline constexpr char managerrtkserveraddressinput[] = "managerrtkserveraddressinput";
// The port is held as text like the address. Where a number is needed, the code reading it has to
// convert the text and handle an empty field or a value above 65535, the highest port number.
inline constexpr char managerrtkserverportinput[] = "managerrtkserverportinput";
inline constexpr char managerrtkservermountpointlabel[] = "managerrtkservermountpointlabel";
inline constexpr char managerrtkservermountpointinput[] = "managerrtkservermountpointinput";
inline constexpr char managerrtkserverusernamelabel[] = "managerrtkserverusernamelabel";
inline constexpr char managerrtkserverusernameinput[] = "managerrtkserverusernameinput";
inline constexpr char managerrtkserverpasswordlabel[] = "managerrtkserverpasswordlabel";
inline constexpr char managerrtkserverpasswordinput[] = "managerrtkserverpasswordinput";
inline constexpr char managerrtksavebtn[] = "managerrtksavebtn";
inline constexpr char managerrtkrefreshbtn[] = "managerrtkrefreshbtn";
// Field survey: the RTK page's show/hide toggles of its two passwords.
inline constexpr char managerrtkwifipwdshow[] = "managerrtkwifipwdshow";
// Element has no field that says whether text is masked. The choice between shown and hidden is
// therefore in this toggle's own checked flag, and text in managerrtkserverpasswordinput stays the
// same whichever way it is set.
inline constexpr char managerrtkserverpasswordshow[] = "managerrtkserverpasswordshow";
// Forest option panel and tag-list import
inline constexpr char viewerforestmodeoptionvisualelement[] = "viewerforestmodeoptionvisualelement";
inline constexpr char viewerforestmodeplatoptionvisualelement[] =
    "viewerforestmodeplatoptionvisualelement";
inline constexpr char viewerforestmodeoptionbtn[] = "viewerforestmodeoptionbtn";
// Only the two letters before btn separate this from viewerforestmodeoptionbtn. Both are declared,
// so a mix-up builds and attaches the handler to the other button.
inline constexpr char viewerforestmodeoptioninbtn[] = "viewerforestmodeoptioninbtn";
inline constexpr char viewerforestmodeoptionscrollview[] = "viewerforestmodeoptionscrollview";
inline constexpr char viewerforestmodeoptionjoystickvisualelement[] =
    "viewerforestmodeoptionjoystickvisualelement";
inline constexpr char viewerforestmodeoptionrotationvisualelement[] =
    "viewerforestmodeoptionrotationvisualelement";
inline constexpr char viewerforestmodeoptionrotaionslider[] = "viewerforestmodeoptionrotaionslider";
inline constexpr char viewerforestmodeoptionrotaionlabel[] = "viewerforestmodeoptionrotaionlabel";
inline constexpr char viewerforestmodeoptionscaleslider[] = "viewerforestmodeoptionscaleslider";
inline constexpr char viewerforestmodeoptionscalelabel[] = "viewerforestmodeoptionscalelabel";
// From here the names start with forestmodeoption, without the viewer prefix used above. Searching
// for viewerforestmodeoption finds only part of the panel.
inline constexpr char forestmodeoptionplatrangeinput[] = "forestmodeoptionplatrangeinput";
inline constexpr char forestmodeoptionplatslider[] = "forestmodeoptionplatslider";
inline constexpr char forestmodeoptionplatcustomtoggle[] = "forestmodeoptionplatcustomtoggle";
inline constexpr char forestmodeoptionmarkbtn[] = "forestmodeoptionmarkbtn";
inline constexpr char forestmodeoptionmarkvisualelement[] = "forestmodeoptionmarkvisualelement";
inline constexpr char customtagimportoptionvisualelement[] = "customtagimportoptionvisualelement";
inline constexpr char customtagimportoptionselectfilelabel[] =
    "customtagimportoptionselectfilelabel";
inline constexpr char customtagimportoptionselectbtn[] = "customtagimportoptionselectbtn";
inline constexpr char customtagimportoptionconfirmbtn[] = "customtagimportoptionconfirmbtn";
// Forest mode: the tag naming panel and the import panel's path, history and exit
inline constexpr char forestmodetagmarkpanel[] = "forestmodetagmarkpanel";
inline constexpr char forestmodetagmarkinput[] = "forestmodetagmarkinput";
inline constexpr char forestmodetagmarkbtnarea[] = "forestmodetagmarkbtnarea";
inline constexpr char forestmodetagmarkconfirmbtn[] = "forestmodetagmarkconfirmbtn";
inline constexpr char forestmodetagmarkdeletebtn[] = "forestmodetagmarkdeletebtn";
inline constexpr char customtagimportoptionpathinput[] = "customtagimportoptionpathinput";
// Replacing the items of a list leaves its activeItem and itemChecked as they were unless they are
// written too. Both refer to rows by position, so after a new list they may point at other entries
// or past the end.
inline constexpr char customtagimportoptionhistorylist[] = "customtagimportoptionhistorylist";
inline constexpr char customtagimportoptionexitbtn[] = "customtagimportoptionexitbtn";
// Control points
inline constexpr char viewershowcontrolpointbtn[] = "viewershowcontrolpointbtn";
inline constexpr char viewersetcontrolpointbtn[] = "viewersetcontrolpointbtn";
inline constexpr char viewercontrolpointbar[] = "viewercontrolpointbar";
// In a reorderable list, dragging the first row of A, B, C to the last place sets movedFrom to 0
// and movedTo to 2, while items still reads A, B, C. The handler has to write the new order itself
// and move the entries of itemChecked with it, because ticks belong to positions and not to names.
inline constexpr char viewercontrolpointlistview[] = "viewercontrolpointlistview";
inline constexpr char viewercontrolpointlistviewreorderablebtn[] =
    "viewercontrolpointlistviewreorderablebtn";
inline constexpr char viewercontrolpointlistviewreorderableselect[] =
    "viewercontrolpointlistviewreorderableselect";
// Labels that say what a figure counts or whose storage it is
inline constexpr char viewerpointcounttitle[] = "viewerpointcounttitle";
inline constexpr char viewersdstoragetitle[] = "viewersdstoragetitle";
inline constexpr char filealbumviewersidebaralphalabel[] = "filealbumviewersidebaralphalabel";
inline constexpr char filealbumviewersidebarpointsizelabel[] =
    "filealbumviewersidebarpointsizelabel";
inline constexpr char filealbumviewersidebarplaneheightlabel[] =
    "filealbumviewersidebarplaneheightlabel";
// The album's question before a delete
inline constexpr char filealbumdeleteconfirm[] = "filealbumdeleteconfirm";
inline constexpr char filealbumdeleteconfirmlabel[] = "filealbumdeleteconfirmlabel";
inline constexpr char filealbumdeleteconfirmyes[] = "filealbumdeleteconfirmyes";
inline constexpr char filealbumdeleteconfirmno[] = "filealbumdeleteconfirmno";
// Map: its button in the RTK pop-up, the map panel over the viewer and the manager's map tab.
inline constexpr char viewerrtkstatusmapbtn[] = "viewerrtkstatusmapbtn";
// Until the layout reports a rectangle, screenRect is all zeros and contains() is true for the
// exact point (0, 0) only. A test for touches on the panel should also look at display, since
// hiding an element does not clear its last rectangle.
inline constexpr char mappanel[] = "mappanel";
inline constexpr char mapclosebtn[] = "mapclosebtn";
inline constexpr char maplocationresetbtn[] = "maplocationresetbtn";
// Run trajectory: the saved-run viewer's button that opens the map on a georeferenced run.
inline constexpr char filealbumviewerinfogeorefmapbtn[] = "filealbumviewerinfogeorefmapbtn";
// Belongs with managersidelogbtn and managersidertkbtn above. A change to how the manager switches
// pages has to cover all three buttons and their sections.
inline constexpr char managersidemapbtn[] = "managersidemapbtn";
inline constexpr char managermapsection[] = "managermapsection";
// QR naming: the scan panel of the file-name dialog.
inline constexpr char qrcodescanstatuslabel[] = "qrcodescanstatuslabel";

}  // namespace tervalo::ui::el
