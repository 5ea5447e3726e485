// EventLoop: runs the event loop until a condition holds, for what windows do at a later turn of it.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until done() holds or limitMs have passed; the last answer of done().
template <typename Done>
bool WaitUntil(Done done, int limitMs = 2000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limitMs) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}
