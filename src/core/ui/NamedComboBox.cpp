/*
 * Installs an accessibility factory once, the first time a NamedComboBox is built. For this class,
 * the factory returns an interface that reports the box's accessible name, when one is set, as its
 * Name. It reports the current text as its Value.
 */
#include "core/ui/NamedComboBox.h"

#include <QAccessibleWidget>

namespace zelko {

namespace {
class NamedComboAccessible : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override {
        const auto* box = static_cast<const QComboBox*>(widget());
        if (t == QAccessible::Name && !box->accessibleName().isEmpty())
            return box->accessibleName();
        if (t == QAccessible::Name || t == QAccessible::Value) return box->currentText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* namedComboFactory(const QString& key, QObject* object) {
    // The key Qt passes is the class name from Q_OBJECT, so only NamedComboBox objects get this
    // interface.
    if (key == QLatin1StringView("zelko::NamedComboBox") && object && object->isWidgetType())
        return new NamedComboAccessible(static_cast<QWidget*>(object));
    return nullptr;
}
} // namespace

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent) {
    // A function-local static runs its initialiser once per process, so the factory is installed
    // only one time however many boxes exist.
    static const bool installed = [] {
        QAccessible::installFactory(namedComboFactory);
        return true;
    }();
    (void)installed;
}

} // namespace zelko
