// The About window: the plug-in's name and version, notices and two web links.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
class QFrame;

class TformAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TformAbout(QWidget* owner);

  QLabel* LabelName = nullptr;
  QLabel* LabelVersion = nullptr;
  QLabel* LabelWebVarnex = nullptr;
  QLabel* LabelWebZEQ = nullptr;
  QPushButton* buttonOK = nullptr;

  uint8_t FDragging = 0;
  int32_t FDragX = 0;
  int32_t FDragY = 0;
  uint32_t FLastLinkTime = 0;

  // Fills the name and the version of the module's file.
  void ShowPluginInfo(void* module);
};

// The About window being shown, if any.
extern TformAbout* formAbout;

// Shows the About window modally for a main window and deletes it afterwards.
void ShowAboutBox(QWidget* owner, void* module);
