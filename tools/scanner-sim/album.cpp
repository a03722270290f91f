/*
 * Keeps a list of run names without duplicates and turns such a list into the strings that answer
 * a listing request. The list is searched by exact name. The reply builder holds no state: it
 * joins the names, groups them into writes, then puts the size in front and a mark at the end
 * where one is needed.
 */
#include "album.hpp"

#include <algorithm>
#include <cstdio>

namespace tervalo::sim {

namespace {

bool hasX(std::string_view text) { return text.find('x') != std::string_view::npos; }

}  // namespace

void Album::add(std::string name) {
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) {
        names_.push_back(std::move(name));
    }
}

bool Album::rename(std::string_view from, std::string to) {
    if (std::find(names_.begin(), names_.end(), from) == names_.end()) return false;
    if (from == to) return true;
    // Equal names have returned by now, as this would erase the very entry to be renamed. The
    // erase shifts elements, so the old name is searched for again below.
    std::erase(names_, to);  // the renamed run replaces one that had the new name
    *std::find(names_.begin(), names_.end(), from) = std::move(to);
    return true;
}

size_t Album::remove(const std::vector<std::string>& names) {
    const size_t before = names_.size();
    std::erase_if(names_, [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    });
    return before - names_.size();
}

std::vector<std::string> fakeRuns(size_t count) {
    std::vector<std::string> names;
    for (size_t i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "plotx_%03zu", i);
        names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> albumReplyWrites(const std::vector<std::string>& names, size_t maxWrite) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : "/") + name;
    const std::string preamble = std::to_string(text.size()) + "&";
    if (text.empty()) return {preamble + "x"};

    // The list text in pieces that each end after a "/" (the last at the end of the text).
    std::vector<std::string> chunks;
    // Two bytes are kept for a closing "&x". maxWrite is a target, not a limit: a name longer than
    // the room still goes out whole.
    const size_t firstRoom = maxWrite > preamble.size() + 2 ? maxWrite - preamble.size() - 2 : 1;
    for (size_t start = 0; start < text.size();) {
        const size_t slash = text.find('/', start);
        const size_t end = slash == std::string::npos ? text.size() : slash + 1;
        const std::string_view piece(text.data() + start, end - start);
        const size_t room = chunks.size() <= 1 ? firstRoom : maxWrite;
        const bool fits = !chunks.empty() && chunks.back().size() + piece.size() <= room;
        const bool needsX = chunks.size() > 1 && !hasX(chunks.back());
        if (fits || needsX) {
            chunks.back() += piece;
        } else {
            chunks.emplace_back(piece);
        }
        start = end;
    }
    if (chunks.size() > 1 && !hasX(chunks.back())) {
        chunks[chunks.size() - 2] += chunks.back();
        chunks.pop_back();
    }
    // With the names a and b the text is "a/b", so the single write is "3&a/b&x"; the count leaves
    // out the mark.
    chunks.front() = preamble + chunks.front() + (hasX(chunks.front()) ? "" : "&x");
    return chunks;
}

}  // namespace tervalo::sim
