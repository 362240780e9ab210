#pragma once

#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <memory>

class QAction;
class QToolButton;
class TConfFiles;
class TRichEditSurface;

// The editor program's one window: the editing surface, the launcher command and the
// About box. It never talks to a server.
class TfrmMarquen : public QMainWindow {
    Q_OBJECT
public:
    // arguments: the program's arguments without the program; the first is a document.
    TfrmMarquen(std::unique_ptr<TConfFiles> confFiles, const QStringList& arguments,
        QWidget* parent = nullptr);
    ~TfrmMarquen() override;

    void ShowDocumentCaption(const QString& fileName, bool isNew);
    bool FormCloseQuery();
    void mitExitClick() { close(); }
    void miRunVantorelleClick();
    void miAboutClick();
    void RichViewEdit1Jump(const QString& target);
    // The Save action: the current file, or Save As for a new document; false when nothing
    // was saved.
    bool Save();
    // In the format given, the document's own when none.
    bool SaveAs(const QString& path, const QByteArray& format = {});

    TRichEditSurface* Surface;
    QAction* miRunVantorelle;
    QAction* miAbout;
    QAction* rvActionSave1;
    QToolButton* btnRunVantorelle;
    TConfFiles& ConfFiles() { return *confFiles_; }

    // Every question and message of the window; tests answer them.
    std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons)>
        Ask;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    // SIGTERM, SIGINT or SIGHUP: the normal end, without questions.
    void EndBySignal();

    bool endingBySignal_ = false;

    std::unique_ptr<TConfFiles> confFiles_;
};
