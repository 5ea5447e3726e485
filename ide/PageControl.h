// PageControl: pages under a row of tabs that wraps onto further rows when the captions do not fit in one.
#pragma once

#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

class QStackedWidget;

namespace ide {

class TPageControl;

// The tabs, laid out left to right in rows as wide as the bar; a tab never shrinks below its caption's width.
class TMultiLineTabs : public QWidget {
  Q_OBJECT
 public:
  explicit TMultiLineTabs(TPageControl* pages);

  int RowCount() const;
  QRect TabRect(int index) const;  // in the bar's coordinates; empty for an index out of range
  int TabAt(const QPoint& point) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  void TabsChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QSize TabSize(int index) const;
  QVector<QRect> Layout(int width) const;

  TPageControl* FPages;
  QVector<QRect> FRects;
};

class TPageControl : public QWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent = nullptr);

  int addTab(QWidget* page, const QString& caption);
  int count() const;
  QString tabText(int index) const;
  QWidget* widget(int index) const;
  QWidget* currentWidget() const;
  int currentIndex() const;
  void setCurrentIndex(int index);
  TMultiLineTabs* tabBar() const { return FTabs; }

 signals:
  void currentChanged(int index);

 protected:
  // Ctrl+Tab and Ctrl+PageDown go to the next page, Ctrl+Shift+Tab and Ctrl+PageUp to the one before, from
  // anywhere in the control, round the end.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TMultiLineTabs* FTabs;
  QStackedWidget* FStack;
  QVector<QString> FCaptions;
};

}  // namespace ide
