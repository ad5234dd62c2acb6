// The service history's file: migrations, the writer behind a lock, damaged files, locations,
// two writers at once, a writer killed mid-visit.
#include "history/HistoryConnection.h"
#include "history/HistorySchema.h"
#include "tests/cli/ZvctlProcess.h"
#include "tests/common/HistoryRecording.h"
#include "tests/common/TestFiles.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QtTest>

namespace
{
// The kinds of the events recorded for the simulated gauge in file.
QStringList recordedKinds(const QString& file)
{
    HistoryStore store;
    QStringList found;
    const auto gauge = store.open(file).ok ? store.gauge(simSerial()) : std::nullopt;
    for (const VisitSummary& v : gauge ? store.visits(gauge->id) : QList<VisitSummary>())
        for (const HistoryEvent& e : v.events)
            found << historyEventKindName(e.kind);
    return found;
}
} // namespace

class HistoryTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString fresh() { return freshHistoryFile(dir); }

private slots:
    void migrations_data()
    {
        QTest::addColumn<int>("from");
        QTest::newRow("empty file") << 0;
        QTest::newRow("version 1 with a visit") << 1;
        QTest::newRow("version 2 with a visit") << 2;
    }
    void migrations()
    {
        // the schema, its indexes and WAL / a visit from before the keys gets them, from this PC,
        // and waits for the server with its gauge and snapshot
        QFETCH(int, from);
        const QString file = fresh();
        if (from > 0) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
            db.setDatabaseName(file);
            QString error;
            QVERIFY(db.open() && HistorySchema::migrate(db, false, error, from));
            for (const char* row :
                 {"INSERT INTO gauges VALUES (1, '4711', '', '', '', '', '', '2026', '2026')",
                  "INSERT INTO visits (id, gauge_id, started) VALUES (1, 1, '2026')",
                  "INSERT INTO snapshots VALUES (1, 1, 'probe', 'AB', '2026')",
                  "INSERT INTO events (visit_id, happened, kind, snapshot_id) VALUES (1, '2026', "
                  "'read', 1), (1, '2026', 'identity', NULL)"})
                QVERIFY(QSqlQuery(db).exec(row));
            db.close();
        }
        QSqlDatabase::removeDatabase("old");
        HistoryStore store;
        QVERIFY(store.open(file).ok);
        QCOMPARE(store.gauge("4711").has_value(), from > 0);
        const HistoryBacklog waiting = store.backlog();
        QCOMPARE((QList<int>{waiting.events, waiting.changes}),
                 (from > 0 ? QList<int>{2, 3} : QList<int>{0, 0}));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QCOMPARE(HistorySchema::versionOf(db), HistorySchema::CurrentVersion);
            QSqlQuery q(db);
            QVERIFY(q.exec("SELECT (SELECT COUNT(DISTINCT key) FROM events WHERE origin = (SELECT "
                           "pc FROM sync_state) AND length(key) = 36) + (SELECT COUNT(*) FROM "
                           "visits WHERE length(key) = 36), (SELECT key FROM snapshots), (SELECT "
                           "COUNT(*) FROM sqlite_master WHERE name = 'visits_by_gauge')"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), from > 0 ? 3 : 0);
            QCOMPARE(q.value(1).toString(),
                     from > 0 ? historySnapshotKey("probe", "AB") : QString());
            QCOMPARE(q.value(2).toInt(), 1);
            QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
            QCOMPARE(q.value(0).toString(), "wal");
        }
        QSqlDatabase::removeDatabase("check");
    }

    void writerBehindALockedFile_data()
    {
        QTest::addColumn<bool>("heldPastTheEnd");
        QTest::newRow("lock released before the end") << false;
        QTest::newRow("lock held past the end") << true;
    }
    void writerBehindALockedFile()
    {
        // another program holds the file's write lock / the read does not wait for it; what was
        // queued is written once the lock goes, or the end says what was not written
        QFETCH(bool, heldPastTheEnd);
        const QString file = fresh();
        auto r = std::make_unique<Recording>(file);
        r->store();
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(file);
            QVERIFY(other.open() && QSqlQuery(other).exec("BEGIN IMMEDIATE"));
            QElapsedTimer t;
            t.start();
            QVERIFY(r->readProbe());
            QVERIFY2(t.elapsed() < HistoryConnection::kBusyTimeoutMs / 2,
                     qPrintable(QString::number(t.elapsed())));
            if (heldPastTheEnd)
                r->history.finish();
            QSqlQuery(other).exec("ROLLBACK");
        }
        QSqlDatabase::removeDatabase("other");
        const QStringList warnings = r->warnings;
        QCOMPARE(r->events(HistoryEventKind::RecordRead).size(), heldPastTheEnd ? 0 : 1);
        QCOMPARE(warnings
                     .filter(QRegularExpression("^\\d+ reports could not be written into the "
                                                "history before the end$"))
                     .size(),
                 heldPastTheEnd ? 1 : 0);
    }

    void damagedOrUnusable_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("startsNew");
        QTest::newRow("not a database") << "text" << true;
        QTest::newRow("malformed pages") << "pages" << true;
        QTest::newRow("folder cannot be made") << "folder" << false;
        QTest::newRow("a URL of another kind") << "scheme" << false;
        QTest::newRow("a server as this PC's file") << "local" << false;
    }
    void damagedOrUnusable()
    {
        QTest::failOnWarning(QRegularExpression("still in use"));
        QFETCH(QString, damage);
        QFETCH(bool, startsNew);
        QString file = fresh();
        QByteArray before = QByteArray("no database here\n").repeated(300);
        if (damage == "pages") {
            {
                Recording r(file);
            }
            before = fileContent(file);
            before.replace(4096, 4096, QByteArray(4096, '\x5a'));
        }
        if (damage == "folder")
            file = dir.filePath("plain-file") + "/history.sqlite";
        QVERIFY(writeFile(damage == "folder" ? dir.filePath("plain-file") : file, before));
        if (damage == "scheme") // never a file of that name
            file = "mysql://zv@127.0.0.1/zv";
        const QString server = "postgresql://zv@127.0.0.1:1/zv";
        Recording r(damage == "local" ? server : file, damage == "local" ? server : QString());
        QCOMPARE(r.opened.ok, startsNew);
        QCOMPARE(r.warnings.size(), 1);
        QVERIFY(r.readProbe()); // the service work goes on either way
        QCOMPARE(r.events(HistoryEventKind::RecordRead).size(), startsNew ? 1 : 0);
        if (!startsNew)
            return;
        QVERIFY(QRegularExpression(R"(\.sqlite\.damaged-\d{8}-\d{6}$)")
                    .match(r.opened.movedAside)
                    .hasMatch());
        QCOMPARE(fileContent(r.opened.movedAside), before);
        QVERIFY(r.warnings.first().contains(r.opened.movedAside));
    }

    // A file damaged while zvctl has it open (waiting for a reply that never comes): it is left
    // where it is, with a warning, and the other program goes on writing to it.
    void damagedFileInUse()
    {
        const QString file = fresh();
        {
            Recording first(file);
        }
        QProcess holder;
        holder.start(qEnvironmentVariable("ZV_BIN_DIR") + "/zvctl",
                     {"--simulator", "--history", file, "--timeout", "60000", "--sim-fault",
                      "17:silent", "read"});
        QTRY_COMPARE_WITH_TIMEOUT(recordedKinds(file), QStringList({"read", "identity"}), 20000);
        QByteArray pages = fileContent(file);
        pages.replace(4096, pages.size() - 4096, QByteArray(pages.size() - 4096, '\x5a'));
        QVERIFY(writeFile(file, pages));
        Recording r(file);
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY(!r.opened.ok && r.opened.movedAside.isEmpty());
        QCOMPARE(r.warnings.size(), 1);
        QVERIFY2(r.warnings[0].contains("still has it open"), qPrintable(r.warnings[0]));
        QCOMPARE(QDir(dir.path()).entryList({QFileInfo(file).fileName() + ".damaged-*"}),
                 QStringList());
    }

    void locations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // the URL without its password, or the error's text
        QTest::addColumn<QString>("password");
        QTest::newRow("scheme in capitals, escapes")
            << "POSTGRES://u%40x:p%40ss%2F1@db.example:6543/sh%20op?sslmode=verify-full&"
               "application_name=ZV%20A"
            << "postgresql://u%40x@db.example:6543/sh%20op?sslmode=verify-full&"
               "application_name=ZV%20A"
            << "p@ss/1";
        QTest::newRow("two hosts, socket folder, JDBC's ssl")
            << "postgresql://[::1]:5433,h2:5434/db?ssl=true&password=pw"
            << "postgresql:///db?host=%3A%3A1%2Ch2&port=5433%2C5434&sslmode=require"
            << "pw";
        QTest::newRow("a file") << " /tmp/x.sqlite "
                                << "/tmp/x.sqlite"
                                << "";
        QTest::newRow("MySQL") << "mysql://u:pw@h/db"
                               << "mysql:// is not a history"
                               << "pw";
        QTest::newRow("no //") << "postgresql:h/db"
                               << "malformed postgresql:// URL"
                               << "";
        QTest::newRow("unknown parameter") << "postgresql://u:pw@h/db?sslmod=require"
                                           << "unknown connection parameter \"sslmod\""
                                           << "pw";
        QTest::newRow("port out of range") << "postgresql://h:99999/db"
                                           << "the port"
                                           << "";
        QTest::newRow("host ending in a line end") << "postgresql://h%0A/db"
                                                   << "postgresql:///db?host=h%0A"
                                                   << "";
        QTest::newRow("port ending in a line end") << "postgresql://h:5432\n/db"
                                                   << "the port"
                                                   << "";
        QTest::newRow("broken escape") << "postgresql://u:p%zz@h/db"
                                       << "bad %-escape"
                                       << "p%zz";
        QTest::newRow("';' for the driver") << "postgresql://h/db?options=-c%20a%3Db%3Bc"
                                            << "the value of options holds"
                                            << "";
    }
    void locations()
    {
        // URL or file / the URL as shown and kept, the password apart; an error that names the
        // part at fault; a shown URL reads back the same; no password in what is shown
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, password);
        const HistoryLocation at = HistoryLocation::parse(text);
        const QString said = at.isValid() ? at.displayText() : at.error.text();
        QVERIFY2(said.startsWith(shown), qPrintable(said));
        QCOMPARE(at.isServer() ? at.server->password : password, password);
        QCOMPARE(HistoryLocation::parse(at.displayText()).displayText(), at.displayText());
        if (!password.isEmpty())
            QVERIFY(!HistoryLocation::withoutPassword(text).contains(password));
    }

    // Two zvctl runs write into one file at the same time; both visits are there in full.
    void twoWritersAtOnce()
    {
        const QString file = fresh();
        const QByteArray failures = twoReadsAtOnce(file);
        QVERIFY2(failures.isEmpty(), failures.constData());
        const ZvctlRun shown = runZvctl({"--history", file, "--json", "history", simSerial()});
        QCOMPARE(shown.exitCode, 0);
        const QJsonArray visits = QJsonDocument::fromJson(shown.out.toUtf8())["Visits"].toArray();
        QCOMPARE(visits.size(), 2);
        for (const QJsonValue& v : visits) {
            QStringList kinds;
            for (const QJsonValue& e : v["Events"].toArray())
                kinds << e["Kind"].toString();
            QCOMPARE(kinds, QStringList({"read", "identity", "read"}));
            QVERIFY(!v["End"].toString().isEmpty());
        }
        HistoryStore store;
        QVERIFY(store.open(file).ok);
        QCOMPARE(store.snapshots(store.gauge(simSerial())->id).size(), 2); // probe, factory
    }

    // zvctl killed while it waits for a reply that never comes (the factory open, command 17):
    // the file opens undamaged with all it had committed, the visit left without an end.
    void killedMidVisit()
    {
        const QString file = fresh();
        QProcess run;
        run.start(qEnvironmentVariable("ZV_BIN_DIR") + "/zvctl",
                  {"--simulator", "--history", file, "--timeout", "60000", "--sim-fault",
                   "17:silent", "read"});
        QTRY_COMPARE_WITH_TIMEOUT(recordedKinds(file), QStringList({"read", "identity"}), 20000);
        run.kill();
        QVERIFY(run.waitForFinished());
        HistoryStore after;
        const HistoryOpenResult opened = after.open(file);
        QVERIFY(opened.ok && opened.movedAside.isEmpty());
        const QList<VisitSummary> visits = after.visits(after.gauge(simSerial())->id);
        QCOMPARE(visits.size(), 1);
        QVERIFY(!visits[0].end.isValid());
        QCOMPARE(recordedKinds(file), QStringList({"read", "identity"}));
    }
};

QTEST_GUILESS_MAIN(HistoryTest)
#include "tst_history.moc"
