/*
 * Lets the user pick a font and a background colour and sends them to the server, either for a set
 * of containers or for the signed-in user. CollectTargets or PrepareUserColors runs first and
 * fills the swatches; TargetsCollected then decides which request OK sends. The colours held
 * locally, in the targets or in ClientConfig, change only after the request has returned 0.
 */
#include "client/tasks/srcChangeColor.h"

#include "client/session/srcClientConfig.h"
#include "client/tasks/srcPropertyRequest.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/ScreenSampler.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const TPropertyRequestTexts ChangeTaskColorsTexts { "Modify Container Colors",
    "Modify Task Colors Error - Not Login", "Error - Receive Modify Task Colors",
    "Error - Sending Modify Task Colors", "Fail Change Color" };
const TPropertyRequestTexts ChangeUserColorsTexts { "Change user colors",
    "Change User Colors Error - Not Login", "Error - Receive Change User Colors",
    "Error - Sending Chage User Colors", "Fail Change Color" };

// The two colours and the count go by name, the pairs after them without names, so their order
// matters. Targets 12 and 13 of project 5 give CNT 2, then 5, 12, 5, 13; an empty list gives CNT 0
// and no pairs.
void WriteChangeColorsParams(TStreamData& params, int32_t fontColor, int32_t bgColor,
    const std::vector<TTaskBase*>& targets) {
    params.WriteIntegerByName(fontColor, "COLOR");
    params.WriteIntegerByName(bgColor, "BGCOLOR");
    params.WriteIntegerByName(static_cast<int32_t>(targets.size()), "CNT");
    for (const TTaskBase* task : targets) {
        params.WriteInteger(task->GetPrjNo());
        params.WriteInteger(task->No);
    }
}

TfrmChangeColor::TfrmChangeColor(
    TMyModalParentForm* parentForm, std::unique_ptr<plat::ScreenSampler> sampler)
    : TTaskPropertyForm(parentForm)
    , Swatches(new TColorSwatches(this, std::move(sampler)))
    , imgPickFontColor(Swatches->imgPickFontColor)
    , pnlFontColor(Swatches->pnlFontColor)
    , imgPickBGColor(Swatches->imgPickBGColor)
    , pnlBgColor(Swatches->pnlBgColor)
    , pnlDispColor(Swatches->pnlDispColor)
    , ColorDialog1(Swatches->ColorDialog1)
    , ColorPicker(Swatches->ColorPicker) {
    setWindowTitle(QStringLiteral("Change Colors"));
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Font Color :"), this), 0, 0);
    grid->addWidget(imgPickFontColor, 0, 1);
    grid->addWidget(pnlFontColor, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Background Color :"), this), 1, 0);
    grid->addWidget(imgPickBGColor, 1, 1);
    grid->addWidget(pnlBgColor, 1, 2);
    QHBoxLayout* buttons = PropertyButtonRow(btnOk, btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(pnlDispColor);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmChangeColor::btnOkClick);
    SetButtonModalResult(btnCancel, mrCancel);
    if (parentForm) {
        // The size has to be settled before the move, which uses half of it. With the parent's
        // centre at (500, 400) and a dialog of 200 by 100, rect().center() is (99, 49) and the
        // dialog goes to (401, 351).
        adjustSize();
        move(parentForm->geometry().center() - rect().center());
    }
}

TfrmChangeColor::~TfrmChangeColor() = default;

int TfrmChangeColor::CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) {
    const int count = TTaskPropertyForm::CollectTargets(selection, server);
    // The swatches start with the first target's colours, even if other targets differ; OK then
    // gives all of them the same pair. Without targets there is no first one to read, and the
    // swatches stay as they are.
    if (count > 0) {
        SetBgColor(FirstTarget->BgColor);
        SetFontColor(FirstTarget->FontColor);
    }
    return count;
}

void TfrmChangeColor::PrepareUserColors() {
    // Sends btnOkClick down the user branch.
    TargetsCollected = false;
    if (ClientConfig) {
        Server = ClientConfig->Server;
        SetFontColor(ClientConfig->FontColor);
        SetBgColor(ClientConfig->BackColor);
    }
}

void TfrmChangeColor::btnOkClick() {
    const uint8_t result = TargetsCollected ? ChangeTaskColors() : ChangeUserColors();
    // A nonzero result leaves the dialog open with the chosen colours.
    if (result == 0) {
        SetModalResult(mrOk);
    }
}

uint8_t TfrmChangeColor::ChangeTaskColors() {
    // Both colours are read once, so the targets later receive the same values that were sent.
    const int32_t font = FontColor();
    const int32_t background = BgColor();
    TStreamData params;
    WriteChangeColorsParams(params, font, background, Targets);
    const uint8_t result = RunPropertyRequest(*this, 8, 19, params, ChangeTaskColorsTexts);
    if (result == 0) {
        for (TTaskBase* task : Targets) {
            task->BgColor = background;
            task->FontColor = font;
        }
    }
    return result;
}

uint8_t TfrmChangeColor::ChangeUserColors() {
    const int32_t font = FontColor();
    const int32_t background = BgColor();
    TStreamData params;
    params.WriteIntegerByName(font, "COLOR");
    params.WriteIntegerByName(background, "BGCOLOR");
    const uint8_t result = RunPropertyRequest(*this, 3, 4, params, ChangeUserColorsTexts);
    // ClientConfig may be null here, as in PrepareUserColors; the request still counts as done,
    // and only the local copy is skipped.
    if (result == 0 && ClientConfig) {
        ClientConfig->FontColor = font;
        ClientConfig->BackColor = background;
    }
    return result;
}

int RunUserColorsDialog(TMyModalParentForm& owner) {
    TfrmChangeColor dialog(&owner);
    // Has to precede showing the dialog, as it supplies the server and the starting colours.
    dialog.PrepareUserColors();
    return dialog.ShowPseudoModal();
}
