#pragma once
// The base of the frames that edit settings objects. A settings class names
// its frame class by name (PropertyEditorClassName); the package that
// defines a frame registers its class in the process-wide class registry, so
// the frame is found and created without the settings' package knowing it.
#include "Classes.h"

#include <QWidget>

class TProperties;

class TPropertyEditorFrame : public QWidget, public TObject {
  Q_OBJECT
  MV_CLASS(TPropertyEditorFrame, TObject)
public:
  explicit TPropertyEditorFrame(QWidget* parent = nullptr);
  // Forgets the settings object; never frees it.
  ~TPropertyEditorFrame() override;

  TProperties* Properties() const { return FProperties; }
  // Keeps Value (not owned), then UpdateGUI fills the controls from it.
  void SetProperties(TProperties* value);

  // Derived frames copy the settings into their controls here.
  virtual void UpdateGUI() {}

private:
  TProperties* FProperties = nullptr;
};

// The editor of a settings object: a new frame of the class its settings
// class names, placed in Parent, showing Properties. nullptr when the class
// names no editor or no registered frame class goes by that name.
TPropertyEditorFrame* CreatePropertyEditorFrame(TProperties* properties, QWidget* parent);
