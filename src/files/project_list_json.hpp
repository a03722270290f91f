#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_data.hpp"

namespace tervalo::files {

// The project list's text: the UTF-8 JSON object {"fileDataList":[...]} with every entry's
// members fileName, fileDuration, fileCameraPos {x,y,z} and fileCameraRot {x,y,z,w}, in that
// order, without whitespace. Each number has the fewest digits that read back as the same 32-bit
// float (a negative zero is written 0). A number that is not finite is written as 0, and a text
// that is not valid UTF-8 with U+FFFD for its bad bytes; both are logged.
std::string writeProjectListJson(const std::vector<FileData>& list);

struct ProjectListRead {
    std::optional<std::vector<FileData>> list;  // nothing when the text is not a project list
    std::string error;                          // why not
};

// Reads any valid JSON text of that shape: members in any order, whitespace, integers, unknown
// members (ignored). A missing member reads as empty text or zero. Anything else is refused with
// the reason: not JSON (an empty or cut-off text), a member of the wrong type
// ("fileDataList[2].fileCameraPos.x: expected a number but got a string"), or a number beyond
// the range of a float (1e39), which no float member can hold.
ProjectListRead readProjectListJson(std::string_view text);

}  // namespace tervalo::files
