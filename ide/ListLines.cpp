// ListLines: the list boxes of the Watches and Stack windows, one line per watch or stack item.
#include "ListLines.h"

#include <QFont>
#include <QListWidget>
#include <QVBoxLayout>

namespace ide {

QListWidget* SetUpListWindow(QWidget* window, const char* name, const char* caption, int width, int height) {
  window->setObjectName(QLatin1String(name));
  window->setWindowTitle(QLatin1String(caption));
  window->resize(width, height);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  window->setFont(font);
  auto* list = new QListWidget(window);
  list->setObjectName(QStringLiteral("ListBox"));
  list->setUniformItemSizes(true);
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
