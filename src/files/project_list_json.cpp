/*
 * Converts the run list to compact JSON text and back. Writing appends every member by hand in a
 * fixed order; reading parses the whole text into a tree whose floating-point type is float, and
 * ListReader then walks it from the root through each entry to the camera components. The walk
 * extends a path string as it descends, so the first mismatch yields one message naming the exact
 * member, and the partly filled list is then discarded.
 */
#include "files/project_list_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>

#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "logging/logger.hpp"

namespace tervalo::files {

namespace {

// Numbers are parsed straight to float (strtof): parsing to double and rounding that to float
// rounds twice and misses the float for a few shortest texts (7.038531e-26 is one).
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// Decoding changes the text only where bytes were invalid, so a difference from the input is the
// test for damage. The repaired copy is what gets logged and written.
void appendText(std::string& out, std::string_view text, std::string_view field) {
    const std::string valid =
        decodeUtf8Lossy(reinterpret_cast<const std::byte*>(text.data()), text.size());
    if (valid != text) {
        logging::error("[SaveDataError] " + std::string(field) +
                       " is not valid UTF-8, written with U+FFFD : " + valid);
    }
    appendJsonString(out, valid);
}

void appendNumber(std::string& out, float value, std::string_view entry) {
    // JSON has no notation for NaN or infinity; writing one would make the whole file unreadable
    // at the next load.
    if (!std::isfinite(value)) {
        logging::error("[SaveDataError] camera value of " + std::string(entry) +
                       " is not a finite number, written as 0");
        value = 0;
    }
    // "-0" would read back as the integer 0; the sign of a zero means nothing for a camera.
    if (value == 0) value = 0;
    // The shortest form of a float stays well below 32 characters: -1.1754944e-38 takes 14.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Names are appended without escaping, so they must be plain literals free of quotes and
// backslashes.
void appendMembers(std::string& out, std::initializer_list<std::pair<const char*, float>> members,
                   std::string_view entry) {
    out += '{';
    bool first = true;
    for (const auto& [name, value] : members) {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += name;
        out += "\":";
        appendNumber(out, value, entry);
    }
    out += '}';
}

// The words for the "but got" half of an error. is_number covers signed, unsigned and floating
// values alike; null falls through to the library's own type name.
std::string describe(const Json& value) {
    if (value.is_number()) return "a number";
    if (value.is_string()) return "a string";
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    if (value.is_boolean()) return "a boolean";
    return value.type_name();
}

// Reads the members it knows; the first one of the wrong type stops it, and the reason names
// that member's path.
class ListReader {
public:
    const std::string& error() const { return error_; }

    bool readList(const Json& root, std::vector<FileData>& list) {
        if (!expect(root.is_object(), "the list", "an object", root)) return false;
        const Json* entries = member(root, "fileDataList");
        // An object without the member, such as {}, is accepted as an empty list.
        if (!entries) return true;
        if (!expect(entries->is_array(), "fileDataList", "an array", *entries)) return false;
        list.reserve(entries->size());
        for (size_t i = 0; i < entries->size(); ++i) {
            // The entry is appended first and filled in place, so a failure leaves it half read in
            // `list`; the caller must not use the list after false.
            if (!readEntry((*entries)[i], "fileDataList[" + std::to_string(i) + "]",
                           list.emplace_back())) {
                return false;
            }
        }
        return true;
    }

private:
    // Passes `ok` through so that checks can be chained, and sets the error only on failure. As
    // every caller stops at the first false, the message is never overwritten by a later one.
    bool expect(bool ok, const std::string& path, const char* expected, const Json& got) {
        if (!ok) error_ = path + ": expected " + expected + " but got " + describe(got);
        return ok;
    }

    static const Json* member(const Json& object, const char* name) {
        const auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    }

    bool readText(const Json& object, const char* name, const std::string& path, std::string& out) {
        const Json* value = member(object, name);
        if (!value) return true;
        // The type is checked before get, which throws on a mismatch; the walk runs outside the
        // try block that surrounds the parse.
        if (!expect(value->is_string(), path + "." + name, "a string", *value)) return false;
        out = value->get<std::string>();
        return true;
    }

    bool readNumber(const Json& object, const char* name, const std::string& path, float& out) {
        const Json* value = member(object, name);
        if (!value) return true;
        if (!expect(value->is_number(), path + "." + name, "a number", *value)) return false;
        // Integers are stored as such in the tree and converted here, so 3 and 3.0 both read as
        // 3.0f.
        out = value->get<float>();
        return true;
    }

    // `out` stays null when the member is missing.
    bool readObject(const Json& object, const char* name, const std::string& path,
                    const Json*& out) {
        out = member(object, name);
        // A missing member passes without being dereferenced; the caller tells it apart by the
        // null pointer.
        return !out || expect(out->is_object(), path + "." + name, "an object", *out);
    }

    bool readEntry(const Json& entry, const std::string& path, FileData& data) {
        if (!expect(entry.is_object(), path, "an object", entry)) return false;
        if (!readText(entry, "fileName", path, data.fileName) ||
            !readText(entry, "fileDuration", path, data.fileDuration)) {
            return false;
        }
        const Json* pos = nullptr;
        const Json* rot = nullptr;
        // Both objects are checked before any component is read, so an array in fileCameraRot is
        // reported ahead of a text in fileCameraPos.x.
        if (!readObject(entry, "fileCameraPos", path, pos) ||
            !readObject(entry, "fileCameraRot", path, rot)) {
            return false;
        }
        if (pos) {
            const std::string at = path + ".fileCameraPos";
            auto& p = data.fileCameraPos;
            if (!readNumber(*pos, "x", at, p.x) || !readNumber(*pos, "y", at, p.y) ||
                !readNumber(*pos, "z", at, p.z)) {
                return false;
            }
        }
        if (rot) {
            const std::string at = path + ".fileCameraRot";
            auto& r = data.fileCameraRot;
            if (!readNumber(*rot, "x", at, r.x) || !readNumber(*rot, "y", at, r.y) ||
                !readNumber(*rot, "z", at, r.z) || !readNumber(*rot, "w", at, r.w)) {
                return false;
            }
        }
        return true;
    }

    std::string error_;
};

}  // namespace

// The text is assembled directly because the tree type keeps members in a std::map, whose output
// would be sorted by name. An entry looks like
// {"fileName":"a","fileDuration":"00:05","fileCameraPos":{"x":1.5,"y":0,"z":-2},"fileCameraRot":{"x":0,"y":0,"z":0,"w":1}},
// and an empty list gives {"fileDataList":[]}.
std::string writeProjectListJson(const std::vector<FileData>& list) {
    std::string out = "{\"fileDataList\":[";
    for (size_t i = 0; i < list.size(); ++i) {
        const FileData& data = list[i];
        if (i > 0) out += ',';
        out += "{\"fileName\":";
        appendText(out, data.fileName, "fileName");
        out += ",\"fileDuration\":";
        appendText(out, data.fileDuration, "fileDuration of " + data.fileName);
        out += ",\"fileCameraPos\":";
        const auto& pos = data.fileCameraPos;
        appendMembers(out, {{"x", pos.x}, {"y", pos.y}, {"z", pos.z}}, data.fileName);
        out += ",\"fileCameraRot\":";
        const auto& rot = data.fileCameraRot;
        appendMembers(out, {{"x", rot.x}, {"y", rot.y}, {"z", rot.z}, {"w", rot.w}}, data.fileName);
        out += '}';
    }
    out += "]}";
    return out;
}

ProjectListRead readProjectListJson(std::string_view text) {
    Json root;
    try {
        // Throws for malformed text and also for a number too large for a float; both derive from
        // Json::exception and become the returned reason.
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        return {std::nullopt, e.what()};
    }
    ListReader reader;
    std::vector<FileData> list;
    if (!reader.readList(root, list)) return {std::nullopt, reader.error()};
    return {std::move(list), {}};
}

}  // namespace tervalo::files
