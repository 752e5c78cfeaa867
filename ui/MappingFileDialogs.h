#pragma once

#include <QString>

#include <optional>

class QWidget;

// The file dialogs of Mapping > Open Mapping... and Save Mapping As...: text files listed
// first; each opens where the last chosen mapping file lies, for this run only (nothing is
// kept between runs).
class MappingFileDialogs
{
public:
    explicit MappingFileDialogs(QWidget* owner) : owner_(owner) {}

    // The chosen file's full path; empty when cancelled.
    std::optional<QString> AskToOpen();
    // The same; a name without an extension gets ".txt", and an existing file is replaced
    // only after the dialog's question.
    std::optional<QString> AskToSave();

private:
    std::optional<QString> Ask(bool save);

    QWidget* owner_;
    QString last_;
};
