#include "ui/keyboard_shortcuts.h"

#include <QKeySequence>
#include <QList>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QWidget>

#include <functional>

#include "ui/app.h"

namespace vantoro {

namespace {

// A shortcut on `app`'s root window; the action ends with `app`.
void add_shortcut(App& app, const QList<QKeySequence>& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(app.root);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &app, std::move(action));
}

// Moves the notebook `step` tabs on, wrapping around.
void step_tab(QTabWidget* tabs, int step) {
    const int count = tabs->count();
    if (count == 0) return;
    tabs->setCurrentIndex(((tabs->currentIndex() + step) % count + count) % count);
}

}  // namespace

void install_keyboard_shortcuts(App& app) {
    // Through the buttons, so a disabled button (export before a load) does nothing here either.
    add_shortcut(app, {QKeySequence(Qt::CTRL | Qt::Key_O)}, [&app] { app.btn_load->click(); });
    add_shortcut(app, {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_E)},
                 [&app] { app.btn_export->click(); });
    add_shortcut(app, {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [&app] { app.root->close(); });
    add_shortcut(app, {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                 [&app] { step_tab(app.tab_control, 1); });
    // Shift+Tab arrives as Backtab.
    add_shortcut(app,
                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                  QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                 [&app] { step_tab(app.tab_control, -1); });
}

}  // namespace vantoro
