/*
 * Implements the editor frame base and finds, creates and fills the frame that a settings object's
 * class names.
 */
#include "PropertyEditorFrameUnit.h"

#include "Properties.h"

#include <memory>

MV_DEFINE_CLASS(TPropertyEditorFrame)

TPropertyEditorFrame::TPropertyEditorFrame(QWidget* parent) : QWidget(parent)
{
  resize(333, 219);
}

TPropertyEditorFrame::~TPropertyEditorFrame() { FProperties = nullptr; }

void TPropertyEditorFrame::SetProperties(TProperties* value)
{
  FProperties = value;
  UpdateGUI();
}

TPropertyEditorFrame* CreatePropertyEditorFrame(TProperties* properties, QWidget* parent)
{
  if (!properties)
    return nullptr;
  const auto* settingsClass = dynamic_cast<const TPropertiesClass*>(properties->ClassType());
  const TClass* frameClass = settingsClass ? settingsClass->PropertyEditorClass() : nullptr;
  if (!frameClass)
    return nullptr;
  std::unique_ptr<TPropertyEditorFrame> frame = frameClass->Create<TPropertyEditorFrame>();
  if (!frame)
    return nullptr;
  // The class name serves as object name unless the frame's constructor set one.
  if (frame->objectName().isEmpty())
    frame->setObjectName(frameClass->ClassName());
  frame->setParent(parent);
  // Set last, so UpdateGUI fills the controls once the frame sits in Parent; release hands the
  // frame to the caller.
  frame->SetProperties(properties);
  return frame.release();
}
