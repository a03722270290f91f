#pragma once

#include <span>
#include <string>

namespace tervalo::ui {

// One fixed element text in the two interface languages.
struct ElementText {
    const char* element;
    const char* en;
    const char* zh;
};

// The fixed texts a language switch writes, in the order they are written.
inline constexpr ElementText ElementTexts[] = {
    {"alertlabel", "Warning!", "警告!"},
    {"mainindexstartbtn", "START", "开始扫描"},
    {"mainindexfilebtnlabel", "Album", "项目列表"},
    {"viewerstatusstoragetitle", "Storage : ", "手机空间 : "},
    {"viewerstatustemperaturetitle", "Temperature : ", "设备温度 : "},
    {"viewerstatussdtitle", "SD Status : ", "SD卡状态 : "},
    {"viewerstatuslidartitle", "Lidar Status : ", "雷达状态 : "},
    {"viewerstatuscameratitle", "Camera Status : ", "相机状态 : "},
    {"viewerstatuscameralabel", "---", "---"},
    {"viewerstatuslidarlabel", "---", "---"},
    {"viewerstatussdlabel", "---", "---"},
    {"viewersizelabel", "S\nI\nZ\nE", "点\n云\n大\n小"},
    {"viewerdeletetextlabel", "Clear the display pointcloud?", "是否清空当前显示的点云?"},
    {"viewerdeleteconfirmyes", "YES", "是"},
    {"viewerdeleteconfirmno", "NO", "否"},
    {"viewersetcontrolpointbtn", "Set Point", "添加控制点"},
    {"viewersidebardisplaybtn", "DISPLAY", "显示"},
    {"viewersidebarconnectbtn", "SETTINGS", "机器设置"},
    {"viewersidebarrtkbtn", "RTK", "RTK设置"},
    {"viewersidebaraboutbtn", "ABOUT", "关于"},
    {"viewersidebardisplayalphalabel", "alpha", "透明度"},
    {"viewersidebardisplaycameralabel", "Camera", "相机视角"},
    {"viewersidebardisplayfovlabel", "FOV", "视场角"},
    {"viewersidebardisplayeffectlabel", "Effect", "显示效果"},
    {"viewersidebardisplaypreviewlabel", "Preview Display", "预览设置"},
    {"viewersidebardisplaypointlimitlabel", "preview cache", "预览缓存"},
    {"viewersidebarpreviewcachelowbtn", "low", "低"},
    {"viewersidebarpreviewcachemidbtn", "mid", "中"},
    {"viewersidebarpreviewcachehighbtn", "high", "高"},
    {"viewersidebardisplaypointlimitunitlabel", "mio", "百万"},
    {"viewersidebardisplayresolutionlabel", "resolution", "点间隔"},
    {"viewersidebardisplayresolutionunitylabel", "cm", "厘米"},
    {"viewersidebarfovcustom", "custom", "自定义"},
    {"viewersidebarsettingscontinueshotlabel", "auto shoot", "自动拍摄"},
    {"viewersidebarsettingscameralabel", "Camera", "外置相机"},
    {"viewersidebarsettingslinklabel", "Link", "链接"},
    {"linkdevice", "connect", "连接"},
    {"linkdisconnect", "disconnect", "断开连接"},
    {"viewersidebarscanmodeout", "outdoor", "户外模式"},
    {"viewersidebarscanmodede", "degenerate", "退化模式"},
    {"viewersidebarscanmodein", "normal", "常规模式"},
    {"viewersidebarsettingsdeviceconnectionlabel", "device connection", "设备连接"},
    {"viewersidebarsettingsstatuslabel", "status : ", "设备连接状态 :"},
    {"viewersidebarsettingslidarlabel", "Li-DAR", "激光雷达"},
    {"viewersidebarsettingsscanmodelabel", "scan mode", "扫描模式"},
    {"viewersidebarsettingsstoragelabel", "Storage", "数据存储"},
    {"viewersidebarsettingssaveonmobilelabel", "save on mobile", "存储在本地"},
    {"viewersidebarsettingscustomfilenamelabel", "custom filename", "自定义文件名"},
    {"viewersidebarsettingsrawsavelabel", "raw save", "保存BAG文件"},
    {"viewersidebaraboutmodellabel", "model", "设备型号"},
    {"viewersidebaraboutdeviceinfolabel", "device info", "设备信息"},
    {"viewersidebaraboutfirmwareversionlabel", "firmware version", "固件版本"},
    {"viewersidebaraboutappversionlabel", "APP version", "APP版本"},
    {"viewersidebaraboutwifistatuslabel", "Wi-Fi status", "Wifi状态"},
    {"viewersidebaraboutdevicebindstatus", "device bind status", "设备绑定状态"},
    {"savefileinfotitlelabel", "Saved File Name", "保存文件名称"},
    {"savefilenameinfotabconfirm", "Confirm", "确定"},
    {"savefilenameinfoalertlabel", "only letters numbers score and underscore are allowed",
     "只有字母,数字,和 _ -允许使用"},
    {"filealbumlidarfilelabel", "Device Album", "设备项目"},
    {"filealbummobilefilebtn", "Mobile Album", "本地项目"},
    {"filealbummultiselectlabel", "Select", "选择数据"},
    {"filealbumquitbtnlabel", "Back", "返回主界面"},
    {"filealbumlidarfilestatus", "Loading", "数据加载中"},
    {"filealbumlidarfilemodifylabel", "Modify Only", "只允许修改"},
    {"filealbummobilefilestatus", "Empty", "无文件"},
    {"filealbumviewercropinvert", "CropInside", "裁掉内部"},
    {"filealbumviewersidebareffectlabel", "Effect", "渲染"},
    {"filealbumviewersidebarcroplabel", "Crop", "裁剪点云"},
    {"filealbumsidebarsectiondeletebtn", "Edit", "编辑"},
    {"filealbumviewersidebaruploadlabel", "Upload", "上传"},
    {"filealbumviewersidebarsettingslabel", "Settings", "设置"},
    {"cutsectionexitmsglabel", "file modify,confirm?", "文件已修改，确认?"},
    {"cutsectionexitdiscard", "Discard", "放弃"},
    {"cutsectionexitsave", "Save", "保存"},
    {"cutsectionoptionmsglabel", "Save File", "保存文件"},
    {"cutsectionoptionsave", "Save", "覆盖原文件"},
    {"cutsectionoptionsaveasnew", "Save as copy", "另存为新文件"},
    {"uploadprocessmsglabel", "Uploading...", "上传中..."},
    {"viewerrtkstatuslatitudetitle", "Latitude : ", "纬度 : "},
    {"viewerrtkstatuslongitudetitle", "Longitude : ", "经度 : "},
    {"viewerrtkstatusaltitudetitle", "Altitude : ", "海拔 : "},
    {"viewerrtkstatusqualitytitle", "Quality : ", "精度 : "},
    {"viewerrtkstatusnumsvtitle", "Satellites : ", "卫星数 : "},
    {"viewermappingalertlabel", "Connection Error,shut down in  ", "连接异常，断开倒计时 "},
    {"managerquitbtnlabel", "back", "返回"},
    {"managertitlelabel", "Manager", "管理页面"},
    {"managersidelogbtn", "Log", "日志"},
    {"managerrtkwifilabel", "WiFi", "WiFi"},
    {"managerrtkwifissidlabel", "SSID", "SSID"},
    {"managerrtkwifipwdlabel", "Password", "密码"},
    {"managerrtkserverlabel", "Server", "服务端"},
    {"managerrtkserveriplabel", "Address : Port", "地址 : 端口"},
    {"managerrtkservermountpointlabel", "Mount point", "接入点"},
    {"managerrtkserverusernamelabel", "Username", "帐号"},
    {"managerrtkserverpasswordlabel", "Password", "密码"},
    {"managerrtksavebtn", "Save", "保存"},
    {"viewersidebardisplayforestscanmodelabel", "Annotate Mode", "标注模式"},
    {"viewersidebardisplayforestscanviewlabel", "enter annotate mode", "进入标注模式"},
    {"viewersidebardisplaycutplatwidthlabel", "cut plat width", "切面宽度"},
    {"viewersidebardisplayimportcustomtagslabel", "customize tags", "自定标签"},
    {"viewersidebarclippinglabel", "clipping", "裁切"},
    {"viewersidebardisplayimportcustomtagsbtn", "Import", "导入"},
    {"viewersidebarclipdislabel", "m", "米"},
    {"viewersidebardisplaycueplatwidthdislabel", "cm", "厘米"},
    {"viewerforestmodeoptionrotaionlabel", "Rotation", "旋转"},
    {"viewerforestmodeoptionscalelabel", " Scale", " 缩放"},
    {"customtagimportoptionselectfilelabel", "Tags Import...", "导入标签..."},
    {"customtagimportoptionselectbtn", "select", "选择"},
    {"customtagimportoptionconfirmbtn", "confirm", "确认"},
    {"viewersidebarsettingsdownsamplelabel", "down sample", "降采样"},
    {"mainindexmanagerbtn", "Manager", "管理页面"},
    {"logmanagermultiselectbtn", "Delete", "删除"},
    {"managerrtkrefreshbtn", "Refresh", "刷新"},
    {"viewersidebarmeshwifilabel", "WiFi", "WiFi"},
    {"viewersidebarmeshwifissidlabel", "ssid", "ssid"},
    {"viewersidebarmeshwifipwdlabel", "password", "密码"},
    {"viewersidebarmeshstaticiplabel", "static address", "静态地址"},
    {"viewersidebarmeshenterbtn", "Enter Mesh Mode", "进入Mesh模式"},
    {"viewersidebarmeshexitbtn", "Exit Mesh Mode", "退出Mesh模式"},
    {"viewersidebarmeshnetbtn", "MESH NET", "Mesh组网"},
    {"filealbumviewersidebarplanelabel", "Plane", "切面"},
    {"filealbumviewersidebarplanedislabel", "cm", "厘米"},
    {"viewersidebarclipnonebtn", "none", "无"},
    {"viewersidebarclipplanebtn", "plane", "平面"},
    {"viewersidebarclipsolidbtn", "solid", "立体"},
    {"viewersidebarofflinemappingendlabel", "offline mapping end", "离线停止扫描"},
    {"viewersidebarofflineautobtn", "automatic", "自动"},
    {"viewersidebarofflinemanualbtn", "manual", "手动"},
};

inline std::span<const ElementText> elementTexts() { return ElementTexts; }

// A text the controller writes while running, in both languages.
struct Bilingual {
    const char* en;
    const char* zh;
};

// The text for an interface language: English for "en", Chinese for "zh", nothing for any
// other value.
inline std::string textFor(const std::string& language, const std::string& en,
                           const std::string& zh) {
    if (language == "en") return en;
    if (language == "zh") return zh;
    return {};
}

// The colour-mode icon of a mode (0 RGB, 1 intensity, 2 monochrome, 3 height) in a language;
// empty for a mode outside 0..3.
inline std::string renderModeIcon(int mode, const std::string& language) {
    static constexpr Bilingual Icons[] = {{"icon/RGB", "icon/rgb_zh"},
                                          {"icon/Intensity", "icon/intensity_zh"},
                                          {"icon/Mono8", "icon/mono8_zh"},
                                          {"icon/AxisY", "icon/axis_zh"}};
    if (mode < 0 || mode > 3) return {};
    return language == "zh" ? Icons[mode].zh : Icons[mode].en;
}

// The album's, the saved-run viewer's and the crop's texts.
inline constexpr Bilingual AlbumLoading{"Loading", "数据加载中"};
inline constexpr Bilingual AlbumEmpty{"Empty", "无文件"};
inline constexpr Bilingual DeviceAlbumNotAvailable{"Device Album Not Available",
                                                   "设备未连接，请连接设备后查看"};
// A single device row's delete is shown in the language; the other deletes show the English
// text in both languages.
inline constexpr Bilingual DeletingRow{"Deleting", "删除中"};
inline constexpr char DeletingAnyLanguage[] = "Deleting";
inline constexpr Bilingual CropSaved{"Success", "保存成功"};
inline constexpr Bilingual CropSaveFailed{"Fail", "保存失败"};
inline constexpr Bilingual CropInside{"CropInside", "裁掉内部"};
inline constexpr Bilingual CropOutside{"CropOutside", "裁掉外部"};

}  // namespace tervalo::ui
