/*
 * Checks that the phone's list of control points and the scanner's stay the same through adds,
 * deletes and moves, and that a failed operation alters neither. The list under test sends through
 * three callbacks, and ScannerList answers them by editing a list of its own, so comparing the
 * identities on both sides shows any drift. Time is passed in as plain milliseconds, which lets
 * the tests step to either side of the lock on adding without waiting.
 */
#include "survey/control_point_list.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tervalo::survey {
namespace {

// A scanner that keeps its own list the way the commands describe it, and can refuse sends.
struct ScannerList {
    std::vector<std::string> points;  // the DT of each point the phone asked for, in order
    std::vector<std::string> sent;
    // Makes each command return false before it records or changes anything, like a send that
    // never left the phone.
    bool refuse = false;
    // The add command carries no identity, so the scanner's side takes it from here; addAt sets it
    // to the text of the number it hands to the list.
    std::string nextDT;

    // The callbacks hold this object's address, so it must outlive the list and stay in place;
    // each test declares it before the list.
    ControlPointList::Commands commands() {
        return {[this] {
                    if (refuse) return false;
                    sent.push_back("ACP");
                    points.push_back(nextDT);
                    return true;
                },
                [this](int i) {
                    if (refuse) return false;
                    sent.push_back("DCP/" + std::to_string(i));
                    // The index is not checked here, and one outside points would be undefined
                    // behaviour, so the list has to reject it before sending.
                    points.erase(points.begin() + i);
                    return true;
                },
                [this](int from, int to) {
                    if (refuse) return false;
                    sent.push_back("CPIC/" + std::to_string(from) + "/" + std::to_string(to));
                    // The point is taken out before it is put back, so the target index counts in
                    // the shortened list: moving 0 to 2 in {a, b, c} leaves {b, c}, then gives {b,
                    // c, a}.
                    const std::string moved = points[from];
                    points.erase(points.begin() + from);
                    points.insert(points.begin() + to, moved);
                    return true;
                }};
    }
};

std::vector<std::string> dts(const ControlPointList& list) {
    std::vector<std::string> out;
    for (const auto& p : list.items()) out.push_back(p.DT);
    return out;
}
std::vector<std::string> labels(const ControlPointList& list) {
    std::vector<std::string> out;
    for (const auto& p : list.items()) out.push_back(p.label);
    return out;
}

using Outcome = ControlPointList::Outcome;
// The first millisecond at which an add is allowed again; at exactly LockMs after the last one it
// is still locked.
constexpr int64_t Past = ControlPointList::LockMs + 1;

// Adds a point at steady time `now`, each with its own identity, past the previous lock.
Outcome addAt(ControlPointList& list, ScannerList& scanner, int64_t now) {
    scanner.nextDT = std::to_string(1706700000000 + now);
    return list.add(true, now, 1706700000000 + now, {float(now), 1, 2});
}

// The steps build on one another, each starting from the labels the last one left. Their times lie
// Past apart, so no add meets the lock of the add or delete before it.
TEST(ControlPointList, AddDeleteMoveKeepBothListsInStep) {
    ScannerList scanner;
    ControlPointList list(scanner.commands());
    for (const int64_t t : {int64_t{0}, Past, 2 * Past})
        ASSERT_EQ(addAt(list, scanner, t), Outcome::Done);
    EXPECT_EQ(labels(list), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(list.items()[1].V3, (std::array<float, 3>{float(Past), 1, 2}));
    EXPECT_EQ(ControlPointList::markerName(list.items()[0]), "CP-1706700000000");

    // Deleting the second point names index 1; the other labels stay, the next one is 4.
    ASSERT_EQ(list.remove(true, 3 * Past, 1), Outcome::Done);
    EXPECT_EQ(labels(list), (std::vector<std::string>{"1", "3"}));
    ASSERT_EQ(addAt(list, scanner, 4 * Past), Outcome::Done);
    EXPECT_EQ(labels(list), (std::vector<std::string>{"1", "3", "4"}));

    // The first row dragged below the third.
    ASSERT_EQ(list.move(true, 0, 2), Outcome::Done);
    EXPECT_EQ(labels(list), (std::vector<std::string>{"3", "4", "1"}));
    EXPECT_EQ(scanner.sent,
              (std::vector<std::string>{"ACP", "ACP", "ACP", "DCP/1", "ACP", "CPIC/0/2"}));
    // Labels exist only on the phone's side, so the lists are compared by identity: both now hold
    // the points added at 2 * Past, 4 * Past and 0, in that order.
    EXPECT_EQ(dts(list), scanner.points);
}

// Each case starts afresh with two points, so index 2 is the first one past the end.
TEST(ControlPointList, RefusedOrOutOfRangeChangesNothing) {
    struct Case {
        const char* name;
        bool refuse;
        std::function<Outcome(ControlPointList&)> act;
        Outcome expected;
    };
    const Case cases[] = {
        {"add not sent", true,
         [](ControlPointList& l) {
             return l.add(true, 3 * Past, 9, {0, 0, 0});
         },
         Outcome::SendFailed},
        {"delete not sent", true, [](ControlPointList& l) { return l.remove(true, 0, 0); },
         Outcome::SendFailed},
        {"move not sent", true, [](ControlPointList& l) { return l.move(true, 0, 1); },
         Outcome::SendFailed},
        {"delete past the end", false, [](ControlPointList& l) { return l.remove(true, 0, 2); },
         Outcome::OutOfRange},
        {"delete below zero", false, [](ControlPointList& l) { return l.remove(true, 0, -1); },
         Outcome::OutOfRange},
        {"move past the end", false, [](ControlPointList& l) { return l.move(true, 0, 2); },
         Outcome::OutOfRange},
        {"add outside a run", false,
         [](ControlPointList& l) {
             return l.add(false, 3 * Past, 9, {0, 0, 0});
         },
         Outcome::NotRunning},
        {"delete outside a run", false, [](ControlPointList& l) { return l.remove(false, 0, 0); },
         Outcome::NotRunning},
        {"move outside a run", false, [](ControlPointList& l) { return l.move(false, 0, 1); },
         Outcome::NotRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScannerList scanner;
        ControlPointList list(scanner.commands());
        addAt(list, scanner, 0);
        addAt(list, scanner, Past);
        // Lifts the lock left by the second add, so the add cases fail for the reason they name
        // and not with Locked.
        list.releaseLock(3 * Past);
        const auto before = dts(list);
        scanner.refuse = c.refuse;
        EXPECT_EQ(c.act(list), c.expected);
        EXPECT_EQ(dts(list), before);
        EXPECT_EQ(dts(list), scanner.points);
        EXPECT_EQ(list.labelIndex(), 2);  // a refused add gives away no number
    }
}

TEST(ControlPointList, AddIsLockedForFiveSecondsAfterAnAddOrADelete) {
    ScannerList scanner;
    ControlPointList list(scanner.commands());
    ASSERT_EQ(addAt(list, scanner, 1000), Outcome::Done);
    // The limit itself still counts as locked, for add and for releaseLock alike; one millisecond
    // more frees both.
    EXPECT_EQ(addAt(list, scanner, 1000 + ControlPointList::LockMs), Outcome::Locked);
    EXPECT_FALSE(list.releaseLock(1000 + ControlPointList::LockMs));
    EXPECT_TRUE(list.releaseLock(1001 + ControlPointList::LockMs));
    EXPECT_FALSE(list.locked());
    // Deleting is never locked, and locks adding again.
    ASSERT_EQ(list.remove(true, 7000, 0), Outcome::Done);
    EXPECT_EQ(addAt(list, scanner, 8000), Outcome::Locked);
    EXPECT_TRUE(list.releaseLock(12001));
    EXPECT_EQ(addAt(list, scanner, 12001), Outcome::Done);
    // The deleted point keeps number 1 used up, and the add refused as Locked took none, so this
    // one is 2.
    EXPECT_EQ(list.items().back().label, "2");
}

TEST(ControlPointList, ResetEmptiesAndRestartsNumbering) {
    ScannerList scanner;
    ControlPointList list(scanner.commands());
    addAt(list, scanner, 0);
    list.reset();
    EXPECT_TRUE(list.items().empty());
    // The new add comes after the first one's lock time has run out, so the result does not depend
    // on whether reset lifts the lock.
    list.releaseLock(Past);
    addAt(list, scanner, Past);
    EXPECT_EQ(list.items().back().label, "1");
}

}  // namespace
}  // namespace tervalo::survey
