/*
 * Gathers every non-blank text a widget tree can show, for the root and then each descendant in
 * findChildren order, hidden widgets included. Each text is labelled with the widget's class path
 * from the root and the kind of text. The Collector sets m_where once per widget, and every add
 * call for that widget uses it.
 */
#include "ShownTexts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QWidget>

namespace {

// Builds the path root-first, for example "QDialog#settings/QGroupBox/QLabel". A widget outside
// root is traced up to its top-level window.
QString pathOf(const QWidget* widget, const QWidget* root)
{
    QStringList classes;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        QString name = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            name += "#" + w->objectName();
        classes.prepend(name);
        if (w == root)
            break;
    }
    return classes.join('/');
}

class Collector
{
public:
    explicit Collector(const QWidget* root) : m_root(root) {}

    void widget(const QWidget* w)
    {
        m_where = pathOf(w, m_root);
        if (w->isWindow())
            add("window title", w->windowTitle());
        add("tool tip", w->toolTip());
        add("status tip", w->statusTip());
        add("what's this", w->whatsThis());
        for (const QAction* action : w->actions()) {
            add("action", action->text());
            // The action tool tip is recorded only when it differs from the text, so an equal one
            // is not listed twice.
            if (action->toolTip() != action->text())
                add("action tool tip", action->toolTip());
        }
        if (auto* label = qobject_cast<const QLabel*>(w))
            add("label", label->text());
        if (auto* button = qobject_cast<const QAbstractButton*>(w))
            add("caption", button->text());
        if (auto* group = qobject_cast<const QGroupBox*>(w))
            add("group title", group->title());
        if (auto* tabs = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add("tab", tabs->tabText(i));
                add("tab tool tip", tabs->tabToolTip(i));
            }
        }
        if (auto* box = qobject_cast<const QComboBox*>(w)) {
            for (int i = 0; i < box->count(); ++i)
                add("item", box->itemText(i));
        }
        if (auto* edit = qobject_cast<const QLineEdit*>(w))
            add("placeholder", edit->placeholderText());
        // QAbstractSpinBox covers every spin box kind for the special value, while prefix and
        // suffix come from each concrete class.
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            add("special value", spin->specialValueText());
        if (auto* spin = qobject_cast<const QSpinBox*>(w)) {
            add("prefix", spin->prefix());
            add("suffix", spin->suffix());
        }
        if (auto* spin = qobject_cast<const QDoubleSpinBox*>(w)) {
            add("prefix", spin->prefix());
            add("suffix", spin->suffix());
        }
        if (auto* header = qobject_cast<const QHeaderView*>(w))
            headers(header);
    }

    QList<ShownText> texts;

private:
    void add(const char* what, const QString& text)
    {
        // Texts that are empty or only whitespace are dropped; the text itself is stored
        // untrimmed.
        if (!text.trimmed().isEmpty())
            texts << ShownText{m_where + " " + what, text};
    }

    void headers(const QHeaderView* header)
    {
        const QAbstractItemModel* model = header->model();
        // A hidden header, or one without a model, adds nothing.
        if (model == nullptr || header->isHidden())
            return;
        // A horizontal header labels columns and a vertical one labels rows; headerData is asked
        // for its display role.
        const int sections =
            header->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
        for (int section = 0; section < sections; ++section)
            add("header", model->headerData(section, header->orientation()).toString());
    }

    const QWidget* m_root;
    QString m_where;
};

} // namespace

QList<ShownText> shownTexts(QWidget* root)
{
    Collector collector(root);
    collector.widget(root);
    for (const QWidget* w : root->findChildren<QWidget*>())
        collector.widget(w);
    return collector.texts;
}
