// Stand-in trace until the foundation's DebugLog is in place.
#pragma once

#include <QDebug>
#include <QString>

inline void DataTrace(const QString &aMessage)
{
    qDebug().noquote() << aMessage;
}
