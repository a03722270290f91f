/*
 * Cuts a byte stream that has no terminators into commands, then parses and describes them one at
 * a time. CommandSplitter::feed appends a read to what it kept, builds a Reader over the whole
 * buffer, and hands out pieces until one is incomplete; that rest waits for the next read. Reader
 * decides where a piece ends, while parseCommand decides whether it is well formed, so a malformed
 * piece still leaves the splitter and becomes Unknown later. Both rest on the same Vocabulary
 * table, which must agree with the field checks in parseArguments.
 */
#include "sim_commands.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "net/socket.hpp"

namespace tervalo::sim {

namespace {

using Kind = Command::Kind;

// How a command's arguments end (see CommandSplitter).
enum class Shape : uint8_t { Word, Integers, Counted, FreeText };

// Word and Counted entries leave fields at 0, as their ends are found without it.
struct Syntax {
    std::string_view keyword;
    Kind kind;
    Shape shape;
    int fields = 0;  // Integers, FreeText: the fields after the keyword
};

// No keyword is a prefix of another, so at most one matches at a position.
constexpr Syntax Vocabulary[] = {
    {"START/", Kind::Start, Shape::FreeText, 4},
    {"KILLPROC", Kind::KillProc, Shape::Word},
    {"UNBIND", Kind::Unbind, Shape::Word},
    {"FILELIST", Kind::FileList, Shape::Word},
    {"RENAME/", Kind::Rename, Shape::FreeText, 2},
    {"DELETEPACKAGE/", Kind::DeletePackage, Shape::FreeText, 1},
    {"DELETEALLPACKAGE", Kind::DeleteAllPackage, Shape::Word},
    {"SCANMODE/", Kind::ScanMode, Shape::Integers, 1},
    {"SCRS", Kind::SubCamRecStart, Shape::Word},
    {"SCRE", Kind::SubCamRecEnd, Shape::Word},
    {"CT", Kind::SubCamShot, Shape::Word},
    {"ACP", Kind::AddControlPoint, Shape::Word},
    {"DCP/", Kind::DeleteControlPoint, Shape::Integers, 1},
    {"CPIC/", Kind::MoveControlPoint, Shape::Integers, 2},
    {"CSV/", Kind::ForestMarks, Shape::Counted},
    {"RTK/", Kind::RtkSettings, Shape::FreeText, 7},
    {"RTKC", Kind::RtkCheck, Shape::Word},
    {"Mesh/", Kind::MeshMode, Shape::FreeText, 3},
    {"ExitMesh", Kind::ExitMeshMode, Shape::Word},
    {"SONYOPT/S/", Kind::CameraOption, Shape::Integers, 1},
    {"SONYOPT/I/", Kind::CameraOption, Shape::Integers, 1},
};

constexpr size_t LongestAddress = 15;  // 255.255.255.255

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const Syntax* syntaxOf(std::string_view text) {
    for (const Syntax& s : Vocabulary) {
        if (text.starts_with(s.keyword)) return &s;
    }
    return nullptr;
}

std::string_view trimEnd(std::string_view text) {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Gives at least one field: empty text yields one empty field, and "a/" yields "a" and an empty
// one.
std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        fields.push_back(
            text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return fields;
        start = slash + 1;
    }
}

// Accepts plain digits alone. The digit test comes first because from_chars would take a leading
// minus; a number too large for long long gives no value rather than a clipped one.
std::optional<long long> integer(std::string_view text) {
    long long value = 0;
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Where the command that starts at a position ends, over one buffer of what has arrived.
struct Cut {
    enum class Status { Complete, Incomplete, Garbage } status;
    size_t end = 0;  // Complete, Garbage: one past the last byte; Incomplete: the size it needs,
                     // when known, else 0
};

// Looks up the keyword at each position once and remembers the answers of readsAsCommands, so
// look-ahead from many places does not repeat work. It holds a view, so the buffer must stay
// unchanged while a Reader is in use. clean_ has one entry more than the text, for the position at
// its end.
class Reader {
public:
    explicit Reader(std::string_view text)
        : text_(text), keywords_(text.size(), nullptr), clean_(text.size() + 1, -1) {
        for (size_t i = 0; i < text.size(); ++i) keywords_[i] = syntaxOf(text.substr(i));
        // Settles the later positions first, so that the free-text look-ahead below finds them
        // done and the recursion stays shallow.
        for (size_t i = text.size(); i-- > 0;) {
            if (keywords_[i]) readsAsCommands(i);
        }
    }

    size_t skipBlanks(size_t at) const {
        while (at < text_.size() && isBlank(text_[at])) ++at;
        return at;
    }

    // The command at a position that is not blank.
    Cut at(size_t pos) {
        if (const Syntax* s = keywords_[pos]) {
            const size_t args = pos + s->keyword.size();
            switch (s->shape) {
                case Shape::Word:
                    return complete(args);
                case Shape::Integers:
                    return integers(args, s->fields);
                case Shape::Counted:
                    return counted(args);
                case Shape::FreeText:
                    return freeText(args, s->fields);
            }
        }
        // Must come before the garbage case: "KILLP" at the end of the buffer may still become
        // KILLPROC, and would otherwise be handed out as Unknown.
        if (isKeywordCutShort(pos)) return {Cut::Status::Incomplete};
        if (isDigit(text_[pos])) return bind(pos);
        return garbage(pos);
    }

    // True when the text from a position on is commands and blanks only, the last one perhaps
    // still coming.
    bool readsAsCommands(size_t pos) {
        pos = skipBlanks(pos);
        if (clean_[pos] >= 0) return clean_[pos] == 1;
        bool clean = true;
        if (pos < text_.size()) {
            const Cut cut = at(pos);
            // An incomplete tail counts as clean, since it may yet become a command: "KILLPROC
            // STA" reads as commands, while one piece of garbage anywhere makes the answer false.
            clean = cut.status == Cut::Status::Incomplete ||
                    (cut.status == Cut::Status::Complete && readsAsCommands(cut.end));
        }
        clean_[pos] = clean ? 1 : 0;
        return clean;
    }

private:
    static Cut complete(size_t end) { return {Cut::Status::Complete, end}; }

    bool isKeywordCutShort(size_t pos) const {
        // rest runs to the end of the buffer, so this can hold only near the tail: "UNB"
        // qualifies, "UNBX" does not.
        const std::string_view rest = text_.substr(pos);
        return std::any_of(std::begin(Vocabulary), std::end(Vocabulary), [&](const Syntax& s) {
            return s.keyword.size() > rest.size() && s.keyword.starts_with(rest);
        });
    }

    // Integers separated by "/"; a malformed one ends where the form breaks and parses as Unknown.
    Cut integers(size_t at, int fields) const {
        // "CPIC/3/4CT" ends before CT. "CPIC/3" at the end of the buffer waits for its second
        // field, but "CPIC/3X" is cut before X and fails the field count later. Once the last
        // field has a digit, the end of the buffer ends the command.
        for (int f = 0; f < fields; ++f) {
            if (f > 0) {
                if (at == text_.size()) return {Cut::Status::Incomplete};
                if (text_[at] != '/') return complete(at);
                ++at;
            }
            const size_t start = at;
            while (at < text_.size() && isDigit(text_[at])) ++at;
            if (at == start)
                return at == text_.size() ? Cut{Cut::Status::Incomplete} : complete(at);
        }
        return complete(at);
    }

    Cut counted(size_t at) const {
        const size_t start = at;
        while (at < text_.size() && isDigit(text_[at])) ++at;
        // More digits of the count may still come, so even a finished-looking number waits here
        // until another byte follows.
        if (at == text_.size()) return {Cut::Status::Incomplete};
        const auto n = integer(text_.substr(start, at - start));
        // Rejecting a count above MaxPending also keeps the sum below from overflowing. The piece
        // then ends after the digits and parses as Unknown.
        if (!n || text_[at] != '/' || *n > static_cast<long long>(CommandSplitter::MaxPending)) {
            return complete(at);
        }
        // For "CSV/5/ab" at position 0, at is 5 and end is 11; with 8 bytes present, 11 goes back
        // as the size to wait for.
        const size_t end = at + 1 + static_cast<size_t>(*n);
        if (end > text_.size()) return {Cut::Status::Incomplete, end};
        return complete(end);
    }

    Cut freeText(size_t args, int fields) {
        size_t end = text_.size();
        // Takes the earliest keyword from which the rest is clean: in "RENAME/a/bKILLPROC" that is
        // KILLPROC at position 10. When called from the constructor, the answers for later
        // keywords are already stored.
        for (size_t q = args; q < text_.size(); ++q) {
            if (keywords_[q] && readsAsCommands(q)) {
                end = q;
                break;
            }
        }
        const auto slashes = std::count(text_.begin() + static_cast<std::ptrdiff_t>(args),
                                        text_.begin() + static_cast<std::ptrdiff_t>(end), '/');
        // Only a piece that runs to the end of the buffer can wait; a keyword behind it closes it
        // however few fields it has. "START/room/1/2" has two slashes after the keyword and needs
        // three. The second test covers one-field commands such as "DELETEPACKAGE/", which need no
        // slash but have no text yet.
        if (end == text_.size() && (slashes < fields - 1 || end == args)) {
            return {Cut::Status::Incomplete};
        }
        return complete(end);
    }

    // The bind message: a dotted address, then the app version and "1".
    Cut bind(size_t pos) {
        size_t at = pos;
        while (at < text_.size() && (isDigit(text_[at]) || text_[at] == '.')) ++at;
        if (at - pos > LongestAddress) return garbage(pos);
        if (at == text_.size()) return {Cut::Status::Incomplete};
        if (text_[at] != '/') return garbage(pos);
        // There is no keyword to skip, so the address counts as the first of three fields and two
        // slashes are needed.
        return freeText(pos, 3);
    }

    Cut garbage(size_t pos) const {
        // Starting one byte on means garbage uses up at least that byte, which keeps feed's loop
        // moving. The scan stops at a keyword cut short too: "xxKILL" gives "xx" and leaves "KILL"
        // to be completed.
        size_t at = pos + 1;
        while (at < text_.size() && !keywords_[at] && !isKeywordCutShort(at)) ++at;
        return {Cut::Status::Garbage, at};
    }

    std::string_view text_;
    std::vector<const Syntax*> keywords_;  // the keyword that starts at each position
    std::vector<int8_t> clean_;            // readsAsCommands: -1 not known yet, 0, 1
};

// Checks the fields by kind and copies them into the command, since the views point into the
// caller's text. Whatever fails its check falls through to the Unknown command at the end.
Command parseArguments(const Syntax& s, std::string_view args) {
    const std::vector<std::string_view> fields = splitFields(args);
    const auto make = [&](std::vector<std::string_view> values) {
        Command c{s.kind, {}};
        for (const std::string_view v : values) c.args.emplace_back(v);
        return c;
    };
    const auto allIntegers = [](auto first, auto last) {
        return std::all_of(first, last, [](std::string_view f) { return integer(f).has_value(); });
    };
    switch (s.kind) {
        case Kind::Start:
            if (fields.size() == 4 && !fields[0].empty() &&
                allIntegers(fields.begin() + 1, fields.end())) {
                return make(fields);
            }
            break;
        case Kind::Rename:
            if (fields.size() == 2 && !fields[0].empty() && !fields[1].empty()) return make(fields);
            break;
        case Kind::DeletePackage: {
            std::vector<std::string_view> names;
            // Drops empty names wherever they stand, so "a//b/" gives a and b.
            std::copy_if(fields.begin(), fields.end(), std::back_inserter(names),
                         [](std::string_view f) { return !f.empty(); });
            if (!names.empty()) return make(names);
            break;
        }
        case Kind::RtkSettings:
        case Kind::MeshMode:
            // The number of fields is all that is checked, so empty ones pass and keep their
            // positions for describe.
            if (fields.size() == static_cast<size_t>(s.fields)) return make(fields);
            break;
        case Kind::CameraOption:
            if (fields.size() == 1 && integer(fields[0])) {
                return make({s.keyword.substr(8, 1), fields[0]});  // "SONYOPT/S/" gives S
            }
            break;
        default:  // the other integer commands
            if (fields.size() == static_cast<size_t>(s.fields) &&
                allIntegers(fields.begin(), fields.end())) {
                return make(fields);
            }
            break;
    }
    return {};
}

}  // namespace

std::vector<std::string> CommandSplitter::feed(std::string_view read) {
    pending_.append(read);
    std::vector<std::string> commands;
    // Spares a full scan of the buffer for each piece of a long CSV payload.
    if (pending_.size() < needed_) return commands;
    needed_ = 0;
    Reader reader(pending_);
    size_t pos = 0;
    while ((pos = reader.skipBlanks(pos)) < pending_.size()) {
        const Cut cut = reader.at(pos);
        if (cut.status == Cut::Status::Incomplete) {
            needed_ = cut.end;
            break;
        }
        // Copies the piece, because pending_ is erased below; erasing inside the loop would shift
        // the bytes under the reader.
        commands.push_back(pending_.substr(pos, cut.end - pos));
        pos = cut.end;
    }
    pending_.erase(0, pos);
    // The size counted from the old start of the buffer, so the erased part comes off.
    // "CTCSV/5/ab" needs 13 bytes; after CT is erased, 11 remain to wait for. An unknown size
    // stays 0, and the next read is scanned at once.
    needed_ = needed_ > pos ? needed_ - pos : 0;
    if (pending_.size() > MaxPending) {
        commands.push_back(std::move(pending_));
        // A moved-from string has unspecified contents, so it is emptied explicitly.
        pending_.clear();
        needed_ = 0;
    }
    return commands;
}

Command parseCommand(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    const Syntax* s = syntaxOf(text);
    // Comes before trimEnd, which would shorten a payload ending in blanks and make its length
    // check fail.
    if (s && s->shape == Shape::Counted) {
        // CSV/n/payload, the payload exactly n bytes and kept as sent, blanks included.
        const std::string_view rest = text.substr(s->keyword.size());
        const size_t slash = rest.find('/');
        const auto n = integer(rest.substr(0, slash));
        if (!n || slash == std::string_view::npos) return {};
        const std::string_view payload = rest.substr(slash + 1);
        if (payload.size() != static_cast<size_t>(*n)) return {};
        return {Kind::ForestMarks, {std::string(payload)}};
    }
    text = trimEnd(text);
    if (s && s->shape == Shape::Word) {
        // The whole text must be the keyword, so "CTX" is Unknown although it starts with CT.
        return text == s->keyword ? Command{s->kind, {}} : Command{};
    }
    // No keyword ends in a blank, so trimming cannot have cut into it and substr stays in range.
    if (s) return parseArguments(*s, text.substr(s->keyword.size()));

    const std::vector<std::string_view> fields = splitFields(text);
    // Without a keyword, the text can only be a bind; its last two fields need to be non-empty,
    // nothing more.
    if (fields.size() == 3 && net::Endpoint::parse(fields[0], 0) && !fields[1].empty() &&
        !fields[2].empty()) {
        return {Kind::Bind,
                {std::string(fields[0]), std::string(fields[1]), std::string(fields[2])}};
    }
    return {};
}

std::string describe(const Command& command, std::string_view text) {
    constexpr std::string_view Masked = "***";
    // secret holds indexes into args, counted from 0 after the keyword. Masking precedes
    // printable, so the shortening applies to the masked line.
    const auto join = [&](std::string_view keyword, std::vector<size_t> secret) {
        std::string out(keyword);
        for (size_t i = 0; i < command.args.size(); ++i) {
            if (i > 0) out += '/';
            const bool hide = std::find(secret.begin(), secret.end(), i) != secret.end();
            out += hide ? std::string(Masked) : command.args[i];
        }
        return printable(out);
    };
    switch (command.kind) {
        case Kind::RtkSettings:
            return join("RTK/", {1, 6});  // the Wi-Fi and the caster passwords
        case Kind::MeshMode:
            return join("Mesh/", {1});
        case Kind::ForestMarks:
            // Gives the payload's full byte count, even when printable shortens the payload
            // itself.
            return "CSV/" + std::to_string(command.args[0].size()) + "/" +
                   printable(command.args[0]);
        default:
            return printable(text);
    }
}

std::string printable(std::string_view text) {
    constexpr size_t Longest = 80;
    std::string out;
    for (const char c : text.substr(0, Longest)) {
        // Works on bytes, so a two-byte UTF-8 letter becomes two dots. Bytes above 0x7f fail one
        // of the two tests whether char is signed or not.
        out.push_back(c >= 0x20 && c < 0x7f ? c : '.');
    }
    // Text of 81 bytes gives 80 characters and the dots, 83 in all.
    if (text.size() > Longest) out += "...";
    return out;
}

}  // namespace tervalo::sim
