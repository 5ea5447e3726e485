// A paint box: a plain area whose painting and clicks are its owner's handlers.
#pragma once

#include <QWidget>

#include <functional>

class QPainter;

class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(QWidget* parent) : QWidget(parent) {}
  std::function<void(QPainter&)> OnPaint;
  // A left click: pressed and released inside the box.
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
