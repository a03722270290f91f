/*
 * Holds the interface's wording in English and Chinese and the small functions that choose from
 * it. Fixed texts are rows of a table that ties an element to its two wordings, for a language
 * switch to write in one pass; texts chosen while running are Bilingual pairs without an element,
 * which the calling code picks and places. textFor selects by language code, withValue then fills
 * a placeholder, and renderModeIcon makes the same kind of choice for image paths. The data is
 * constant and shared by the files that include it, so there is no state and no order of calls
 * beyond choosing the language before filling in a value.
 */
#pragma once

#include <span>
#include <string>

#include "ui/element_names.hpp"

namespace tervalo::ui {

// One fixed element text in the two interface languages.
struct ElementText {
    // A name from ui/element_names.hpp. The three pointers refer to string literals, which live as
    // long as the program, so rows can be copied freely; a pointer into a string built at run time
    // would not fit here.
    const char* element;
    // English comes before Chinese, as in Bilingual. The compiler cannot tell the two apart, so a
    // swapped pair shows up only on the screen.
    const char* en;
    const char* zh;
};

// The fixed texts a language switch writes, in the order they are written.
inline constexpr ElementText ElementTexts[] = {
    {el::alertlabel, "Warning!", "警告!"},
    {el::mainindexstartbtn, "START", "开始扫描"},
    {el::mainindexfilebtnlabel, "Album", "项目列表"},
    {el::viewerstatusstoragetitle, "Phone storage : ", "手机空间 : "},
    // Labels that say what a figure counts or whose storage it is
    {el::viewerpointcounttitle, "points in view", "视图中的点"},
    {el::viewersdstoragetitle, "Scanner card", "扫描仪存储卡"},
    {el::filealbumviewersidebaralphalabel, "opacity", "透明度"},
    {el::filealbumviewersidebarpointsizelabel, "point size", "点大小"},
    {el::filealbumviewersidebarplaneheightlabel, "band height", "切面高度"},
    // The album's question before a delete
    {el::filealbumdeleteconfirmyes, "DELETE", "删除"},
    {el::filealbumdeleteconfirmno, "CANCEL", "取消"},
    {el::viewerstatustemperaturetitle, "Temperature : ", "设备温度 : "},
    {el::viewerstatussdtitle, "SD Status : ", "SD卡状态 : "},
    {el::viewerstatuslidartitle, "Lidar Status : ", "雷达状态 : "},
    {el::viewerstatuscameratitle, "Camera Status : ", "相机状态 : "},
    {el::viewerstatuscameralabel, "---", "---"},
    {el::viewerstatuslidarlabel, "---", "---"},
    {el::viewerstatussdlabel, "---", "---"},
    {el::viewersizelabel, "S\nI\nZ\nE", "点\n云\n大\n小"},
    {el::viewerdeletetextlabel, "Clear the display pointcloud?", "是否清空当前显示的点云?"},
    {el::viewerdeleteconfirmyes, "YES", "是"},
    {el::viewerdeleteconfirmno, "NO", "否"},
    {el::viewersetcontrolpointbtn, "Set Point", "添加控制点"},
    {el::viewersidebardisplaybtn, "DISPLAY", "显示"},
    {el::viewersidebarconnectbtn, "SETTINGS", "机器设置"},
    {el::viewersidebarrtkbtn, "RTK", "RTK设置"},
    {el::viewersidebaraboutbtn, "ABOUT", "关于"},
    {el::viewersidebardisplayalphalabel, "alpha", "透明度"},
    {el::viewersidebardisplaycameralabel, "Camera", "相机视角"},
    {el::viewersidebardisplayfovlabel, "FOV", "视场角"},
    {el::viewersidebardisplayeffectlabel, "Effect", "显示效果"},
    {el::viewersidebardisplaypreviewlabel, "Preview Display", "预览设置"},
    {el::viewersidebardisplaypointlimitlabel, "preview cache", "预览缓存"},
    {el::viewersidebarpreviewcachelowbtn, "low", "低"},
    {el::viewersidebarpreviewcachemidbtn, "mid", "中"},
    {el::viewersidebarpreviewcachehighbtn, "high", "高"},
    {el::viewersidebardisplaypointlimitunitlabel, "mio", "百万"},
    {el::viewersidebardisplayresolutionlabel, "resolution", "点间隔"},
    {el::viewersidebardisplayresolutionunitylabel, "cm", "厘米"},
    {el::viewersidebarfovcustom, "custom", "自定义"},
    {el::viewersidebarsettingscontinueshotlabel, "auto shoot", "自动拍摄"},
    {el::viewersidebarsettingscameralabel, "Camera", "外置相机"},
    // The aperture button: a choice there is only logged, so it names the setting, not a value
    {el::viewersidebarsettingsaperturebtn, "Aperture", "光圈"},
    {el::viewersidebarsettingslinklabel, "Link", "链接"},
    {el::linkdevice, "connect", "连接"},
    {el::linkdisconnect, "disconnect", "断开连接"},
    {el::viewersidebarscanmodeout, "outdoor", "户外模式"},
    {el::viewersidebarscanmodede, "degenerate", "退化模式"},
    {el::viewersidebarscanmodein, "normal", "常规模式"},
    {el::viewersidebarsettingsdeviceconnectionlabel, "device connection", "设备连接"},
    {el::viewersidebarsettingsstatuslabel, "status : ", "设备连接状态 :"},
    {el::viewersidebarsettingslidarlabel, "Li-DAR", "激光雷达"},
    {el::viewersidebarsettingsscanmodelabel, "scan mode", "扫描模式"},
    {el::viewersidebarsettingsstoragelabel, "Storage", "数据存储"},
    {el::viewersidebarsettingssaveonmobilelabel, "save on mobile", "存储在本地"},
    {el::viewersidebarsettingscustomfilenamelabel, "custom filename", "自定义文件名"},
    {el::viewersidebarsettingsrawsavelabel, "raw save", "保存BAG文件"},
    {el::viewersidebaraboutmodellabel, "model", "设备型号"},
    {el::viewersidebaraboutdeviceinfolabel, "device info", "设备信息"},
    {el::viewersidebaraboutfirmwareversionlabel, "firmware version", "固件版本"},
    {el::viewersidebaraboutappversionlabel, "APP version", "APP版本"},
    {el::viewersidebaraboutwifistatuslabel, "Wi-Fi status", "Wifi状态"},
    {el::viewersidebaraboutdevicebindstatus, "device bind status", "设备绑定状态"},
    {el::savefileinfotitlelabel, "Saved File Name", "保存文件名称"},
    {el::savefilenameinfotabconfirm, "Confirm", "确定"},
    {el::savefilenameinfoalertlabel, "only letters numbers score and underscore are allowed",
     "只有字母,数字,和 _ -允许使用"},
    {el::filealbumlidarfilelabel, "Device Album", "设备项目"},
    {el::filealbummobilefilebtn, "Mobile Album", "本地项目"},
    {el::filealbummultiselectlabel, "Select", "选择数据"},
    {el::filealbumquitbtnlabel, "Back", "返回主界面"},
    {el::filealbumlidarfilestatus, "Loading", "数据加载中"},
    {el::filealbumlidarfilemodifylabel, "Scanner runs: rename or delete here",
     "扫描仪项目：可在此重命名或删除"},
    {el::filealbummobilefilestatus, "Empty", "无文件"},
    {el::filealbumviewercropinvert, "CropInside", "裁掉内部"},
    {el::filealbumviewersidebareffectlabel, "Effect", "渲染"},
    {el::filealbumviewersidebarcroplabel, "Crop", "裁剪点云"},
    {el::filealbumsidebarsectiondeletebtn, "Edit", "编辑"},
    {el::filealbumviewersidebaruploadlabel, "Upload", "上传"},
    {el::filealbumviewersidebarsettingslabel, "Settings", "设置"},
    {el::cutsectionexitmsglabel, "file modify,confirm?", "文件已修改，确认?"},
    {el::cutsectionexitdiscard, "Discard", "放弃"},
    {el::cutsectionexitsave, "Save", "保存"},
    {el::cutsectionoptionmsglabel, "Save File", "保存文件"},
    {el::cutsectionoptionsave, "Save", "覆盖原文件"},
    {el::cutsectionoptionsaveasnew, "Save as copy", "另存为新文件"},
    {el::uploadprocessmsglabel, "Uploading...", "上传中..."},
    {el::viewerrtkstatuslatitudetitle, "Latitude : ", "纬度 : "},
    {el::viewerrtkstatuslongitudetitle, "Longitude : ", "经度 : "},
    {el::viewerrtkstatusaltitudetitle, "Altitude : ", "海拔 : "},
    {el::viewerrtkstatusqualitytitle, "Quality : ", "精度 : "},
    {el::viewerrtkstatusnumsvtitle, "Satellites : ", "卫星数 : "},
    {el::viewermappingalertlabel, "Connection Error,shut down in  ", "连接异常，断开倒计时 "},
    {el::managerquitbtnlabel, "back", "返回"},
    {el::managertitlelabel, "Manager", "管理页面"},
    {el::managersidelogbtn, "Log", "日志"},
    {el::managerrtkwifilabel, "WiFi", "WiFi"},
    {el::managerrtkwifissidlabel, "SSID", "SSID"},
    {el::managerrtkwifipwdlabel, "Password", "密码"},
    {el::managerrtkserverlabel, "Server", "服务端"},
    {el::managerrtkserveriplabel, "Address : Port", "地址 : 端口"},
    {el::managerrtkservermountpointlabel, "Mount point", "接入点"},
    {el::managerrtkserverusernamelabel, "Username", "帐号"},
    {el::managerrtkserverpasswordlabel, "Password", "密码"},
    {el::managerrtksavebtn, "Save", "保存"},
    {el::viewersidebardisplayforestscanmodelabel, "Annotate Mode", "标注模式"},
    {el::viewersidebardisplayforestscanviewlabel, "enter annotate mode", "进入标注模式"},
    {el::viewersidebardisplaycutplatwidthlabel, "cut plat width", "切面宽度"},
    {el::viewersidebardisplayimportcustomtagslabel, "customize tags", "自定标签"},
    {el::viewersidebarclippinglabel, "clipping", "裁切"},
    {el::viewersidebardisplayimportcustomtagsbtn, "Import", "导入"},
    {el::viewersidebarclipdislabel, "m", "米"},
    {el::viewersidebardisplaycueplatwidthdislabel, "cm", "厘米"},
    {el::viewerforestmodeoptionrotaionlabel, "Rotation", "旋转"},
    {el::viewerforestmodeoptionscalelabel, " Scale", " 缩放"},
    {el::customtagimportoptionselectfilelabel, "Tags Import...", "导入标签..."},
    {el::customtagimportoptionselectbtn, "select", "选择"},
    {el::customtagimportoptionconfirmbtn, "confirm", "确认"},
    // Forest mode: the naming panel and the import panel's exit
    {el::forestmodetagmarkconfirmbtn, "OK", "确定"},
    {el::forestmodetagmarkdeletebtn, "Delete", "删除"},
    {el::customtagimportoptionexitbtn, "exit", "退出"},
    {el::viewersidebarsettingsdownsamplelabel, "down sample", "降采样"},
    {el::mainindexmanagerbtn, "Manager", "管理页面"},
    {el::logmanagermultiselectbtn, "Delete", "删除"},
    {el::managerrtkrefreshbtn, "Refresh", "刷新"},
    {el::viewersidebarmeshwifilabel, "WiFi", "WiFi"},
    {el::viewersidebarmeshwifissidlabel, "ssid", "ssid"},
    {el::viewersidebarmeshwifipwdlabel, "password", "密码"},
    {el::viewersidebarmeshstaticiplabel, "static address", "静态地址"},
    {el::viewersidebarmeshenterbtn, "Enter Mesh Mode", "进入Mesh模式"},
    {el::viewersidebarmeshexitbtn, "Exit Mesh Mode", "退出Mesh模式"},
    {el::viewersidebarmeshnetbtn, "MESH NET", "Mesh组网"},
    {el::filealbumviewersidebarplanelabel, "Plane", "切面"},
    {el::filealbumviewersidebarplanedislabel, "cm", "厘米"},
    {el::viewersidebarclipnonebtn, "none", "无"},
    {el::viewersidebarclipplanebtn, "plane", "平面"},
    {el::viewersidebarclipsolidbtn, "solid", "立体"},
    {el::viewersidebarofflinemappingendlabel, "offline mapping end", "离线停止扫描"},
    {el::viewersidebarofflineautobtn, "automatic", "自动"},
    {el::viewersidebarofflinemanualbtn, "manual", "手动"},
    // Map
    {el::viewerrtkstatusmapbtn, "MAP", "地图"},
    {el::mapclosebtn, "Close", "关闭"},
    {el::maplocationresetbtn, "Centre", "居中"},
    {el::managersidemapbtn, "MAP", "地图"},
    {el::filealbumviewerinfogeorefmapbtn, "MAP", "地图"},  // run trajectory
};

// A view of the table, not a copy: it stays valid for the whole run and its length follows the
// array, so a new row needs no count changed. The "---" rows for camera, lidar and card are
// placeholders: StatusPresentation::present() writes those three labels again in its next frame.
inline std::span<const ElementText> elementTexts() { return ElementTexts; }

// A text the controller writes while running, in both languages.
struct Bilingual {
    // A plain aggregate, so constant tables such as IndicatorLook and ScanModeView can hold a pair
    // by value. Both wordings should be given: building a std::string from a null pointer is
    // undefined.
    const char* en;
    const char* zh;
};

// The text for an interface language: English for "en", Chinese for "zh", nothing for any
// other value.
inline std::string textFor(const std::string& language, const std::string& en,
                           const std::string& zh) {
    // The comparison is exact: "EN" or "zh-CN" matches neither line and yields an empty string.
    if (language == "en") return en;
    if (language == "zh") return zh;
    // An empty result lets a caller tell that there is no wording, where a fallback to English
    // would hide it. renderModeIcon does fall back to English.
    return {};
}

// A text with "{}" where a value goes (a name, a version, an error's text), filled in after the
// language is chosen.
inline std::string withValue(std::string pattern, const std::string& value) {
    // The pattern is taken by value, so the caller's text is untouched. Only the first "{}" is
    // filled: "Not georeferenced: {}" with "no fix" becomes "Not georeferenced: no fix". The value
    // is not searched, so braces inside it are shown as they are.
    const size_t at = pattern.find("{}");
    // Without this test a pattern that has no placeholder would make replace throw, as npos lies
    // past the end. Such a pattern comes back unchanged and the value is dropped.
    if (at != std::string::npos) pattern.replace(at, 2, value);
    return pattern;
}

// Georeference: the saved-run viewer's line on the run's fit to its RTK fixes.
inline constexpr Bilingual GeorefFittedText{"Georeferenced: {}", "已地理配准: {}"};
// The placeholder takes the reason for the refusal; with an empty value the line would end at the
// colon.
inline constexpr Bilingual GeorefRefusedText{"Not georeferenced: {}", "未地理配准: {}"};
// A complete sentence without a placeholder, so a value handed to withValue along with it would
// not appear.
inline constexpr Bilingual GeorefNoRecordText{"Not georeferenced: no GNSS record",
                                              "未地理配准: 无GNSS记录"};

// The texts the controller writes while running, in both languages.
namespace text {
// Indicators and status rows: the side bar's network and bind rows say "not connected", the
// top bar's link label "disconnected".
inline constexpr Bilingual Connected{"Connected", "已连接"};
inline constexpr Bilingual Disconnected{"Disconnected", "未连接"};
// The English is the same as Disconnected, the Chinese is not. Merging the two would change the
// Chinese wording of either the top bar or the side bar.
inline constexpr Bilingual LinkDisconnected{"Disconnected", "已断开"};
// Used for the lidar, camera and card rows alike. A part that does not work has no text here:
// StatusPresentation writes "---" in either language.
inline constexpr Bilingual Work{"Work", "正常"};
// The English text also serves as a value: presentDeviceIdentity compares the device name with it
// to decide whether to show the Chinese one. Changing it here means changing the initial
// deviceName_ in StatusPresentation too.
inline constexpr Bilingual NoDevice{"Unknown Device", "设备未连接"};
// The placeholder stands inside brackets in both languages, and presentFirmwareTip passes the
// version for it, or an empty value when none is known.
inline constexpr Bilingual FirmwareAvailable{"Device Firmware Version ({}) Available Now.",
                                             "新固件版本 ({}) 已推出."};
// The accuracy shown for GGA qualities "1" and "2", a plain or a differential fix.
inline constexpr Bilingual GnssMetre{"Meter", "米"};
// Shown for quality "5", an RTK fix whose ambiguities are still floating.
inline constexpr Bilingual GnssDecimetre{"Decimeter", "分米"};
// Shown for quality "4", a fixed RTK solution.
inline constexpr Bilingual GnssCentimetre{"Centimeter", "厘米"};
// What the link had to drop; each follows its count.
inline constexpr Bilingual RejectedSenders{" datagrams from other senders ignored",
                                           " 个来自其他发送方的数据包已忽略"};
// The leading space, here and in the texts beside it, parts the words from the count put directly
// in front: 12 gives "12 points not shown, the view fell behind". These points were lost to the
// display; those missing from the phone's record are counted by the next text.
inline constexpr Bilingual PointsNotShown{" points not shown, the view fell behind",
                                          " 个点未显示（显示滞后）"};
inline constexpr Bilingual PointsNotRecorded{" points not recorded", " 个点未记录"};
// Counts operations for the main thread, not points, so it must not be added to the two point
// counts above.
inline constexpr Bilingual UpdatesDropped{" updates dropped", " 次更新被丢弃"};
// Alerts.
inline constexpr Bilingual StorageFull{"Devices Storage Full", "设备存储已满"};
// Shown for an ejection reported while the scanner is bound; StatusPresentation clears the report
// afterwards, so one removal gives one alert.
inline constexpr Bilingual CardRemoved{"SD unexpectedly removed,format SD to exfat",
                                       "SD卡被不正确移除,请格式化SD卡为exfat格式"};
// The unit is part of the pattern in both languages, so the value must be a bare number in
// centimetres: "5" gives "Set to 5 cm."
inline constexpr Bilingual ResolutionOutOfRange{"Resolution out of range, Set to {} cm.",
                                                "点云密度超限， 自动设置为 {} 厘米."};
inline constexpr Bilingual ProjectListUnreadable{
    "The project list could not be read and was kept aside: {}", "项目列表无法读取，已另存: {}"};
inline constexpr Bilingual ProjectListUnsaved{"The project list could not be saved: {}",
                                              "项目列表无法保存: {}"};
// ScannerSettings::scanModeChoice shows this for mode "2" when the firmware is older than 0.0.14,
// and also when its version is not known yet.
inline constexpr Bilingual FirmwareTooOld{"Firmware not support, Please upgrade.",
                                          "固件不支持，请更新固件."};
// Run control.
inline constexpr Bilingual NameEmpty{"Filename can't no be empty", "文件名不能为空"};
// The same two wordings stand in ElementTexts, in the row for savefilenameinfoalertlabel. They are
// separate literals, so a change to the permitted characters has to be made in both places.
inline constexpr Bilingual NameCharacters{"only letters numbers score and underscore are allowed",
                                          "只有字母,数字,和 _ -允许使用"};
inline constexpr Bilingual NameTooLong{"Filename is too long", "文件名过长"};
// The plain form, for a run without gaps. DataSavingNothingRecorded and DataSavingPartlyRecorded
// begin with the same words and take the same value, but add what the phone lacks.
inline constexpr Bilingual DataSaving{"Data saving to {}", "文件保存为 {}"};
inline constexpr Bilingual StillSaving{"mapping Error,Try Later.", "启动错误，请稍候重试."};
inline constexpr Bilingual Initializing{"Initializing! Keep the device stationary!",
                                        "启动中！请保持平稳"};
inline constexpr Bilingual MappingTimeOut{"Mapping Time Out", "等待超时"};
inline constexpr Bilingual NotCaptured{"The run is not captured: {}", "本次扫描未能抓包: {}"};
// Scan modes, as the top bar names them.
inline constexpr Bilingual OutdoorMode{"OUTDOOR MODE", "室外模式"};
// The label of mode "1" in the ScanModes table of ScannerSettings, where "0" is outdoor and "2"
// degenerate. The side bar's buttons have texts of their own in ElementTexts, and their Chinese
// word for outdoor differs from the one used here.
inline constexpr Bilingual NormalMode{"NORMAL MODE", "常规模式"};
inline constexpr Bilingual DegenerateMode{"DEGENERATE MODE", "退化模式"};
// Log manager.
inline constexpr Bilingual Cancel{"Cancel", "取消"};
// The log manager's multi-select button has the same pair in ElementTexts, so a language switch
// writes this word to it whatever it showed before.
inline constexpr Bilingual Delete{"Delete", "删除"};
// The Chinese language button names its language in it, whatever the language.
inline constexpr char ChineseButton[] = "中文";
// The scanner's heartbeat fell silent: nothing is known of its state until it is back.
inline constexpr Bilingual HeartbeatSilent{
    "No status from the scanner for 5 s: its state is unknown.",
    "扫描仪已 5 秒没有状态信息：其状态未知。"};
// Takes the place of "Connected" or the countdown in the top bar for as long as the silence lasts.
inline constexpr Bilingual StatusUnknown{"Status unknown", "状态未知"};
// The album's questions before a delete.
inline constexpr Bilingual DeleteSelectedRunsQuestion{"Delete the selected runs?",
                                                      "删除选中的项目?"};
// Names the phone, as the next question names the scanner. Both deletes take every run, so the
// place is the one thing that tells them apart for the user.
inline constexpr Bilingual DeleteAllPhoneRunsQuestion{"Delete every run on this phone?",
                                                      "删除手机上的全部项目?"};
inline constexpr Bilingual DeleteAllScannerRunsQuestion{"Delete every run on the scanner?",
                                                        "删除扫描仪上的全部项目?"};
// The top bar during the lost-link countdown: the seconds left follow.
inline constexpr Bilingual LinkLostCountdown{"Link lost, ends in ", "连接中断，倒计时 "};
// Recording on the phone and its storage.
inline constexpr Bilingual RecordingOffAtStart{
    "Less than 300 MB free on the phone: this run's points are not recorded on the phone.",
    "手机剩余空间不足 300 MB：本次扫描的点云不在手机上记录。"};
// The 300 MB named in RecordingOffAtStart is plain text in both languages, while the limit itself
// is the number tested in StatusPresentation::presentPhoneStorage. If one moves, the others have
// to follow.
inline constexpr Bilingual RecordingStopped{
    "The phone's storage is full: points are no longer recorded on the phone.",
    "手机存储已满：点云不再记录到手机。"};
// The counterpart of RecordingStopped. By the test in presentPhoneStorage, exactly 300 MB free
// already counts as room.
inline constexpr Bilingual RecordingGoesOn{"The phone has room again: points are recorded.",
                                           "手机存储已恢复：继续记录点云。"};
// Says that the scanner has the run, so that the missing phone copy is not taken for a lost scan.
inline constexpr Bilingual DataSavingNothingRecorded{
    "Data saving to {} on the scanner only: nothing was recorded on the phone",
    "文件保存为 {}，仅在扫描仪上：手机未记录任何点"};
inline constexpr Bilingual DataSavingPartlyRecorded{
    "Data saving to {}: some points were not recorded on the phone",
    "文件保存为 {}：部分点未记录到手机"};
// A run ended without the stop button.
inline constexpr Bilingual RunEndedByTheLostLink{
    "The link to the scanner was lost: the run {} has ended and is in the album. The scanner is "
    "stopped once it is back.",
    "与扫描仪的连接已断开：扫描 {} 已结束并已保存到项目列表。扫描仪恢复连接后将被停止。"};
}  // namespace text

// The colour-mode icon of a mode (0 RGB, 1 intensity, 2 monochrome, 3 height) in a language;
// empty for a mode outside 0..3.
inline std::string renderModeIcon(int mode, const std::string& language) {
    // Bilingual serves here for image paths instead of words. The mode is the index, so the order
    // of the rows must stay that of the mode numbers.
    static constexpr Bilingual Icons[] = {{"icon/RGB", "icon/rgb_zh"},
                                          {"icon/Intensity", "icon/intensity_zh"},
                                          {"icon/Mono8", "icon/mono8_zh"},
                                          {"icon/AxisY", "icon/axis_zh"}};
    // Keeps -1 or 4 from reading outside the array. The upper bound is written by hand, so a fifth
    // icon would stay out of reach until it is raised.
    if (mode < 0 || mode > 3) return {};
    // Only "zh" selects the Chinese image: mode 1 gives "icon/intensity_zh" for it and
    // "icon/Intensity" for any other language, even an unknown one, where textFor would return
    // nothing.
    return language == "zh" ? Icons[mode].zh : Icons[mode].en;
}

// The scanner holds the RTK fields the settings page sent, or not.
inline constexpr Bilingual RtkSettingsConfirmed{"Success", "成功"};
// This pair and the constants after it lie in tervalo::ui itself, so they are used without the
// text:: prefix that Connected and its neighbours need.
inline constexpr Bilingual RtkSettingsNotConfirmed{"Failed", "失败"};

// Field survey: control points, the RTK page, the sub-camera.
inline constexpr Bilingual SettingControlPoint{"Setting Control Point...", "正在设置控制点中..."};
inline constexpr Bilingual DeletingControlPoint{"Deleting Control Point...", "正在删除控制点中..."};
// Promises that the list is as it was, so it suits only a command that failed before the list was
// altered.
inline constexpr Bilingual ControlPointNotSent{"Control point command not sent, list unchanged",
                                               "控制点命令未发送,列表未改变"};
inline constexpr Bilingual RtkIncomplete{"Info incompelete", "信息不完整"};
// Kept apart from RtkIncomplete: there a field is missing, here the fields hold characters that
// are not accepted, and the user has to correct something different.
inline constexpr Bilingual RtkStringError{"String Error", "包含错误字符"};
inline constexpr Bilingual RtkModifying{"Modyfying RTK Config", "正在修改RTK配置"};
inline constexpr Bilingual RtkRewriteFailed{"RTK Config rewrite failed,Retry.",
                                            "RTK配置修改失败,请重试."};
// Concerns reading the configuration, where RtkRewriteFailed concerns changing it. An unreadable
// reply does not say whether the scanner's settings changed.
inline constexpr Bilingual RtkReplyUnreadable{"RTK Config read failed,Retry.",
                                              "RTK配置读取失败,请重试."};
// States two things at once, the failed photos and the end of the series, so it is true only when
// the continuous shot has really been stopped.
inline constexpr Bilingual SubCameraStopped{"Sub-camera photos failed, continuous shot stopped",
                                            "子相机拍照失败,连拍已停止"};

// The album's, the saved-run viewer's and the crop's texts.
inline constexpr Bilingual AlbumLoading{"Loading", "数据加载中"};
// AlbumEmpty and AlbumLoading repeat the pairs that ElementTexts gives the phone and scanner
// status rows. A language switch writes those starting texts, whatever the album showed in the
// rows before.
inline constexpr Bilingual AlbumEmpty{"Empty", "无文件"};
// The two languages differ in content: the Chinese also asks the user to connect the device, the
// English only says that the album is not available.
inline constexpr Bilingual DeviceAlbumNotAvailable{"Device Album Not Available",
                                                   "设备未连接，请连接设备后查看"};
// A single device row's delete is shown in the language; the other deletes show the English
// text in both languages.
inline constexpr Bilingual DeletingRow{"Deleting", "删除中"};
// A bare character array and not a Bilingual, so it cannot be passed where a pair is expected and
// be translated by mistake.
inline constexpr char DeletingAnyLanguage[] = "Deleting";
// Reads like RtkSettingsConfirmed in English, but the Chinese says that saving succeeded, so the
// two are not interchangeable.
inline constexpr Bilingual CropSaved{"Success", "保存成功"};
inline constexpr Bilingual CropSaveFailed{"Fail", "保存失败"};
inline constexpr Bilingual CropInside{"CropInside", "裁掉内部"};
// The other state of the crop button. The row for filealbumviewercropinvert in ElementTexts holds
// the CropInside wording, so a language switch writes that one even if this text was showing.
inline constexpr Bilingual CropOutside{"CropOutside", "裁掉外部"};

// Cloud upload: the ends of an upload.
inline constexpr Bilingual UploadComplete{"Upload Compelete,Link Copy to Clipboard.",
                                          "上传完成，将链接复制到粘贴板."};
// Of the three endings this is the one that does not speak of a copied link. UploadPathFail is the
// middle case, where the points can already be reached.
inline constexpr Bilingual UploadFail{"Upload Fail,Check the NetWork.",
                                      "上传失败，请检查网络连接."};
// The points are in the cloud (the link is copied) but the path record file is not.
inline constexpr Bilingual UploadPathFail{
    "Points Uploaded, Path Upload Fail,Link Copy to Clipboard.",
    "点云已上传，轨迹上传失败，已将链接复制到粘贴板."};

}  // namespace tervalo::ui
