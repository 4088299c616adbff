#pragma once
// Per-user registry values (LastLogin, LoggedIn). Linux has no registry: the
// values live in registry.ini in the user's configuration directory
// ($XDG_CONFIG_HOME/ZelkoPOS), one section per key path, so they survive
// restarts and are kept per user.

#include <QString>
#include <QVariant>
#include <stdexcept>

namespace zelko {

struct RegistryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum RegistryKind {
    KeepKind = 0,
    TextKind = 1,
    ExpandTextKind = 2,
    IntegerKind = 3,
    BinaryKind = 4
};

inline const QString kLocalMachine = QStringLiteral("HKEY_LOCAL_MACHINE");
inline const QString kZelkoKey = QStringLiteral("\\Software\\ZelkoPOS");

// Throws RegistryError when the key or value is missing or its kind unknown.
QVariant RegistryRead(const QString& root, const QString& keyPath, const QString& valueName);
// Creates the key when missing. kind 0 keeps the stored kind (text when new).
void RegistryWrite(const QString& root, const QString& keyPath, const QString& valueName,
                   const QVariant& value, int kind);

// Where the values are kept; tests point this at a file of their own.
QString RegistryFile();
void SetRegistryFile(const QString& path);

} // namespace zelko
