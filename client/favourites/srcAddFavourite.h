#pragma once

#include "client/favourites/srcFavouriteData.h"
#include "client/session/srcMyModalForm.h"

#include <QStringList>

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TSockThread;

// The filter lines as stored: trimmed and lower-cased, empty ones dropped, "+" in front of
// a line that starts with neither "+" nor "-".
TStringList NormaliseFavouriteFilters(const QStringList& lines);

// "My Favourites": names a link, shows where it leads, chooses what is noticed and stores
// it on the server, a new link with (3,8) and a changed one with (3,10). OK means stored.
class TfrmAddFavourite : public TMyModalForm {
    Q_OBJECT
public:
    explicit TfrmAddFavourite(TMyModalParentForm* parentForm);

    // The caller has filled Link(): add mode.
    void SetNewLink();
    // Modify mode on a copy of the link.
    void SetLink(const TFavouriteLink& link);
    TFavouriteLink& Link() { return link_; }
    bool IsAddMode() const { return addMode_; }

    void LinkToControls();
    void ControlsToLink();
    void chkChangesClick();
    void btnMeClick();
    void btnOKClick();

    QLineEdit* etName;
    QLineEdit* etLinkAddr;
    QLineEdit* etHierarchy;
    QCheckBox* chkChanges;
    QCheckBox* chkSubChanges;
    QPlainTextEdit* memFilter;
    QToolButton* btnMe;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Workers: the link as taken from the controls, the new number on success.
    static void SendNewLink(TSockThread* thread, const TFavouriteLink& link, int32_t& linkNo);
    static void SendModifiedLink(TSockThread* thread, const TFavouriteLink& link);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TFavouriteLink link_;
    bool addMode_ = true;
};
