#include "XML.h"

MV_DEFINE_CLASS(TInterfacedXMLPlugIn)

const TInterfacedXMLPlugInClass* TXMLPlugIns::GetClassOfElementName(const QString& name) const
{
  for (int i = 0; i < Count(); ++i)
    if (const auto* cls = Items(i))
      if (QString::localeAwareCompare(cls->GetXMLNodeName().toLower(), name.toLower()) == 0)
        return cls;
  return nullptr;
}

const TInterfacedXMLPlugInClass* TXMLPlugIns::Items(int index) const
{
  return dynamic_cast<const TInterfacedXMLPlugInClass*>(TPlugIns::Items(index));
}
