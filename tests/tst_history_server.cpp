// A history server set up as a shop would: TCP through TLS only with a certificate made here, a
// role with a password, libpq's password and service files, the desktop's keyring, and a password
// never shown, logged or kept in the settings.
#include "app/HistoryLogin.h"
#include "app/HistorySettings.h"
#include "app/KeyringPasswords.h"
#include "app/frmHistory.h"
#include "history/HistoryService.h"
#include "state/SharedState.h"
#include "tests/common/FakeBluezHarness.h"
#include "tests/common/RecordingDialogs.h"
#include "tests/common/ThrowawayServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace
{
using Refusal = PostgresConnection::Refusal;
const QString kSecret = "S3cr3t-pw/%";
const QString kSecretInUrl = "S3cr3t-pw%2F%25";

PostgresLocation locationOf(const QString& url)
{
    LocationError error;
    return PostgresLocation::fromUrl(url, error).value_or(PostgresLocation());
}

// gnome-keyring's Secret Service on a private session bus, its login keyring unlocked.
struct KeyringSession {
    FakeBluezHarness bus;
    QTemporaryDir home;
    QProcess daemon;

    QString start()
    {
        const QString program = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (program.isEmpty() || FakeBluezHarness::daemonProgram().isEmpty())
            return "gnome-keyring-daemon or dbus-daemon not installed";
        if (!bus.startBus())
            return bus.errorText();
        const QString address = bus.environment().value("DBUS_SYSTEM_BUS_ADDRESS");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        daemon.setProcessEnvironment(env);
        daemon.start(program, {"--foreground", "--unlock", "--components=secrets"});
        daemon.write("keyring password");
        daemon.closeWriteChannel();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
        QDBusConnection probe = QDBusConnection::connectToBus(address, "keyring-probe");
        return QTest::qWaitFor(
                   [&] {
                       return probe.interface()
                           ->isServiceRegistered("org.freedesktop.secrets")
                           .value();
                   },
                   20000)
                   ? QString()
                   : "the Secret Service did not come up: " + daemon.readAllStandardError();
    }
    ~KeyringSession()
    {
        daemon.terminate();
        daemon.waitForFinished();
    }
};
} // namespace

class HistoryServerTest : public QObject
{
    Q_OBJECT
    ThrowawayServer server;
    QTemporaryDir home; // HOME of libpq: ~/.pgpass

    QString tcpUrl(const QString& userInfo, const QString& query) const
    {
        return QString("postgresql://%1@localhost:%2/shop?hostaddr=127.0.0.1&%3")
            .arg(userInfo, QString::number(server.port), query);
    }
    // The server's certificate signed by ca.crt for localhost and 127.0.0.1; other.crt signed none.
    bool makeCertificates()
    {
        const QString ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 ";
        const QStringList steps = {
            "req -x509 " + ec + "-keyout ca.key -out ca.crt -subj /CN=zv-test-ca",
            "req -x509 " + ec + "-keyout other.key -out other.crt -subj /CN=zv-other-ca",
            "req " + ec + "-keyout server.key -out server.csr -subj /CN=localhost",
            "x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 "
            "-out server.crt -extfile san.ext"};
        writeFile(server.folder.filePath("san.ext"), "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        for (const QString& step : steps) {
            QProcess p;
            p.setWorkingDirectory(server.folder.path());
            p.start("openssl", step.split(' '));
            if (!p.waitForFinished(30000) || p.exitCode() != 0)
                return false;
        }
        return server.writeOwned("server.key", fileContent(server.folder.filePath("server.key")));
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("PGSERVICEFILE", home.filePath("services.conf").toLocal8Bit());
        if (const QString why = server.prepare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(makeCertificates());
        QVERIFY(server.writeOwned(
            "data/postgresql.conf",
            QString("ssl = on\nssl_cert_file = '%1'\nssl_key_file = '%2'\n")
                .arg(server.folder.filePath("server.crt"), server.folder.filePath("server.key"))
                .toUtf8(),
            true));
        QVERIFY(server.writeOwned("data/pg_hba.conf",
                                  "local all all trust\n"
                                  "hostssl all zvpw 127.0.0.1/32 scram-sha-256\n"
                                  "hostssl all all 127.0.0.1/32 trust\n"));
        QVERIFY2(server.start(), qPrintable(server.log));
        QSqlQuery admin(server.direct("postgres"));
        QVERIFY(admin.exec("CREATE ROLE zvpw LOGIN PASSWORD '" + kSecret + "'"));
        QVERIFY(admin.exec("CREATE DATABASE shop OWNER zvpw"));
    }
    void cleanupTestCase() { server.stop(); }

    void tls_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("opens");
        QTest::newRow("plain TCP") << "sslmode=disable" << false;
        QTest::newRow("require") << "sslmode=require" << true;
        QTest::newRow("verify-full, the server's CA")
            << "sslmode=verify-full&sslrootcert=ca.crt" << true;
        QTest::newRow("verify-full, another CA")
            << "sslmode=verify-full&sslrootcert=other.crt" << false;
    }
    void tls()
    {
        // the query's parameters reach libpq / only TLS gets in, verified against the right CA;
        // application_name arrives as written, quotes and all
        QFETCH(QString, query);
        QFETCH(bool, opens);
        query.replace("sslrootcert=", "sslrootcert=" + server.folder.path() + "/");
        const PostgresLocation at =
            locationOf(tcpUrl("zv", query + "&application_name=it%27s%20a%5Ctest"));
        const PostgresConnection::Result r = PostgresConnection::open("tls", at);
        QVERIFY2(r.ok == opens, qPrintable(r.error));
        if (!opens)
            return;
        QSqlQuery q(QSqlDatabase::database("tls"));
        QVERIFY(q.exec("SELECT ssl, current_setting('application_name'), "
                       "current_setting('statement_timeout') FROM pg_stat_ssl WHERE pid = "
                       "pg_backend_pid()") &&
                q.next());
        QCOMPARE(q.value(0).toBool(), true);
        QCOMPARE(q.value(1).toString(), "it's a\\test");
        QCOMPARE(q.value(2).toString(), "30s");
    }

    void passwords_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("files"); // ~/.pgpass and the service file "shop"
        QTest::addColumn<int>("refusal");
        const QString tls = "sslmode=require";
        QTest::newRow("in the URL")
            << tcpUrl("zvpw:" + kSecretInUrl, tls) << false << int(Refusal::None);
        QTest::newRow("a wrong one in the URL")
            << tcpUrl("zvpw:wrong", tls) << false << int(Refusal::PasswordRejected);
        QTest::newRow("none known")
            << tcpUrl("zvpw", tls) << false << int(Refusal::PasswordMissing);
        QTest::newRow("~/.pgpass") << tcpUrl("zvpw", tls) << true << int(Refusal::None);
        QTest::newRow("service file") << "postgresql://?service=shop" << true << int(Refusal::None);
    }
    void passwords()
    {
        // a role with a SCRAM password / from the URL or libpq's own files; what was missing said;
        // a connection refused goes without Qt's still-in-use warning
        QTest::failOnWarning(QRegularExpression("still in use"));
        QFETCH(QString, url);
        QFETCH(bool, files);
        QFETCH(int, refusal);
        const QString pgpass = home.filePath(".pgpass");
        QFile::remove(pgpass);
        if (files) {
            QVERIFY(writeFile(
                pgpass,
                QString("localhost:%1:shop:zvpw:%2\n").arg(server.port).arg(kSecret).toUtf8()));
            QVERIFY(QFile::setPermissions(pgpass, QFile::ReadOwner | QFile::WriteOwner));
            QVERIFY(writeFile(home.filePath("services.conf"),
                              QString("[shop]\nhost=localhost\nhostaddr=127.0.0.1\nport=%1\n"
                                      "dbname=shop\nuser=zvpw\nsslmode=require\n")
                                  .arg(server.port)
                                  .toUtf8()));
        }
        const PostgresConnection::Result r = PostgresConnection::open("pw", locationOf(url));
        QVERIFY2(int(r.refusal) == refusal, qPrintable(r.error));
        QCOMPARE(r.ok, refusal == int(Refusal::None));
        QVERIFY(!r.error.contains(kSecret));
    }

    void keyring()
    {
        // no password known / asked once and kept in the keyring: the next login asks nothing
        KeyringSession session;
        if (const QString why = session.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QFile::remove(home.filePath(".pgpass"));
        const QString url = tcpUrl("zvpw", "sslmode=require");
        KeyringPasswords keyring;
        for (int login = 0; login < 2; ++login) {
            HistoryService history({});
            RecordingDialogs dialogs;
            dialogs.passwordAnswers = {{"wrong", false}, {kSecret, true}};
            HistoryLogin opener(history, home.filePath("shop.sqlite"), &keyring, dialogs, {});
            const HistoryOpenResult r = QCoro::waitFor(opener.open(url));
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(dialogs.passwordQuestions.size(), login == 0 ? 2 : 0);
            QCOMPARE(history.location(), locationOf(url).url());
            QVERIFY(history.synchronise(30000)); // the synchroniser has the password too
        }
        QCOMPARE(QCoro::waitFor(keyring.read(locationOf(url).account())), kSecret);
    }

    void passwordNeverShown_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("taken");   // the history in use from then on
        QTest::addColumn<bool>("reached"); // the synchroniser got through
        const QString nobody =
            "postgresql://zvpw:N0b0dy-S3cr3t@localhost:1/shop?hostaddr=127.0.0.1";
        // clang-format off
        QTest::newRow("opened") << tcpUrl("zvpw:" + kSecretInUrl, "sslmode=require") << kSecret << true << true;
        QTest::newRow("refused") << tcpUrl("zvpw:Wr0ng-S3cr3t", "sslmode=require") << "Wr0ng-S3cr3t" << false << false;
        QTest::newRow("malformed") << tcpUrl("zvpw:Wr0ng-S3cr3t", "sslmod=require") << "Wr0ng-S3cr3t" << false << false;
        QTest::newRow("not answering, taken: local first") << nobody << "N0b0dy-S3cr3t" << true << false;
        // clang-format on
    }
    void passwordNeverShown()
    {
        // a URL with a password opened in the History window / not in the settings, the
        // widgets, the service log or a warning; one that is refused leaves the history before,
        // one that does not answer is taken (this PC's file records) and said
        QFETCH(QString, url);
        QFETCH(QString, secret);
        QFETCH(bool, taken);
        QFETCH(bool, reached);
        QTemporaryDir dir;
        sharedState().ProgramFolder = dir.path();
        sharedState().LogFilePath.clear();
        QSettings settings(dir.filePath("zv.conf"), QSettings::IniFormat);
        HistorySettings chosen(settings);
        QStringList warnings;
        const auto warn = [&warnings](const QString& text) { warnings << text; };
        HistoryService history(warn);
        const QString local = dir.filePath("local.sqlite");
        QVERIFY(history.open(local).ok);
        RecordingDialogs dialogs;
        HistoryLogin login(history, dir.filePath("shop.sqlite"), nullptr, dialogs, warn);
        frmHistory window(&history.store(), &login);
        connect(&window, &frmHistory::locationOpened, &window,
                [&chosen](const QString& location) { chosen.setLocation(location); });
        connect(&history, &HistoryService::changed, &window,
                [&] { window.showSyncStatus(history.syncStatus()); });
        window.show();
        window.findChild<QLineEdit*>("txtLocation")->setText(url);
        window.findChild<QPushButton*>("cmdOpen")->click();
        QTRY_VERIFY(history.location() != local || !warnings.isEmpty());
        QVERIFY(history.store().isOpen());
        QCOMPARE(history.location() == local, !taken);
        QCOMPARE(history.synchronise(30000), reached); // with the password from the URL
        QStringList shown = warnings;
        for (const QLineEdit* field : window.findChildren<QLineEdit*>())
            shown << field->text();
        for (const QLabel* label : window.findChildren<QLabel*>())
            shown << label->text() << label->toolTip();
        const QString log = fileContent(dir.filePath("ZVServiceLog.txt"));
        shown << fileContent(settings.fileName()) << log;
        QVERIFY2(!shown.join('\n').contains(secret), qPrintable(shown.join('\n')));
        QCOMPARE(fileContent(settings.fileName()).contains("localhost"), taken);
        QCOMPARE(log.contains("History: "), !reached);
    }
};

QTEST_MAIN(HistoryServerTest)
#include "tst_history_server.moc"
