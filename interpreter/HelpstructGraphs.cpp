// HelpstructGraphs: the list of open Graph windows.
#include "Helpstruct.h"
#include "Numbers.h"
#include "Unit4.h"

#include <QObject>

// Keeps one record per open Graph window and ties the two lifetimes together: destroying a record
// deletes its window, and a window that its owner destroys first clears the record's pointers.
// Open adds the record only as its last step, so a failed call leaves the list as it was. Find
// gives the index that Delete takes; erasing a record moves the later ones down by one, so an
// index found earlier must be looked up again.
TGraf::~TGraf() {
  TForm4* window = Window;
  Window = nullptr;
  Canvas = nullptr;
  delete window;
}

int32_t TGrafList::Find(std::string_view name) const {
  const std::string key = platform::AnsiUpperCase(name);
  for (size_t i = Items.size(); i-- > 0;)
    if (Items[i]->Name == key) return static_cast<int32_t>(i);
  return -1;
}

bool TGrafList::Open(std::string_view name, int32_t w, int32_t h, platform::TTextEncoding encoding) {
  if (w <= 0 || h <= 0 || Find(name) >= 0) return false;
  auto graf = std::make_unique<TGraf>();
  graf->Window = new TForm4(Owner);
  TForm4& window = *graf->Window;
  // The owner may destroy the window before the list does: the record must then forget it.
  TGraf* record = graf.get();
  QObject::connect(&window, &QObject::destroyed, [record] {
    record->Window = nullptr;
    record->Canvas = nullptr;
  });
  window.SetCaption(name, encoding);
  graf->Name = platform::AnsiUpperCase(name);
  window.SetPictureSize(w, h);
  window.FBitmap.SetSize(w, h);
  // Returning here destroys graf, whose destructor deletes the window not yet shown.
  if (window.FBitmap.Width() != w || window.FBitmap.Height() != h) return false;  // no memory for the picture
  graf->Canvas = &window.FBitmap.Canvas();
  graf->Canvas->BrushColor = 0;
  graf->Canvas->FillRect(0, 0, w, h);
  graf->Canvas->PenColor = 0xFFFFFF;
  window.show();
  Items.push_back(std::move(graf));
  return true;
}

void TGrafList::Delete(size_t index) {
  if (index >= Items.size()) return;
  Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(index));
}

void CloseAllGraphs(TGrafList& list) {
  for (auto& graf : list.Items) graf.reset();
  list.Items.clear();
}
