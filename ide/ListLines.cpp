// ListLines: the list boxes of the IDE (error list, Watches and Stack), one line per error, watch or stack item.
#include "ListLines.h"

#include <QFont>
#include <QListWidget>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace ide {

namespace {

// Every line is the same fixed height, whatever the font's own line spacing.
class TFixedLineDelegate : public QStyledItemDelegate {
 public:
  TFixedLineDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), FHeight(height) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), FHeight};
  }

 private:
  int FHeight;
};

// The viewport is cut to a whole number of lines; the rest of the box below it is blank list background.
class TWholeLinesList : public QListWidget {
 public:
  TWholeLinesList(QWidget* parent, int itemHeight) : QListWidget(parent), FItemHeight(itemHeight) {
    setObjectName(QStringLiteral("ListBox"));
    setUniformItemSizes(true);
    setItemDelegate(new TFixedLineDelegate(itemHeight, this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    FitWholeLines();
    QListWidget::resizeEvent(event);
  }

 private:
  // A box lower than one line shows that part of a line rather than nothing.
  void FitWholeLines() {
    const int height = contentsRect().height();
    const int spare = height >= FItemHeight ? height % FItemHeight : 0;
    if (viewportMargins().bottom() != spare) setViewportMargins(0, 0, 0, spare);
  }

  int FItemHeight;
};

}  // namespace

QListWidget* NewListBox(QWidget* parent, int itemHeight) { return new TWholeLinesList(parent, itemHeight); }

QListWidget* SetUpListWindow(QWidget* window, const char* name, const char* caption, int width, int height) {
  window->setObjectName(QLatin1String(name));
  window->setWindowTitle(QLatin1String(caption));
  window->resize(width, height);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  window->setFont(font);
  QListWidget* list = NewListBox(window);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list);
  return list;
}

void UpdateListLines(QListWidget& list, size_t count, const std::function<std::string(size_t)>& line,
                     platform::TTextEncoding encoding) {
  for (size_t i = 0; i < count; ++i) {
    const QString text = platform::DecodeText(line(i), encoding);
    const int row = static_cast<int>(i);
    if (row < list.count()) {
      QListWidgetItem* item = list.item(row);
      if (item->text() != text) item->setText(text);
    } else {
      list.addItem(text);
    }
  }
  while (static_cast<size_t>(list.count()) > count) delete list.takeItem(static_cast<int>(count));
}

}  // namespace ide
