// Unit4: the Graph window, a fixed-size tool window showing its off-screen bitmap.
#include "Unit4.h"

#include <QFrame>
#include <QPainter>

namespace {

// The picture area: paints the form's bitmap at (0, 0).
class TPaintBox : public QWidget {
 public:
  TPaintBox(QWidget* parent, const platform::TBitmap& bitmap) : QWidget(parent), bitmap_(bitmap) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, bitmap_.Image());
  }

 private:
  const platform::TBitmap& bitmap_;
};

constexpr int Bevel = 3;

}  // namespace

TForm4::TForm4(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setWindowTitle(QStringLiteral("Graph"));
  setFont(QFont(QStringLiteral("Arial")));
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(Bevel);
  PaintBox = new TPaintBox(Panel1, FBitmap);
  PaintBox->setObjectName(QStringLiteral("PaintBox"));
  SetPictureSize(0, 0);
}

void TForm4::SetPictureSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  setFixedSize(w + 2 * Bevel, h + 2 * Bevel);
  Panel1->setGeometry(0, 0, w + 2 * Bevel, h + 2 * Bevel);
  PaintBox->setGeometry(Bevel, Bevel, w, h);
}

void TForm4::SetCaption(std::string_view bytes, platform::TTextEncoding encoding) {
  setWindowTitle(platform::DecodeText(bytes, encoding));
}

void TForm4::PaintBoxPaint() { PaintBox->update(); }
