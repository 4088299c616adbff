#pragma once
// TLMSettingsForm ("Ledgermate Settings"): one control per key of
// [LMSetup], written the moment it changes; "..." opens the pick-list of
// accounts or batch types read from the books at the path set.

#include "accounting/LMSettings.h"

#include <QDialog>
#include <map>

class QCheckBox;
class QLineEdit;

namespace zelko {

class Prompts;
class SettingsFile;

class TLMSettingsForm : public QDialog {
    Q_OBJECT
public:
    TLMSettingsForm(SettingsFile& settings, Prompts& prompts, QWidget* parent = nullptr);
    QLineEdit* Edit(const QString& key) const { return m_edits.at(key); }
    QCheckBox* Check(const QString& key) const { return m_checks.at(key); }

private:
    void pick(const QString& key, const QString& mode);

    SettingsFile& m_settings;
    Prompts& m_prompts;
    LMSettings m_lm;
    std::map<QString, QLineEdit*> m_edits;
    std::map<QString, QCheckBox*> m_checks;
};

} // namespace zelko
