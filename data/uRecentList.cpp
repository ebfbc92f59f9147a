#include "data/uRecentList.h"

TvqRecentList::TvqRecentList(QObject *aOwner, const QString &aTableName) : QObject(aOwner)
{
    if (!aTableName.isEmpty()) {
        TableName = aTableName;
        SaveName = aTableName;
        SectionName = QStringLiteral("EntityRecentList");
    }
}

void TvqRecentList::Add(const QString &aName, int aID, bool aChanged)
{
    Delete(aID);
    while (FEntries.size() >= MaxEntries)
        FEntries.removeFirst();
    FEntries.append({aName, aID});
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
