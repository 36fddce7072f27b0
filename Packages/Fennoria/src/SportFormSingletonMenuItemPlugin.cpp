/*
 * Opens a document window of a given class only once. The menu command reads the window class from
 * its class metadata, which MetaFor fills from the plugin's static FormClassType.
 * OpenSingletonForm either brings an existing window to the front or creates one and hands it to
 * ShowSportForm.
 */
#include "SportFormSingletonMenuItemPlugin.h"

#include "SportMdiFormUnit.h"

MV_DEFINE_CLASS(TSportFormSingletonMenuItemPlugin)

TSportMdiForm* OpenSingletonForm(const TClass* formClass)
{
  if (!formClass || !formClass->InheritsFrom(TSportMdiForm::StaticClass()))
    throw EClassError(QStringLiteral("Keine Fensterklasse: %1").arg(formClass ? formClass->ClassName() : QStringLiteral("nil")));
  // Only an exact class match counts; an open window of a descendant class does not stop a new one
  // from being created.
  for (TSportMdiForm* form : TSportMdiForm::OpenForms())
    if (form->ClassType() == formClass) {
      form->BringToFront();
      return form;
    }
  std::unique_ptr<TSportMdiForm> form = formClass->Create<TSportMdiForm>();
  if (!form)
    throw EClassError(QStringLiteral("Fenster der Klasse %1 kann nicht erzeugt werden").arg(formClass->ClassName()));
  // Ownership passes from the unique_ptr to ShowSportForm.
  TSportMdiForm* result = form.release();
  ShowSportForm(result);
  return result;
}

void TSportFormSingletonMenuItemPlugin::Execute()
{
  Inherited::Execute();
  OpenSingletonForm(static_cast<const Class*>(ClassType())->FormClassType());
}
