// Helpers shared by the importer tests: running vorn-import and reading back what it wrote.
#pragma once

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUuid>
#include <QVariant>

#include <functional>

struct RunResult
{
    int status = -1;
    QString out;
    QString err;
};

inline QString importExecutable()
{
    return qEnvironmentVariable("VORN_IMPORT");
}

inline RunResult runImport(const QStringList &args)
{
    QProcess p;
    p.start(importExecutable(), args);
    RunResult r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        r.err = QStringLiteral("vorn-import did not finish");
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Opens an SQLite file read-only under a connection of its own, runs f, closes the connection.
inline void withDatabase(const QString &path, const std::function<void(QSqlDatabase &)> &f)
{
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

inline QList<QVariantList> selectAll(QSqlDatabase &db, const QString &sql)
{
    QList<QVariantList> rows;
    QSqlQuery q(db);
    if (!q.exec(sql))
        qWarning() << q.lastError().text() << sql;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.value(i));
        rows.append(row);
    }
    return rows;
}

// The entries of a folder other than the given names: what an import left behind.
inline QStringList leftovers(const QString &dir, const QStringList &expected)
{
    QStringList found = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &e : expected)
        found.removeAll(e);
    return found;
}
