/*
 * The main window's preview: two read-only lists, over the models of the written file and of its
 * problems, fed by a PreviewChecker that reads the main window's source, start frame and mapping,
 * and asks it for options at each check. Each Checked result goes through Show into both models,
 * keeping the user's row, scroll and column widths, and the check shown before is handed back to
 * the checker through Discard. Showing the window starts the checker; hiding it stops it and lets
 * go of the shown check. Activating a row moves the caret to its place in the main window (GoTo).
 * Every handler runs inside Guarded.
 */
#include "ui/uPreview.h"

#include "ui/ControlText.h"
#include "ui/HandlerGuard.h"
#include "ui/uMain.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>

#include <vector>

namespace {
// Shown under the problems list while no problem row is current, and again after the window is
// hidden.
const QString kNoProblemChosen = QStringLiteral("Choose a problem to read it whole here.");

// One row selected at a time and no editing; the view shows the model but does not own it.
void SetUpList(QTableView& view, QAbstractItemModel& model)
{
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list; the arrows move in it.
    view.setTabKeyNavigation(false);
    view.setWordWrap(false);
    view.setAlternatingRowColors(true);
    view.verticalHeader()->hide();
    // Rows of one height, columns of set widths: a million rows are never measured.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font's line height plus 6 pixels.
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.horizontalHeader()->setStretchLastSection(true);
    view.horizontalHeader()->setHighlightSections(false);
}

// A column wide enough for text: its advance in the widget's font plus 16 pixels of room.
int TextWidth(const QWidget& widget, const QString& text)
{
    return widget.fontMetrics().horizontalAdvance(text) + 16;
}
} // namespace

// The lambdas ask the main window for Options() and PreviewFormat() each time the checker calls
// them, so a check uses the controls as they are then.
TfmPreview::TfmPreview(TfmMain& mainWindow)
    : QMainWindow(&mainWindow, Qt::Window), main_(mainWindow),
      checker_({mainWindow.mmSource, mainWindow.edFirstFrame, mainWindow.mmVisemesMapping,
                [&mainWindow] { return mainWindow.Options(); },
                [&mainWindow] { return mainWindow.PreviewFormat(); }})
{
    setupUi(this);
    // Closing the main window ends the run with the preview open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Preview - ") + mainWindow.windowTitle());
    setWindowIcon(mainWindow.windowIcon());
    SetUpList(*tvProblems, problems_);
    SetUpList(*tvFile, file_);
    tvProblems->setColumnWidth(ProblemsModel::LineColumn,
                               TextWidth(*tvProblems, QStringLiteral("Visemes Match 99")));
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tvProblems);
    // The severity column holds an icon beside "Warning": the text, the small icon size and 8
    // pixels more.
    tvProblems->setColumnWidth(ProblemsModel::SeverityColumn,
                               TextWidth(*tvProblems, QStringLiteral("Warning")) + icon + 8);
    tvFile->setColumnWidth(WrittenFileModel::LineColumn,
                           TextWidth(*tvFile, QStringLiteral("10000000")));
    lbProblemText->setText(kNoProblemChosen);
    // The second pane of Lists takes twice the extra room of the first.
    Lists->setStretchFactor(0, 1);
    Lists->setStretchFactor(1, 2);

    connect(&mainWindow, &TfmMain::OptionsChanged, &checker_,
            [this] { Guarded([this] { checker_.OptionsChanged(); }); });
    // The program that will read the file: its rules join the check.
    for (const ImportTargetInfo& info : ImportTargets())
        cbImportTarget->addItem(info.title, int(info.target));
    // Connected only after the box is filled, so the first item becoming current while it is added
    // does not replace the checker's runner.
    connect(cbImportTarget, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded([this, index] {
            SetCheckRunner(CheckExportFor(ImportTarget(cbImportTarget->itemData(index).toInt())));
        });
    });
    connect(&checker_, &PreviewChecker::Checked, this,
            [this](std::shared_ptr<const CheckedExport> checked) {
                // The result is moved into Show, which takes it over as the shown check.
                Guarded([&] { Show(std::move(checked)); });
            });
    connect(&checker_, &PreviewChecker::Failed, this,
            [this](const QString& what) { Guarded([&] { ShowFailure(what); }); });
    connect(tvProblems, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        Guarded([&] { GoTo(problems_.Place(index.row())); });
    });
    // The whole text of the current problem, which its cell may cut short.
    connect(tvProblems->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                Guarded([&] {
                    lbProblemText->setText(
                        current.isValid()
                            ? problems_.index(current.row(), ProblemsModel::ProblemColumn)
                                  .data()
                                  .toString()
                            : kNoProblemChosen);
                });
            });
    connect(tvFile, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { Guarded([&] { GoTo(file_.Place(index.row())); }); });
}

TfmPreview::~TfmPreview() = default;

void TfmPreview::SetCheckRunner(CheckRunner runner)
{
    checker_.SetRunner(std::move(runner));
}

void TfmPreview::Recheck()
{
    checker_.CheckNow();
}

void TfmPreview::showEvent(QShowEvent* event)
{
    Guarded([&] {
        // Spontaneous events come from the window system (minimizing, restoring); only show() and
        // hide() start or stop the checker, so a minimized preview keeps its lists.
        if (!event->spontaneous()) {
            PlaceBeside();
            checker_.SetActive(true);
            emit VisibilityChanged(true);
        }
    });
    QMainWindow::showEvent(event);
}

void TfmPreview::hideEvent(QHideEvent* event)
{
    Guarded([&] {
        if (!event->spontaneous()) {
            checker_.SetActive(false);
            revealFailure_ = false;
            // A check of a million lines holds some 300 MB: not kept for a closed window.
            problems_.Show(nullptr);
            file_.Show(nullptr);
            checker_.Discard(std::move(shown_));
            // The summary reads this until the next check comes in after the window is shown
            // again.
            lbSummary->setText(QStringLiteral(u"Checking\u2026"));
            lbProblemText->setText(kNoProblemChosen);
            emit VisibilityChanged(false);
        }
    });
    QMainWindow::hideEvent(event);
}

void TfmPreview::keyPressEvent(QKeyEvent* event)
{
    Guarded([&] {
        // Esc hides the window; hide() brings the non-spontaneous hideEvent that stops the
        // checker.
        if (event->matches(QKeySequence::Cancel)) {
            hide();
            event->accept();
            return;
        }
        QMainWindow::keyPressEvent(event);
    });
}

void TfmPreview::PlaceBeside()
{
    if (placed_)
        return;
    // Set before the tests, so the window is placed at most once; later showings keep where the
    // user moved it.
    placed_ = true;
    // Beside the main window where the screen has room, so that neither hides the other.
    const QScreen* screen = main_.screen();
    if (!screen || !main_.isVisible())
        return;
    const QRect room = screen->availableGeometry();
    const QRect main = main_.frameGeometry();
    // The preview's frame is taken to be the main window's: main frame 800x640 around 784x600
    // gives 16x40, so a 500x400 preview needs 516 pixels beside it. With room on neither side it
    // stays where it is.
    const QSize frame = main.size() - main_.size();
    const QSize outer = size() + frame;
    if (main.right() + outer.width() <= room.right())
        move(main.right() + 1, main.top());
    else if (main.left() - outer.width() >= room.left())
        move(main.left() - outer.width(), main.top());
}

void TfmPreview::Show(std::shared_ptr<const CheckedExport> checked)
{
    // Where the user was, as near as the new lists allow: a reset forgets it, the column
    // widths too.
    struct Place
    {
        int row, scroll;
        std::vector<int> widths;
    };
    const auto keep = [](const QTableView& view) {
        Place place{view.currentIndex().row(), view.verticalScrollBar()->value(), {}};
        for (int i = 0; i < view.horizontalHeader()->count(); ++i)
            place.widths.push_back(view.columnWidth(i));
        return place;
    };
    const auto restore = [](QTableView& view, const Place& place) {
        for (size_t i = 0; i < place.widths.size(); ++i)
            view.setColumnWidth(int(i), place.widths[i]);
        if (place.row >= 0 && place.row < view.model()->rowCount())
            view.setCurrentIndex(view.model()->index(place.row, 0));
        // The scroll is set after the current index, which may have scrolled the view itself.
        view.verticalScrollBar()->setValue(place.scroll);
    };
    // Taken before the models are reset, which forgets current row, scroll and widths.
    const Place problemPlace = keep(*tvProblems), filePlace = keep(*tvFile);

    // The previous check stays alive until both models show the new one, then goes to Discard.
    std::shared_ptr<const CheckedExport> previous = std::move(shown_);
    shown_ = std::move(checked);
    problems_.Show(shown_);
    file_.Show(shown_);
    checker_.Discard(std::move(previous));
    lbSummary->setText(FormatSummary(shown_->diagnostics.summary));
    restore(*tvProblems, problemPlace);
    restore(*tvFile, filePlace);
    // Set by RevealFirstFailure when the check was not yet current: the first check to arrive
    // selects the failure.
    if (revealFailure_) {
        revealFailure_ = false;
        SelectFirstFailure();
    }
    emit Updated();
}

void TfmPreview::ShowFailure(const QString& what)
{
    // The lists keep the earlier check; a reveal waiting for a result is dropped rather than done
    // on old data.
    revealFailure_ = false;
    lbSummary->setText(QStringLiteral("The check could not finish (%1); the lists show an earlier "
                                      "check. Edit the text to try again.")
                           .arg(what));
    emit Updated();
}

void TfmPreview::SelectFirstFailure()
{
    // A negative firstSourceFailure means the source has no failure; otherwise it is the row of
    // that problem.
    if (!shown_ || shown_->firstSourceFailure < 0)
        return;
    const QModelIndex index = problems_.index(int(shown_->firstSourceFailure), 0);
    tvProblems->setCurrentIndex(index);
    tvProblems->scrollTo(index, QAbstractItemView::PositionAtTop);
}

void TfmPreview::RevealFirstFailure() noexcept
{
    Guarded([this] {
        if (!isVisible())
            return;
        // Flush lets a pending check finish; if the result is still not current, the reveal waits
        // for the next Show.
        checker_.Flush();
        if (checker_.Current())
            SelectFirstFailure();
        else
            revealFailure_ = true;
    });
}

void TfmPreview::GoTo(const PreviewPlace& place)
{
    QWidget* target = nullptr;
    switch (place.memo) {
    case Memo::Source:
        main_.TabControl->setCurrentWidget(main_.tiConvert);
        PutCaretOnLine(*main_.mmSource, place.line);
        target = main_.mmSource;
        break;
    case Memo::Mapping:
        main_.TabControl->setCurrentWidget(main_.tiOptions);
        PutCaretOnLine(*main_.mmVisemesMapping, place.line);
        target = main_.mmVisemesMapping;
        break;
    case Memo::StartFrame:
        main_.TabControl->setCurrentWidget(main_.tiConvert);
        main_.edFirstFrame->selectAll();
        target = main_.edFirstFrame;
        break;
    }
    // The main window is raised and activated so that the focus given to the target reaches the
    // user's keyboard.
    main_.raise();
    main_.activateWindow();
    target->setFocus(Qt::OtherFocusReason);
}
