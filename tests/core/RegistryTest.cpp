/*
 * Writes and reads values in a registry kept in the file named by SetRegistryFile. It checks that
 * missing values throw, that a key with a trailing backslash is the same key, that KeepKind keeps
 * an integer an integer, and that another file holds none of the values.
 */
#include "core/Registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

TEST(Registry, ValuesSurviveAndKeysWithTrailingBackslashAreTheSame) {
    QTemporaryDir dir;
    SetRegistryFile(dir.filePath(u"registry.ini"_s));
    EXPECT_THROW(RegistryRead(kLocalMachine, kZelkoKey, u"LastLogin"_s), RegistryError);

    RegistryWrite(kLocalMachine, kZelkoKey + u'\\', u"LastLogin"_s, u"anna"_s, TextKind);
    EXPECT_EQ(RegistryRead(kLocalMachine, kZelkoKey, u"LastLogin"_s).toString(), u"anna"_s);
    EXPECT_THROW(RegistryRead(kLocalMachine, kZelkoKey, u"LoggedIn"_s), RegistryError);

    // kind 0 keeps the stored kind
    RegistryWrite(kLocalMachine, kZelkoKey, u"Count"_s, 5, IntegerKind);
    // The text "6" is stored with the Int kind the value already had.
    RegistryWrite(kLocalMachine, kZelkoKey, u"Count"_s, u"6"_s, KeepKind);
    const QVariant count = RegistryRead(kLocalMachine, kZelkoKey, u"Count"_s);
    EXPECT_EQ(count.metaType().id(), QMetaType::Int);
    EXPECT_EQ(count.toInt(), 6);
    EXPECT_THROW(RegistryWrite(kLocalMachine, kZelkoKey, u"Bad"_s, 1, 9), RegistryError);

    // a different file (another user) does not see the values
    QTemporaryDir other;
    SetRegistryFile(other.filePath(u"registry.ini"_s));
    EXPECT_THROW(RegistryRead(kLocalMachine, kZelkoKey, u"LastLogin"_s), RegistryError);
    SetRegistryFile(dir.filePath(u"registry.ini"_s));
    EXPECT_EQ(RegistryRead(kLocalMachine, kZelkoKey, u"LastLogin"_s).toString(), u"anna"_s);
    // Leaves an empty path rather than one inside a directory that is removed on return.
    SetRegistryFile(QString());
}

} // namespace
