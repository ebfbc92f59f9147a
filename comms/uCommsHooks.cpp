/*
 * Connects the communications classes to the layers that use them without including them.
 * StartComms registers the dataset and edit-form classes by name, then fills function slots in the
 * data, forms, views and controls seams. The helpers above it do their work later, when a slot is
 * called, and look up what they need at that moment, such as the CIS business object or the main
 * window's help form. If that target is missing they return without effect or with an empty
 * result. Each slot holds one function, so a later assignment replaces the one made here.
 */
#include "comms/uCommsHooks.h"

#include "comms/frmDataExporter.h"
#include "comms/uCommunicationsDatasetBase.h"
#include "comms/uCommunicationsForms.h"
#include "comms/uContinuousImprovementDatasetBase.h"
#include "comms/uHTMLConverter.h"
#include "comms/uHTMLEditorForm.h"
#include "comms/uHTMLEditors.h"
#include "comms/uHelpSystem.h"
#include "comms/uICALConvertor.h"
#include "comms/uSchedulers.h"
#include "controls/uControlsHooks.h"
#include "data/uClassRegistry.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "forms/uApplicationForm.h"
#include "forms/uFormsHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "views/uViewsHooks.h"
#include "views/uWorkSurfaces.h"

#include <QPointer>

namespace {

// The event of a calendar file for the diary's import; none when the file holds no complete event.
QList<TvqCalendarEvent> CalendarFileEvents(const QString &aFileName)
{
    // Yields one event at most. A file that fails to load and one without an event give the same
    // empty list, so the caller cannot tell them apart.
    TiCalendarEventManager manager;
    if (!manager.LoadFromFile(aFileName) || !manager.IsAnEvent())
        return {};
    // An Exception while the values are read drops the whole event, so a partly filled one never
    // reaches the diary.
    try {
        return {{manager.StartDate(), manager.EndDate(), manager.Summary(), manager.LongDescription(),
                 manager.FullContent()}};
    } catch (const Exception &) {
        return {};
    }
}

// The CI of a record, raised on the dataset of the CIS business object.
void AddCIToRecord(const QString &aLinkTable, int aLinkID, const QString &aName, const QString &aMemo,
                   int aOID)
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("CIS"));
    // Null both when the business object is missing and when its dataset is of another class. This
    // is tested before the question, so the user is not asked about a record that could not be
    // made.
    auto *cis = bo ? qobject_cast<TBaseCISQ *>(bo->Dataset()) : nullptr;
    // The flag is one click away from the record's other buttons: a record is made only when asked.
    if (!cis ||
        !GlobalDialogs()->SimpleCheck(Format(QStringLiteral("Add a CI record for \"%s\"?"),
                                             {aName.trimmed().isEmpty() ? aLinkTable : aName.trimmed()})))
        return;
    // The name goes on as it was given. Trimming and the fallback serve the question only: a blank
    // name on table Products asks about "Products", yet the blank name is what is passed here.
    cis->AddCI(aLinkTable, aLinkID, aName, aMemo, aOID);
}

// Stand-ins under the application's names until the application registers its own classes.
template <class T> void RegisterUntilReplaced(const QString &aClassName, const QString &aUnitName)
{
    // A class already registered under the name is kept, so an application that registers its own
    // before StartComms does not lose it.
    if (!RegisteredClasses().FindClass(aClassName))
        RegisteredClasses().RegisterDataSetClassAs<T>(aClassName, aUnitName);
}

// The application window's help window, at that page (0: as it stands).
void ShowHelpWindow(int aContextID)
{
    // Null while there is no main window, and also when its help form is of another class; both
    // end in the log line below.
    auto *form = MainApplicationForm
                     ? qobject_cast<TvqHelpSystemForm *>(MainApplicationForm->HelpSystemForm())
                     : nullptr;
    if (!form) {
        DebugLog(QStringLiteral("No help window; help page %1 not shown").arg(aContextID));
        return;
    }
    // A page number above 0 is left to FindNodeID. The show and raise below are reached for 0 or
    // less.
    if (aContextID > 0) {
        form->FindNodeID(aContextID);
        return;
    }
    form->show();
    form->raise();
}

} // namespace

// Fills the registry and the seams, and must run before anything calls through those slots. The
// base datasets are registered twice, under their own names and under the application's.
void StartComms()
{
    const QString comms = QStringLiteral("uCommunicationsDatasetBase");
    const QString cis = QStringLiteral("uContinuousImprovementDatasetBase");
    RegisteredClasses().RegisterDataSetClass<TBaseCommunicationsQ>(comms);
    RegisteredClasses().RegisterDataSetClass<TBaseCISQ>(cis);
    RegisterUntilReplaced<TBaseCommunicationsQ>(QStringLiteral("TCommunicationsQ"), comms);
    RegisterUntilReplaced<TBaseCISQ>(QStringLiteral("TCISQ"), cis);
    // Its record actions are looked up with the framework's own forms.
    RegisteredClasses().RegisterEditFormClass<TBaseCommunicationsFF>(QStringLiteral("uFrameworkForms"));
    RegisteredClasses().RegisterEditFormClass<THelpItemsFF>(QStringLiteral("uFrameworkForms"));
    DataSeam().LiveQuery.AddCI = AddCIToRecord;
    DataSeam().DBServices.CalendarEvents = CalendarFileEvents;
    FormsSeam().MakeScheduler = [](QWidget *aParent) -> QWidget * { return new TvqBOScheduler(aParent); };
    FormsSeam().FollowSchedulerDay = [](QWidget *aScheduler, QWidget *aSurface) {
        auto *diary = qobject_cast<TvqScheduler *>(aScheduler);
        // The diary can outlive the surface. The guarded pointer turns null when the surface is
        // deleted, so the stored callback then does nothing.
        QPointer<TvqBOCalendarWorkSurfaceForm> surface =
            qobject_cast<TvqBOCalendarWorkSurfaceForm *>(aSurface);
        if (!diary || !surface)
            return;
        // Only the first day of the selection is followed. Skipping a date the surface already
        // shows avoids setting it again for nothing. A diary has one such callback, so linking it
        // to another surface ends the earlier link.
        diary->OnPropagateSelectionChange = [surface](const QDate &aFirst, const QDate &) {
            if (surface && aFirst.isValid() && aFirst != surface->SelectedDate())
                surface->SetSelectedDate(aFirst);
        };
    };
    FormsSeam().ShowSchedulerColors = TvqScheduler::ShowColors;
    FormsSeam().MakeCommunicationsTree = TvqCommunicationsTree::MakePage;
    FormsSeam().MakeHelpSystemForm = [](QWidget *aOwner, const QString &aIniName) -> QWidget * {
        return new TvqHelpSystemForm(aOwner, aIniName);
    };
    DataSeam().HelpWindow = ShowHelpWindow;
    HtmlEditorWindowMaker() = [](QWidget *aOwner, const TvqHtmlEditorFormProperties &aProperties,
                                 const QString &aSettingsName) -> QWidget * {
        return new TvqHTMLEditorForm(aOwner, aProperties, aSettingsName);
    };
    TvqHTMLPages &pages = ViewsSeam().HTMLPages;
    pages.DatasetToHTMLWithLinks = [](const QString &aSQLStr, const QString &aTitle) {
        return TvqHTMLConverter::DatasetToHTMLWithLinks(aSQLStr, aTitle);
    };
    pages.DatasetToHTMLWithLinksLinePerField = TvqHTMLConverter::DatasetToHTMLWithLinksLinePerField;
    pages.ReturnImageData = TvqHTMLConverter::ReturnImageData;
    pages.LinksSQLToHTML = TvqHTMLConverter::LinksSQLToHTML;
    pages.ReturnIconData = TvqHTMLConverter::ReturnIconData;
    ControlsSeam().MakeHtmlEditor = [](QWidget *aOwner, TDataSource *aSource, const QString &aField,
                                       bool aReadOnly, bool aUseDBImages) -> QWidget * {
        auto *editor = new TvqDBHtmlEditor(aOwner, aReadOnly);
        // Set before the source and field are attached, so the choice of images is in place when
        // the field's text is first loaded.
        editor->SetUseDBImages(aUseDBImages);
        editor->SetDataSource(aSource);
        editor->SetDataField(aField);
        return editor;
    };
    // The exporter is a single shared window: asking for another table points the same window at
    // it. The table is set before the window is shown.
    DataSeam().BusinessObjectWindows.DataExportView = [](const QString &aTableName) {
        TfrmDataExporter *window = DataExporterForm();
        window->SetBusinessObjectTableName(aTableName);
        window->show();
        window->raise();
    };
    TvqHtmlConverterHooks &converter = ControlsSeam().HtmlConverter;
    converter.BOListToHTML = TvqHTMLConverter::BOListDatasetToHTMLWithLinks;
    // The same converter call as in the views' pages above, so a dataset gives the same HTML
    // through either seam.
    converter.DatasetToHTML = [](const QString &aSQLStr, const QString &aTitle) {
        return TvqHTMLConverter::DatasetToHTMLWithLinks(aSQLStr, aTitle);
    };
}
