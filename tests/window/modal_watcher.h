#pragma once
// Answers the window's modal boxes and file dialogs as a user would, and
// keeps what they said. It looks every 20 ms while events are processed: a
// box or a dialog processes them while it waits for its answer.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <string>
#include <vector>

class ModalWatcher : public QObject {
public:
    ModalWatcher()
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { answer(QApplication::activeModalWidget()); });
        timer_.start();
    }

    std::vector<std::string> texts;  // each message box's text, in order
    bool answer_yes = false;         // the answer to a question
    QString next_file;               // the next file dialog's choice; empty: it is cancelled
    std::vector<std::string> dialog_started_with;  // the file each dialog had chosen when it showed
    std::vector<QStringList> dialog_filters;       // the choices of files each dialog offered
    // Each message box's title, and whether the box was wide enough for the
    // window manager's title bar to show it whole (the title in bold beside
    // an icon and three buttons of about 32 pixels each).
    std::vector<std::string> titles;
    std::vector<bool> titles_whole;

private:
    void answer(QWidget* modal)
    {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (dialog != dialog_) {
                dialog_ = dialog;
                dialog_started_with.push_back(dialog->selectedFiles().value(0).toStdString());
                dialog_filters.push_back(dialog->nameFilters());
            }
            if (next_file.isEmpty()) {
                dialog->reject();
            } else if (choose(*dialog, next_file)) {
                next_file.clear();
                static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own, which checks the choice
            }
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        texts.push_back(box->text().toStdString());
        titles.push_back(box->windowTitle().toStdString());
        QFont bold = box->font();
        bold.setBold(true);
        titles_whole.push_back(box->width() >= QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 4 * 32);
        QAbstractButton* b = box->button(QMessageBox::Ok);
        if (!b)
            b = box->button(answer_yes ? QMessageBox::Yes : QMessageBox::No);
        if (b)
            b->click();
        else
            box->reject();
    }

    // Types the file's path into the dialog's name box, as a user would, and
    // says whether the dialog now holds it as its choice. (selectFile() is no
    // help: it leaves the name box alone once the box has the focus, which
    // comes when the dialog's window becomes active, some time after it shows;
    // and the folder listing, read meanwhile, may select another file.)
    static bool choose(QFileDialog& dialog, const QString& path)
    {
        if (auto* files = dialog.findChild<QListView*>("listView"))
            files->clearSelection();
        if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"))
            name->setText(path);
        return dialog.selectedFiles() == QStringList{path};
    }

    QTimer timer_;
    QPointer<QFileDialog> dialog_;
};
