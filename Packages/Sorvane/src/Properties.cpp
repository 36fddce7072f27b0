#include "Properties.h"

#include "MemIniFile.h"

const TClass* TPropertiesClass::PropertyEditorClass() const
{
  const QString name = PropertyEditorClassName();
  return name.isEmpty() ? nullptr : ClassRegistry::GetClass(name);
}

MV_DEFINE_CLASS(TProperties)

void TProperties::Changed()
{
  if (FOnChange)
    FOnChange(this, true);
}

bool TProperties::SaveToIniFile(TMemIniFile&) const { return true; }

bool TProperties::LoadFromIniFile(const TMemIniFile&) { return true; }

void TProperties::DefaultValues()
{
  std::unique_ptr<TObject> fresh(ClassType()->NewInstance());
  if (auto* defaults = dynamic_cast<TProperties*>(fresh.get())) {
    // Keep the listener and the modified flag: only the values change.
    const TPropertiesChanged listener = FOnChange;
    const bool modified = FModified;
    Assign(defaults);
    FOnChange = listener;
    FModified = modified;
  }
}

bool TProperties::ShowPropertyEditorDialog(const QString&, QWidget*) { return true; }

void TProperties::SetModified(bool value)
{
  FModified = value;
  if (value)
    Changed();
}

void TProperties::Assign(const TPersistent* source)
{
  if (auto* props = dynamic_cast<const TProperties*>(source)) {
    props->AssignTo(this);
    return;
  }
  TInterfacedPlugIn::Assign(source);
}

void TProperties::AssignTo(TPersistent* dest) const
{
  auto* target = dynamic_cast<TProperties*>(dest);
  if (!target) {
    TInterfacedPlugIn::AssignTo(dest);
    return;
  }
  TMemIniFile ini; // memory only: nothing reaches the disk
  SaveToIniFile(ini);
  target->LoadFromIniFile(ini);
}
