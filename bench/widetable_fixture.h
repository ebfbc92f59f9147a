// The wide tables the edit-form benchmarks measure: six reference tables of 200 rows, and tables of
// many columns of mixed types whose foreign keys point at them.
#pragma once

#include "platform/engine/Engine.h"

#include <QString>
#include <QStringList>

// "Ref1" to "Ref6", each with 200 named rows.
inline void CreateReferenceTables(TEngineConnection &aConnection)
{
    for (int r = 1; r <= 6; ++r) {
        aConnection.Exec(
            QStringLiteral(
                "CREATE TABLE \"Ref%1\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(60), PRIMARY KEY (\"ID\"))")
                .arg(r));
        aConnection.Exec(
            QStringLiteral("INSERT INTO \"Ref%1\" SELECT seq, CONCAT('Ref ', seq) FROM seq_1_to_200").arg(r));
    }
}

// A table of aColumns columns: every sixth a foreign key to one of the reference tables (aKeys of
// them at most), the rest a round of text, whole number, money, date, date-time, flag and memo.
inline QString CreateWideTableSQL(const QString &aTable, int aColumns, int aKeys)
{
    QStringList columns{QStringLiteral("\"ID\" INT NOT NULL"), QStringLiteral("\"Name\" VARCHAR(100) NULL")};
    QStringList keys;
    const QStringList kinds{QStringLiteral("VARCHAR(60)"),   QStringLiteral("INT"),
                            QStringLiteral("DECIMAL(14,4)"), QStringLiteral("DATE"),
                            QStringLiteral("DATETIME"),      QStringLiteral("TINYINT(1)"),
                            QStringLiteral("DOUBLE"),        QStringLiteral("LONGTEXT")};
    int made = 0;
    for (int i = 2; i < aColumns; ++i) {
        if (made < aKeys && i % 6 == 0) {
            const QString name = QStringLiteral("Ref%1ID").arg(made + 1);
            columns << QStringLiteral("\"%1\" INT NULL").arg(name);
            keys << QStringLiteral("CONSTRAINT %1 FOREIGN KEY (\"%2\") REFERENCES \"Ref%3\" (\"ID\")")
                        .arg(TEngineConnection::QuoteIdentifier(aTable + u'_' + name), name)
                        .arg(made % 6 + 1);
            ++made;
        } else {
            columns << QStringLiteral("\"Col%1\" %2 NULL").arg(i).arg(kinds[i % kinds.size()]);
        }
    }
    return QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (\"ID\")%3)")
        .arg(TEngineConnection::QuoteIdentifier(aTable), columns.join(QStringLiteral(", ")),
             keys.isEmpty() ? QString() : u',' + keys.join(u','));
}
