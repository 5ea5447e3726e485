// The About window: the plug-in's name and version, notices and two web links.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class QFrame;
class QPainter;
class QEvent;
class QKeyEvent;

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

  // The handlers that the panels' and labels' mouse events run.
  void StartWindowDrag();
  void EndWindowDrag();
  void TrackAboutMouse(QWidget* control);
  void HighlightWebLink(QLabel* label);
  void LabelWebLinkMouseLeave();
  void OpenWebLink(QLabel* label);
  // Escape (27) closes the window with OK.
  void buttonOKKeyDown(int key);
  void PaintBox1Paint(QWidget& box, QPainter& painter);
  // The address that a web label opens.
  std::string WebAddress(const QLabel* label) const;
  // Puts the window's centre on the centre of its owner's frame; nothing without an owner.
  void CentreOnOwner();
  // Each time it is shown the window stands centred on its owner (Qt's own placement guesses the frame).
  void setVisible(bool visible) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string FWebVarnex;
  std::string FWebZEQ;
};

// The web addresses when the settings "WebVarnex" and "WebZEQ" do not name others.
extern const char DefaultWebVarnex[];
extern const char DefaultWebZEQ[];

// The file-version record that the build places in the section ".varnex_version" of each plug-in file.
struct TFileVersionRecord {
  uint32_t Signature;      // FileVersionSignature
  uint32_t FileVersionMS;  // major << 16 | minor
  uint32_t FileVersionLS;  // patch << 16 | tweak
};
constexpr uint32_t FileVersionSignature = 0xFEEF04BDu;
constexpr char FileVersionSection[] = ".varnex_version";

// The file of the loaded module that holds the address; empty when none does. For the module resolved at its
// loading, the full path of that moment; for any other, the name it was loaded by.
std::string ModuleFileName(const void* module);
// Resolves the file of the module that holds the address against the current folder, once, when it is loaded.
void ResolveModuleFileName(const void* module);
// Reads the record from an ELF file; false when the file has none or cannot be read.
bool ReadFileVersionRecord(const std::string& fileName, TFileVersionRecord& record);
// "Version 1.44" for file version 1.4.4.x: the tweak is not shown, minor and patch run together.
std::string FormatFileVersion(uint32_t versionMS, uint32_t versionLS);

// The About window being shown, if any.
extern TformAbout* formAbout;

// Shows the About window modally for a main window and deletes it afterwards.
void ShowAboutBox(QWidget* owner, void* module);
// ShowAboutBox with the window's form style normal meanwhile: a stay-on-top window loses that style while the
// box is shown and gets it back afterwards.
void ShowAboutBoxFor(QWidget* window, void* module);
