#include "app/HistoryLogin.h"
#include "app/HistorySettings.h"
#include "app/frmHistory.h"
#include "history/HistoryService.h"
#include "info/CalibrationGrid.h"
#include "info/CurveChart.h"
#include "info/frmInfo.h"
#include "link/BLE.h"
#include "link/BleLink.h"
#include "state/ProgramIdentity.h"
#include "state/SharedState.h"
#include "state/TextCatalogue.h"
#include "tests/common/AppHarness.h"
#include "tests/common/PdfText.h"
#include "tests/common/RecordBuilder.h"
#include "tests/common/RecordingDialogs.h"
#include "tests/common/TestFiles.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtCharts/QValueAxis>
#include <QtTest>
#include <functional>
#include <memory>

// The History window over a history recorded into a temporary SQLite file.
namespace
{
using Cells = QList<CellPosition>;
using Journal = std::function<void(ServiceJournal&)>;

// A record of gauge 4711 with FE offset, NFE scale and beep as given.
QString recordHex(float feOffset, float nfeScale, quint8 beep)
{
    RecordBuilder r;
    r.i32(4, 4711).u8(24, beep).f32(276, feOffset).f32(304, 1.2f).f32(308, nfeScale);
    return r.f32(332, 0.5f).f32(336, 50.0f).hex();
}

template <typename T> T* control(const QObject& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}

// A visit to gauge 4711 (its probe record read) in a fresh history; a window over it.
struct Visit {
    QTemporaryDir dir;
    HistoryService history{[](const QString&) {}};
    HistoryStore& store = history.store();
    RecordingDialogs dialogs;

    explicit Visit(const Journal& events = {})
    {
        setUserDialogs(&dialogs);
        history.open(dir.filePath(QStringLiteral("history.sqlite")));
        history.journal().visitStarted(QStringLiteral("00A0B1C2D3E4"));
        history.journal().recordRead(QStringLiteral("probe"), recordHex(0.5f, 1.0f, 9));
        if (events)
            events(history.journal());
        history.flush();
    }
    ~Visit() { setUserDialogs(nullptr); }
};
} // namespace

class FrmHistoryTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        resetSharedState();
        fillTextTables();
    }

    void compare_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<Cells>("marked");
        QTest::newRow("FE offset and beep")
            << recordHex(1.5f, 980.25f, 2) << Cells{{1, 1}, {17, 1}};
        QTest::newRow("NFE scale") << recordHex(1.25f, 900.0f, 1) << Cells{{2, 2}};
        QTest::newRow("second does not decode") << QStringLiteral("00112233") << Cells{};
    }
    void compare()
    {
        // two factory snapshots / the differing fields in bold in both tables, no other cell
        QFETCH(QString, second);
        QFETCH(Cells, marked);
        Visit visit([&second](ServiceJournal& j) {
            j.recordRead(QStringLiteral("factory"), recordHex(1.25f, 980.25f, 1));
            j.recordRead(QStringLiteral("factory"), second);
        });
        frmHistory window(&visit.store);
        for (const char* name : {"grdFirst", "grdSecond"}) {
            const QTableWidget* grid = control<QTableWidget>(window, name);
            for (int r = 1; r <= 17; ++r) {
                for (int c = 1; c <= 2; ++c)
                    QCOMPARE(grid->item(r, c)->font().bold(), marked.contains(CellPosition{r, c}));
            }
        }
        QCOMPARE(control<QTableWidget>(window, "grdFirst")->item(0, 0)->text(), "factory");
    }

    void timeline_data()
    {
        QTest::addColumn<Journal>("event");
        QTest::addColumn<QStringList>("cells"); // kind, file, outcome, detail
        QTest::newRow("verify mismatch")
            << Journal([](ServiceJournal& j) {
                   j.fileWritten("probe", recordHex(1, 1, 1), false, 37, "/b/probe.bak",
                                 "verify failed");
               })
            << QStringList{"Datei geschrieben", "probe", "FEHLER",
                           "Prüfung: erstes abweichendes Byte 37 - verify failed"};
        QTest::newRow("clock ahead") << Journal([](ServiceJournal& j) {
            const QDateTime pc(QDate(2026, 3, 4), QTime(10, 0, 0));
            j.clockRead("2026-03-04/10:00:12", pc);
        }) << QStringList{"Uhr gelesen", "", "OK", "Abweichung +12 s - 2026-03-04/10:00:12"};
        QTest::newRow("language file refused")
            << Journal([](ServiceJournal& j) { j.languageFileSent("FR", 2048, false, "no reply"); })
            << QStringList{"Sprachdatei", "FR", "FEHLER", "2048 Bytes - no reply"};
    }
    void timeline()
    {
        // one journal call / its row under the visit, a failure in red
        QFETCH(Journal, event);
        QFETCH(QStringList, cells);
        Visit visit(event);
        frmHistory window(&visit.store);
        const QTreeWidgetItem* row = control<QTreeWidget>(window, "tvwTimeline")->topLevelItem(0);
        QCOMPARE(row->text(1), "Besuch");
        const QTreeWidgetItem* last = row->child(row->childCount() - 1);
        QCOMPARE((QStringList{last->text(1), last->text(2), last->text(3), last->text(4)}), cells);
        QCOMPARE(last->foreground(0).color() == QColor(0xC0, 0, 0), cells[2] == "FEHLER");
    }

    void languageSwitch_data()
    {
        QTest::addColumn<int>("language");
        // title, first column, export, visit, the line of a history synchronised with a server
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("German") << LanguageGerman
                                << QStringList{"Verlauf", "Zeit", "CSV exportieren...", "Besuch",
                                               "2 Ereignisse warten seit"};
        QTest::newRow("English") << LanguageEnglish
                                 << QStringList{"History", "Time", "Export CSV...", "Visit",
                                                "2 events waiting for the server since"};
    }
    void languageSwitch()
    {
        QFETCH(int, language);
        QFETCH(QStringList, captions);
        Visit visit([](ServiceJournal& j) { j.batteryRead(3.7); });
        frmHistory window(&visit.store);
        sharedState().LanguageIndex = language;
        window.showSyncStatus({"postgresql://shop/history", true, {}, {}});
        window.applyLanguage();
        const QTreeWidget* timeline = control<QTreeWidget>(window, "tvwTimeline");
        const QString status = control<QLabel>(window, "lblStatus")->text();
        QCOMPARE(
            (QStringList{window.windowTitle(), timeline->headerItem()->text(0),
                         control<QPushButton>(window, "cmdExport")->text(),
                         timeline->topLevelItem(0)->text(1),
                         status.section(QStringLiteral(" \u2013 "), 1).left(captions[4].size())}),
            captions);
    }

    void exportCsv_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("chosen path") << QStringLiteral("out.csv");
        QTest::newRow("cancelled") << QString();
    }
    void exportCsv()
    {
        // the chosen file holds the gauge's events; a Cancel writes nothing and says nothing
        QFETCH(QString, answer);
        Visit visit;
        frmHistory window(&visit.store);
        QTemporaryDir out;
        visit.dialogs.saveFile = answer.isEmpty() ? answer : out.filePath(answer);
        control<QPushButton>(window, "cmdExport")->click();
        QCOMPARE(visit.dialogs.saveSuggestions.size(), 1);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 answer.isEmpty() ? QStringList() : QStringList{answer});
        QFile csv(out.filePath(QStringLiteral("out.csv")));
        QCOMPARE(csv.open(QIODevice::ReadOnly) && csv.readAll().contains("4711"),
                 !answer.isEmpty());
        QVERIFY(visit.dialogs.messages.isEmpty());
    }

    void report_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answered"); // the dialog answered, not cancelled
        QTest::newRow("save as PDF") << QStringLiteral("actReportPdf") << true;
        QTest::newRow("print") << QStringLiteral("actReportPrint") << true;
        QTest::newRow("save cancelled") << QStringLiteral("actReportPdf") << false;
        QTest::newRow("print cancelled") << QStringLiteral("actReportPrint") << false;
    }
    void report()
    {
        // the report of the chosen visit saved or printed (to a PDF file) through the dialogs /
        // the file holds it; a Cancel writes nothing and says nothing
        if (!PdfText::available())
            QSKIP(PdfText::kMissing);
        QFETCH(QString, action);
        QFETCH(bool, answered);
        Visit visit;
        frmHistory window(&visit.store);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("report.pdf"));
        visit.dialogs.saveFile = answered ? pdf : QString();
        if (answered)
            visit.dialogs.print = [&pdf](QPrinter& printer) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                return true;
            };
        window.findChild<QAction*>(action)->trigger();
        QCOMPARE(QFile::exists(pdf), answered);
        const QString lacks = answered
                                  ? PdfText::lacking(PdfText::text(pdf),
                                                     {"Servicebericht", "4711", "Keine Änderungen"})
                                  : QString();
        QVERIFY2(lacks.isEmpty(), qPrintable(lacks));
        QVERIFY(visit.dialogs.messages.isEmpty());
    }

    void reportAfterAWrite()
    {
        // the information window of a simulated visit: its report button appears with a write
        // and saves the report of the visit under way
        if (!PdfText::available())
            QSKIP(PdfText::kMissing);
        QTemporaryDir dir;
        HistoryService history([](const QString&) {});
        QVERIFY(history.open(dir.filePath(QStringLiteral("history.sqlite"))).ok);
        AppHarness h;
        h.window().setJournal(&history.journal());
        h.window().setHistoryStore(&history.store());
        h.window().setCurrentVisit([&history] { return history.currentVisit(); });
        QVERIFY(h.connectGauge());
        frmInfo* info = h.window().info();
        const auto settled = [info, &h] { return !info->isBusy() && !h.link().link()->busy(); };
        info->cmdDaten_Click();
        QVERIFY(QTest::qWaitFor(settled, 10000));
        QVERIFY(control<QPushButton>(*info, "cmdReport")->isHidden());
        info->cmdFactory_Click();
        QVERIFY(QTest::qWaitFor(settled, 10000));
        QVERIFY(!control<QPushButton>(*info, "cmdReport")->isHidden());
        h.dialogs.saveFile = dir.filePath(QStringLiteral("report.pdf"));
        info->findChild<QAction*>(QStringLiteral("actReportPdf"))->trigger();
        QTRY_VERIFY(QFile::exists(h.dialogs.saveFile)); // once the visit is written
        const QString lacks =
            PdfText::lacking(PdfText::text(h.dialogs.saveFile),
                             {"20261205", "Datei geschrieben: factory OK – geprüft",
                              "Kalibrierdaten geschrieben und geprüft"});
        QVERIFY2(lacks.isEmpty(), qPrintable(lacks));
    }

    void openedFromViewMenu()
    {
        // a simulated visit recorded through the main window / its View menu shows it, translated
        QTemporaryDir dir;
        HistoryService history([](const QString&) {});
        QVERIFY(history.open(dir.filePath(QStringLiteral("history.sqlite"))).ok);
        AppHarness h;
        h.window().setJournal(&history.journal());
        h.window().setHistoryStore(&history.store());
        HistoryLogin login(history, {}, nullptr, userDialogs(), {});
        h.window().setHistoryLogin(&login);
        QVERIFY(h.connectGauge());
        history.flush();
        h.control<QAction>("mnuHistory").trigger();
        const frmHistory* window = h.window().historyWindow();
        QVERIFY(window->isVisible());
        const QTreeWidget* gauges = control<QTreeWidget>(*window, "lstGauges");
        QCOMPARE(gauges->topLevelItemCount(), 1);
        QCOMPARE(gauges->topLevelItem(0)->text(1), h.gauge.serverId());
        h.window().English_Click();
        QCOMPARE(h.control<QAction>("mnuHistory").text(), "&History");
        QCOMPARE(window->windowTitle(), "History");

        // another history chosen in the window (wired as the program does): the visit under way
        // ends in the first one, the window shows the new one; one that cannot be opened leaves
        // it, and the status line says why
        const QString other = dir.filePath(QStringLiteral("other.sqlite"));
        for (const QString& chosen : {other, dir.filePath("other.sqlite/history.sqlite")}) {
            control<QLineEdit>(*window, "txtLocation")->setText(chosen);
            control<QPushButton>(*window, "cmdOpen")->click();
            QTRY_COMPARE(control<QLineEdit>(*window, "txtLocation")->text(), other);
        }
        QCOMPARE(history.store().location(), other);
        QVERIFY(control<QLabel>(*window, "lblStatus")->text().startsWith("Not opened:"));
        QCOMPARE(gauges->topLevelItemCount(), 0);
        HistoryStore first;
        QVERIFY(first.open(dir.filePath(QStringLiteral("history.sqlite"))).ok);
        QVERIFY(first.visits(first.gauges().value(0).id).value(0).end.isValid());
    }

    void fitsALaptop()
    {
        // a 1366 x 768 screen holds the window; at 1000 x 700 the tables lie side by side and the
        // chart is whole; an empty chart shows no numbers on its axes
        Visit visit([](ServiceJournal& j) { j.recordRead("factory", recordHex(1, 2, 3)); });
        frmHistory window(&visit.store);
        QVERIFY(QRect(0, 0, 1366, 768).contains(QRect(QPoint(), window.sizeHint())));
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(1000, 700));
        const auto placed = [&window](const char* name) {
            const QWidget* part = control<QWidget>(window, name);
            return QRect(part->mapTo(&window, QPoint()), part->size());
        };
        QVERIFY(!placed("grdFirst").intersects(placed("grdSecond")));
        QVERIFY(!placed("grdSecond").intersects(placed("chartCompare")));
        QVERIFY(window.rect().contains(placed("chartCompare")));
        const CurveChart* chart = control<CurveChart>(window, "chartCompare");
        QVERIFY(chart->readingAxis()->labelsVisible());
        window.showGauge(0);
        QVERIFY(!chart->readingAxis()->labelsVisible() && !chart->thicknessAxis()->labelsVisible());
    }

    void settingsTakenOver()
    {
        // settings of a version without the organisation's name, with a password in the URL /
        // taken over once; the password is given back once and leaves the file
        QTemporaryDir dir;
        QSettings earlier(dir.filePath("earlier.conf"), QSettings::IniFormat);
        QSettings current(dir.filePath("current.conf"), QSettings::IniFormat);
        earlier.setValue("history/location", "postgresql://zv:S3cret@host/shop");
        ProgramIdentity::adoptSettings(earlier, current);
        QVERIFY(earlier.allKeys().isEmpty());
        HistorySettings chosen(current);
        QCOMPARE(chosen.takeLocation(), "postgresql://zv:S3cret@host/shop");
        QCOMPARE(chosen.takeLocation(), "postgresql://zv@host/shop");
        QVERIFY(!fileContent(current.fileName()).contains("S3cret"));
        earlier.setValue("history/location", "/old.sqlite"); // current has its own: left alone
        ProgramIdentity::adoptSettings(earlier, current);
        QCOMPARE(current.value("history/location").toString(), "postgresql://zv@host/shop");
    }

    void historyNotOpen()
    {
        // a store that could not be opened / empty list, the reason in the status line, no box
        RecordingDialogs dialogs;
        setUserDialogs(&dialogs);
        QTemporaryDir dir;
        QFile notAFolder(dir.filePath(QStringLiteral("file")));
        QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        HistoryStore store;
        QVERIFY(!store.open(notAFolder.fileName() + QStringLiteral("/history.sqlite")).ok);
        frmHistory window(&store);
        window.refresh();
        QCOMPARE(control<QTreeWidget>(window, "lstGauges")->topLevelItemCount(), 0);
        QVERIFY(control<QLabel>(window, "lblStatus")->text().startsWith("Kein Verlauf geöffnet"));
        QVERIFY(!control<QPushButton>(window, "cmdExport")->isEnabled());
        QVERIFY(dialogs.messages.isEmpty());
        setUserDialogs(nullptr);
    }
};

QTEST_MAIN(FrmHistoryTest)
#include "tst_frmhistory.moc"
