// AwaitRun: lets the event loop step a window's program run until it has ended, or run for a while.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

// Until the window's run has ended, or the window has closed or gone; a run that goes on for a minute fails.
template <class TWindow>
void AwaitRun(TWindow& window) {
  const QPointer<TWindow> alive(&window);
  QTimer tick;  // the loop looks at the clock at least this often
  tick.start(100);
  QElapsedTimer waited;
  waited.start();
  while (alive && alive->ProgramRun().Running()) {
    if (waited.elapsed() > 60'000) {
      ADD_FAILURE() << "the run did not end";
      return;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// The event loop runs for a while of real time, as it does while the user looks on.
inline void PumpFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}
