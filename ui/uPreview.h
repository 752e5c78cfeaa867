#pragma once

#include "ui/PreviewChecker.h"
#include "ui/PreviewHost.h"
#include "ui/PreviewModels.h"
#include "ui_uPreview.h"

#include <QMainWindow>

#include <memory>

class QHBoxLayout;
class TfmMain;

// The preview: the file the export would write, with the source line of each record, and the
// problems the check finds, following the user's edits. A window of its own, owned by the
// window it previews (its host) and hidden until View > Preview shows it. Its layout is
// uPreview.ui.
class TfmPreview : public QMainWindow, public Ui::TfmPreview
{
    Q_OBJECT
public:
    explicit TfmPreview(std::unique_ptr<PreviewHost> host);
    // The main window's preview.
    explicit TfmPreview(TfmMain& mainWindow);
    ~TfmPreview() override;

    // The row above the lists, for controls that choose how the check runs: the summary at its
    // left, then room; controls added go to the right.
    QHBoxLayout* ToolRowLayout() const { return ToolRow; }
    // Checks with runner from now on (a control in the tool row chose other options).
    void SetCheckRunner(CheckRunner runner);
    // Checks again at once.
    void Recheck();

    // For an export that ended in "Error Source!": shows the first failure of the source,
    // selected and current, once the check of the inputs the export read is in.
    void RevealFirstFailure() noexcept;

    // Puts the caret on the line a diagnostic points to, in the host window.
    void GoTo(const PreviewPlace& place);

    const WrittenFileModel& FileModel() const { return file_; }
    const ProblemsModel& ProblemModel() const { return problems_; }
    bool Current() const noexcept { return checker_.Current(); }

signals:
    // The lists show a new check.
    void Updated();
    void VisibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Show(std::shared_ptr<const CheckedExport> checked);
    void ShowFailure(const QString& what);
    // The whole text of the current problem, which its cell may cut short.
    void ShowProblemText();
    void SelectFirstFailure();
    void PlaceBeside();

    const std::unique_ptr<PreviewHost> host_;
    WrittenFileModel file_;
    ProblemsModel problems_;
    PreviewChecker checker_;
    std::shared_ptr<const CheckedExport> shown_;
    bool revealFailure_ = false;
    bool placed_ = false;
};
