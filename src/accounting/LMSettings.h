#pragma once
// "Ledgermate Settings" (TLMSettingsForm): the keys of [LMSetup], each
// written the moment its control changes; most name an account or batch
// type of the books, chosen from a pick-list.

#include <QString>
#include <vector>

namespace zelko {

class SettingsFile;

class LMSettings {
public:
    struct Key {
        const char16_t* key;      // as the window writes it
        const char16_t* caption;
        const char16_t* control;  // component name of the box or check box
        const char16_t* pickMode; // the pick-list's mode; empty: none
        bool flag;                // a check box: -1 ticked, 0 not
    };
    static const std::vector<Key>& Keys();
    static const Key* Find(const QString& key);

    explicit LMSettings(SettingsFile& settings) : m_settings(settings) {}
    QString Text(const QString& key) const;
    bool Flag(const QString& key) const;
    // A box changed (each keystroke) or a pick-list's choice put into it.
    void Change(const QString& key, const QString& text);
    void SetFlag(const QString& key, bool ticked);

private:
    SettingsFile& m_settings;
};

} // namespace zelko
