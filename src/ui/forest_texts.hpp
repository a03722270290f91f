/*
 * Each constant pairs an English text with its Chinese one for naming tags, writing the tag file
 * and importing tag lists; a {} is the place of the one value given along with the text.
 */
#pragma once

#include "ui/language.hpp"

// The forest screens' messages in both languages.
namespace tervalo::ui::text {

inline constexpr Bilingual TagNameEmpty{"Enter a tag name", "请输入标注名称"};
inline constexpr Bilingual TagNameComma{"A tag name cannot hold a comma", "标注名称不能包含逗号"};
inline constexpr Bilingual TagNameLineBreak{"A tag name cannot hold a line break",
                                            "标注名称不能包含换行"};
// {}: the file's error.
inline constexpr Bilingual TagFileUnwritten{"The tag file could not be written: {}",
                                            "标注文件无法写入: {}"};
// Both languages carry the {}, so the value appears whichever one is chosen.
inline constexpr Bilingual TagFileWritten{"Tags exported: {}", "标注已导出: {}"};
inline constexpr Bilingual TagExportNoRun{"Start a run before exporting tags",
                                          "请先开始扫描再导出标注"};
// {}: why the list was refused.
inline constexpr Bilingual TagListRefused{"The tag list was not imported: {}",
                                          "标签列表未导入: {}"};
// The value is passed as a string, so a count has to be turned into text first.
inline constexpr Bilingual TagListImported{"Tag list imported: {} names",
                                           "标签列表已导入: {} 个名称"};

}  // namespace tervalo::ui::text
