/*
 * Checks the rights rules: a table of cases runs commands through Allowed, Refusal is checked for
 * the message each refusal shows, and RightsTable is walked to prove that no command has two rules
 * and that every level lies from 3 to 5.
 */
#include "core/Rights.h"

#include <gtest/gtest.h>
#include <set>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

TEST(Rights, ThresholdsLoginAndSupervisor) {
    struct Case {
        Command command;
        RightsContext context;
        bool allowed;
    };
    // Each context reads as level, logged in and supervisor, as the cases' comments show. Level 5
    // without a login is still refused PointOfSale, while the supervisor flag admits InvFind at
    // level 3 but not InvClearAll.
    const Case cases[] = {
        {Command::PointOfSale, {3, true, false}, true},
        {Command::PointOfSale, {2, true, false}, false},
        {Command::PointOfSale, {5, false, false}, false}, // main commands need a login
        {Command::StockAdmin, {4, true, false}, true},
        {Command::StockAdmin, {3, true, false}, false},
        {Command::Setup, {5, true, false}, true},
        {Command::Setup, {4, true, false}, false},
        {Command::InvFind, {3, false, false}, false},
        {Command::InvFind, {3, false, true}, true},      // supervisor lifts it
        {Command::InvClearAll, {4, false, true}, false}, // ... but not this one
        {Command::InvSellBeyondStock, {4, false, true}, true},
        {Command::InvSellBeyondStock, {5, false, false}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Allowed(c.command, c.context), c.allowed)
            << QString::fromUtf16(RuleFor(c.command).caption).toStdString();
    EXPECT_EQ(Refusal(Command::Setup, {1, true, false}), kPermission);
    EXPECT_EQ(Refusal(Command::StockAdmin, {1, true, false}), kPermision);
    EXPECT_EQ(Refusal(Command::InvEditClosedDetails, {4, false, false}),
              u"Invoice already closed"_s);
    // Refusal gives an empty string here, which the case marks as silent.
    EXPECT_EQ(Refusal(Command::InvPriceEditable, {3, false, false}), QString()); // silent
}

TEST(Rights, NoCommandHasTwoRulesAndLevelsStayInRange) {
    std::set<int> seen;
    for (const RightsRule& rule : RightsTable()) {
        // insert's second member is false when the command is already in the set; the caption
        // printed then names the rule that appears twice.
        EXPECT_TRUE(seen.insert(int(rule.command)).second)
            << QString::fromUtf16(rule.caption).toStdString();
        EXPECT_GE(rule.level, 3);
        EXPECT_LE(rule.level, 5);
    }
}

} // namespace
