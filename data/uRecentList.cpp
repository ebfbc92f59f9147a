/*
 * Keeps a bounded list of recently used records as ID and name pairs, oldest first, and offers
 * them as menu items. LoadSettings fills it from the text held in FIni, so SetIni has to come
 * before it; SaveSettings writes the same text form to the system settings. Changed links the two:
 * edits raise it, loading and saving lower it, and nothing is written while it is false. Choosing
 * a menu item leads to OnExecute if one is set, otherwise to Execute, which hands the ID to the
 * table's business object.
 */
#include "data/uRecentList.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "platform/rtl/Format.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QWidget>

namespace {

const QString Heading = QStringLiteral("[RecentList]");

} // namespace

TvqRecentList::TvqRecentList(QObject *aOwner, const QString &aTableName) : QObject(aOwner)
{
    // FIni is never left null, since loading and saving use it without a check.
    FIni = std::make_unique<TvqMemIni>();
    if (!aTableName.isEmpty()) {
        TableName = aTableName;
        SaveName = aTableName;
        SectionName = QStringLiteral("EntityRecentList");
    }
}

TvqRecentList::~TvqRecentList() = default;

// Removing the ID first keeps it unique and moves a record used again to the newest place. With a
// limit of 3, adding B to A, B, C gives A, C, B; adding D then drops A.
void TvqRecentList::Add(const QString &aName, int aID, bool aChanged)
{
    Delete(aID);
    while (FEntries.size() >= MaxEntries)
        FEntries.removeFirst();
    FEntries.append({aName, aID});
    // This overrides the true that Delete may just have set, so LoadSettings can add entries
    // without marking the list as changed.
    Changed = aChanged;
}

void TvqRecentList::Delete(int aID)
{
    for (int i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].ID == aID) {
            FEntries.removeAt(i);
            Changed = true;
            return;
        }
}

// The mark is part of the name itself, so it is stored with the entry, and AssignList still finds
// it and disables the item after a reload.
void TvqRecentList::MarkDeleted(int aID)
{
    for (TEntry &e : FEntries)
        if (e.ID == aID)
            e.Name = QStringLiteral("[DELETED] ") + e.Name;
}

void TvqRecentList::Clear()
{
    FEntries.clear();
}

bool TvqRecentList::Exists(const QString &aName) const
{
    for (const TEntry &e : FEntries)
        if (e.Name == aName)
            return true;
    return false;
}

bool TvqRecentList::Exists(int aID) const
{
    for (const TEntry &e : FEntries)
        if (e.ID == aID)
            return true;
    return false;
}

int TvqRecentList::GetID(int aIndex) const
{
    return aIndex >= 0 && aIndex < FEntries.size() ? FEntries[aIndex].ID : -1;
}

QString TvqRecentList::GetName(int aIndex) const
{
    return aIndex >= 0 && aIndex < FEntries.size() ? FEntries[aIndex].Name : QString();
}

void TvqRecentList::SetName(int aIndex, const QString &aName)
{
    if (aIndex >= 0 && aIndex < FEntries.size())
        FEntries[aIndex].Name = aName;
}

QString TvqRecentList::Captions() const
{
    QString out;
    for (const TEntry &e : FEntries)
        out += e.Name + QStringLiteral(", ");
    return out;
}

// Makes a name fit on one "ID=Name" line: a line break would split the entry when it is read back.
// Trimming comes after the cut, so a blank left at the cut goes too. "Smith;A=B " becomes "Smith A
// B".
QString TvqRecentList::StoredName(const QString &aName)
{
    QString name = TvqFrameworkFunctions::CharReturnsToSpaces(aName);
    name.replace(u';', u' ').replace(u'=', u' ');
    // Blanks at either end would not survive the settings text's reading.
    return name.left(MaxStoredNameLength).trimmed();
}

// Entries are written oldest first, so adding them one by one on loading restores the same order.
// An entry 17 named Smith gives the heading line and then "17=Smith".
QString TvqRecentList::AsString() const
{
    if (FEntries.isEmpty())
        return QString();
    QString text = Heading + QStringLiteral("\r\n");
    for (const TEntry &e : FEntries)
        text += QString::number(e.ID) + u'=' + StoredName(e.Name) + QStringLiteral("\r\n");
    return text;
}

void TvqRecentList::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    FIni = aIni ? std::move(aIni) : std::make_unique<TvqMemIni>();
}

void TvqRecentList::LoadSettings()
{
    // "\r\n" has to be the first alternative, or each such line end would split twice and yield an
    // empty line.
    const QStringList lines = FIni->AsString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    try {
        int read = 0;
        // The first line is the heading.
        for (int i = 1; i < lines.size() && read < MaxEntries; ++i) {
            const QString &line = lines[i];
            const qsizetype equals = line.indexOf(u'=');
            if (equals < 0)
                continue;
            // Counted before the checks below, so a skipped entry still uses up one of the
            // MaxEntries places, while a line without "=" does not.
            ++read;
            bool ok = false;
            const QString idText = line.left(equals).trimmed();
            const int id = idText.toInt(&ok);
            // One unreadable ID ends the whole load; entries added before it stay in the list.
            if (!ok)
                throw EConvertError(Format(QStringLiteral("'%s' is not a valid integer value"), {idText}));
            const QString name = line.mid(equals + 1);
            if (name.isEmpty() || id <= 1)
                continue;
            Add(name, id, false);
        }
    } catch (const std::exception &e) {
        GlobalDialogs()->ShowMessage(
            Format(QStringLiteral("\"LoadSettings\" for \"%s\" created error. \r"), {TableName}) +
            ExceptionMessage(e));
        if (GlobalDialogs()->SimpleCheck(
                Format(QStringLiteral("Remove problematic configuration settings for %s?"), {TableName}))) {
            // A bare heading holds no "=" line, so the next load finds nothing to read and nothing
            // to fail on.
            FIni->SetAsString(Heading);
            if (DBConnected)
                SysIni()->WriteString(TableName, QStringLiteral("EntityRecentList"), Heading, true);
        }
    }
    Changed = false;
}

void TvqRecentList::SaveSettings()
{
    if (FEntries.isEmpty() || !Changed || !DBConnected)
        return;
    DebugLog(Format(QStringLiteral("Saving list of recently viewed records for %s %d records "),
                    {SaveName, Count()}));
    const QString text = AsString();
    FIni->SetAsString(text);
    FIni->FrameworkSaveType = fstConfigurationSettings;
    FIni->SectionName = SaveName;
    FIni->ElementName = SectionName;
    FIni->SaveForSpecificUser = true;
    // The text as it stands, not the INI's regenerated form: one line per entry.
    SysIni()->WriteString(SaveName, SectionName, text, true);
    FIni->Saved = true;
    // Lowered only after the write, so if the write throws, the list still counts as changed and a
    // later call tries again.
    Changed = false;
}

void TvqRecentList::AssignList(QMenu *aPopupMenu, bool aClearFirst)
{
    if (!aPopupMenu)
        return;
    if (aClearFirst)
        aPopupMenu->clear();
    // Stays null for a list without a table name, whose items remain enabled, and for a name no
    // business object answers to, whose items are disabled below.
    const TvqBusinessObject *bo = TableName.isEmpty() ? nullptr : BusinessObjectByName(TableName);
    QIcon icon;
    if (bo)
        if (TImageResourcesForm *images = ImageResources())
            icon = images->FrameworkImageList->Icon(bo->ImageIndex);
    // Runs backwards so that the newest entry stands at the top of the menu.
    for (qsizetype i = FEntries.size() - 1; i >= 0; --i) {
        const TEntry &e = FEntries[i];
        // "&" would be read as an accelerator.
        QString caption = e.Name;
        caption.replace(u'&', QLatin1String("&&"));
        QAction *item = aPopupMenu->addAction(caption);
        item->setData(e.ID);
        item->setStatusTip(QStringLiteral("Show the edit-window for the record listed here"));
        item->setToolTip(item->statusTip());
        if (!TableName.isEmpty()) {
            item->setIcon(icon);
            item->setEnabled(bo && CurrentSecurityLevel() >= bo->SecurityLevel &&
                             !e.Name.contains(QLatin1String("[DELETED]")));
        }
        // OnExecute is looked at when the item is triggered, so a handler set after the menu was
        // filled still takes effect. With this object as context, the connection ends when the
        // list is destroyed.
        connect(item, &QAction::triggered, this, [this, item] {
            if (OnExecute)
                OnExecute(item);
            else
                Execute(item);
        });
    }
}

// Works from the ID stored in the action, not from a list position, so it still reaches the right
// record if entries have moved since the menu was filled.
void TvqRecentList::Execute(QAction *aSender)
{
    if (!aSender)
        return;
    TvqBusinessObject *bo = BusinessObjectByName(TableName);
    if (!bo)
        return;
    bo->SetID(aSender->data().toInt());
    // A form docked on a page that is not showing cannot take the focus: it floats instead.
    QWidget *form = bo->HolderFormIfCreated();
    if (form && form->parentWidget() && !form->parentWidget()->isVisible())
        bo->SetParent(nullptr);
}
