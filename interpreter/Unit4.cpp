// Unit4: the Graph window, a fixed-size tool window showing its off-screen bitmap.
#include "Unit4.h"

#include <QFrame>
#include <QPainter>

namespace {

// The picture area: paints the form's bitmap at (0, 0) and clears the form's pending repaint.
class TPaintBox : public QWidget {
 public:
  TPaintBox(QWidget* parent, const platform::TBitmap& bitmap, bool& pending)
      : QWidget(parent), bitmap_(bitmap), pending_(pending) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    pending_ = false;
    QPainter painter(this);
    painter.drawImage(0, 0, bitmap_.Image());
  }

 private:
  const platform::TBitmap& bitmap_;
  bool& pending_;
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
  PaintBox = new TPaintBox(Panel1, FBitmap, FRepaintPending);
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

// Drawing commands come by the hundred thousand between two paints: one update request serves them all. A
// hidden window paints when it is shown, which clears the request as well.
void TForm4::PaintBoxPaint() {
  if (FRepaintPending) return;
  FRepaintPending = true;
  PaintBox->update();
}
