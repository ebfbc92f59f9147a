// A written CSV file read back by a reader that shares nothing with the program's own writer:
// Python's csv module, one list of cells per record.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

inline QList<QStringList> PythonCsv(const QString &aFileName)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                            "    print(json.dumps(list(csv.reader(f))))\n"),
             aFileName});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    QList<QStringList> rows;
    const QJsonArray records = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    for (const QJsonValue row : records) {
        QStringList cells;
        const QJsonArray fields = row.toArray();
        for (const QJsonValue c : fields)
            cells << c.toString();
        rows << cells;
    }
    return rows;
}
