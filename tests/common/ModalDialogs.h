// For tests that act while a modal dialog is open, and that check what the window system shows as titles.
#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs action on the modal dialog as soon as it is shown.
inline void WhenModal(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      action(modal);
    }
  });
  timer->start();
}

// Whether Qt's application display name is still unset: it then follows the application name, and Qt appends
// nothing to window titles (once it is set, every title gains " — " and the name).
inline bool DisplayNameUnset() {
  const QString name = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QStringLiteral("probe of the display name"));
  const bool follows = QGuiApplication::applicationDisplayName() == QLatin1String("probe of the display name");
  QCoreApplication::setApplicationName(name);
  return follows;
}
