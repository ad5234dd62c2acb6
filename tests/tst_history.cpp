// The service history: migrations, damaged files, two writers at once, what the device
// sequences record, the field diff of two snapshots and the CSV export.
#include "history/HistoryConnection.h"
#include "history/HistorySchema.h"
#include "history/SnapshotDiff.h"
#include "info/SafeWriter.h"
#include "service/DeviceClock.h"
#include "tests/cli/ZvctlProcess.h"
#include "tests/common/HistoryRecording.h"
#include "tests/common/RecordBuilder.h"
#include "tests/common/RecordingDialogs.h"
#include "tests/common/TestFiles.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>

namespace
{
// Fields of RFC 4180 lines.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows{{}};
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted && c == '"' && text.mid(i + 1, 1) == "\"")
            field += text.at(++i);
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ',' || c == '\n')) {
            rows.last().append(field);
            field.clear();
            if (c == '\n')
                rows.append(QStringList());
        } else if (quoted || c != '\r')
            field += c;
    }
    rows.removeLast();
    return rows;
}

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
    QString fresh()
    {
        return dir.filePath(QStringLiteral("%1-%2.sqlite")
                                .arg(QTest::currentTestFunction(), QTest::currentDataTag())
                                .replace(' ', '_'));
    }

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

    void writeOutcomes_data()
    {
        QTest::addColumn<int>("corruptAt");
        QTest::addColumn<QString>("setup");     // restore, the question answered No, open refused
        QTest::addColumn<QString>("serialHex"); // replaces bytes 4-7 of what is written
        // clang-format off
        QTest::newRow("verified write") << -1 << "" << QString();
        QTest::newRow("verify mismatch") << 17 << "" << QString();
        QTest::newRow("restore of a backup") << -1 << "restore" << QString();
        QTest::newRow("another gauge's data") << -1 << "" << "39300000";
        QTest::newRow("another gauge's data, No") << -1 << "no" << "39300000";
        QTest::newRow("another gauge's data, the gauge's file not opened") << -1 << "unopened" << "39300000";
        // clang-format on
    }
    void writeOutcomes()
    {
        QFETCH(int, corruptAt);
        QFETCH(QString, setup);
        QFETCH(QString, serialHex);
        Recording r(fresh());
        RecordingDialogs dialogs;
        const bool restore = setup == "restore", goesOn = setup != "no";
        const bool backedUp = goesOn && setup != "unopened";
        dialogs.answer = goesOn;
        if (setup == "unopened")
            r.sim.gauge.setFault(1, SimFault::StatusError);
        QString written = hexOf(r.sim.gauge.file("probe"));
        if (!serialHex.isEmpty())
            written.replace(2 * RecordLayout::SerialNumber, serialHex.size(), serialHex);
        r.sim.gauge.setCorruptWriteOffset(corruptAt);
        SafeWriter writer(r.sim.channel, dialogs);
        const QString backups = fresh() + ".backup";
        QVERIFY(QDir().mkpath(backups));
        writer.setBackupFolder(backups);
        const QString source = dir.filePath("probe");
        QVERIFY(writeFile(source, hexOf(r.sim.gauge.file("probe")).toLatin1() + "\r\n"));
        const SafeWriteResult result = restore ? QCoro::waitFor(writer.restore(source, "probe"))
                                               : QCoro::waitFor(writer.write("probe", written));
        QCOMPARE(result.ok(), goesOn && corruptAt < 0);
        const QList<HistoryEvent> writes = r.events(HistoryEventKind::Write);
        QCOMPARE(writes.size(), int(goesOn));
        QCOMPARE(r.events(HistoryEventKind::Backup).size(), int(backedUp));
        QCOMPARE(QDir(backups).isEmpty(), !backedUp);
        QCOMPARE(r.events(HistoryEventKind::Backup).value(0).path, result.backupPath);
        if (goesOn) {
            QCOMPARE(writes[0].ok, result.ok());
            QCOMPARE(writes[0].differingByte, corruptAt);
            QCOMPARE(writes[0].path, result.backupPath);
        }
        const QList<HistoryEvent> restores = r.events(HistoryEventKind::Restore);
        QCOMPARE(restores.size(), restore ? 1 : 0);
        if (restore)
            QCOMPARE(restores[0].path, source);
        // The visit stays with the connected gauge (by the serial read before the write, else by
        // its address), whatever serial its file holds now.
        QCOMPARE(r.store().gauges().size(), 1);
        QCOMPARE(r.store().gauges()[0].serial, setup == "unopened" ? QString() : simSerial());
    }

    // The first read after a start and after a set are recorded with the drift of the gauge.
    void clockDriftAroundASet()
    {
        Recording r(fresh());
        r.sim.gauge.setClock(QDateTime::currentDateTime().addSecs(90));
        DeviceClock clock(r.sim.channel);
        QSignalSpy read(&clock, &DeviceClock::timeRead);
        clock.start();
        QVERIFY(read.wait());
        clock.setTime();
        QVERIFY(QTest::qWaitFor([&] { return r.events(HistoryEventKind::ClockRead).size() == 2; }));
        clock.stop();
        const QList<HistoryEvent> reads = r.events(HistoryEventKind::ClockRead);
        QVERIFY2(qAbs(reads[0].driftSeconds() - 90) <= 1, qPrintable(reads[0].detail));
        QVERIFY(qAbs(reads[1].driftSeconds()) <= 1);
        QCOMPARE(r.events(HistoryEventKind::ClockSet).size(), 1);
    }

    void snapshotDiff_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        QTest::newRow("NFE offset voltage") << RecordLayout::NfeBlock << "Offset Voltage"
                                            << "NFE";
        QTest::newRow("foil value, one of two in its row")
            << RecordLayout::FoilValue << "Foil value"
            << "";
        QTest::newRow("a byte the table does not show") << 28 << ""
                                                        << "";
    }
    void snapshotDiff()
    {
        QFETCH(int, offset);
        QFETCH(QString, field);
        QFETCH(QString, column);
        HistorySnapshot before{1, 1, "probe", RecordBuilder().f32(offset, 1.5f).hex(), {}};
        HistorySnapshot after{2, 1, "probe", RecordBuilder().f32(offset, 2.25f).hex(), {}};
        const QList<FieldChange> changes = SnapshotDiff::changes(before, after, QLocale::c());
        QCOMPARE(changes.size(), field.isEmpty() ? 0 : 1);
        if (field.isEmpty())
            return;
        QCOMPARE(changes[0].field, field);
        QCOMPARE(changes[0].column, column);
        QCOMPARE(changes[0].after, "2.25");
    }

    // Three probe contents and two factory ones: zvctl's default diff compares per file the last
    // two and names the field; the CSV holds every event.
    void diffAndCsvOfAVisit()
    {
        const QString file = fresh();
        {
            Recording r(file);
            const auto read = [&r](const QString& name, int changeAt = -1) {
                QByteArray bytes = r.sim.gauge.file(name);
                if (changeAt >= 0)
                    r.sim.gauge.setFile(
                        name, bytes.replace(changeAt, 4, RecordBuilder(4).f32(0, 7.5f).data()));
                return QCoro::waitFor(RecordReader(r.sim.channel).Lese_Com(name)).ok();
            };
            QVERIFY(read("probe") && read("probe", RecordLayout::NfeBlock));
            QVERIFY(read("probe", RecordLayout::FoilValue));
            QVERIFY(read("factory") && read("factory", RecordLayout::NfeBlock));
            r.history.journal().languageFileSent("lDE", 143, false, "gauge said \"no\", twice");
            r.history.journal().clockRead("=HYPERLINK(\"x\")", QDateTime::currentDateTime());
        }
        const ZvctlRun diff =
            runZvctl({"--history", file, "--json", "history", "diff", simSerial()});
        QCOMPARE(diff.exitCode, 0);
        const QJsonArray files = QJsonDocument::fromJson(diff.out.toUtf8())["Files"].toArray();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0]["Changes"].toArray().size(), 1);
        QCOMPARE(files[0]["Changes"][0]["Field"].toString(), "Foil value");
        QCOMPARE(files[1]["File"].toString() + files[1]["Changes"][0]["Column"].toString(),
                 "factoryNFE");
        QCOMPARE(runZvctl({"--history", file, "history", "export", dir.filePath("h.csv")}).exitCode,
                 0);
        const QList<QStringList> rows = parseCsv(fileContent(dir.filePath("h.csv")));
        // probe read and identity three times, factory twice, language, clock
        QCOMPARE(rows.size(), 1 + 10);
        for (const QStringList& row : rows)
            QCOMPARE(row.size(), rows[0].size());
        const qsizetype detail = rows[0].indexOf("detail"), bytes = rows[0].indexOf("bytes");
        QCOMPARE(rows[9][detail], "gauge said \"no\", twice");
        QCOMPARE(rows[9][rows[0].indexOf("ok")], "no");
        // the gauge's reply is text in a spreadsheet, a negative number stays a number
        QCOMPARE(rows[10][detail], "'=HYPERLINK(\"x\")");
        QCOMPARE(rows[10][bytes], "-1");
    }
};

QTEST_GUILESS_MAIN(HistoryTest)
#include "tst_history.moc"
