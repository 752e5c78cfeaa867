#include "app/Application.h"
#include "switchfile/OutputLineList.h"
#include "ui/uAbout.h"
#include "ui/uMain.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <stdexcept>
#include <sys/resource.h>

// Start-up as the program runs it, on the program's own application object.
class StartupTest : public QObject
{
    Q_OBJECT
public:
    explicit StartupTest(Application& application) : application_(application) {}
    QPointer<QWidget> main, about;

private slots:
    // The forms, made once as the program makes them: each test may run alone or in any order.
    void initTestCase();
    void writeBeyondFileSizeLimitIsAWriteError();
    void windowsCreatedHiddenMainFirst();
    void runShowsMainWindowAndEndsWithZero();
    void runEndsWithThePreviewOpen();

private:
    Application& application_;
    // As CreateForms left them, before any test ran the application.
    bool noFormsBefore_ = false;
    std::vector<QWidget*> formsCreated_;
    QWidget* mainFormCreated_ = nullptr;
    bool mainHidden_ = false, aboutHidden_ = false;
};

void StartupTest::initTestCase()
{
    noFormsBefore_ = !fmMain && !fmAbout;
    CreateForms(application_);
    main = fmMain;
    about = fmAbout;
    QVERIFY(fmMain);
    QVERIFY(fmAbout);
    formsCreated_ = application_.Forms();
    mainFormCreated_ = application_.MainForm();
    mainHidden_ = fmMain->isHidden();
    aboutHidden_ = fmAbout->isHidden();
}

// The system would end the program at a write beyond its file size limit; with the program's
// application object, the writer reports it and the program goes on.
void StartupTest::writeBeyondFileSizeLimitIsAWriteError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OutputLineList lines;
    lines.Add(u"MohoSwitch1");
    for (int i = 0; i < 1000; ++i)
        lines.AddRecord(QString::number(i), u"Rest");
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    QString error;
    try {
        lines.SaveToFile(dir.filePath(QStringLiteral("take.dat")));
    } catch (const std::runtime_error& e) {
        error = QString::fromUtf8(e.what());
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(error, QStringLiteral("Stream write error"));
}

void StartupTest::windowsCreatedHiddenMainFirst()
{
    QVERIFY(noFormsBefore_);
    QCOMPARE(formsCreated_, (std::vector<QWidget*>{fmMain, fmAbout}));
    QCOMPARE(mainFormCreated_, static_cast<QWidget*>(fmMain));
    QVERIFY(mainHidden_);
    QVERIFY(aboutHidden_);
}

void StartupTest::runShowsMainWindowAndEndsWithZero()
{
    QVERIFY(fmMain);
    fmMain->TabControl->setCurrentWidget(fmMain->tiOptions);
    bool shown = false, aboutHidden = false, onConvert = false;
    QSize client;
    QTimer::singleShot(0, fmMain, [&] {
        shown = fmMain->isVisible();
        aboutHidden = fmAbout->isHidden();
        onConvert = fmMain->TabControl->currentWidget() == fmMain->tiConvert;
        client = fmMain->centralWidget()->size();
        fmMain->miExit->trigger();
    });
    QTimer backstop;
    backstop.setSingleShot(true);
    connect(&backstop, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    backstop.start(20000);
    QCOMPARE(application_.Run(), 0);
    QVERIFY(shown);
    QVERIFY(aboutHidden);
    QVERIFY(onConvert);
    QCOMPARE(client, QSize(640, 583));
}

void StartupTest::runEndsWithThePreviewOpen()
{
    // The preview is a window of its own: File > Exit still ends the run while it is open.
    QVERIFY(fmMain);
    bool previewShown = false;
    QTimer::singleShot(0, fmMain, [&] {
        fmMain->miPreview->trigger();
        const auto* preview = fmMain->findChild<QWidget*>(QStringLiteral("TfmPreview"));
        previewShown = preview && preview->isVisible() && preview->isWindow();
        fmMain->miExit->trigger();
    });
    QTimer backstop;
    backstop.setSingleShot(true);
    connect(&backstop, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    backstop.start(20000);
    QCOMPARE(application_.Run(), 0);
    QVERIFY(previewShown);
}

int main(int argc, char* argv[])
{
    int result = 0;
    QPointer<QWidget> main, about;
    {
        Application application(argc, argv);
        StartupTest test(application);
        result = QTest::qExec(&test, argc, argv);
        main = test.main;
        about = test.about;
    }
    // The application object destroys both windows and clears the references.
    if (main || about || fmMain || fmAbout) {
        std::fprintf(stderr, "FAIL: the windows outlived the application object\n");
        return 1;
    }
    return result;
}

#include "tst_startup.moc"
