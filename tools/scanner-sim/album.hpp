#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::sim {

// The runs stored on the scanner's card, in the order they were saved.
class Album {
public:
    // A name already there is kept once, where it was.
    void add(std::string name);
    // False when there is no run of that name.
    bool rename(std::string_view from, std::string to);
    // Returns how many of the names were there.
    size_t remove(const std::vector<std::string>& names);
    void clear() { names_.clear(); }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
};

// The runs a card filled by earlier sessions holds: plotx_001, plotx_002, ... (their "x" is
// explained at albumReplyWrites).
std::vector<std::string> fakeRuns(size_t count);

// The answer to FILELIST, as the writes to send with a pause between them. The list text is the
// names joined by "/"; the first write starts with its byte count and "&".
//
// The app takes a read as part of an album only when it contains an "x" (the letter no other
// reply has), so:
// - Writes are cut between names, and a continuation write without an "x" takes more names
//   until it has one; a last one without any joins the write before it.
// - A first write whose names hold no "x" ends with "&x": the app reads the list from the
//   second "&"-part only, so the mark is not taken for a name. An empty album is "0&x".
// - Names with an "x" make long lists split well, which is why the fake runs carry one.
std::vector<std::string> albumReplyWrites(const std::vector<std::string>& names,
                                          size_t maxWrite = 1000);

}  // namespace tervalo::sim
