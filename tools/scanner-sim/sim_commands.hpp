#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::sim {

// One command from the app on the command connection. args are the "/"-separated fields after
// the keyword, as sent:
//   Bind                 A.B.C.D/V/1            {address, app version, "1"}
//   Start                START/name/s/d/m       {name, s, d, m}; s, d, m integers
//   Rename               RENAME/old/new         {old, new}
//   DeletePackage        DELETEPACKAGE/a[/b/]   the names, without the trailing empty field
//   ScanMode             SCANMODE/m             {m}
//   DeleteControlPoint   DCP/i                  {i}
//   MoveControlPoint     CPIC/a/b               {a, b}
//   ForestMarks          CSV/n/payload          {payload}; n is its byte count
//   RtkSettings          RTK/7 fields           the seven fields, empty ones kept
//   MeshMode             Mesh/net/pwd/addr      {net, pwd, addr}
//   CameraOption         SONYOPT/S/i, SONYOPT/I/i   {"S" or "I", i}
// The others (KILLPROC, UNBIND, FILELIST, DELETEALLPACKAGE, SCRS, SCRE, CT, ACP, RTKC, ExitMesh)
// take no arguments.
struct Command {
    enum class Kind {
        Bind,
        Start,
        KillProc,
        Unbind,
        FileList,
        Rename,
        DeletePackage,
        DeleteAllPackage,
        ScanMode,
        SubCamRecStart,
        SubCamRecEnd,
        SubCamShot,
        AddControlPoint,
        DeleteControlPoint,
        MoveControlPoint,
        ForestMarks,
        RtkSettings,
        RtkCheck,
        MeshMode,
        ExitMeshMode,
        CameraOption,
        Unknown,
    } kind = Kind::Unknown;
    std::vector<std::string> args;

    bool operator==(const Command&) const = default;
};

// Cuts the byte stream of the command connection into commands. The app sends each command as
// one write with no terminator, but writes merge on the way ("KILLPROCUNBIND") and a long one
// can arrive in pieces, so the cut is made by the vocabulary:
// - A command starts with its keyword, or with a dotted address for the bind message.
// - Keywords alone, and keywords followed by integer fields (SCANMODE, DCP, CPIC, SONYOPT), end
//   where their last digit does.
// - CSV ends after the byte count it announces; until those bytes are in, it waits.
// - The bind message, START, RENAME, DELETEPACKAGE, RTK and Mesh carry free text, so their end is
//   a guess: the first later keyword from which the rest of what has arrived reads as commands,
//   or else the end of what has arrived. A keyword inside a name ("SECTOR" holds "CT") does not
//   cut it, since "CTOR..." does not read as commands; a name cut by a read boundary is not
//   rejoined with the next read.
// - A command that cannot be complete yet (a keyword cut short, a START with fewer than four
//   fields, a CSV payload still coming) is kept for the next read.
// - Anything else up to the next keyword is handed out as it is, to be parsed as Unknown.
// Blanks and line ends between commands are skipped, so commands can be typed by hand.
class CommandSplitter {
public:
    // Adds one read and returns the commands it completes, in order.
    std::vector<std::string> feed(std::string_view read);
    // What is kept for the next read.
    const std::string& pending() const { return pending_; }

    // More than this kept back is handed out as it is.
    static constexpr size_t MaxPending = 1 << 20;

private:
    std::string pending_;
    size_t needed_ = 0;  // a CSV waits for this many bytes before the text is read again
};

Command parseCommand(std::string_view text);

// The command made safe and short for a log line, with its password fields masked.
std::string describe(const Command& command, std::string_view text);

// The text made safe and short for a log line.
std::string printable(std::string_view text);

}  // namespace tervalo::sim
