// Unit6: the Help window: the manual in twelve chapters on twelve tabs.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QFrame;

namespace ide {

constexpr int HelpChapterCount = 12;

class TPageControl;

class TForm6 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm6(QWidget* owner);

  TPageControl* PageControl1 = nullptr;
  QFrame* Panel1 = nullptr;
  QPushButton* Button1 = nullptr;

  void Button1Click();
  void Panel1Resize();
};

// The chapter texts in their stored order (1-based index 1..12 maps to [0..11]).
const char* HelpChapter(int storedIndex);

}  // namespace ide
