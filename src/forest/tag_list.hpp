#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::forest {

// A tag list file larger than this is refused: a list of species or plot numbers is a few
// kilobytes, and the whole file is read into memory and turned into buttons.
inline constexpr size_t MaxTagListBytes = 64 * 1024;

// The names of a tag list file, or why the file is refused (the refusal's text is the user's).
struct TagListRead {
    std::vector<std::string> names;
    std::string error;  // empty when `names` holds the list
    bool ok() const { return error.empty(); }
};

// Splits a tag list file into names: every line at every comma, in order. A byte-order mark is
// skipped, "\r" is stripped (files saved on Windows), and empty pieces (blank lines, a trailing
// comma) are dropped so that no button has an empty name. Blanks around a name are kept as
// written. A file that is not UTF-8, is over MaxTagListBytes, or holds no name is refused.
TagListRead parseTagList(std::string_view bytes);

// The stored form of a list of texts: {"stringList":[...]} with no blanks between tokens.
std::string stringListJson(const std::vector<std::string>& list);
// Reads that form back; nothing (and the parser's text in `error`) when it is not one.
std::optional<std::vector<std::string>> parseStringListJson(std::string_view text,
                                                            std::string& error);

// The paths of the last imported tag lists, oldest first; at most four, repeats allowed.
class TagHistory {
public:
    static constexpr size_t Capacity = 4;

    TagHistory() = default;
    explicit TagHistory(const std::vector<std::string>& paths);

    void push(const std::string& path);
    std::vector<std::string> paths() const { return {paths_.begin(), paths_.end()}; }
    size_t size() const { return paths_.size(); }

private:
    std::deque<std::string> paths_;
};

}  // namespace tervalo::forest
