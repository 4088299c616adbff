#pragma once
// The workstation's settings file: classic "[Section]" / "key=value" text.
// Section and key names match without regard to case; every write goes to
// the file at once, every read comes from it.

#include <QString>
#include <stdexcept>

namespace zelko {

// A settings file that cannot be written (read-only, disk full, a folder in
// its place): "Cannot write the settings file <path>: <reason>".
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class SettingsFile {
public:
    explicit SettingsFile(QString path);

    const QString& path() const { return m_path; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    double ReadFloat(const QString& section, const QString& key, double def) const;
    // Flags: "-1"/"0" as written; "True" or any number other than 0 is set.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    bool ValueExists(const QString& section, const QString& key) const;

    // Writes throw SettingsError when the file cannot be written. The file
    // holds the database login: it is kept readable by its owner only.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteFloat(const QString& section, const QString& key, double value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // The settings file of a program file: its path with the extension
    // replaced by ".ini" (zelkopos -> zelkopos.ini). When that directory is
    // not writable, the same name in the user's configuration directory
    // ($XDG_CONFIG_HOME/ZelkoPOS, normally ~/.config/ZelkoPOS).
    static QString PathForProgram(const QString& programFilePath);

private:
    bool find(const QString& section, const QString& key, QString* value) const;
    QString m_path;
};

} // namespace zelko
