/*
 * Implements settings objects, their owning list and the list's item order. Copying between
 * settings objects always goes through an INI file held in memory: the source saves, the target
 * loads, so only keys that both classes use carry over. DefaultValues and TPropertiesList::Assign
 * both rely on this copy, and the list creates missing settings objects through their class's
 * virtual constructor.
 */
#include "Properties.h"

#include "MemIniFile.h"

#include <memory>
#include <utility>

const TClass* TPropertiesClass::PropertyEditorClass() const
{
  const QString name = PropertyEditorClassName();
  // An empty name skips the registry lookup.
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
  // The fresh instance supplies the defaults and is freed on leaving; an object whose class does
  // not create a TProperties is left unchanged.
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
  // Setting false stores the flag without notifying.
  if (value)
    Changed();
}

void TProperties::Assign(const TPersistent* source)
{
  if (auto* props = dynamic_cast<const TProperties*>(source)) {
    // The source drives the copy, so its SaveToIniFile decides which keys exist.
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

// --- TPropertiesList ---

MV_DEFINE_CLASS(TPropertiesListItem)

TPropertiesListItem::TPropertiesListItem(QString name, TProperties* properties, const TClass* ownerClass)
  : FName(std::move(name)), FProperties(properties), FOwnerClass(ownerClass)
{
}

TPropertiesListItem::~TPropertiesListItem() { delete FProperties; }

MV_DEFINE_CLASS(TPropertiesList)

TPropertiesList::~TPropertiesList() { Clear(); }

void TPropertiesList::Clear()
{
  // The list is emptied before the items are freed, so it never holds freed pointers.
  const QList<TPropertiesListItem*> items = std::exchange(FItems, {});
  qDeleteAll(items);
}

TProperties* TPropertiesList::AddProperties(const TClass* ownerClass, const TPropertiesClass* propertiesClass,
                                            const QString& name)
{
  if (!propertiesClass)
    return nullptr;
  std::unique_ptr<TProperties> properties = propertiesClass->Create<TProperties>();
  if (!properties)
    return nullptr;
  TProperties* result = properties.get();
  FItems.append(new TPropertiesListItem(name, properties.release(), ownerClass));
  return result;
}

TProperties* TPropertiesList::GetProperties(const TClass* cls) const
{
  // Searching backward makes the last match win; classes compare exactly, so a derived settings
  // class does not match its base.
  for (qsizetype i = FItems.size() - 1; i >= 0; --i) {
    TProperties* properties = FItems.at(i)->Properties();
    if (properties && properties->ClassType() == cls)
      return properties;
  }
  return nullptr;
}

void TPropertiesList::Assign(const TPropertiesList& source, bool clearFirst)
{
  // Without this, ClearFirst would free the very items being copied.
  if (&source == this)
    return;
  if (clearFirst)
    Clear();
  for (const TPropertiesListItem* item : source.FItems) {
    const TProperties* from = item->Properties();
    if (!from)
      continue;
    TProperties* own = GetProperties(from->ClassType());
    // A source class that is not a TPropertiesClass yields nullptr here and the item is skipped.
    // Two source items of one class copy into the same object, and the later one's values remain.
    if (!own)
      own = AddProperties(item->OwnerClass(), dynamic_cast<const TPropertiesClass*>(from->ClassType()), item->Name());
    if (own)
      own->Assign(from);
  }
}

TProperties* TPropertiesList::Items(int index) const
{
  const TPropertiesListItem* item = FItems.value(index, nullptr);
  return item ? item->Properties() : nullptr;
}

void TPropertiesList::SetItems(int index, TProperties* properties)
{
  if (index >= 0 && index < FItems.size())
    FItems.at(index)->SetProperties(properties);
}

int CompareTPropertiesListItem(const TPropertiesListItem* item1, const TPropertiesListItem* item2)
{
  // Example: "Port" and "port" tie here and are then ordered by caption.
  int result = QString::localeAwareCompare(item1->Name().toLower(), item2->Name().toLower());
  if (result != 0)
    return result;
  auto caption = [](const TPropertiesListItem* item) {
    const TProperties* properties = item->Properties();
    const auto* cls = properties ? dynamic_cast<const TPlugInClass*>(properties->ClassType()) : nullptr;
    return cls ? cls->Caption() : QString();
  };
  return caption(item1).compare(caption(item2), Qt::CaseInsensitive);
}
