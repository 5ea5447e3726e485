// PageControl: pages under a row of tabs that wraps onto further rows when the captions do not fit in one.
#include "PageControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ide {

// Shows pages one at a time under a tab bar that wraps into rows. The bar stores neither captions
// nor selection: it asks the page control for both and caches just the rectangles that Layout
// works out for the present width. Adding a page, a resize and a font or style change refill that
// cache; painting and hit tests read it. Clicks and keys set the stack's current index, and the
// stack's change signal then repaints the bar and is passed on to the control's own listeners.
TMultiLineTabs::TMultiLineTabs(TPageControl* pages) : QWidget(pages), FPages(pages) {
  setObjectName(QStringLiteral("Tabs"));
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The padding comes from the style, so that the measured tab matches what drawControl later paints
// in the same style.
QSize TMultiLineTabs::TabSize(int index) const {
  QStyleOptionTab option;
  option.initFrom(this);
  option.shape = QTabBar::RoundedNorth;
  option.text = FPages->tabText(index);
  const QFontMetrics metrics = fontMetrics();
  const QSize contents(metrics.horizontalAdvance(option.text) + style()->pixelMetric(QStyle::PM_TabBarTabHSpace,
                                                                                      &option, this),
                       metrics.height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this));
  return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
}

// Rows are filled in page order; when there is more than one, each row is stretched to the full width.
QVector<QRect> TMultiLineTabs::Layout(int width) const {
  const int count = FPages->count();
  QVector<QRect> rects;
  rects.reserve(count);
  int height = 0;
  // The tallest tab sets the height of every row, so a row's top is enough to tell it from the
  // others.
  for (int i = 0; i < count; ++i) height = std::max(height, TabSize(i).height());
  QVector<int> rowStarts;
  int x = 0;
  int y = 0;
  for (int i = 0; i < count; ++i) {
    const int tabWidth = TabSize(i).width();
    // The x > 0 test lets a tab wider than the bar stand alone in its row; without it such a tab
    // would leave an empty row before it.
    if (i == 0 || (x > 0 && x + tabWidth > width)) {
      if (i > 0) y += height;
      x = 0;
      rowStarts.push_back(i);
    }
    rects.push_back(QRect(x, y, tabWidth, height));
    x += tabWidth;
  }
  if (rowStarts.size() > 1) {
    // The extra entry closes the last row, so that each row ends where the next one starts.
    rowStarts.push_back(count);
    for (qsizetype row = 0; row + 1 < rowStarts.size(); ++row) {
      const int first = rowStarts[row];
      const int end = rowStarts[row + 1];
      // QRect::right() is the last pixel inside, hence the further 1: a row ending at pixel 179 in
      // a bar 200 wide has 20 to spare. An overlong tab gives 0.
      const int spare = std::max(0, width - rects[end - 1].right() - 1);
      const int tabs = end - first;
      int shift = 0;
      for (int i = first; i < end; ++i) {
        // Differences of running shares lose no pixel to rounding: 10 spare pixels over 3 tabs
        // give 3, 3 and 4.
        const int extra = spare * (i - first + 1) / tabs - spare * (i - first) / tabs;
        rects[i].translate(shift, 0);
        rects[i].setWidth(rects[i].width() + extra);
        shift += extra;
      }
    }
  }
  return rects;
}

int TMultiLineTabs::heightForWidth(int width) const {
  const QVector<QRect> rects = Layout(width);
  // The last rectangle lies in the lowest row and bottom() is its last pixel: two rows of 20 end
  // at 39 and need 40.
  return rects.isEmpty() ? 0 : rects.back().bottom() + 1;
}

QSize TMultiLineTabs::sizeHint() const {
  int width = 0;
  for (int i = 0; i < FPages->count(); ++i) width += TabSize(i).width();
  return {width, heightForWidth(width)};
}

QSize TMultiLineTabs::minimumSizeHint() const {
  int width = 0;
  for (int i = 0; i < FPages->count(); ++i) width = std::max(width, TabSize(i).width());
  return {width, heightForWidth(width)};
}

// A new top means a new row. The start value -1 matches no row, since the first one lies at 0.
int TMultiLineTabs::RowCount() const {
  int rows = 0;
  int lastTop = -1;
  for (const QRect& rect : FRects) {
    if (rect.top() != lastTop) ++rows;
    lastTop = rect.top();
  }
  return rows;
}

QRect TMultiLineTabs::TabRect(int index) const {
  return index >= 0 && index < FRects.size() ? FRects[index] : QRect();
}

int TMultiLineTabs::TabAt(const QPoint& point) const {
  for (int i = 0; i < FRects.size(); ++i)
    if (FRects[i].contains(point)) return i;
  return -1;
}

void TMultiLineTabs::TabsChanged() {
  // Refilled here because no resize event comes when the bar keeps its size; updateGeometry then
  // asks the layout for a new height in case the row count changed.
  FRects = Layout(width());
  updateGeometry();
  update();
}

void TMultiLineTabs::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int current = FPages->currentIndex();
  for (int i = 0; i < FRects.size(); ++i) {
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.rect = FRects[i];
    option.text = FPages->tabText(i);
    // initFrom would mark every tab as focused when the bar has the focus; the focus frame is
    // drawn below for the current tab alone.
    option.state &= ~QStyle::State_HasFocus;
    // Neighbours count only within a row: a tab at a row's end must not be drawn as joined to a
    // selected tab that starts the next row.
    const bool first = i == 0 || FRects[i - 1].top() != FRects[i].top();
    const bool last = i + 1 == FRects.size() || FRects[i + 1].top() != FRects[i].top();
    option.position = first && last ? QStyleOptionTab::OnlyOneTab
                      : first       ? QStyleOptionTab::Beginning
                      : last        ? QStyleOptionTab::End
                                    : QStyleOptionTab::Middle;
    if (i == current) {
      option.state |= QStyle::State_Selected;
    } else if (i + 1 == current && !last) {
      option.selectedPosition = QStyleOptionTab::NextIsSelected;
    } else if (i - 1 == current && !first) {
      option.selectedPosition = QStyleOptionTab::PreviousIsSelected;
    }
    style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    if (i == current && hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = FRects[i].adjusted(3, 3, -3, -3);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
  }
}

void TMultiLineTabs::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const int index = TabAt(event->position().toPoint());
  if (index >= 0) FPages->setCurrentIndex(index);
}

// The arrow keys move to the neighbouring tab, Home and End to the first and the last; they stop at the ends.
void TMultiLineTabs::keyPressEvent(QKeyEvent* event) {
  const int current = FPages->currentIndex();
  int next = current;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: next = current - 1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: next = current + 1; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = FPages->count() - 1; break;
    // An ignored key travels on to the parent page control, which handles Ctrl+PageUp and
    // Ctrl+PageDown.
    default: event->ignore(); return;
  }
  // With no pages the current index is -1 and every key's target fails this test.
  if (next >= 0 && next < FPages->count()) FPages->setCurrentIndex(next);
}

void TMultiLineTabs::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FRects = Layout(width());
}

void TMultiLineTabs::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) TabsChanged();
}

TPageControl::TPageControl(QWidget* parent) : QWidget(parent) {
  FTabs = new TMultiLineTabs(this);
  FStack = new QStackedWidget(this);
  FStack->setObjectName(QStringLiteral("Pages"));
  FStack->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 0);
  layout->setSpacing(0);
  layout->addWidget(FTabs);
  layout->addWidget(FStack, 1);
  connect(FStack, &QStackedWidget::currentChanged, this, [this](int index) {
    FTabs->update();
    emit currentChanged(index);
  });
}

int TPageControl::addTab(QWidget* page, const QString& caption) {
  // The caption goes in first: adding the first page makes the stack emit currentChanged at once,
  // and a listener may ask for its text.
  FCaptions.push_back(caption);
  const int index = FStack->addWidget(page);
  FTabs->TabsChanged();
  return index;
}

int TPageControl::count() const { return FStack->count(); }

QString TPageControl::tabText(int index) const {
  return index >= 0 && index < FCaptions.size() ? FCaptions[index] : QString();
}

QWidget* TPageControl::widget(int index) const { return FStack->widget(index); }

QWidget* TPageControl::currentWidget() const { return FStack->currentWidget(); }

int TPageControl::currentIndex() const { return FStack->currentIndex(); }

void TPageControl::setCurrentIndex(int index) { FStack->setCurrentIndex(index); }

void TPageControl::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  int step = 0;
  if (modifiers & Qt::ControlModifier) {
    switch (event->key()) {
      // Ctrl+Shift+Tab can arrive as Tab with Shift or as Backtab, so both are taken.
      case Qt::Key_Tab: step = (modifiers & Qt::ShiftModifier) ? -1 : 1; break;
      case Qt::Key_Backtab: step = -1; break;
      case Qt::Key_PageDown: step = 1; break;
      case Qt::Key_PageUp: step = -1; break;
      default: break;
    }
  }
  // The empty control must leave here, or the remainder below would divide by zero.
  if (step == 0 || count() == 0) {
    event->ignore();
    return;
  }
  // Adding count() keeps the sum from going negative: of 3 pages, page 0 with step -1 gives 2, and
  // page 2 with step 1 gives 0.
  setCurrentIndex((currentIndex() + step + count()) % count());
}

}  // namespace ide
