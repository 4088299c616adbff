/*
 * Reads and writes an INI-style text file without keeping any of it in memory: each read re-reads
 * the whole file and scans it through find, and each write re-reads it, edits the list of lines
 * and saves the whole file anew. Section headers and key=value lines are recognised by small
 * helpers, and names are compared case-insensitively. The typed reads parse the found text and
 * fall back to the caller's default when the key is missing or unparsable. The typed writes format
 * their value and go through WriteString. PathForProgram chooses where the file lives.
 */
#include "core/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// A file that cannot be opened reads as no lines, so every read then gives its default. The empty
// element after a final newline is dropped; otherwise each save would add one more blank line.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// "[ Main ]" gives the name "Main"; "[]" is a section whose name is empty.
bool isSection(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']')) return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// eq <= 0 rejects lines without "=" and lines that begin with "=". A comment line is rejected even
// when it holds an "=".
bool splitKey(const QString& line, QString* key, QString* value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) return false;
    const QString t = line.trimmed();
    if (t.startsWith(u';') || t.startsWith(u'#')) return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

// inSection is recomputed at every header, so a later section with the same name is searched too;
// across them, the first matching key wins.
bool SettingsFile::find(const QString& section, const QString& key, QString* value) const {
    bool inSection = false;
    for (const QString& line : readLines(m_path)) {
        QString name, k, v;
        if (isSection(line, &name)) {
            inSection = same(name, section);
        } else if (inSection && splitKey(line, &k, &v) && same(k, key)) {
            *value = v;
            return true;
        }
    }
    return false;
}

bool SettingsFile::ValueExists(const QString& section, const QString& key) const {
    QString v;
    return find(section, key, &v);
}

QString SettingsFile::ReadString(const QString& section, const QString& key,
                                 const QString& def) const {
    QString v;
    return find(section, key, &v) ? v : def;
}

int SettingsFile::ReadInteger(const QString& section, const QString& key, int def) const {
    QString v;
    if (!find(section, key, &v)) return def;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : def;
}

double SettingsFile::ReadFloat(const QString& section, const QString& key, double def) const {
    QString v;
    if (!find(section, key, &v)) return def;
    bool ok = false;
    // Written with "." here; a hand-edited "," is read as the separator too.
    double n = v.toDouble(&ok);
    if (!ok) n = QString(v).replace(u',', u'.').toDouble(&ok);
    return ok ? n : def;
}

// "-1" and "true" give true; "0" gives false; "yes" or an empty value gives def.
bool SettingsFile::ReadBool(const QString& section, const QString& key, bool def) const {
    QString v;
    if (!find(section, key, &v)) return def;
    if (same(v, u"True"_s)) return true;
    if (same(v, u"False"_s)) return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : def;
}

// sectionAt is -1 while no section has been found, the header's index once it is found, and -2
// once the key's line has been rewritten in place. Only the first matching section is searched:
// the loop stops at the next header after it.
void SettingsFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // A file that is there but cannot be read is never replaced by one key.
    if (QFileInfo(m_path).isFile() && !QFileInfo(m_path).isReadable())
        throw SettingsError(u"Cannot read the settings file "_s + m_path + u" to change it"_s);
    QStringList lines = readLines(m_path);
    QString clean = value;
    // A newline would split the value into a second line on the next read.
    clean.replace(u'\n', u' ').remove(u'\r');
    qsizetype sectionAt = -1, lastInSection = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name, k, v;
        if (isSection(lines[i], &name)) {
            if (inSection) break;
            inSection = same(name, section);
            if (inSection) sectionAt = lastInSection = i;
        } else if (inSection) {
            if (splitKey(lines[i], &k, &v) && same(k, key)) {
                // The key is rewritten trimmed, so any spacing around "=" on this line is lost.
                lines[i] = k + u'=' + clean;
                sectionAt = -2;
                break;
            }
            // New keys go after the last non-blank line, ahead of blank separators. For lines
            // "[A]", "x=1", "", "[B]", adding y to A inserts "y=1" at index 2.
            if (!lines[i].trimmed().isEmpty()) lastInSection = i;
        }
    }
    if (sectionAt == -1) {
        // A blank line is added to separate the new section from the previous text.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
        lines.append(u'[' + section + u']');
        lines.append(key + u'=' + clean);
    } else if (sectionAt >= 0) {
        lines.insert(lastInSection + 1, key + u'=' + clean);
    }
    auto failed = [this](const QString& reason) {
        return SettingsError(u"Cannot write the settings file "_s + m_path + u": "_s + reason);
    };
    constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Creates the folder in the configuration directory when PathForProgram chose it.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!QFileInfo::exists(m_path)) {
        // Created empty and private first: the saved file takes its permissions.
        QFile created(m_path);
        if (!created.open(QIODevice::WriteOnly)) throw failed(created.errorString());
        if (!created.setPermissions(kOwnerOnly)) throw failed(created.errorString());
    }
    // QSaveFile writes to a temporary file and replaces the file only on commit, so a failed write
    // leaves the previous contents.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) throw failed(file.errorString());
    file.write(lines.join(u'\n').toUtf8());
    file.write("\n");
    if (!file.commit()) throw failed(file.errorString());
    // It holds the database login: readable by its owner only, also when an
    // older version left it open to others.
    if (!QFile::setPermissions(m_path, kOwnerOnly))
        throw failed(u"its permissions could not be limited to its owner"_s);
}

void SettingsFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void SettingsFile::WriteFloat(const QString& section, const QString& key, double value) {
    // 15 significant digits, so most doubles read back unchanged.
    WriteString(section, key, QString::number(value, 'g', 15));
}

void SettingsFile::WriteBool(const QString& section, const QString& key, bool value) {
    // -1 for true, which ReadBool reads back as a nonzero number.
    WriteString(section, key, value ? u"-1"_s : u"0"_s);
}

// completeBaseName keeps everything before the last dot, so "a.b.exe" gives "a.b.ini". An existing
// file must itself be writable; otherwise its directory must be.
QString SettingsFile::PathForProgram(const QString& programFilePath) {
    const QFileInfo program(programFilePath);
    const QString name = program.completeBaseName() + u".ini"_s;
    const QString beside = program.absolutePath() + u'/' + name;
    const QFileInfo dir(program.absolutePath());
    const QFileInfo existing(beside);
    if (existing.exists() ? existing.isWritable() : dir.isWritable()) return beside;
    const QString config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/ZelkoPOS"_s;
    return config + u'/' + name;
}

} // namespace zelko
