/*
 * Stores registry-style values in an INI file through SettingsFile: each key path becomes a
 * section named by root and path, and each value is kept as text beside a "<name>.kind" entry
 * recording its kind. RegistryRead decodes the text by that kind; RegistryWrite encodes by the
 * given or stored kind and writes both entries.
 */
#include "core/Registry.h"

#include "core/SettingsFile.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Empty until SetRegistryFile is called; while empty, RegistryFile gives the user's configuration
// location instead.
QString g_registryFile;

// Example: root "HKEY_LOCAL_MACHINE" with "\Software\ZelkoPOS\" gives
// "HKEY_LOCAL_MACHINE\Software\ZelkoPOS", the same section as the path without its outer
// backslashes.
QString sectionFor(const QString& root, const QString& keyPath) {
    QString path = keyPath;
    while (path.endsWith(u'\\'))
        path.chop(1); // "\Software\ZelkoPOS\" names the same key
    while (path.startsWith(u'\\'))
        path.remove(0, 1);
    return root + u'\\' + path;
}

QString kindKey(const QString& valueName) {
    return valueName + u".kind"_s;
}
} // namespace

QString RegistryFile() {
    if (g_registryFile.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               u"/ZelkoPOS/registry.ini"_s;
    return g_registryFile;
}

void SetRegistryFile(const QString& path) {
    g_registryFile = path;
}

QVariant RegistryRead(const QString& root, const QString& keyPath, const QString& valueName) {
    const SettingsFile file(RegistryFile());
    const QString section = sectionFor(root, keyPath);
    // A value counts as present only when its kind entry exists, so a missing file and a value
    // stored without its kind give the same error.
    if (!QFileInfo::exists(file.path()) || !file.ValueExists(section, kindKey(valueName)))
        throw RegistryError("The system cannot find the file specified.");
    const int kind = file.ReadInteger(section, kindKey(valueName), 0);
    const QString text = file.ReadString(section, valueName, QString());
    switch (kind) {
    case TextKind:
    case ExpandTextKind:
        return text;
    case IntegerKind:
        // toInt gives 0 for text that is not a whole number.
        return text.toInt();
    case BinaryKind:
        return QString::fromLatin1(QByteArray::fromHex(text.toLatin1()));
    default:
        throw RegistryError("Unknown registry value kind");
    }
}

void RegistryWrite(const QString& root, const QString& keyPath, const QString& valueName,
                   const QVariant& value, int kind) {
    SettingsFile file(RegistryFile());
    const QString section = sectionFor(root, keyPath);
    // Kind 0 reuses the stored kind; a value never written before becomes text.
    if (kind == KeepKind) kind = file.ReadInteger(section, kindKey(valueName), TextKind);
    QString text;
    switch (kind) {
    case TextKind:
    case ExpandTextKind:
        text = value.toString();
        break;
    case IntegerKind:
        text = QString::number(value.toInt());
        break;
    case BinaryKind:
        text = QString::fromLatin1(value.toByteArray().toHex());
        break;
    default:
        throw RegistryError("Unknown registry value kind");
    }
    // The value is written before its kind; if the kind cannot be written, RegistryRead still
    // reports the value as missing.
    try {
        file.WriteString(section, valueName, text);
        file.WriteInteger(section, kindKey(valueName), kind);
    } catch (const std::runtime_error& e) {
        throw RegistryError(e.what());
    }
}

} // namespace zelko
